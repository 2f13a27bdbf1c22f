/*
 * Checks that WriteFileAtomically either replaces a file completely or leaves the folder as it
 * was. Each test writes inside a fresh temporary folder, turns a WriteError into its text with
 * messageOf(), and then compares both the file's content and the full list of entries, so a
 * forgotten temporary file fails the test. The write failure is forced through a lowered file size
 * limit. The resource limit, the user id check and /proc tie the tests to Linux.
 */
#include "clirun.h"
#include "export/exporterrors.h"
#include "export/filewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using exporting::WriteError;
using exporting::WriteFileAtomically;

namespace {

// Empty when the write succeeded. An exception of another type passes through and fails the test.
QString messageOf(const QString& path, const QByteArray& bytes)
{
    try {
        WriteFileAtomically(path, bytes);
    } catch (const WriteError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Lowers the file size limit for the current process, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Lowers the soft limit alone; with the hard limit unchanged, the destructor may raise it
        // again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void writesAndReplaces();
    void cannotCreate_data();
    void cannotCreate();
    void diskFullKeepsOldFile();

private:
    QStringList entries() const
    {
        return QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFileWriter::writesAndReplaces()
{
    const QString path = dir->filePath("a.txt");
    WriteFileAtomically(path, "first");
    QCOMPARE(fixtures::readFile(path), QByteArray("first"));
    WriteFileAtomically(path, "second\r\n");
    QCOMPARE(fixtures::readFile(path), QByteArray("second\r\n"));
    // Empty content must give an empty file, not leave the old one.
    WriteFileAtomically(path, QByteArray());
    QCOMPARE(fixtures::readFile(path), QByteArray());
    QCOMPARE(entries(), QStringList{"a.txt"});
}

void TestFileWriter::cannotCreate_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << "missing/out.txt";
    QTest::newRow("folder of that name") << "folder";
    // Nobody can create files in /proc, not even root, whom permission bits do not stop.
    QTest::newRow("not writable even as root") << "/proc/vesk-zrt-out.txt";
    if (geteuid() != 0) {
        QTest::newRow("read-only folder") << "ro/out.txt";
        QTest::newRow("read-only file") << "rofile.txt";
    }
}

void TestFileWriter::cannotCreate()
{
    QFETCH(QString, where);
    QVERIFY(QDir(dir->path()).mkdir("folder"));
    QVERIFY(QDir(dir->path()).mkdir("ro"));
    QFile::setPermissions(dir->filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        // The block closes the file, so "old" is on disk before the permissions change.
        QFile f(dir->filePath("rofile.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(dir->filePath("rofile.txt"), QFileDevice::ReadOwner);
    const QString path = where.startsWith('/') ? where : dir->filePath(where);
    QCOMPARE(messageOf(path, "new"), QStringLiteral("Cannot create file ") + path);
    QCOMPARE(fixtures::readFile(dir->filePath("rofile.txt")), QByteArray("old"));
    QCOMPARE(entries(), (QStringList{"folder", "ro", "rofile.txt"}));
    QFile::setPermissions(
        dir->filePath("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestFileWriter::diskFullKeepsOldFile()
{
    const QString path = dir->filePath("report.txt");
    WriteFileAtomically(path, "old report");
    QString message;
    {
        // The 100000 bytes pass the limit of 4096 partway through. The block restores the limit
        // before the comparisons.
        FileSizeLimit limit(4096);
        message = messageOf(path, QByteArray(100000, 'x'));
    }
    QCOMPARE(message, QStringLiteral("Stream write error"));
    QCOMPARE(fixtures::readFile(path), QByteArray("old report"));
    QCOMPARE(entries(), QStringList{"report.txt"});
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
