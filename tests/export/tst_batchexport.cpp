// The batch export, through the library and through vesk-zrt-cli.
#include "clirun.h"
#include "fixtures.h"
#include "pdftools.h"

#include "export/batchexport.h"
#include "files/fs.h"
#include "resultfile/errors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace exporting;

namespace {

QList<QByteArray> linesNamed(const QByteArray& resultName)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[2] = resultName;
    return lines;
}

BatchOptions options(const QStringList& paths, const QString& outDir, int jobs, bool force)
{
    // The pdf member keeps its default, which gives a GIF and a text per input. Tests that want
    // the third output set it on the returned object.
    BatchOptions o;
    o.paths = paths;
    o.outDir = outDir;
    o.jobs = jobs;
    o.force = force;
    return o;
}

resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

} // namespace

// The tests take two roads to the same export: RunBatchExport() called directly with options() and
// key(), and the program run with a settings file. Inputs go to in/ and outputs to out/ in a
// temporary folder. Failures are collected per input, so a run reports what it exported and what
// it did not rather than stopping at the first bad file.
class TestBatchExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void collectInputs();
    void exportsFolderWithGoodAndBadFiles();
    void sameBytesWhateverTheJobs();
    void existingOutputsNeedForce();
    void duplicateNamesFailTheLaterFile();
    void pdfIsAThirdOutput();
    void existingPdfNeedsForce();
    void movedFolderGetsTheRun_data();
    void movedFolderGetsTheRun();
    void cliSummaryAndExitCode();
    void cliOutDir();
    void cliDefaultOutDirFollowsTheLayout_data();
    void cliDefaultOutDirFollowsTheLayout();

private:
    QString in(const QString& name) const { return dir->filePath("in/" + name); }
    // Without a name this gives the output folder itself, with a slash at its end.
    QString out(const QString& name = {}) const { return dir->filePath("out/" + name); }
    // QVERIFY returns from this helper only. A failed write is recorded as a test failure, but the
    // calling test goes on.
    void writeGood(const QString& name, const QByteArray& resultName)
    {
        QVERIFY(fixtures::writeResultFile(in(name), fixtures::joinLines(linesNamed(resultName))));
    }
    // Destroying a QTemporaryDir deletes its folder, so replacing it in init() removes the files
    // of the previous test.
    std::unique_ptr<QTemporaryDir> dir;
};

// Runs before every test function and data row. Both folders must be there from the start, because
// RunBatchExport() is given an output folder that exists.
void TestBatchExport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkpath("in"));
    QVERIFY(QDir(dir->path()).mkpath("out"));
}

void TestBatchExport::collectInputs()
{
    // The extensions differ in case, and the PNG must be passed over when the folder is searched.
    // "a10" and "a9" tell plain character order from numeric order.
    for (const char* name : {"b.cry", "a.TXT", "c.Cry", "skip.png", "a10.txt", "a9.txt"})
        QVERIFY(fixtures::writeResultFile(in(name), "x"));
    QVERIFY(QDir(dir->path()).mkpath("in/sub.txt")); // a folder is not a file
    QVERIFY(QDir(dir->path()).mkpath("empty"));
    // Four kinds of input: a file named directly, a folder with files, a folder without any and a
    // path that does not exist.
    const std::vector<BatchInput> inputs = CollectInputs(
        {in("skip.png"), dir->filePath("in"), dir->filePath("empty"), dir->filePath("nothing")});
    QStringList paths, errors;
    for (const BatchInput& i : inputs) {
        // Made relative to the temporary folder, whose name differs from run to run.
        paths << QDir(dir->path()).relativeFilePath(i.path);
        errors << (i.error.isEmpty() ? "" : "error");
    }
    // Arguments keep their order and a folder's files are sorted by name in its place. '.' sorts
    // before '1' and '1' before '9', which gives a.TXT, a10.txt, a9.txt. A file named directly is
    // taken whatever its extension, so skip.png stays.
    QCOMPARE(paths,
        (QStringList{"in/skip.png", "in/a.TXT", "in/a10.txt", "in/a9.txt", "in/b.cry", "in/c.Cry", "empty",
            "nothing"}));
    // Only the empty folder is an error at this stage. The path that does not exist is passed on
    // as an input without one.
    QCOMPARE(errors, (QStringList{"", "", "", "", "", "", "error", ""}));
}

void TestBatchExport::exportsFolderWithGoodAndBadFiles()
{
    writeGood("1.cry", "First");
    QVERIFY(fixtures::writeResultFile(in("2.cry"), "not a result file"));
    writeGood("3.txt", "Third");
    // More jobs than files is allowed: four for three inputs. The bad file in the middle must not
    // keep the third from being exported.
    const BatchSummary s = RunBatchExport(options({dir->filePath("in")}, out(), 4, false), key());
    QCOMPARE(s.exported, 2);
    QCOMPARE(int(s.failures.size()), 1);
    QCOMPARE(s.failures[0].path, in("2.cry"));
    // The message as raised; the command line adds the error box's ".".
    QCOMPARE(s.failures[0].message, QStringLiteral("'' is not a valid floating point value"));
    // The complete listing, so neither an output of 2.cry nor a visible leftover may be in the
    // folder.
    QCOMPARE(QDir(out()).entryList(QDir::Files),
        (QStringList{"First ZRT.gif", "First ZRT.txt", "Third ZRT.gif", "Third ZRT.txt"}));
    QVERIFY(fixtures::readFile(out("First ZRT.txt")).startsWith(fixtures::validLines()[0] + "\r\n\r\n"));
    // Loading needs Qt's GIF reader. A picture that cannot be decoded gives a null image, whose
    // size would not match.
    const QImage picture(out("Third ZRT.gif"));
    QCOMPARE(picture.size(), QSize(1023, 369));
}

void TestBatchExport::sameBytesWhateverTheJobs()
{
    // Twelve inputs for eight workers, so some workers take more than one. The names run from
    // "Name 0" to "Name 11", so no two inputs want the same output.
    for (int i = 0; i < 12; ++i)
        writeGood(QString("%1.cry").arg(i), "Name " + QByteArray::number(i));
    QVERIFY(QDir(dir->path()).mkpath("out1"));
    const BatchSummary one
        = RunBatchExport(options({dir->filePath("in")}, dir->filePath("out1"), 1, false), key());
    const BatchSummary many = RunBatchExport(options({dir->filePath("in")}, out(), 8, false), key());
    QCOMPARE(one.exported, 12);
    QCOMPARE(many.exported, 12);
    const QStringList files = QDir(out()).entryList(QDir::Files);
    // The lists are compared first because the loop below walks only one of them; a file present
    // in out1 alone would otherwise go unnoticed.
    QCOMPARE(files, QDir(dir->filePath("out1")).entryList(QDir::Files));
    for (const QString& f : files)
        QCOMPARE(fixtures::readFile(out(f)), fixtures::readFile(dir->filePath("out1/" + f)));
}

void TestBatchExport::existingOutputsNeedForce()
{
    writeGood("1.cry", "Same");
    // Just one of the two outputs exists, which is enough to refuse the input as a whole.
    QFile old(out("Same ZRT.gif"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    // Closed before the export, so the old text is on disk and no open handle stands in the way of
    // a replacement.
    old.close();
    BatchSummary s = RunBatchExport(options({in("1.cry")}, out(), 2, false), key());
    QCOMPARE(s.exported, 0);
    QCOMPARE(s.failures.at(0).message,
        QStringLiteral("%1 уже существует (чтобы заменить, укажите --force)")
            .arg(QDir::toNativeSeparators(out("Same ZRT.gif"))));
    QCOMPARE(fixtures::readFile(out("Same ZRT.gif")), QByteArray("old picture"));
    QVERIFY(!QFile::exists(out("Same ZRT.txt"))); // neither output of the file is written
    // The same input and folder again; only the force flag differs.
    s = RunBatchExport(options({in("1.cry")}, out(), 2, true), key());
    QCOMPARE(s.exported, 1);
    // The GIF signature proves the replacement, since the old content began with other bytes.
    QVERIFY(fixtures::readFile(out("Same ZRT.gif")).startsWith("GIF87a"));
}

void TestBatchExport::duplicateNamesFailTheLaterFile()
{
    // '/' cannot be part of a file name and becomes '_', so a.cry and b.cry want the same outputs
    // although their result names differ.
    writeGood("a.cry", "x/y"); // made safe: x_y
    writeGood("b.cry", "x_y");
    writeGood("c.cry", "other");
    // The loser is decided by input order and not by which worker finishes first, so one worker
    // and three must give the same answer.
    for (int jobs : {1, 3}) {
        // Emptied for each round: without force, the outputs of the first round would make the
        // second one fail for another reason.
        QDir(out()).removeRecursively();
        QVERIFY(QDir().mkpath(out()));
        const BatchSummary s
            = RunBatchExport(options({in("a.cry"), in("b.cry"), in("c.cry")}, out(), jobs, false), key());
        QCOMPARE(s.exported, 2);
        QCOMPARE(int(s.failures.size()), 1);
        QCOMPARE(s.failures[0].path, in("b.cry"));
        // The message names the input that already holds the name, so the user can find both
        // files.
        QVERIFY2(s.failures[0].message.contains(in("a.cry")), qPrintable(s.failures[0].message));
        QCOMPARE(fixtures::readFile(out("x_y ZRT.txt")).mid(0, 10), fixtures::validLines()[0].mid(0, 10));
    }
}

void TestBatchExport::pdfIsAThirdOutput()
{
    writeGood("1.cry", "First");
    // The name is stored in the result as cp1251 bytes, but the output file names and the PDF
    // title below are proper Unicode.
    writeGood("2.cry", fixtures::cp1251(QStringLiteral("Второй")));
    BatchOptions o = options({dir->filePath("in")}, out(), 2, false);
    o.pdf = true;
    const BatchSummary s = RunBatchExport(o, key());
    QCOMPARE(s.exported, 2);
    QVERIFY(s.failures.empty());
    QCOMPARE(QDir(out()).entryList(QDir::Files),
        (QStringList{"First ZRT.gif", "First ZRT.pdf", "First ZRT.txt", "Второй ZRT.gif", "Второй ZRT.pdf",
            "Второй ZRT.txt"}));
    const QString pdf = out("Второй ZRT.pdf");
    // The content is checked only where the Poppler tools can be run; that the files exist has
    // been checked above in any case.
    if (fixtures::kPopplerRuns) {
        // The title is the bare result name, without the " ZRT" that the file names carry.
        QCOMPARE(fixtures::pdfInfo(pdf).value("Title"), QStringLiteral("Второй"));
        const QString text = fixtures::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Испытуемый: Сидоров П. П.")));
        QVERIFY(text.contains(QStringLiteral("стр. 1 из 1")));
    }
}

void TestBatchExport::existingPdfNeedsForce()
{
    // The PDF is claimed with the other two: when it alone exists, none is written.
    writeGood("1.cry", "Same");
    QFile old(out("Same ZRT.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old document");
    old.close();
    BatchOptions o = options({in("1.cry")}, out(), 1, false);
    o.pdf = true;
    BatchSummary s = RunBatchExport(o, key());
    QCOMPARE(s.exported, 0);
    QCOMPARE(s.failures.at(0).message,
        QStringLiteral("%1 уже существует (чтобы заменить, укажите --force)")
            .arg(QDir::toNativeSeparators(out("Same ZRT.pdf"))));
    // Neither the GIF nor the text was written, although their names were free.
    QCOMPARE(QDir(out()).entryList(QDir::Files), QStringList{"Same ZRT.pdf"});
    QCOMPARE(fixtures::readFile(out("Same ZRT.pdf")), QByteArray("old document"));
    // Without --pdf the document is none of the export's business.
    s = RunBatchExport(options({in("1.cry")}, out(), 1, false), key());
    QCOMPARE(s.exported, 1);
    QCOMPARE(fixtures::readFile(out("Same ZRT.pdf")), QByteArray("old document"));
    // These options still ask for the PDF. With force all three outputs are replaced, including
    // the GIF and the text that the run just above created.
    o.force = true;
    s = RunBatchExport(o, key());
    QCOMPARE(s.exported, 1);
    QVERIFY(fixtures::readFile(out("Same ZRT.pdf")).startsWith("%PDF-"));
    QCOMPARE(
        QDir(out()).entryList(QDir::Files), (QStringList{"Same ZRT.gif", "Same ZRT.pdf", "Same ZRT.txt"}));
}

// regression: the output folder moved (in a file manager) during an export
// left its temporaries in it. The run holds the folder open: moved at any
// point, it gets every output, and nothing (not a lock, a journal or a
// temporary) is written at its old path, where a new folder now is. On
// Windows the held folder cannot be moved: the run finishes where it began.
void TestBatchExport::movedFolderGetsTheRun_data()
{
    // Holds a files::fs::Call as an int; the hook in the test converts the call it sees the same
    // way.
    QTest::addColumn<int>("call"); // the call just before which the folder moves
    // Counted over calls of that kind only: 3 lets two pass and moves the folder just before the
    // third.
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("force"); // over old outputs, moved aside through the journal
    // A dead run's temporary, removed under the lock before the claims.
    QTest::newRow("before the claims") << int(files::fs::Call::Remove) << 1 << true;
    QTest::newRow("while staging") << int(files::fs::Call::Create) << 3 << false;
    QTest::newRow("while syncing") << int(files::fs::Call::Sync) << 2 << false;
    QTest::newRow("while publishing") << int(files::fs::Call::RenameNoReplace) << 3 << false;
    // The same call and count as the row above, but here old files have to be moved out of the way
    // before the new ones take their names.
    QTest::newRow("while replacing") << int(files::fs::Call::RenameNoReplace) << 3 << true;
    QTest::newRow("at the last sync") << int(files::fs::Call::SyncFolder) << 2 << true;
}

void TestBatchExport::movedFolderGetsTheRun()
{
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(bool, force);
    constexpr int kFiles = 6;
    // Read and write for the owner, read for the group, nothing for others. The check at the end
    // masks with 0x0777, which drops Qt's separate Owner bits and keeps those for User, Group and
    // Other.
    constexpr auto kOldBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QStringList expected;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "N" + QByteArray::number(i);
        writeGood(QString("%1.cry").arg(i), name);
        expected << name + " ZRT.gif" << name + " ZRT.txt";
        // Only the texts exist beforehand, so a forced run replaces six outputs and creates the
        // six pictures anew.
        if (force) {
            QVERIFY(fixtures::writeResultFile(out(name + " ZRT.txt"), "old"));
            QVERIFY(QFile::setPermissions(out(name + " ZRT.txt"), kOldBits));
        }
    }
    // Brought into the order in which the folder listings below return the names.
    expected.sort();
    // Without a leftover there would be nothing to remove before the claims, and this row's move
    // would not come at the intended point.
    if (call == int(files::fs::Call::Remove))
        QVERIFY(fixtures::writeResultFile(out(".vesk-x000000000000000.tmp"), "a dead run's"));
    const QString moved = dir->filePath("moved");
    // The hook may run on both workers at once, so the counter and the flags are atomic.
    std::atomic<int> seen{0};
    std::atomic<bool> tried{false}, wasMoved{false};
    files::fs::injectFaults([&](files::fs::Call c, const QString&) -> std::optional<files::fs::Status> {
        // The kind is tested first, so other calls do not advance the counter. The exchange lets
        // the move be tried only once.
        if (int(c) == call && ++seen == nth && !tried.exchange(true)) {
            wasMoved = QDir().rename(out(), moved);
            // An empty folder now stands at the old path. Anything written by path instead of
            // through the held folder would land in it and be found below.
            if (wasMoved)
                QDir().mkpath(out());
        }
        // No value means that the real call goes ahead: this hook moves the folder but makes
        // nothing fail.
        return std::nullopt;
    });
    const BatchSummary s = RunBatchExport(options({dir->filePath("in")}, out(), 2, force), key());
    // The hook refers to local variables, so it has to be removed before the function can return.
    // Keep every check that may return early below this line.
    files::fs::injectFaults({});
    // False would mean that the chosen call never came up that many times and the row tested
    // nothing.
    QVERIFY(tried);
    QVERIFY2(s.failures.empty(), qPrintable(s.failures.empty() ? QString() : s.failures.front().message));
    QCOMPARE(s.exported, kFiles);
    // Hidden and system entries are included, so that locks, journals and temporaries with a
    // leading dot show up.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
#if defined(_WIN32)
    QVERIFY2(!wasMoved, "the folder moved while the run held it");
    QCOMPARE(QDir(out()).entryList(everything, QDir::Name), expected);
#else
    QVERIFY(wasMoved);
    QCOMPARE(QDir(moved).entryList(everything, QDir::Name), expected);
    // The folder made by the hook must still be empty.
    QCOMPARE(QDir(out()).entryList(everything), QStringList());
    // Claimed through the handle too: a replaced file's bits are kept.
    if (force)
        QCOMPARE(QFile::permissions(moved + "/N0 ZRT.txt") & QFileDevice::Permissions(0x0777),
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
#endif
    const QString where = wasMoved ? moved : out();
    QVERIFY(fixtures::readFile(where + "/N0 ZRT.txt").startsWith(fixtures::validLines()[0]));
}

void TestBatchExport::cliSummaryAndExitCode()
{
    writeGood("1.cry", "One");
    // An empty file is a valid path but not a valid result, so this input fails after it has been
    // read.
    QVERIFY(fixtures::writeResultFile(in("2.cry"), QByteArray()));
    const QString ini = dir->filePath("k.ini");
    QVERIFY(fixtures::writeIni(ini));
    fixtures::CliRun r
        = fixtures::runCli({"--config", ini, "export", dir->filePath("in"), "-d", out(), "-j", "2"});
    // One failed input is enough for code 1, even though the other was exported.
    QCOMPARE(r.exitCode, 1);
    // The totals go to standard output, while progress and errors go to standard error.
    QVERIFY2(r.out.endsWith("1 exported, 1 failed\n"), r.out.constData());
    // The cause below the file's line, as a one-file command prints it.
    QVERIFY2(
        r.err.contains("vesk-zrt-cli: " + QDir::toNativeSeparators(in("2.cry")).toUtf8()
            + ": '' is not a valid floating point value.\nvesk-zrt-cli: "
            + QString::fromUtf8(resultfile::msg::kCauseNotResult).arg(QDir::toNativeSeparators(ini)).toUtf8()
            + '\n'),
        r.err.constData());
    // The number before the slash is left out of the check: with two workers either file may be
    // reported first.
    QVERIFY(r.err.contains("/2] ok "));
    QVERIFY(r.err.contains("/2] FAILED "));
    QFile::remove(in("2.cry"));
    // The outputs of "One" are there from the first run, so --force is needed. With the bad input
    // gone, the code becomes 0.
    r = fixtures::runCli({"--config", ini, "export", dir->filePath("in"), "-d", out(), "--force"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith("1 exported, 0 failed\n"));
    // No PDF without --pdf; the next run adds the option and must produce it.
    QVERIFY(!QFile::exists(out("One ZRT.pdf")));
    r = fixtures::runCli({"--config", ini, "export", dir->filePath("in"), "-d", out(), "--force", "--pdf"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith("1 exported, 0 failed\n"));
    QVERIFY(QFile::exists(out("One ZRT.pdf")));
    if (fixtures::kPopplerRuns)
        QCOMPARE(fixtures::pdfInfo(out("One ZRT.pdf")).value("Title"), QStringLiteral("One"));
}

void TestBatchExport::cliOutDir()
{
    writeGood("1.cry", "One");
    const QString ini = dir->filePath("k.ini");
    QVERIFY(fixtures::writeIni(ini));
    // Two levels are absent, so --mkdir has to create the parent folder as well.
    const QString missing = dir->filePath("new/results");
    fixtures::CliRun r = fixtures::runCli({"--config", ini, "export", in("1.cry"), "-d", missing});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err),
        QStringLiteral("vesk-zrt-cli: Папка %1 не существует (чтобы создать её, укажите --mkdir)\n")
            .arg(missing));
    // Being told about the folder must not have created it.
    QVERIFY(!QFileInfo::exists(missing));
    r = fixtures::runCli({"--config", ini, "export", in("1.cry"), "-d", missing, "--mkdir"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(missing + "/One ZRT.gif"));
    // A job count of zero is a wrong command line, hence 2 and not 1.
    r = fixtures::runCli({"--config", ini, "export", in("1.cry"), "-j", "0"});
    QCOMPARE(r.exitCode, 2);

    // regression: a file is not "missing", it is not a folder.
    r = fixtures::runCli({"--config", ini, "export", in("1.cry"), "-d", in("1.cry")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(
        QString::fromUtf8(r.err), QStringLiteral("vesk-zrt-cli: %1 не является папкой.\n").arg(in("1.cry")));
    // regression: the key is checked before --mkdir creates anything.
    const QString badIni = dir->filePath("bad.ini");
    QVERIFY(fixtures::writeIni(badIni, "ScrambleKey=short"));
    const QString fresh = dir->filePath("fresh/results");
    r = fixtures::runCli({"--config", badIni, "export", in("1.cry"), "-d", fresh, "--mkdir"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("ScrambleKey"), r.err.constData());
    // The upper of the two levels is checked, because a partly created path would leave it behind.
    QVERIFY(!QFileInfo::exists(dir->filePath("fresh")));
}

void TestBatchExport::cliDefaultOutDirFollowsTheLayout_data()
{
    // Folders made beside a copy of the program (bin/) and in its user's
    // home; where the outputs must land, or "-" when the export must fail.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    // Both Results folders exist, so the place is chosen by the Data folder beside the program and
    // not by which Results is there.
    QTest::newRow("portable: Data beside the program")
        << QStringList{"bin/Data", "bin/Results", "home/Documents/vesk-zrt/Results"} << "bin/Results";
#if !defined(_WIN32) // the home here is HOME's; Windows' known folders cannot be redirected
    // Results beside the program does not count without Data next to it.
    QTest::newRow("installed: the documents folder's")
        << QStringList{"bin/Results", "home/Documents/vesk-zrt/Results"} << "home/Documents/vesk-zrt/Results";
    // The documents folder exists but holds nothing of the program's, and the export must not
    // create its default folder unasked.
    QTest::newRow("installed: Results missing") << QStringList{"home/Documents"} << "-";
#endif
}

void TestBatchExport::cliDefaultOutDirFollowsTheLayout()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    for (const QString& f : folders)
        QVERIFY(QDir().mkpath(dir->filePath(f)));
    // Some rows list nothing under bin/, and the copy below needs the folder.
    QVERIFY(QDir().mkpath(dir->filePath("bin")));
    // The program has to run from this folder, since the layout is judged by what lies beside it.
    // An empty result means the copy failed.
    const QString program = fixtures::copyCli(dir->filePath("bin"));
    QVERIFY(!program.isEmpty());
    writeGood("1.cry", "One");
    const QString ini = dir->filePath("k.ini");
    QVERIFY(fixtures::writeIni(ini));

    QProcess p;
    // Starts from the real environment and changes two variables, so whatever else the program
    // needs in order to start is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir->filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir->filePath("home/.config"));
    p.setProcessEnvironment(env);
    // No -d here: the program has to choose the folder itself.
    p.start(program, {"--config", ini, "export", in("1.cry")});
    QVERIFY(p.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    if (expected == "-") {
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
            QStringLiteral("vesk-zrt-cli: Папка %1 не существует (чтобы создать её, укажите --mkdir)\n")
                .arg(dir->filePath("home/Documents/vesk-zrt/Results")));
        // The parent is checked, so not even the first missing level may have been made.
        QVERIFY(!QFileInfo::exists(dir->filePath("home/Documents/vesk-zrt")));
        return;
    }
    QCOMPARE(p.exitCode(), 0);
    const QString results = dir->filePath(expected);
    // The outputs carry the usual names; the layout changes only the folder.
    QCOMPARE(QDir(results).entryList(QDir::Files, QDir::Name), QStringList({"One ZRT.gif", "One ZRT.txt"}));
}

QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
