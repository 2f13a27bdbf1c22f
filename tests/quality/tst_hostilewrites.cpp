// Writes tried as a hostile or careless user would, through the real
// executable: links, devices and FIFOs at the names, an export into its own
// inputs, names that differ only in case, read-only targets (as root too),
// names too long, a file size limit, names that are not UTF-8, control
// characters, two exports at once and a run stopped by a signal.
//
// Every row asserts the exit code, the exact summary, the failure lines, what
// the output folder holds afterwards, that no temporary is left there, and
// that nothing outside the output folder changed.
#if defined(_WIN32)
#include <QTest>

// Links, FIFOs, devices, permission bits, file size limits and signals are
// POSIX's; the rows need them all.
class TestHostileWrites : public QObject {
    Q_OBJECT
private slots:
    // QSKIP reports the test as skipped with its reason, so the program still builds and runs on
    // Windows without claiming a pass.
    void posixOnly() { QSKIP("links, FIFOs, devices, permission bits and signals are POSIX's"); }
};
#else
#include "clirun.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Starts from the fixtures' valid lines and puts the name at index 2, from which the program
// derives its output names: "A" gives "A ZRT.txt" and "A ZRT.gif". A non-zero variant also changes
// index 1, so two files with the same name can still differ in content. The text is returned
// unscrambled; rows that check a result file on disk compare it with fixtures::scramble() of this.
QByteArray resultNamed(const QByteArray& name, int variant = 0)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[2] = name;
    if (variant != 0)
        lines[1] = "Subject of run " + QByteArray::number(variant);
    return fixtures::joinLines(lines);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Everything under root but `skip`, as lstat sees it: kind, link target,
// permission bits and a digest of the content.
QMap<QString, QString> snapshot(const QString& root, const QString& skip)
{
    // Times, owners and inode numbers are not recorded, so a file rewritten with the same bytes
    // and mode compares as unchanged.
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The slash matters: a bare prefix test for "out" would also drop the sibling folder
        // "outside", which the snapshot has to watch.
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + '/')))
            continue;
        struct stat st { };
        if (::lstat(native(path).constData(), &st) != 0)
            continue;
        // The whole st_mode is kept in octal, file type included, so a chmod shows up as well as a
        // file turned into a link or FIFO.
        QString what = QString::number(st.st_mode, 8);
        if (S_ISLNK(st.st_mode))
            what += " -> " + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(st.st_mode))
            what
                += ' ' + QCryptographicHash::hash(fixtures::readFile(path), QCryptographicHash::Sha1).toHex();
        out.insert(QDir(root).relativeFilePath(path), what);
    }
    return out;
}

QStringList entries(const QString& dir)
{
    // Hidden makes leftover dot files visible, and System is needed for FIFOs, devices and
    // dangling links. The order is by name, so expected lists must be written in that order too.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The folders of one case: in/ (inputs), out/ (OUTDIR), outside/ (must stay).
struct Scene {
    // Absolute paths, filled in by init(). The folders and the ini file lie under root, so
    // snapshot(root, ...) covers them except for the folder it is told to skip.
    QString root, in, out, outside, ini;
    QString path(const QString& relative) const { return root + '/' + relative; }
    void result(const QString& relative, const QByteArray& name, int variant = 0) const
    {
        // A failing QVERIFY returns only from this helper, not from the test that called it.
        // Callers that must stop have to ask QTest::currentTestFailed(), as hostile() does after
        // setup.
        QVERIFY(fixtures::writeResultFile(path(relative), resultNamed(name, variant)));
    }
    void file(const QString& relative, const QByteArray& bytes, int mode = 0644) const
    {
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The mode is set after the write: open() would apply the umask, a 0444 file could not be
        // opened for writing by an ordinary user, and writing can clear the set-ID bits.
        QCOMPARE(::chmod(native(path(relative)).constData(), static_cast<mode_t>(mode)), 0);
    }
    void link(const QString& target, const QString& relative) const
    {
        // The target is stored as given and need not exist. Callers pass absolute paths, because a
        // relative one would be resolved from the link's own folder.
        QCOMPARE(::symlink(native(target).constData(), native(path(relative)).constData()), 0);
    }
    void fifo(const QString& relative) const
    {
        QCOMPARE(::mkfifo(native(path(relative)).constData(), 0644), 0);
    }
};

// One row of the table. Rows are initialised by position, so the order of the fields is the order
// of the values in cases(), and a new field belongs at the end with a default.
struct HostileCase {
    // cppcheck-suppress unusedStructMember ; the row's name, read by hostile_data()
    const char* name;
    // Runs after init() and before the first snapshot, so whatever it creates outside outDir
    // counts as state that must stay unchanged.
    std::function<void(const Scene&)> setup;
    QStringList args; ///< {in}, {out} and {root} are replaced
    int exitCode;
    QByteArray stdOut; ///< exact standard output
    // Each must match a whole line of standard error. Further lines, such as progress, are
    // allowed.
    QStringList errLines; ///< lines standard error must hold, {in} {out} {root} replaced
    QStringList outAfter; ///< what OUTDIR holds afterwards
    // Runs last, after the folder listing and the snapshot have been compared, so it may delete
    // files.
    std::function<void(const Scene&)> check = {};
    // RLIM_INFINITY means that runCli() sets no limit at all.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Relative to root. This folder is left out of the snapshot and compared with outAfter by
    // names alone, so rows that use "in" need a check of their own for the contents of the input.
    QString outDir = QStringLiteral("out"); ///< the folder the run may change
};

// Both outputs of a result named "A", in the order in which entries() lists them.
const QStringList kAB{"A ZRT.gif", "A ZRT.txt"};

const std::vector<HostileCase>& cases()
{
    const QStringList exportA{"export", "{in}/a.cry", "-d", "{out}"};
    const QStringList forceA = exportA + QStringList{"--force"};
    static const std::vector<HostileCase> list{
        // Links at an output name: an existing name; with --force the link goes, its target stays.
        {"regression: dangling link is an existing output",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.link(s.outside + "/missing.txt", "out/A ZRT.txt");
            },
            exportA, 1, "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: {out}/A ZRT.txt уже существует (чтобы заменить, укажите --force)"},
            {"A ZRT.txt"}},
        {"dangling link, --force: replaced, not followed",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.link(s.outside + "/missing.txt", "out/A ZRT.txt");
            },
            forceA, 0, "1 exported, 0 failed\n", {}, kAB,
            [](const Scene& s) { QVERIFY(!QFileInfo(s.out + "/A ZRT.txt").isSymLink()); }},
        {"regression: link to a file elsewhere, --force: the link is replaced, the file untouched",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.link(s.outside + "/sentinel.txt", "out/A ZRT.txt");
            },
            forceA, 0, "1 exported, 0 failed\n", {}, kAB,
            [](const Scene& s) { QVERIFY(!QFileInfo(s.out + "/A ZRT.txt").isSymLink()); }},
        {"link to a folder elsewhere, --force",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.link(s.outside, "out/A ZRT.gif");
            },
            forceA, 0, "1 exported, 0 failed\n", {}, kAB},
        // Special files.
        {"regression: FIFO at an output, --force: fails as a folder does, the FIFO stays",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.fifo("out/A ZRT.txt");
            },
            forceA, 1, "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: Cannot create file {out}/A ZRT.txt."}, {"A ZRT.txt"},
            [](const Scene& s) {
                struct stat st { };
                QCOMPARE(::lstat(native(s.out + "/A ZRT.txt").constData(), &st), 0);
                QVERIFY(S_ISFIFO(st.st_mode));
            }},
        {"regression: FIFO among the inputs is refused, not waited on",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.fifo("in/b.cry");
            },
            {"export", "{in}", "-d", "{out}"}, 1, "1 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/b.cry: Cannot open file {in}/b.cry.",
                "vesk-zrt-cli: Это не обычный файл (устройство или канал): выберите файл результата."},
            kAB},
        {"FIFO named as the input", [](const Scene& s) { s.fifo("in/b.cry"); },
            {"export", "{in}/b.cry", "-d", "{out}"}, 1, "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/b.cry: Cannot open file {in}/b.cry.",
                "vesk-zrt-cli: Это не обычный файл (устройство или канал): выберите файл результата."},
            {}},
        {"report -o /dev/null", [](const Scene& s) { s.result("in/a.cry", "A"); },
            {"report", "{in}/a.cry", "-o", "/dev/null"}, 0, "", {}, {}},
        {"chart -o /dev/full", [](const Scene& s) { s.result("in/a.cry", "A"); },
            {"chart", "{in}/a.cry", "-o", "/dev/full"}, 1, "",
            {"vesk-zrt-cli: Stream write error.",
                "vesk-zrt-cli: Диск заполнен: освободите место на диске или сохраните файл на другой диск."},
            {}},
        // The export's own inputs.
        {"regression: export DIR -d DIR --force never replaces an input",
            [](const Scene& s) {
                s.result("in/A ZRT.txt", "A", 1); // a result file that has an output's name
                s.result("in/b.cry", "A", 2);
            },
            {"export", "{in}", "-d", "{in}", "--force"}, 1, "0 exported, 2 failed\n",
            {"vesk-zrt-cli: {in}/A ZRT.txt: {in}/A ZRT.txt — входной файл этого же задания; он не "
             "заменяется.",
                "vesk-zrt-cli: {in}/b.cry: A ZRT.txt: это имя уже занято файлом {in}/A ZRT.txt в этом же "
                "задании."},
            {"A ZRT.txt", "b.cry"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.in + "/A ZRT.txt"), fixtures::scramble(resultNamed("A", 1)));
            },
            RLIM_INFINITY, "in"},
        {"an output that is a hard link of an input, --force",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                QCOMPARE(
                    ::link(native(s.in + "/a.cry").constData(), native(s.out + "/A ZRT.gif").constData()), 0);
            },
            forceA, 1, "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: {out}/A ZRT.gif — входной файл этого же задания; он не заменяется."},
            {"A ZRT.gif"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.out + "/A ZRT.gif"), fixtures::scramble(resultNamed("A")));
            }},
        // -o onto the command's own input, however it is named.
        {"regression: report x.cry -o x.cry keeps the only copy",
            [](const Scene& s) { s.result("in/a.cry", "A"); }, {"report", "{in}/a.cry", "-o", "{in}/a.cry"},
            1, "", {"vesk-zrt-cli: {in}/a.cry — входной файл этого же задания; он не заменяется."}, {"a.cry"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.in + "/a.cry"), fixtures::scramble(resultNamed("A")));
            },
            RLIM_INFINITY, "in"},
        {"regression: chart -o a link to the input",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.link(s.in + "/a.cry", "out/x.gif");
            },
            {"chart", "{in}/a.cry", "-o", "{out}/x.gif"}, 1, "",
            {"vesk-zrt-cli: {out}/x.gif — входной файл этого же задания; он не заменяется."}, {"x.gif"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.in + "/a.cry"), fixtures::scramble(resultNamed("A")));
            }},
        {"regression: pdf -o a hard link of the input",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                QCOMPARE(
                    ::link(native(s.in + "/a.cry").constData(), native(s.out + "/x.pdf").constData()), 0);
            },
            {"pdf", "{in}/a.cry", "-o", "{out}/x.pdf"}, 1, "",
            {"vesk-zrt-cli: {out}/x.pdf — входной файл этого же задания; он не заменяется."}, {"x.pdf"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.in + "/a.cry"), fixtures::scramble(resultNamed("A")));
            }},
        {"regression: summary DIR -o one of its inputs",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.result("in/b.txt", "B");
            },
            {"summary", "{in}", "-o", "{in}/b.txt"}, 1, "",
            {"vesk-zrt-cli: {in}/b.txt — входной файл этого же задания; он не заменяется."},
            {"a.cry", "b.txt"},
            [](const Scene& s) {
                QCOMPARE(fixtures::readFile(s.in + "/b.txt"), fixtures::scramble(resultNamed("B")));
            },
            RLIM_INFINITY, "in"},
        // Case: the later input fails on every file system and for every -j.
        {"regression: names differing only in case, -j 8",
            [](const Scene& s) {
                s.result("in/1.cry", "ivanov");
                s.result("in/2.cry", "IVANOV");
                s.result("in/3.cry", fixtures::cp1251(QStringLiteral("Пётр")));
                s.result("in/4.cry", fixtures::cp1251(QStringLiteral("ПЁТР")));
            },
            {"export", "{in}", "-d", "{out}", "-j", "8"}, 1, "2 exported, 2 failed\n",
            {"vesk-zrt-cli: {in}/2.cry: IVANOV ZRT.txt: это имя уже занято файлом {in}/1.cry в этом же "
             "задании.",
                "vesk-zrt-cli: {in}/4.cry: ПЁТР ZRT.txt: это имя уже занято файлом {in}/3.cry в этом же "
                "задании."},
            {"ivanov ZRT.gif", "ivanov ZRT.txt", "Пётр ZRT.gif", "Пётр ZRT.txt"}},
        // What the user set on a file.
        {"regression: read-only target, --force, even as root",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.file("out/A ZRT.gif", "old", 0444);
            },
            forceA, 1, "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: Cannot create file {out}/A ZRT.gif."}, {"A ZRT.gif"},
            [](const Scene& s) { QCOMPARE(fixtures::readFile(s.out + "/A ZRT.gif"), "old"); }},
        {"regression: replacing keeps the permission bits",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.file("out/A ZRT.txt", "old", 0640);
            },
            forceA, 0, "1 exported, 0 failed\n", {}, kAB,
            [](const Scene& s) {
                struct stat st { };
                QCOMPARE(::stat(native(s.out + "/A ZRT.txt").constData(), &st), 0);
                QCOMPARE(st.st_mode & 07777, 0640U);
            }},
        {"regression: a replaced file loses set-user-ID and set-group-ID",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.file("out/A ZRT.txt", "old", 06755);
            },
            forceA, 0, "1 exported, 0 failed\n", {}, kAB,
            [](const Scene& s) {
                struct stat st { };
                QCOMPARE(::stat(native(s.out + "/A ZRT.txt").constData(), &st), 0);
                QCOMPARE(st.st_mode & 07777, 0755U);
            }},
        {"regression: a name too long fails on the first run",
            [](const Scene& s) { s.result("in/a.cry", QByteArray(250, 'n')); }, exportA, 1,
            "0 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: File name too long: {out}/" + QString(250, 'n') + " ZRT.txt."}, {}},
        {"regression: ulimit -f fails the file with a message and goes on",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                s.result("in/b.cry", "B");
            },
            {"export", "{in}", "-d", "{out}"}, 1, "0 exported, 2 failed\n",
            {"vesk-zrt-cli: {in}/a.cry: Stream write error.",
                "vesk-zrt-cli: {in}/b.cry: Stream write error."},
            {}, {}, 4096},
        // Names and texts.
        {"regression: a name that is not UTF-8 is counted, not skipped",
            [](const Scene& s) {
                s.result("in/a.cry", "A");
                // Qt cannot name it; the bytes go to the system as they are.
                const QByteArray bytes = fixtures::scramble(resultNamed("X"));
                const int fd = ::open((native(s.in) + "/x\xff.cry").constData(), O_WRONLY | O_CREAT, 0644);
                QVERIFY(fd >= 0);
                QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
                ::close(fd);
            },
            {"export", "{in}", "-d", "{out}"}, 1, "1 exported, 1 failed\n",
            {"vesk-zrt-cli: {in}/x\\xFF.cry: Cannot open file {in}/x\\xFF.cry.",
                "vesk-zrt-cli: Имя файла записано не в кодировке системы: переименуйте файл (русскими или "
                "латинскими буквами)."},
            kAB, [](const Scene& s) { QCOMPARE(::unlink((native(s.in) + "/x\xff.cry").constData()), 0); }},
        {"regression: control characters on standard error are escaped",
            [](const Scene& s) {
                QList<QByteArray> lines = fixtures::validLines();
                lines[10] = "\x1b[2J17,5";
                QVERIFY(fixtures::writeResultFile(s.in + "/evil\x1b[1A\rok.cry", fixtures::joinLines(lines)));
            },
            {"export", "{in}", "-d", "{out}"}, 1, "0 exported, 1 failed\n",
            {"[1/1] FAILED {in}/evil\\x1B[1A\\x0Dok.cry",
                "vesk-zrt-cli: {in}/evil\\x1B[1A\\x0Dok.cry: '\\x1B[2J17,5' is not a valid floating point "
                "value."},
            {}},
    };
    return list;
}

// Used for the arguments and for the expected messages alike, so a row can be written without
// knowing the temporary folder. The text is taken by value and changed in place.
QString expand(QString text, const Scene& s)
{
    return text.replace("{in}", s.in).replace("{out}", s.out).replace("{root}", s.root);
}

using Run = fixtures::CliRun;

// Runs the real executable with this scene's own ini file and a limit of 60000 ms, so that a run
// which blocks, on a FIFO for instance, cannot hold the test for ever.
Run runCli(const Scene& s, const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    // Stays empty when there is no limit. Otherwise it is handed to runProgram() and not called
    // here, because setrlimit() acts on the calling process and would limit the test itself.
    std::function<void()> limitFileSize;
    if (fileSizeLimit != RLIM_INFINITY)
        limitFileSize = [fileSizeLimit] {
            // Soft and hard limit are both set; an unprivileged process could otherwise raise the
            // soft one again.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    return fixtures::runProgram(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"),
        QStringList{"--config", s.ini} + args, 60000, {}, limitFileSize);
}

// An input folder with a long name: each progress line is long, so a few
// hundred of them fill a pipe.
QString longFolder(const Scene& s)
{
    QString in = s.in + u'/' + QString(200, u'x');
    QDir().mkpath(in);
    return in;
}

} // namespace

class TestHostileWrites : public QObject {
    Q_OBJECT
private slots:
    void init();
    void hostile_data();
    void hostile();
    void devices_data();
    void devices();
    void concurrentExports();
    void undecodableArguments_data();
    void undecodableArguments();
    void closedPipe();
    void killedExportIsRecovered();
    void movedDuringExport();
    void interrupted_data();
    void interrupted();

private:
    // Owns the folder on disk; replacing or destroying it removes the folder with all that a row
    // left in it.
    std::unique_ptr<QTemporaryDir> dir;
    Scene scene;
};

// Gives each row a new folder tree, so no row sees the files of another. The previous tree goes
// when the pointer is reassigned.
void TestHostileWrites::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    scene.root = dir->path();
    scene.in = dir->filePath("in");
    scene.out = dir->filePath("out");
    scene.outside = dir->filePath("outside");
    scene.ini = dir->filePath("k.ini");
    for (const QString& d : {scene.in, scene.out, scene.outside})
        QVERIFY(QDir().mkpath(d));
    QVERIFY(fixtures::writeIni(scene.ini));
    // The target of the rows that place a link to a file elsewhere; a change to it shows in the
    // snapshot.
    scene.file("outside/sentinel.txt", "keep me");
}

void TestHostileWrites::hostile_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << static_cast<int>(i);
}

// Takes a row through setup, snapshot, run and comparisons, in that order. The snapshot has to
// follow the setup, or the files that the setup creates would count as changes made by the
// program.
void TestHostileWrites::hostile()
{
    QFETCH(int, index);
    const HostileCase& c = cases()[static_cast<std::size_t>(index)];
    c.setup(scene);
    // A failed assertion in the setup lambda leaves only that lambda; without this test the
    // program would run on a half-built scene.
    if (QTest::currentTestFailed())
        return;
    const QString outDir = scene.path(c.outDir);
    const QMap<QString, QString> before = snapshot(scene.root, outDir);
    QStringList args;
    for (const QString& a : c.args)
        args << expand(a, scene);
    const Run r = runCli(scene, args, c.fileSizeLimit);

    QCOMPARE(r.exitCode, c.exitCode);
    QCOMPARE(r.out, c.stdOut);
    // Split into lines so that an expected message must match from start to end, not just occur
    // inside a longer one.
    const QStringList errLines = QString::fromUtf8(r.err).split('\n');
    for (const QString& line : c.errLines)
        QVERIFY2(errLines.contains(expand(line, scene)), qPrintable(QString::fromUtf8(r.err)));
    // Holds for every row, not just the one about control characters: neither a raw escape nor a
    // carriage return may reach standard error.
    QVERIFY2(!r.err.contains('\x1b') && !r.err.contains('\r'), r.err.constData());
    // An exact listing, hidden names included, so a leftover temporary fails the row. It comes
    // before the row's check, which may unlink files.
    QCOMPARE(entries(outDir), c.outAfter);
    QCOMPARE(snapshot(scene.root, outDir), before);
    if (c.check)
        c.check(scene);
}

// A device node or FIFO named with -o is written into, never replaced.
void TestHostileWrites::devices_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("report") << "report";
    QTest::newRow("chart") << "chart";
}

void TestHostileWrites::devices()
{
    QFETCH(QString, command);
    scene.result("in/a.cry", "A");
    // A copy of /dev/null made with mknod (root only), else a FIFO with a reader.
    const QString node = scene.out + "/node";
    const bool root = geteuid() == 0;
    // Device 1,3 is the null device on Linux. With a node of its own in the temporary folder, a
    // run as root that replaced the node would leave the system's /dev/null alone.
    if (root)
        QCOMPARE(::mknod(native(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    else
        scene.fifo("out/node");
    QByteArray read;
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader must be
    // started before the program and in another thread.
    std::thread reader;
    if (!root)
        reader = std::thread([&] { read = fixtures::readFile(node); });
    const Run r = runCli(scene, {command, scene.in + "/a.cry", "-o", node});
    // The thread fills `read`, which may be looked at only after this join. Its reading ends when
    // the program closes its side of the FIFO.
    if (reader.joinable())
        reader.join();
    QCOMPARE(r.exitCode, 0);
    struct stat st { };
    QCOMPARE(::lstat(native(node).constData(), &st), 0);
    QVERIFY(root ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    // Nothing but the node: no temporary was made beside it.
    QCOMPARE(entries(scene.out), QStringList{"node"});
    if (!root)
        QVERIFY(!read.isEmpty());

    // "-o -": standard output.
    const Run toStdout = runCli(scene, {command, scene.in + "/a.cry", "-o", "-"});
    QCOMPARE(toStdout.exitCode, 0);
    // The chart is recognised by its GIF signature; the report must equal what the command prints
    // when no -o is given.
    if (command == "chart")
        QVERIFY(toStdout.out.startsWith("GIF87a"));
    else
        QCOMPARE(toStdout.out, runCli(scene, {command, scene.in + "/a.cry"}).out);
    QVERIFY(!toStdout.out.isEmpty());
}

// regression: two exports into one folder at once overwrote each other's
// files without --force and left one run's report beside the other's chart.
void TestHostileWrites::concurrentExports()
{
    constexpr int kNames = 150;
    QVERIFY(QDir().mkpath(scene.in + "/1"));
    QVERIFY(QDir().mkpath(scene.in + "/2"));
    // Both runs get the same 150 names, but the run number is the variant, so the reports of the
    // two runs differ in content.
    for (int i = 0; i < kNames; ++i)
        for (int run : {1, 2})
            scene.result(QString("in/%1/%2.cry").arg(run).arg(i), "N" + QByteArray::number(i), run);
    // What each run writes alone, to tell whose file is whose.
    for (int run : {1, 2}) {
        // The references are written before the snapshot and outside out/, so they also belong to
        // what the concurrent runs must leave alone.
        const QString ref = scene.root + "/ref" + QString::number(run);
        QVERIFY(QDir().mkpath(ref));
        QCOMPARE(runCli(scene, {"export", scene.in + '/' + QString::number(run), "-d", ref}).exitCode, 0);
    }
    const QMap<QString, QString> before = snapshot(scene.root, scene.out);
    // Each thread writes its own element, and both are read only after the joins, so no lock is
    // needed.
    Run results[2];
    std::thread one([&] {
        results[0] = runCli(scene, {"export", scene.in + "/1", "-d", scene.out, "-j", "4"});
    });
    std::thread two([&] {
        results[1] = runCli(scene, {"export", scene.in + "/2", "-d", scene.out, "-j", "4"});
    });
    one.join();
    two.join();

    int exported = 0;
    for (const Run& r : results) {
        // Either code is right: 0 if a run won every name it tried, 1 if it lost some to the
        // other.
        QVERIFY2(r.exitCode == 0 || r.exitCode == 1, r.err.constData());
        // The summary begins with the number exported; value(0) and toInt() turn missing or
        // unreadable output into 0, which the sum below then exposes.
        const QList<QByteArray> summary = r.out.trimmed().split(' ');
        exported += summary.value(0).toInt();
        for (const QByteArray& line : r.err.split('\n'))
            if (line.startsWith("vesk-zrt-cli: "))
                QVERIFY2(line.contains("уже существует"), line.constData());
    }
    // Every name is exported by exactly one run, for example 90 by one and 60 by the other. A
    // larger sum would mean that both claimed the same name.
    QCOMPARE(exported, kNames);
    QCOMPARE(entries(scene.out).size(), 2 * kNames);
    // Each name's pair comes whole from one run.
    for (int i = 0; i < kNames; ++i) {
        const QString base = QString("N%1 ZRT.").arg(i);
        const QByteArray txt = fixtures::readFile(scene.out + '/' + base + "txt");
        const QByteArray gif = fixtures::readFile(scene.out + '/' + base + "gif");
        // The report decides which run the pair is attributed to. If it matches neither reference,
        // run becomes 2 and the next comparison fails; the chart must then match the same run.
        const int run = txt == fixtures::readFile(scene.root + "/ref1/" + base + "txt") ? 1 : 2;
        QCOMPARE(txt, fixtures::readFile(scene.root + QString("/ref%1/").arg(run) + base + "txt"));
        QCOMPARE(gif, fixtures::readFile(scene.root + QString("/ref%1/").arg(run) + base + "gif"));
    }
    QCOMPARE(snapshot(scene.root, scene.out), before);
}

// regression: a name that is not UTF-8 was decoded with U+FFFD and another
// file of that name written; --mkdir made a misnamed folder.
void TestHostileWrites::undecodableArguments_data()
{
    QTest::addColumn<QString>("args"); ///< for sh, $IN and $OUT set, $BAD a name with \377
    // The arguments are kept as shell text because a QString cannot hold the single byte \377; the
    // shell puts it into $BAD.
    QTest::newRow("report -o") << "report \"$IN/a.cry\" -o \"$OUT/$BAD.txt\"";
    QTest::newRow("export --mkdir") << "export \"$IN/a.cry\" -d \"$OUT/$BAD\" --mkdir";
    QTest::newRow("the input") << "report \"$IN/$BAD.cry\"";
}

void TestHostileWrites::undecodableArguments()
{
    QFETCH(QString, args);
    scene.result("in/a.cry", "A");
    // EF BF BD is U+FFFD in UTF-8, so this is the very file that a lossy decoding of "$BAD.txt"
    // would hit.
    scene.file("out/bad\xEF\xBF\xBD.txt", "an unrelated file");
    // After -c and the script, the next argument becomes $0, here the path of the program. exec
    // replaces the shell with it, so the exit code is the program's own.
    const QString script = "BAD=$(printf 'bad\\377'); exec \"$0\" --config \"$INI\" " + args;
    const Run r = fixtures::runProgram("/bin/sh", {"-c", script, VESK_BIN_DIR "/vesk-zrt-cli"}, 60000,
        {"IN=" + scene.in, "OUT=" + scene.out, "INI=" + scene.ini});
    // Code 2 and not the 1 of a file that failed: the command is refused before anything is
    // written, as the unchanged folder shows.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("bad\\xFF") && r.err.contains("is not valid in the file-name encoding (UTF-8)"),
        r.err.constData());
    QCOMPARE(entries(scene.out), QStringList{"bad\uFFFD.txt"});
    QCOMPARE(fixtures::readFile(scene.out + "/bad\uFFFD.txt"), "an unrelated file");
}

// regression: `export ... | head -1` died of SIGPIPE after the first line,
// its published outputs unreported and its temporaries left.
void TestHostileWrites::closedPipe()
{
    constexpr int kFiles = 300;
    // The numbers are padded to three digits, so that sorting by name and sorting by number agree.
    for (int i = 0; i < kFiles; ++i)
        scene.result(QString("in/%1.cry").arg(i, 3, 10, QChar('0')), "N" + QByteArray::number(i));
    // Progress goes to standard error, so 2>&1 is needed to send it into the pipe. head leaves
    // after one line, and later writes of the export meet a pipe without a reader.
    const QString script = "\"$0\" --config \"$INI\" export \"$IN\" -d \"$OUT\" 2>&1 | head -1";
    const Run r = fixtures::runProgram("/bin/sh", {"-c", script, VESK_BIN_DIR "/vesk-zrt-cli"}, 60000,
        {"IN=" + scene.in, "OUT=" + scene.out, "INI=" + scene.ini});
    // A pipeline returns the status of its last command, so this is head's exit code. That the
    // export itself finished is shown by the 600 files counted below.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith("[1/300] ok "), r.out.constData());
    const QStringList left = entries(scene.out);
    QCOMPARE(left.size(), 2 * kFiles);
    for (const QString& f : left)
        QVERIFY2(!f.startsWith('.'), qPrintable(f));
}

// regression: a SIGKILL during `export --force` left hundreds of temporaries
// that no later run removed, and a new report beside an old chart. The next
// run into the folder undoes the dead run's unfinished publish: every pair is
// old or new whole, and nothing hidden stays.
void TestHostileWrites::killedExportIsRecovered()
{
    // More progress than the pipe holds, which the test stops reading at the
    // first line: the run then waits on standard error with chunks still to
    // publish, however late the kill comes on a loaded machine.
    constexpr int kFiles = 600;
    const QString in = longFolder(scene);
    const auto inputs = [&](int variant) {
        for (int i = 0; i < kFiles; ++i) {
            QList<QByteArray> lines = fixtures::validLines();
            lines[2] = "N" + QByteArray::number(i);
            lines[15] = fixtures::taskRow(1, QByteArray::number(10 + variant), "2", "1"); // another chart too
            QVERIFY(fixtures::writeResultFile(
                in + QString("/%1.cry").arg(i, 4, 10, QChar('0')), fixtures::joinLines(lines)));
        }
    };
    const QString oldRef = scene.root + "/old", newRef = scene.root + "/new";
    for (const QString& d : {oldRef, newRef})
        QVERIFY(QDir().mkpath(d));
    inputs(2);
    QCOMPARE(runCli(scene, {"export", in, "-d", newRef}).exitCode, 0);
    inputs(1);
    QCOMPARE(runCli(scene, {"export", in, "-d", oldRef}).exitCode, 0);
    QCOMPARE(runCli(scene, {"export", in, "-d", scene.out}).exitCode, 0);
    inputs(2);

    QProcess p;
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"),
        {"--config", scene.ini, "export", in, "-d", scene.out, "--force", "-j", "2"});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    while (!err.contains("] ok ") && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(60000));

    // The next run, of another file into the same folder.
    QVERIFY(QDir().mkpath(scene.root + "/other"));
    scene.result("other/x.cry", "X");
    QCOMPARE(runCli(scene, {"export", scene.root + "/other", "-d", scene.out}).exitCode, 0);
    const QStringList left = entries(scene.out);
    QCOMPARE(left.size(), 2 * kFiles + 2);
    int renewed = 0;
    for (int i = 0; i < kFiles; ++i) {
        const QString base = QString("/N%1 ZRT.").arg(i);
        const QByteArray txt = fixtures::readFile(scene.out + base + "txt");
        const QString ref = txt == fixtures::readFile(newRef + base + "txt") ? newRef : oldRef;
        renewed += ref == newRef ? 1 : 0;
        QCOMPARE(txt, fixtures::readFile(ref + base + "txt"));
        QCOMPARE(fixtures::readFile(scene.out + base + "gif"), fixtures::readFile(ref + base + "gif"));
    }
    QVERIFY2(renewed < kFiles, "the kill came too late to test anything");
    for (const QString& f : left)
        QVERIFY2(!f.startsWith('.'), qPrintable(f));
}

// regression: the output folder moved in a file manager during an export
// kept 342 temporaries. The run finishes in the moved folder, and a new
// folder at the old path gets nothing.
void TestHostileWrites::movedDuringExport()
{
    // As above: the run cannot end before the folder moves.
    constexpr int kFiles = 600;
    const QString in = longFolder(scene);
    for (int i = 0; i < kFiles; ++i)
        scene.result(QDir(scene.root).relativeFilePath(in) + QString("/%1.cry").arg(i, 4, 10, QChar('0')),
            "N" + QByteArray::number(i));
    const QString moved = scene.root + "/moved";
    QProcess p;
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"),
        {"--config", scene.ini, "export", in, "-d", scene.out, "-j", "2"});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    while (!err.contains("] ok ") && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    QVERIFY2(p.state() == QProcess::Running, "the run ended before the folder could move");
    QVERIFY(QDir().rename(scene.out, moved));
    QVERIFY(QDir().mkpath(scene.out));
    QVERIFY(p.waitForFinished(60000));
    err += p.readAllStandardError();
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(!err.contains("FAILED"), err.constData());
    QCOMPARE(p.readAllStandardOutput(), QByteArray::number(kFiles) + " exported, 0 failed\n");
    const QStringList left = entries(moved);
    QCOMPARE(left.size(), 2 * kFiles);
    for (const QString& f : left)
        QVERIFY2(!f.startsWith('.'), qPrintable(f));
    QCOMPARE(entries(scene.out), QStringList());
}

// SIGINT and SIGTERM stop the run: no temporary stays, the summary so far is
// printed, the exit code is the shell's 128 + signal, every published output
// is complete.
void TestHostileWrites::interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestHostileWrites::interrupted()
{
    QFETCH(int, signal);
    // Enough files that the run is still busy when the signal arrives after the first progress
    // lines.
    constexpr int kFiles = 1500;
    for (int i = 0; i < kFiles; ++i)
        scene.result(QString("in/%1.cry").arg(i, 4, 10, QChar('0')), "N" + QByteArray::number(i));
    const QMap<QString, QString> before = snapshot(scene.root, scene.out);
    QProcess p;
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"),
        {"--config", scene.ini, "export", scene.in, "-d", scene.out, "-j", "2"});
    QVERIFY(p.waitForStarted());
    // The first chunk's progress lines show that the run is under way.
    QByteArray err;
    while (!err.contains("] ok ") && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ::kill(static_cast<pid_t>(p.processId()), signal);
    QVERIFY(p.waitForFinished(60000));
    // NormalExit means that the program caught the signal and ended by itself; death from the
    // signal would be reported as CrashExit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // For SIGINT this is 130, for SIGTERM 143.
    QCOMPARE(p.exitCode(), 128 + signal);
    const QByteArray out = p.readAllStandardOutput();
    const int exported = out.split(' ').value(0).toInt();
    // Files not reached are not counted as failed. The bounds show that the run had begun and was
    // stopped before the end; if it finished first, the test fails.
    QVERIFY2(out.endsWith(" exported, 0 failed\n") && exported > 0 && exported < kFiles, out.constData());
    const QStringList left = entries(scene.out);
    // The summary must agree with the disk: two outputs for each file counted as exported, and
    // nothing more.
    QCOMPARE(left.size(), 2 * exported);
    for (const QString& f : left) {
        QVERIFY2(!f.startsWith('.'), qPrintable(f));
        QVERIFY(QFileInfo(scene.out + '/' + f).size() > 0);
    }
    QCOMPARE(snapshot(scene.root, scene.out), before);
}

#endif

// Runs the class of whichever branch was compiled, without needing a display. The .moc include
// must follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHostileWrites)
#include "tst_hostilewrites.moc"
