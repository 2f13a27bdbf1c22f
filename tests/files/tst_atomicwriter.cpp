#include "clirun.h"
#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "files/journal.h"
#include "files/temporaries.h"
#include "platform/signals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using files::WriteError;
using files::WriteFileAtomically;
namespace fs = files::fs;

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

// A call a row makes fail: the nth (1-based; 0 for every one) call of that
// kind on a name starting with `name` (empty for any), with `status`; `first`
// runs just before, as another writer would.
struct Fault {
    fs::Call call;
    QString name;
    int nth = 0;
    fs::Status status = fs::Status::Failed;
    std::function<void()> first = {};
};

// Routes the writer's calls through faults for its lifetime, and logs them.
class InjectedFaults {
public:
    explicit InjectedFaults(std::vector<Fault> faults)
        : faults_(std::move(faults))
        , seen_(faults_.size(), 0)
    {
        fs::injectFaults([this](fs::Call call, const QString& path) -> std::optional<fs::Status> {
            const std::lock_guard lock(mutex_);
            const QString name = QFileInfo(path).fileName();
            calls_ << QStringLiteral("%1 %2").arg(int(call)).arg(name);
            for (std::size_t i = 0; i < faults_.size(); ++i) {
                const Fault& f = faults_[i];
                if (f.call != call || !name.startsWith(f.name))
                    continue;
                if (f.nth != 0 && ++seen_[i] != f.nth)
                    continue;
                if (f.first)
                    f.first();
                return f.status;
            }
            return std::nullopt;
        });
    }
    ~InjectedFaults() { fs::injectFaults({}); }
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;

    /// The calls made, as "CALL NAME", CALL being the enum's number.
    QStringList calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::vector<Fault> faults_;
    std::vector<int> seen_;
    mutable std::mutex mutex_;
    QStringList calls_;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Fault>)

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
    void publishRollsBack_data();
    void publishRollsBack();
    void writeFaults_data();
    void writeFaults();
    void dropsSetIdBits();
    void stagesWhereTheSystemResolves();
    void temporariesAreHidden();
    void refusesInputs();
    void signalRemovesTemporaries_data();
    void signalRemovesTemporaries();
    void folderLock();
    void recoversADeadPublish_data();
    void recoversADeadPublish();
    void contentWrittenInPieces();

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
    const fs::Entry after = fs::lookUpTarget(path);
    QCOMPARE(int(after.kind), int(fs::Kind::Special));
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
    QCOMPARE(fs::lookUp(path).mode, 0640U);
    QCOMPARE(fixtures::readFile(path), QByteArray("new"));

    // A new file gets what the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    WriteFileAtomically(dir->filePath("fresh.txt"), "x");
    ::umask(mask);
    QCOMPARE(fs::lookUp(dir->filePath("fresh.txt")).mode, 0640U);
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
    QCOMPARE(int(r.status), int(fs::Status::Exists));
    QCOMPARE(r.failed, std::size_t{0});
    QCOMPARE(fixtures::readFile(a), QByteArray("old a"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));

    // The second fails after the first was published: the first is taken back.
    QVERIFY(QFile::remove(a));
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, false);
    QCOMPARE(int(r.status), int(fs::Status::Exists));
    QCOMPARE(r.failed, std::size_t{1});
    QVERIFY(!QFile::exists(a));
    QCOMPARE(entries(), QStringList{"b.gif"});

    // Replacing: the first goes back to its old content when the second cannot be placed.
    WriteFileAtomically(a, "old a");
    QVERIFY(QFile::remove(b));
    QVERIFY(QDir(dir->path()).mkpath("b.gif/inside")); // a non-empty folder cannot be replaced
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, true);
    QCOMPARE(int(r.status), int(fs::Status::Failed));
    QCOMPARE(fixtures::readFile(a), QByteArray("old a"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));

    QVERIFY(QDir(dir->filePath("b.gif")).removeRecursively());
    r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, true);
    QCOMPARE(int(r.status), int(fs::Status::Ok));
    QCOMPARE(fixtures::readFile(a), QByteArray("new a"));
    QCOMPARE(fixtures::readFile(b), QByteArray("new b"));
    QCOMPARE(entries(), (QStringList{"a.txt", "b.gif"}));
}

// Every way a group's publish can fail part way, on a file system with a
// swap (Linux) and on one without (exFAT, FAT, SMB, Windows: "no exchange").
// Afterwards each target holds its old file or nothing, and every temporary
// is gone but an old file that could not be put back, which is reported.
void TestAtomicWriter::publishRollsBack_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("aExists");
    QTest::addColumn<std::vector<Fault>>("faults");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("aAfter");
    QTest::addColumn<QByteArray>("bAfter");
    QTest::addColumn<QByteArrayList>("kept"); ///< what the kept old files hold

    using fs::Call;
    const int failed = int(fs::Status::Failed), ok = int(fs::Status::Ok);
    const Fault noExchange{Call::Exchange, {}, 0, fs::Status::Unsupported};
    const QByteArray missing("<missing>");
    QTest::newRow("swap: the second fails, the first is swapped back")
        << true << true << std::vector<Fault>{{Call::Exchange, "b.gif", 1}} << failed << QByteArray("old a")
        << QByteArray("old b") << QByteArrayList{};
    QTest::newRow("no exchange: both replaced")
        << true << true << std::vector<Fault>{noExchange} << ok << QByteArray("new a") << QByteArray("new b")
        << QByteArrayList{};
    QTest::newRow("regression: no exchange: the second fails, the first's old file comes back")
        << true << true << std::vector<Fault>{noExchange, {Call::RenameNoReplace, "b.gif", 1}} << failed
        << QByteArray("old a") << QByteArray("old b") << QByteArrayList{};
    QTest::newRow("no exchange: moving the first aside fails, nothing changes")
        << true << true << std::vector<Fault>{noExchange, {Call::RenameNoReplace, ".vesk-", 1}} << failed
        << QByteArray("old a") << QByteArray("old b") << QByteArrayList{};
    QTest::newRow("regression: no exchange: an old file that cannot go back is kept, not removed")
        << true << true << std::vector<Fault>{noExchange, {Call::RenameNoReplace, "b.gif", 0}} << failed
        << QByteArray("old a") << missing << QByteArrayList{"old b"};
    QTest::newRow("regression: the swap back fails: the old file is kept, not removed")
        << true << true << std::vector<Fault>{{Call::Exchange, "b.gif", 1}, {Call::Rename, "a.txt", 1}}
        << failed << QByteArray("new a") << QByteArray("old b") << QByteArrayList{"old a"};
    QTest::newRow("regression: --force, a target that did not exist is removed again")
        << true << false << std::vector<Fault>{{Call::Exchange, "b.gif", 1}} << failed << missing
        << QByteArray("old b") << QByteArrayList{};
    QTest::newRow("regression: a name created, then another writer's: theirs stays")
        << false << false
        << std::vector<Fault>{{Call::RenameNoReplace, "b.gif", 1, fs::Status::Exists,
               [] {
                   // Another run replaces our new a.txt with its own.
                   QFile f(QDir::current().filePath("theirs"));
                   QVERIFY(f.open(QIODevice::WriteOnly));
                   f.write("theirs");
                   f.close();
               }}}
        << int(fs::Status::Exists) << QByteArray("theirs") << QByteArray("old b") << QByteArrayList{};
    QTest::newRow("no no-replace rename, no hard links (exFAT): look, then rename")
        << false << false
        << std::vector<Fault>{{Call::RenameNoReplace, {}, 0, fs::Status::Unsupported},
               {Call::Link, {}, 0, fs::Status::Unsupported}}
        << int(fs::Status::Exists) << missing << QByteArray("old b") << QByteArrayList{};
}

void TestAtomicWriter::publishRollsBack()
{
    QFETCH(bool, replace);
    QFETCH(bool, aExists);
    QFETCH(std::vector<Fault>, faults);
    QFETCH(int, status);
    QFETCH(QByteArray, aAfter);
    QFETCH(QByteArray, bAfter);
    QFETCH(QByteArrayList, kept);

    const QString a = dir->filePath("a.txt"), b = dir->filePath("b.gif");
    if (aExists)
        WriteFileAtomically(a, "old a");
    WriteFileAtomically(b, "old b");
    // The row's "other writer" works in the test's folder.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    for (Fault& f : faults)
        if (f.first)
            f.first = [a, first = f.first] {
                first();
                QVERIFY(QFile::remove(a));
                QVERIFY(QFile::rename(QDir::current().filePath("theirs"), a));
            };
    const auto stage = [](const QString& target, const QByteArray& bytes) {
        return files::StageFile(target, bytes, false, {}, target);
    };
    files::PublishResult r;
    {
        const InjectedFaults injected(faults);
        r = files::PublishTogether({stage(a, "new a"), stage(b, "new b")}, replace);
    }
    QVERIFY(QDir::setCurrent(cwd));
    QCOMPARE(int(r.status), status);
    QCOMPARE(fixtures::readFile(a), aAfter);
    QCOMPARE(fixtures::readFile(b), bAfter);
    QByteArrayList keptBytes;
    for (const files::KeptFile& k : r.kept)
        keptBytes << fixtures::readFile(k.at);
    QCOMPARE(keptBytes, kept);
    // Every temporary is gone, but the kept old files.
    qsizetype hidden = 0;
    for (const QString& e : entries())
        hidden += e.startsWith('.') ? 1 : 0;
    QCOMPARE(hidden, kept.size());
}

// Every failing step of a single write: the old file stays (or, once the
// rename is done, the new one is complete), the message names it, no
// temporary is left; and the steps come in the order that makes the data
// durable before its name is.
void TestAtomicWriter::writeFaults_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("after");
    const QString createFailed = QStringLiteral("Cannot create file %1");
    QTest::newRow("create") << int(fs::Call::Create) << createFailed << QByteArray("old");
    QTest::newRow("write") << int(fs::Call::Write) << "Stream write error" << QByteArray("old");
    QTest::newRow("regression: fsync") << int(fs::Call::Sync) << "Stream write error" << QByteArray("old");
    QTest::newRow("regression: close") << int(fs::Call::Close) << "Stream write error" << QByteArray("old");
    QTest::newRow("rename") << int(fs::Call::Rename) << createFailed << QByteArray("old");
    QTest::newRow("regression: the folder's sync")
        << int(fs::Call::SyncFolder) << "Stream write error" << QByteArray("new");
}

void TestAtomicWriter::writeFaults()
{
    QFETCH(int, call);
    QFETCH(QString, message);
    QFETCH(QByteArray, after);
    const QString path = dir->filePath("a.txt");
    WriteFileAtomically(path, "old");
    {
        const InjectedFaults order({});
        WriteFileAtomically(path, "new");
        QStringList kinds;
        for (const QString& c : order.calls())
            kinds << c.section(' ', 0, 0);
        using fs::Call;
        QStringList expected;
        for (const Call c :
            {Call::Create, Call::Write, Call::Sync, Call::Close, Call::Rename, Call::SyncFolder})
            expected << QString::number(int(c));
        QCOMPARE(kinds, expected);
    }
    WriteFileAtomically(path, "old");
    {
        const InjectedFaults injected({{static_cast<fs::Call>(call), {}, 1}});
        QCOMPARE(messageOf(path, "new"), message.contains("%1") ? message.arg(path) : message);
    }
    QCOMPARE(fixtures::readFile(path), after);
    QCOMPARE(entries(), QStringList{"a.txt"});
}

// A replaced file keeps its permission bits but not set-user-ID or
// set-group-ID, as a copy would not.
void TestAtomicWriter::dropsSetIdBits()
{
#if defined(_WIN32)
    QSKIP("set-user-ID is POSIX's");
#else
    const QString path = dir->filePath("tool");
    WriteFileAtomically(path, "old");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 06755), 0);
    WriteFileAtomically(path, "new");
    QCOMPARE(fs::lookUp(path).mode, 0755U);
    const QString other = dir->filePath("other");
    WriteFileAtomically(other, "old");
    QCOMPARE(::chmod(QFile::encodeName(other).constData(), 02750), 0);
    const files::StagedFile staged = files::StageFile(other, "new", true, fs::lookUp(other), other);
    QCOMPARE(int(files::PublishTogether({staged}, true).status), int(fs::Status::Ok));
    QCOMPARE(fs::lookUp(other).mode, 0750U);
#endif
}

// regression: "LINK/../x" staged in the folder holding LINK while the rename
// went where the system resolves LINK/.., another folder, maybe another disk.
void TestAtomicWriter::stagesWhereTheSystemResolves()
{
#if defined(_WIN32)
    QSKIP("the link is made with POSIX's symlink");
#else
    QVERIFY(QDir(dir->path()).mkpath("elsewhere/deep"));
    QCOMPARE(::symlink(QFile::encodeName(dir->filePath("elsewhere/deep")).constData(),
                 QFile::encodeName(dir->filePath("link")).constData()),
        0);
    const QString path = dir->filePath("link/../x.txt");
    const InjectedFaults injected({});
    WriteFileAtomically(path, "x");
    QCOMPARE(fixtures::readFile(dir->filePath("elsewhere/x.txt")), QByteArray("x"));
    const QStringList calls = injected.calls();
    QVERIFY2(
        !calls.isEmpty() && calls.front().startsWith(QStringLiteral("%1 .vesk-").arg(int(fs::Call::Create))),
        qPrintable(calls.join(QLatin1Char('\n'))));
    // The temporary was made beside x.txt: the rename did not cross folders.
    QCOMPARE(entries(), (QStringList{"elsewhere", "link"}));
    QCOMPARE(
        QDir(dir->filePath("elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{"deep", "x.txt"}));
#endif
}

// A temporary is hidden while it is one (a leading dot hides nothing on
// Windows: there the hidden attribute too), and the published file is not.
void TestAtomicWriter::temporariesAreHidden()
{
    const QString target = dir->filePath("a.txt");
    const files::StagedFile staged = files::StageFile(target, "x", true, {}, target);
    const QString name = staged.temporary;
    QVERIFY2(name.startsWith(".vesk-") && name.endsWith(".tmp") && name.size() == 26, qPrintable(name));
    QVERIFY(QFileInfo(staged.temporaryPath()).isHidden());
    QCOMPARE(int(files::PublishTogether({staged}, false).status), int(fs::Status::Ok));
    QVERIFY(!QFileInfo(target).isHidden());
    WriteFileAtomically(target, "y");
    QVERIFY(!QFileInfo(target).isHidden());
    QCOMPARE(entries(), QStringList{"a.txt"});
}

// An output that is one of the command's inputs is refused, however it is
// named: itself, a link to it, a hard link, another letter case.
void TestAtomicWriter::refusesInputs()
{
    const QString input = dir->filePath("Result.cry");
    WriteFileAtomically(input, "the only copy");
    files::InputSet inputs;
    inputs.add(input);
    QStringList names{input, dir->filePath("./Result.cry"), dir->filePath("RESULT.CRY")};
#if !defined(_WIN32)
    QCOMPARE(::symlink("Result.cry", QFile::encodeName(dir->filePath("link")).constData()), 0);
    QCOMPARE(
        ::link(QFile::encodeName(input).constData(), QFile::encodeName(dir->filePath("hard")).constData()),
        0);
    names << dir->filePath("link") << dir->filePath("hard");
#endif
    for (const QString& name : names) {
        if (!QFileInfo::exists(name))
            continue; // another case on a case-sensitive folder is another file
        try {
            WriteFileAtomically(name, "report", files::Streams::WaitForReader, inputs);
            QFAIL(qPrintable(name + " was written"));
        } catch (const WriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                name + QStringLiteral(" — входной файл этого же задания; он не заменяется"));
        }
        QCOMPARE(fixtures::readFile(input), QByteArray("the only copy"));
    }
    WriteFileAtomically(dir->filePath("other.txt"), "report", files::Streams::WaitForReader, inputs);
}

// regression: a signal during a single write left its temporary forever;
// one in a folder moved meanwhile was left there.
void TestAtomicWriter::signalRemovesTemporaries_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("moved"); ///< the folder renamed after the temporary was made
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
#ifdef SIGHUP
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
#endif
    QTest::newRow("SIGTERM, the folder moved") << int(SIGTERM) << true;
}

void TestAtomicWriter::signalRemovesTemporaries()
{
#if defined(_WIN32)
    QSKIP("the child is made with fork");
#else
    QFETCH(int, signal);
    QFETCH(bool, moved);
    const QString target = dir->filePath("sub/a.txt");
    QVERIFY(QDir(dir->path()).mkdir("sub"));
    const pid_t child = ::fork();
    if (child == 0) {
        platform::cleanUpOnTermination(&files::RemoveTemporaries);
        // Kept: its folder's handle is what the cleanup removes it through.
        // cppcheck-suppress unreadVariable
        const files::StagedFile staged = files::StageFile(target, "half", false, {}, target);
        if (moved && !QDir(dir->path()).rename("sub", "moved"))
            ::_exit(1);
        ::raise(signal);
        // cppcheck-suppress unreachableCode ; only if the signal failed
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(entries(), QStringList{moved ? "moved" : "sub"});
    QCOMPARE(QDir(dir->filePath(moved ? "moved" : "sub"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{});
#endif
}

// One holder at a time; a waiter can give up; the lock file goes with the
// last holder.
void TestAtomicWriter::folderLock()
{
    {
        const fs::FolderLock first(fs::Folder(dir->path()));
        QVERIFY(first.held());
        int polls = 0;
        const fs::FolderLock second(fs::Folder(dir->path()), [&] { return ++polls > 3; });
        QVERIFY(!second.held());
        QVERIFY(polls > 3);
    }
    {
        const fs::FolderLock again(fs::Folder(dir->path()));
        QVERIFY(again.held());
    }
    QCOMPARE(entries(), QStringList{});
    QVERIFY(!fs::FolderLock(fs::Folder(dir->filePath("missing"))).held());
}

// A run killed (SIGKILL, as by a power loss) at any point of a journaled
// publish: the next writer to take the folder's lock puts every old file
// back (or removes a name that was new) and every temporary goes, so the
// group is the old one whole; killed once the journal is gone, the new one.
void TestAtomicWriter::recoversADeadPublish_data()
{
    QTest::addColumn<bool>("existed"); ///< whether a.txt and b.gif were there before
    QTest::addColumn<int>("call"); ///< the call the run dies at
    QTest::addColumn<QString>("name"); ///< on a name starting so
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("published"); ///< what the next run finds: the new group, else the old

    const int rename = int(fs::Call::RenameNoReplace), remove = int(fs::Call::Remove);
    for (int nth = 1; nth <= 4; ++nth)
        QTest::addRow("replacing, killed at rename %d", nth) << true << rename << QString() << nth << false;
    QTest::newRow("replacing, killed removing the journal")
        << true << remove << ".vesk-journal" << 1 << false;
    QTest::newRow("replacing, killed removing an old file") << true << remove << ".vesk-x" << 1 << true;
    QTest::newRow("new names, killed at the second") << false << rename << "b.gif" << 1 << false;
    QTest::newRow("new names, killed removing the journal")
        << false << remove << ".vesk-journal" << 1 << false;
}

void TestAtomicWriter::recoversADeadPublish()
{
#if defined(_WIN32)
    QSKIP("the run is killed with fork and SIGKILL");
#else
    QFETCH(bool, existed);
    QFETCH(int, call);
    QFETCH(QString, name);
    QFETCH(int, nth);
    QFETCH(bool, published);
    const QString a = dir->filePath("a.txt"), b = dir->filePath("b.gif");
    if (existed) {
        WriteFileAtomically(a, "old a");
        WriteFileAtomically(b, "old b");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const fs::Folder folder(dir->path());
        const fs::FolderLock lock(folder);
        const std::vector<files::StagedFile> group{
            files::StageFile(folder, "a.txt", "new a", true, {}, a, files::Staging::Journaled),
            files::StageFile(folder, "b.gif", "new b", true, {}, b, files::Staging::Journaled)};
        InjectedFaults dies(
            {{static_cast<fs::Call>(call), name, nth, fs::Status::Failed, [] { ::raise(SIGKILL); }}});
        if (!files::WriteJournal(folder, {&group}))
            ::_exit(1);
        const files::PublishResult r = files::PublishTogether(group, true);
        if (r.status == fs::Status::Ok && files::RemoveJournal(folder))
            files::DropOldFiles(folder, r.oldFiles);
        ::_exit(2); // not killed: the row is wrong
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(status)));

    const fs::Folder folder(dir->path());
    const fs::FolderLock next(folder);
    QVERIFY(next.held());
    QVERIFY(files::RecoverFolder(folder));
    const QByteArray missing("<missing>");
    QCOMPARE(fixtures::readFile(a),
        published     ? QByteArray("new a")
            : existed ? QByteArray("old a")
                      : missing);
    QCOMPARE(fixtures::readFile(b),
        published     ? QByteArray("new b")
            : existed ? QByteArray("old b")
                      : missing);
    QStringList left = entries();
    left.removeAll(QString::fromLatin1(fs::FolderLock::kName));
    QCOMPARE(left, published || existed ? (QStringList{"a.txt", "b.gif"}) : QStringList{});
#endif
}

// A writer's pieces make the file; a writer that throws, or a write that
// fails, leaves the old file and no temporary.
void TestAtomicWriter::contentWrittenInPieces()
{
    const QString path = dir->filePath("doc.pdf");
    WriteFileAtomically(path, "old");
    QByteArray expected;
    WriteFileAtomically(path, [&](QIODevice& out) {
        for (int i = 0; i < 3000; ++i) {
            const QByteArray piece = QByteArray::number(i) + (i % 7 ? " " : "\n");
            out.write(piece);
            expected += piece;
        }
        out.write(QByteArray(3 << 20, 'z')); // past the writer's gathering
        expected += QByteArray(3 << 20, 'z');
    });
    QCOMPARE(fixtures::readFile(path), expected);

    struct Stopped { };
    bool passedOn = false;
    try {
        WriteFileAtomically(path, [](QIODevice& out) {
            out.write("partial");
            throw Stopped();
        });
    } catch (const Stopped&) {
        passedOn = true;
    }
    QVERIFY(passedOn);
    QCOMPARE(fixtures::readFile(path), expected);
    QCOMPARE(entries(), QStringList{"doc.pdf"});

#if !defined(_WIN32)
    QString message;
    {
        FileSizeLimit limit(4096);
        try {
            WriteFileAtomically(path, [](QIODevice& out) { out.write(QByteArray(2 << 20, 'x')); });
        } catch (const WriteError& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    QCOMPARE(message, QStringLiteral("Stream write error"));
    QCOMPARE(fixtures::readFile(path), expected);
    QCOMPARE(entries(), QStringList{"doc.pdf"});
#endif
}

QTEST_GUILESS_MAIN(TestAtomicWriter)
#include "tst_atomicwriter.moc"
