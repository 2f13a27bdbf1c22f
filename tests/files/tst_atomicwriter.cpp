#include "clirun.h"
#include "files/atomicwriter.h"
#include "files/fileerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <thread>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using files::WriteError;
using files::WriteFileAtomically;
namespace platform = files::platform;

namespace {

QString messageOf(const QString& path, const QByteArray& bytes)
{
    try {
        WriteFileAtomically(path, bytes);
    } catch (const WriteError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

#if !defined(_WIN32)
// Lowers the file size limit for the current process, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};
#endif

} // namespace

class TestAtomicWriter : public QObject {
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
    void whatIsAtTheName_data();
    void whatIsAtTheName();
    void streamsIntoDevices_data();
    void streamsIntoDevices();
    void keepsPermissionBits();
    void longNames();
    void publishTogetherIsAllOrNothing();

private:
    QStringList entries() const
    {
        return QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestAtomicWriter::writesAndReplaces()
{
    const QString path = dir->filePath("a.txt");
    WriteFileAtomically(path, "first");
    QCOMPARE(fixtures::readFile(path), QByteArray("first"));
    WriteFileAtomically(path, "second\r\n");
    QCOMPARE(fixtures::readFile(path), QByteArray("second\r\n"));
    WriteFileAtomically(path, QByteArray());
    QCOMPARE(fixtures::readFile(path), QByteArray());
    QCOMPARE(entries(), QStringList{"a.txt"});
}

void TestAtomicWriter::cannotCreate_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << "missing/out.txt";
    QTest::newRow("folder of that name") << "folder";
    // No write bit for its owner: never replaced, not even by root.
    QTest::newRow("read-only file") << "rofile.txt";
#if !defined(_WIN32) // /proc and folder permission bits are POSIX's
    QTest::newRow("not writable even as root") << "/proc/vesk-zrt-out.txt";
    if (geteuid() != 0)
        QTest::newRow("read-only folder") << "ro/out.txt";
#endif
}

void TestAtomicWriter::cannotCreate()
{
    QFETCH(QString, where);
    QVERIFY(QDir(dir->path()).mkdir("folder"));
    QVERIFY(QDir(dir->path()).mkdir("ro"));
    QFile::setPermissions(dir->filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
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

void TestAtomicWriter::diskFullKeepsOldFile()
{
#if defined(_WIN32)
    QSKIP("a full disk is played by a POSIX file size limit (RLIMIT_FSIZE)");
#else
    const QString path = dir->filePath("report.txt");
    WriteFileAtomically(path, "old report");
    QString message;
    {
        FileSizeLimit limit(4096);
        message = messageOf(path, QByteArray(100000, 'x'));
    }
    QCOMPARE(message, QStringLiteral("Stream write error"));
    QCOMPARE(fixtures::readFile(path), QByteArray("old report"));
    QCOMPARE(entries(), QStringList{"report.txt"});
#endif
}

// What is already at the output name decides what is written where; nothing
// outside the folder changes unless a link to a file says so.
void TestAtomicWriter::whatIsAtTheName_data()
{
    QTest::addColumn<QString>("link"); // where out.txt points; empty: no link
    QTest::addColumn<QString>("message"); // empty: written
    QTest::addColumn<QString>("outsideAfter"); // ../outside/file.txt afterwards
    QTest::addColumn<bool>("linkStays");

    QTest::newRow("no entry") << ""
                              << ""
                              << "outside" << false;
    QTest::newRow("regression: dangling link is replaced, not followed") << "../outside/missing.txt"
                                                                         << ""
                                                                         << "outside" << false;
    QTest::newRow("link to a file is followed") << "../outside/file.txt"
                                                << ""
                                                << "new" << true;
    QTest::newRow("link to a folder") << "../outside"
                                      << "Cannot create file %1"
                                      << "outside" << true;
}

void TestAtomicWriter::whatIsAtTheName()
{
#if defined(_WIN32)
    QSKIP("symbolic links need a privilege on Windows");
#else
    QFETCH(QString, link);
    QFETCH(QString, message);
    QFETCH(QString, outsideAfter);
    QFETCH(bool, linkStays);
    QVERIFY(QDir(dir->path()).mkpath("folder"));
    QVERIFY(QDir(dir->path()).mkpath("outside"));
    {
        QFile f(dir->filePath("outside/file.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("outside");
    }
    const QString path = dir->filePath("folder/out.txt");
    if (!link.isEmpty())
        QCOMPARE(::symlink(link.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    QVERIFY(link.isEmpty() || files::EntryExists(path)); // a dangling link exists for the replace question

    QCOMPARE(messageOf(path, "new"), message.isEmpty() ? QString() : message.arg(path));
    QCOMPARE(QString::fromUtf8(fixtures::readFile(dir->filePath("outside/file.txt"))), outsideAfter);
    QCOMPARE(QFileInfo(path).isSymLink(), linkStays);
    if (message.isEmpty())
        QCOMPARE(fixtures::readFile(path), QByteArray("new"));
    QCOMPARE(QDir(dir->filePath("outside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"file.txt"});
    QCOMPARE(QDir(dir->filePath("folder"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        message.isEmpty() || linkStays ? QStringList{"out.txt"} : QStringList{});
#endif
}

// A device or FIFO at the name is written into, never replaced by a file.
void TestAtomicWriter::streamsIntoDevices_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::newRow("/dev/null") << "/dev/null"
                               << "";
    QTest::newRow("/dev/full") << "/dev/full"
                               << "Stream write error";
    QTest::newRow("FIFO with a reader") << "fifo"
                                        << "";
    QTest::newRow("link to /dev/null") << "null-link"
                                       << "";
}

void TestAtomicWriter::streamsIntoDevices()
{
#if defined(_WIN32)
    QSKIP("devices and FIFOs in the file system are POSIX's");
#else
    QFETCH(QString, device);
    QFETCH(QString, message);
    QString path = device;
    QByteArray readBack;
    std::thread reader;
    if (device == "fifo") {
        path = dir->filePath("fifo");
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        reader = std::thread([&] { readBack = fixtures::readFile(path); });
    } else if (device == "null-link") {
        path = dir->filePath("null-link");
        QCOMPARE(::symlink("/dev/null", path.toLocal8Bit().constData()), 0);
    }
    const QByteArray bytes(100000, 'x');
    const QString error = messageOf(path, bytes);
    if (reader.joinable())
        reader.join();
    QCOMPARE(error, message);
    const platform::Entry after = platform::lookUpTarget(path);
    QCOMPARE(int(after.kind), int(platform::Kind::Special));
    if (device == "fifo")
        QCOMPARE(readBack, bytes);
#endif
}

void TestAtomicWriter::keepsPermissionBits()
{
#if defined(_WIN32)
    QSKIP("permission bits and the umask are POSIX's");
#else
    const QString path = dir->filePath("kept.txt");
    WriteFileAtomically(path, "old");
    QCOMPARE(::chmod(path.toLocal8Bit().constData(), 0640), 0);
    WriteFileAtomically(path, "new");
    QCOMPARE(platform::lookUp(path).mode, 0640U);
    QCOMPARE(fixtures::readFile(path), QByteArray("new"));

    // A new file gets what the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    WriteFileAtomically(dir->filePath("fresh.txt"), "x");
    ::umask(mask);
    QCOMPARE(platform::lookUp(dir->filePath("fresh.txt")).mode, 0640U);
#endif
}

// Temporary names do not grow with the target's: a name the file system just
// takes is written and replaced again; one it does not take fails clearly.
void TestAtomicWriter::longNames()
{
#if defined(_WIN32)
    QSKIP("name limits counted in bytes are POSIX file systems'; Windows counts UTF-16 units");
#else
    const QString longest = dir->filePath(QString(255 - 4, u'n') + ".txt");
    WriteFileAtomically(longest, "first");
    WriteFileAtomically(longest, "second");
    QCOMPARE(fixtures::readFile(longest), QByteArray("second"));
    const QString tooLong = dir->filePath(QString(256 - 4, u'n') + ".txt");
    QCOMPARE(messageOf(tooLong, "x"), QStringLiteral("File name too long: ") + tooLong);
    // Cyrillic letters take two bytes each.
    const QString cyrillic = dir->filePath(QString(128, u'ж') + ".txt");
    QCOMPARE(messageOf(cyrillic, "x"), QStringLiteral("File name too long: ") + cyrillic);
    QCOMPARE(entries().size(), 1);
#endif
}

void TestAtomicWriter::publishTogetherIsAllOrNothing()
{
    const QString a = dir->filePath("a.txt"), b = dir->filePath("b.gif");
    WriteFileAtomically(a, "old a");
    WriteFileAtomically(b, "old b");
    const auto stage = [&](const QString& target, const QByteArray& bytes) {
        return files::StageFile(target, bytes, false, {}, target);
    };
    // Without replace the first existing name stops the group, nothing changes.
    files::PublishResult r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, false);
    QCOMPARE(int(r.status), int(platform::Status::Exists));
    QCOMPARE(r.failed, std::size_t{0});
    QCOMPARE(fixtures::readFile(a), QByteArray("old a"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));

    // The second fails after the first was published: the first is taken back.
    QVERIFY(QFile::remove(a));
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, false);
    QCOMPARE(int(r.status), int(platform::Status::Exists));
    QCOMPARE(r.failed, std::size_t{1});
    QVERIFY(!QFile::exists(a));
    QCOMPARE(entries(), QStringList{"b.gif"});

    // Replacing: the first goes back to its old content when the second cannot be placed.
    WriteFileAtomically(a, "old a");
    QVERIFY(QFile::remove(b));
    QVERIFY(QDir(dir->path()).mkpath("b.gif/inside")); // a non-empty folder cannot be replaced
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, true);
    QCOMPARE(int(r.status), int(platform::Status::Failed));
    QCOMPARE(fixtures::readFile(a), QByteArray("old a"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));

    QVERIFY(QDir(dir->filePath("b.gif")).removeRecursively());
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, true);
    QCOMPARE(int(r.status), int(platform::Status::Ok));
    QCOMPARE(fixtures::readFile(a), QByteArray("new a"));
    QCOMPARE(fixtures::readFile(b), QByteArray("new b"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));
}

QTEST_GUILESS_MAIN(TestAtomicWriter)
#include "tst_atomicwriter.moc"
