// vesk-zrt-cli's help texts and usage errors, through the real executable.
#include "clifolder.h"
#include "clirun.h"
#include "helptext.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

using fixtures::helpEntries;
using fixtures::runCli;

// Checks the program's help texts and its complaints about wrong command lines by running it in a
// child process and taking its output apart. The help tests split the text into named sections and
// compare the options listed there with tables kept here, so an option added to a command must be
// added to its row as well. The usage tests fix the shape of an error: message, usage line, hint.
// The last test runs commands with a standard output that accepts nothing and expects one message
// and exit code 1.
class TestCliHelp : public QObject {
    Q_OBJECT
private slots:
    void toolHelp();
    void everyCommandHasHelp();
    void commandOptions_data();
    void commandOptions();
    void usageErrors_data();
    void usageErrors();
    void fullStandardOutput_data();
    void fullStandardOutput();
};

void TestCliHelp::toolHelp()
{
    const fixtures::CliRun r = runCli({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(r.out.startsWith("Usage: vesk-zrt-cli [--config FILE] COMMAND [ARGUMENTS]\n"));
    const QSet<QString> commands = helpEntries(r.out, QStringLiteral("Commands:"));
    // Only asks that these are present; the global options below must match exactly, so a new one
    // fails the test until it is listed.
    for (const char* name : {"report", "chart", "gif", "export", "pdf", "summary", "help"})
        QVERIFY2(commands.contains(QLatin1String(name)), name);
    QCOMPARE(helpEntries(r.out, QStringLiteral("Global options (before COMMAND):")),
        (QSet<QString>{"--config", "-h", "--help", "-v", "--version"}));
    const QStringList codes = fixtures::helpSection(r.out, QStringLiteral("Exit codes:"));
    // filter keeps the matching lines, so a size of 1 means the code is described once, neither
    // missing nor repeated.
    QCOMPARE(codes.filter(QRegularExpression("^  0 +success$")).size(), 1);
    QCOMPARE(codes.filter(QRegularExpression("^  1 +the work failed")).size(), 1);
    QCOMPARE(codes.filter(QRegularExpression("^  2 +usage error")).size(), 1);
    QCOMPARE(codes.filter(QRegularExpression("^  130, 143 +export was stopped")).size(), 1);
    // The real places of the key, as this build's program looks for them.
    const QString key = fixtures::helpSection(r.out, QStringLiteral("The key:")).join(u' ');
#if defined(_WIN32) // with its drive letter
    // Taken from the test's own location, so on Windows the test must lie in the same folder as
    // the program.
    const QString beside = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/vesk-zrt.ini");
#else
    const QString beside = QStringLiteral(VESK_BIN_DIR "/vesk-zrt.ini");
#endif
    QVERIFY2(key.contains(beside), qPrintable(key));
    QVERIFY(key.contains(QDir::toNativeSeparators(QStringLiteral("vesk-zrt/vesk-zrt.ini"))));
    QCOMPARE(fixtures::helpSection(r.out, QStringLiteral("Examples:")).size(), 2);
    // No line is wider than a terminal.
    for (const QByteArray& line : r.out.split('\n'))
        QVERIFY2(QString::fromUtf8(line).size() <= 79 || line.contains('/'), line.constData());
}

// Every command the tool lists answers COMMAND --help and help COMMAND alike.
void TestCliHelp::everyCommandHasHelp()
{
    // The names come from the program's own list, so a new command is covered without a change
    // here. The list includes help itself, which must therefore answer "help --help" and "help
    // help" too.
    const QSet<QString> commands
        = helpEntries(runCli({QStringLiteral("--help")}).out, QStringLiteral("Commands:"));
    // With an empty set the loop would check nothing and the test would pass.
    QVERIFY(!commands.isEmpty());
    for (const QString& name : commands) {
        const fixtures::CliRun viaOption = runCli({name, QStringLiteral("--help")});
        QCOMPARE(viaOption.exitCode, 0);
        // The space after the name keeps a longer command name that merely starts the same from
        // matching.
        QVERIFY2(viaOption.out.startsWith("Usage: vesk-zrt-cli [--config FILE] " + name.toUtf8() + ' '),
            viaOption.out.constData());
        QVERIFY(helpEntries(viaOption.out, QStringLiteral("Options:")).contains(QStringLiteral("--help")));
        QVERIFY(!fixtures::helpSection(viaOption.out, QStringLiteral("Writes:")).isEmpty());
        // Position decides: before the command -h is a global option and gives the tool's help,
        // whatever command follows; after it, the option belongs to the command.
        QCOMPARE(runCli({QStringLiteral("-h"), name}).out, runCli({QStringLiteral("--help")}).out);
        const fixtures::CliRun viaCommand = runCli({QStringLiteral("help"), name});
        QCOMPARE(viaCommand.exitCode, 0);
        QCOMPARE(viaCommand.out, viaOption.out);
    }
}

// One row per command. The usage is written on one line here, however the program wraps it, and
// the options must be complete, because they are compared as a set.
void TestCliHelp::commandOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("options"); // every one, -h/--help aside
    QTest::addColumn<QStringList>("mentioned"); // texts the options' lines must hold (defaults)
    const QString toStdout = QStringLiteral("(- for standard output)");
    QTest::newRow("report") << "report"
                            << "report RESULT_FILE [-o OUT]" << QStringList{"-o", "--output"}
                            << QStringList{toStdout, "(default: standard output)"};
    QTest::newRow("chart") << "chart"
                           << "chart RESULT_FILE -o OUT.gif" << QStringList{"-o", "--output"}
                           << QStringList{toStdout};
    QTest::newRow("gif") << "gif"
                         << "gif IMAGE -o OUT.gif" << QStringList{"-o", "--output"} << QStringList{toStdout};
    QTest::newRow("pdf") << "pdf"
                         << "pdf RESULT_FILE -o OUT.pdf" << QStringList{"-o", "--output"}
                         << QStringList{toStdout};
    QTest::newRow("summary")
        << "summary"
        << "summary PATH... -o OUT [--format csv|xlsx] [--decimal SEP] [--delimiter CHAR]"
        << QStringList{"-o", "--output", "--format", "--decimal", "--delimiter"}
        << QStringList{"- writes it to standard output", "(default: .)", "(default: , (; with --decimal ,))"};
    QTest::newRow("export")
        << "export"
        << "export PATH... [-d OUTDIR] [-j N] [--mkdir] [--force] [--pdf]"
        << QStringList{"-d", "--dir", "-j", "--jobs", "--mkdir", "--force", "--pdf"}
        << QStringList{
               "(default: Results beside the program when Data is there, else ~/Documents/vesk-zrt/Results)",
               "(default: the number of cores)"};
    QTest::newRow("help") << "help"
                          << "help [COMMAND]" << QStringList{} << QStringList{};
}

void TestCliHelp::commandOptions()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    QFETCH(QStringList, options);
    QFETCH(QStringList, mentioned);
    const fixtures::CliRun r = runCli({command, QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    // Takes everything up to the first blank line and folds each run of white space into one
    // space, so a usage wrapped over several indented lines, as a long one like export's may be,
    // still equals the row's single line.
    const QString firstLines = QString::fromUtf8(r.out).section(QStringLiteral("\n\n"), 0, 0).simplified();
    QCOMPARE(firstLines, QStringLiteral("Usage: vesk-zrt-cli [--config FILE] ") + usage);
    QSet<QString> expected(options.begin(), options.end());
    // Every command has these two, so the rows leave them out; even help, with its empty list,
    // ends up with exactly -h and --help.
    expected << QStringLiteral("-h") << QStringLiteral("--help");
    QCOMPARE(helpEntries(r.out, QStringLiteral("Options:")), expected);
    // Folded in the same way, so a default that is broken over two lines is still found.
    const QString optionLines
        = fixtures::helpSection(r.out, QStringLiteral("Options:")).join(u' ').simplified();
    for (const QString& text : mentioned)
        QVERIFY2(optionLines.contains(text), qPrintable(optionLines));
}

// An error before a known command is reached points to the tool's help; one after it points to
// that command's help. "help frobnicate" belongs to the second kind, since help itself was
// recognised.
void TestCliHelp::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");
    const QString toolHint = QStringLiteral("Run 'vesk-zrt-cli --help' for the commands and options.");
    auto hint = [](const char* c) {
        return QStringLiteral("Run 'vesk-zrt-cli %1 --help' for its options.").arg(c);
    };
    QTest::newRow("no command") << QStringList{} << "no command given" << toolHint;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate" << toolHint;
    QTest::newRow("unknown global option")
        << QStringList{"--bogus", "report"} << "unknown option --bogus" << toolHint;
    // A command's parser names the option without its dashes and with a full stop, unlike the
    // global one above, which prints --bogus as typed.
    QTest::newRow("unknown option") << QStringList{"export", "x", "--bogus"} << "Unknown option 'bogus'."
                                    << hint("export");
    QTest::newRow("missing value") << QStringList{"report", "x", "-o"} << "Missing value after '-o'."
                                   << hint("report");
    // A value that isn't a number gets the same message as one out of range, so the limits 1 and
    // 1024 are part of the text.
    QTest::newRow("bad -j") << QStringList{"export", "x", "-j", "many"}
                            << "-j takes a whole number from 1 to 1024" << hint("export");
    QTest::newRow("missing -o") << QStringList{"chart", "x"} << "chart needs -o OUT.gif" << hint("chart");
    QTest::newRow("help of no such command")
        << QStringList{"help", "frobnicate"} << "unknown command frobnicate" << hint("help");
    QTest::newRow("help of two commands")
        << QStringList{"help", "report", "chart"} << "help takes at most one COMMAND" << hint("help");
}

void TestCliHelp::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    const fixtures::CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    // Errors go to standard error alone, so output piped to another program stays empty.
    QCOMPARE(r.out, QByteArray());
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n');
    // Splitting three lines that each end in a line break gives a fourth, empty part; any extra
    // line would raise the count.
    QCOMPARE(lines.size(), 4); // message, usage, hint, and the final line break
    QCOMPARE(lines[0], QStringLiteral("vesk-zrt-cli: ") + message);
    // Only the common start is compared, because the rest depends on the command.
    QVERIFY2(
        lines[1].startsWith(QStringLiteral("Usage: vesk-zrt-cli [--config FILE] ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], hint);
}

// Texts and outputs alike: one message when the standard output takes nothing.
void TestCliHelp::fullStandardOutput_data()
{
    QTest::addColumn<QStringList>("args"); // GOOD stands for a good result file
    QTest::newRow("help") << QStringList{"export", "--help"};
    QTest::newRow("report") << QStringList{"report", "GOOD"};
    QTest::newRow("chart -o -") << QStringList{"chart", "GOOD", "-o", "-"};
    // export writes its files to OUT as usual; only its closing line goes to standard output, and
    // losing that is still a failure.
    QTest::newRow("export's summary line") << QStringList{"export", "GOOD", "-d", "OUT"};
}

void TestCliHelp::fullStandardOutput()
{
#ifdef Q_OS_LINUX
    QFETCH(QStringList, args);
    const fixtures::CliFolder folder;
    QVERIFY(folder.isValid());
    // The anchors make the pattern match a whole argument, so a longer one that merely contains
    // GOOD stays unchanged.
    args.replaceInStrings(QRegularExpression("^GOOD$"), folder.good());
    args.replaceInStrings(QRegularExpression("^OUT$"), folder.dirPath());
    QProcess p;
    // Every write to /dev/full fails as on a full disk. With buffered output the error may not
    // appear before the flush, so the program has to notice it there as well. The redirection must
    // be set before start to take effect.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"), QStringList{"--config", folder.ini()} + args);
    // Also false when the program couldn't be started or is still running after Qt's default 30
    // seconds.
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 1);
    // After export's progress lines, which go to standard error.
    const QByteArray err = p.readAllStandardError();
    // The leading line break in the first form makes sure the message starts a line of its own
    // after the progress lines; the second form is for commands that print nothing before it.
    QVERIFY2(err.endsWith("\nvesk-zrt-cli: cannot write to standard output.\n")
            || err == "vesk-zrt-cli: cannot write to standard output.\n",
        err.constData());
#else
    QSKIP("/dev/full is a Linux device");
#endif
}

// Help texts are compared as text only, so no GUI is needed; the application object is still
// required for applicationDirPath in toolHelp.
QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
