// vesk-zrt-cli report, end to end through the real executable.
#include "clifolder.h"
#include "clirun.h"
#include "files/usertext.h"
#include "fixtures.h"
#include "resultfile/errors.h"
#include "version/version.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {

// The report layout written out independently of the library.
QByteArray expectedReport(const QList<QByteArray>& lines)
{
    // An index past the end reads as an empty line, so a short input still yields the fixed head
    // of the report instead of reading out of range.
    auto at = [&](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
    QList<QByteArray> report{at(0), "", at(1), ""};
    for (int i = 3; i <= 9; ++i)
        report << at(i);
    report << "";
    // With 12 lines or fewer nothing is added here and the blank entry above is the last one.
    for (int i = 12; i < lines.size(); ++i)
        report << lines[i];
    return fixtures::joinLines(report);
}

} // namespace

// Each test runs the program as a separate process and judges it by exit code, standard output and
// standard error. Exit code 0 means success, 1 a run that failed on its input, settings or output,
// and 2 a wrong command line.
class TestCliReport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees files or settings changed by another.
    void init();
    void reportToStdout();
    void reportToFile();
    void regressionScrambledNulsEndTheText();
    void demoFile();
    void failures_data();
    void failures();
    void failureLeavesExistingOutput();
    void usage_data();
    void usage();
    void helpAndVersion();

private:
    QString path(const QString& name) const { return folder->path(name); }
    // Owns the folder behind path(), ini and good. It is empty until init() has run, so path()
    // must not be used earlier.
    std::unique_ptr<fixtures::CliFolder> folder;
    QString ini, good;
};

void TestCliReport::init()
{
    // The new folder is built before the old one is destroyed. The paths below must be taken again
    // each time, since they would otherwise still point into the old folder.
    folder = std::make_unique<fixtures::CliFolder>();
    // When a check in init() fails, Qt Test does not run the test function that follows.
    QVERIFY(folder->isValid());
    ini = folder->ini();
    good = folder->good();
}

void TestCliReport::reportToStdout()
{
    // Without -o, and with "-o -" as command-line users expect.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("-o"), QStringLiteral("-")}}) {
        // The extra arguments come after the input file, so an option has to be accepted behind
        // the positional argument as well as before it.
        const fixtures::CliRun r = fixtures::runCli(
            QStringList{QStringLiteral("--config"), ini, QStringLiteral("report"), good} + extra);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // The comparison is on raw bytes, so line ends and the text's encoding count too.
        QCOMPARE(r.out, expectedReport(fixtures::validLines()));
    }
    // A relative name resolves against the test's own working directory: "-" must have meant
    // standard output and not a file of that name.
    QVERIFY(!QFile::exists(QStringLiteral("-")));
}

void TestCliReport::reportToFile()
{
    const QString out = path(QStringLiteral("out.txt"));
    // Here the settings file is joined to the option with "=", while the other tests pass it as a
    // separate argument. Both forms have to work.
    const fixtures::CliRun r = fixtures::runCli(
        {QStringLiteral("--config=") + ini, QStringLiteral("report"), good, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 0);
    // With an output file given, nothing of the report may go to standard output as well.
    QCOMPARE(r.out, QByteArray());
    QFile file(out);
    // Opened without the Text flag, so "\r\n" is not turned into "\n" on Windows and the bytes
    // compare as written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expectedReport(fixtures::validLines()));
}

// A file padded with scrambled NULs once reported an extra line of garbage.
void TestCliReport::regressionScrambledNulsEndTheText()
{
    // The 64 NULs follow the complete text, so the expected report is the one for the unpadded
    // lines: the text has to stop at the first NUL.
    const QString padded = path(QStringLiteral("padded.cry"));
    QVERIFY(fixtures::writeResultFile(
        padded, fixtures::joinLines(fixtures::validLines()) + QByteArray(64, '\0')));
    const fixtures::CliRun r
        = fixtures::runCli({QStringLiteral("--config"), ini, QStringLiteral("report"), padded});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, expectedReport(fixtures::validLines()));
}

void TestCliReport::demoFile()
{
    // VESK_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
    // rest of the path at compile time.
    const QString demo = QStringLiteral(VESK_SOURCE_DIR "/examples/demo.cry");
    QFile file(demo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The same function that scrambles also restores the text, given the key that the demo
    // settings file holds. The check below would fail on a wrong key, before any line is compared.
    const QByteArray decoded = fixtures::scramble(file.readAll(), "demozrtky");
    QVERIFY(decoded.endsWith("\r\n"));
    // The final "\r\n" goes first, or split() would give an extra empty line at the end.
    // "a\r\nb\r\n" becomes "a\r\nb" and then "a\r" and "b".
    const QList<QByteArray> lines = decoded.chopped(2).split('\n');
    QList<QByteArray> clean;
    // The last line has already lost its "\r" with the chop above, so the removal depends on each
    // line's ending.
    for (const QByteArray& l : lines)
        clean << (l.endsWith('\r') ? l.chopped(1) : l);
    const fixtures::CliRun r = fixtures::runCli({QStringLiteral("--config"),
        QStringLiteral(VESK_SOURCE_DIR "/examples/vesk-zrt-demo.ini"), QStringLiteral("report"), demo});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, expectedReport(clean));
    // The word is searched for as cp1251 bytes: the report keeps that encoding on standard output
    // and is not converted to UTF-8.
    QVERIFY(r.out.contains(fixtures::cp1251(QStringLiteral("Петрова"))));
}

void TestCliReport::failures_data()
{
    QTest::addColumn<QByteArray>("decoded"); // empty row name "missing" means no file
    // An empty value keeps the settings file that init() provided; any other value replaces it.
    QTest::addColumn<QString>("iniLine");
    // The whole of standard error, in UTF-8. failures() puts the settings file's path in place of
    // %1.
    QTest::addColumn<QString>("message");
    const QList<QByteArray> ok = fixtures::validLines();
    QList<QByteArray> badMean = ok;
    badMean[10] = "x";
    QList<QByteArray> badTask = ok;
    // The error quotes the last five of these 20 characters, ' 1   ', with their blanks. The "18"
    // just before them is accepted.
    badTask[16] = "0123456789   18 1   ";
    // The cause below the message, as the window's error box shows it.
    const QString notResult
        = QStringLiteral("vesk-zrt-cli: ") + QString::fromUtf8(resultfile::msg::kCauseNotResult) + '\n';
    const QString taskRows
        = QStringLiteral("vesk-zrt-cli: ") + QString::fromUtf8(resultfile::msg::kCauseTaskRows) + '\n';
    QTest::newRow("mean") << fixtures::joinLines(badMean) << QString()
                          << "vesk-zrt-cli: 'x' is not a valid floating point value.\n" + notResult;
    QTest::newRow("task N-") << fixtures::joinLines(badTask) << QString()
                             << "vesk-zrt-cli: ' 1   ' is not a valid integer value.\n" + taskRows;
    // Without any lines the first number looked for reads as empty text, so the error is the same
    // as for a bad mean, with '' as the quoted value.
    QTest::newRow("empty file") << QByteArray() << QString()
                                << "vesk-zrt-cli: '' is not a valid floating point value.\n" + notResult;
    // The result file is valid here, so the failure can only come from the key: "ABC" has three
    // letters instead of nine, and capitals instead of small ones.
    QTest::newRow("bad key") << fixtures::joinLines(ok) << QStringLiteral("ScrambleKey=ABC")
                             << QStringLiteral(
                                    "vesk-zrt-cli: Неверный ключ дешифровки ScrambleKey в файле настроек %1: "
                                    "нужно ровно 9 строчных латинских букв a-z.\n");
}

void TestCliReport::failures()
{
    QFETCH(QByteArray, decoded);
    QFETCH(QString, iniLine);
    QFETCH(QString, message);
    const QString in = path(QStringLiteral("in.cry")), out = path(QStringLiteral("out.txt"));
    QVERIFY(fixtures::writeResultFile(in, decoded));
    // Written over the settings file of this row's own folder; init() makes a new one for the next
    // row.
    if (!iniLine.isEmpty())
        QVERIFY(fixtures::writeIni(ini, iniLine.toUtf8()));
    const fixtures::CliRun r = fixtures::runCli(
        {QStringLiteral("--config"), ini, QStringLiteral("report"), in, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err), message.arg(QDir::toNativeSeparators(ini)));
    QVERIFY(r.out.isEmpty());
    // A failed run must not leave an empty or partial output behind, under the name the user asked
    // for.
    QVERIFY(!QFile::exists(out));
}

void TestCliReport::failureLeavesExistingOutput()
{
    const QString out = path(QStringLiteral("keep.txt"));
    {
        // The braces close the file, and so flush it, before the program is started on the same
        // name.
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString missing = path(QStringLiteral("missing.cry"));
    fixtures::CliRun r = fixtures::runCli(
        {QStringLiteral("--config"), ini, QStringLiteral("report"), missing, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    // Both placeholders are filled in one call, so a "%2" inside the path would not be taken for a
    // placeholder. The second line is the cause that belongs to ENOENT.
    QCOMPARE(QString::fromUtf8(r.err),
        QStringLiteral("vesk-zrt-cli: Cannot open file %1.\nvesk-zrt-cli: %2\n")
            .arg(QDir::toNativeSeparators(missing), files::ReadErrorCause(ENOENT)));
    // The input is valid this time and the settings file is the one that does not exist.
    r = fixtures::runCli({QStringLiteral("--config"), path(QStringLiteral("none.ini")),
        QStringLiteral("report"), good, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("не найден")));
    // An output in a folder that does not exist fails without touching anything.
    r = fixtures::runCli({QStringLiteral("--config"), ini, QStringLiteral("report"), good,
        QStringLiteral("-o"), path(QStringLiteral("no/such/dir/out.txt"))});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.startsWith("vesk-zrt-cli: Cannot create file "));
    // Read only after all three runs. The first two named this very file as their output and
    // failed before replacing it.
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
    // Hidden entries are counted too, so a leftover temporary with a leading dot would raise the
    // number.
    QCOMPARE(QDir(folder->dirPath()).entryList(QDir::Files | QDir::Hidden).size(),
        3); // ini, good, keep: nothing new
}

void TestCliReport::usage_data()
{
    // None of these rows names a settings file or an existing input: the arguments alone must be
    // enough to reject the command.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
    QTest::newRow("unknown global option")
        << QStringList{QStringLiteral("--bogus"), QStringLiteral("report")};
    QTest::newRow("config without file") << QStringList{QStringLiteral("--config")};
    QTest::newRow("report without file") << QStringList{QStringLiteral("report")};
    QTest::newRow("report with two files")
        << QStringList{QStringLiteral("report"), QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("report unknown option")
        << QStringList{QStringLiteral("report"), QStringLiteral("--zap"), QStringLiteral("a")};
    // The option stands last, so there is no argument left to serve as its value.
    QTest::newRow("-o without value")
        << QStringList{QStringLiteral("report"), QStringLiteral("a"), QStringLiteral("-o")};
}

void TestCliReport::usage()
{
    QFETCH(QStringList, args);
    const fixtures::CliRun r = fixtures::runCli(args);
    // Scripts can tell a wrong command line (2) from a run that failed (1).
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains("Usage: vesk-zrt-cli"));
}

void TestCliReport::helpAndVersion()
{
    // Help is not an error, although no input file is given: it goes to standard output with code
    // 0, whereas a bare "report" ends with 2.
    fixtures::CliRun r = fixtures::runCli({QStringLiteral("report"), QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("report RESULT_FILE [-o OUT]"));
    r = fixtures::runCli({QStringLiteral("--version")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("vesk-zrt-cli ") + vesk::kVersion + "\n");
}

// This main creates a QCoreApplication only, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_cli_report.moc"
