// The manual pages say what the programs' --help says: the same commands and
// the same options, each option under its command. They render without a
// warning.
#include "clirun.h"
#include "helptext.h"
#include "version/version.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <map>

namespace {

const QString kCliPage = QStringLiteral(VESK_MAN_DIR "/vesk-zrt-cli.1");
const QString kWindowPage = QStringLiteral(VESK_MAN_DIR "/vesk-zrt.1");

/// A manual page read back: the options tagged (.TP) in each part, the part
/// being a section (.SH OPTIONS) or, under COMMANDS, a command (.SS report).
struct ManPage {
    QStringList sections; ///< the .SH titles, in order
    std::map<QString, QSet<QString>> options; ///< "OPTIONS", or a command's name -> -o, --output ...
    QStringList commands; ///< the .SS names under COMMANDS, in order
};

// Strips font changes and quotes from a title, so that "\fBreport\fR FILE" becomes report FILE.
QString unquoted(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    text.remove(u'"');
    return text.trimmed();
}

// Reads the page line by line. The current part decides where the options found next are stored: a
// section at first, then each command in turn under COMMANDS.
ManPage readManPage(const QString& path)
{
    ManPage page;
    const QStringList lines = QString::fromUtf8(fixtures::readFile(path)).split(u'\n');
    // Matches a bold option with escaped leading dashes, closed directly by \fR or \fP. The tag
    // \fB\-o\fR, \fB\-\-output\fR gives two matches, stored as -o and --output. Dashes inside a
    // name must be written unescaped, or the option is not found.
    static const QRegularExpression tagOption(QStringLiteral("\\\\fB((?:\\\\-){1,2}[\\w-]+)\\\\f[RP]"));
    QString section, part;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String(".SH "))) {
            section = unquoted(line.mid(4));
            page.sections << section;
            // A new section ends the last command, so options tagged after it are not counted as
            // that command's.
            part = section;
        } else if (line.startsWith(QLatin1String(".SS ")) && section == QLatin1String("COMMANDS")) {
            // Only the first word is the command's name. The rest of the title describes its
            // arguments.
            part = unquoted(line.mid(4)).section(u' ', 0, 0);
            page.commands << part;
            // Creates the entry even if no option follows, so cliCommandOptions() can tell a
            // command without options from one that is not on the page.
            page.options[part];
        } else if (line == QLatin1String(".TP") && i + 1 < lines.size()) {
            // The tag of a .TP entry is the line after it, and it may name several forms of one
            // option.
            QRegularExpressionMatchIterator it = tagOption.globalMatch(lines[i + 1]);
            while (it.hasNext())
                page.options[part] << it.next().captured(1).remove(u'\\');
        }
    }
    return page;
}

// A set has no fixed order, so the names are sorted to keep the failure message the same from run
// to run.
QString described(const QSet<QString>& names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(u' ');
}

/// Fails with both lists when the help and the page disagree.
void compareOptions(const QSet<QString>& help, const QSet<QString>& page, const QString& where)
{
    // QFAIL marks the test as failed but returns only from this function. The calling tests
    // therefore make this their last step.
    if (help != page)
        QFAIL(qPrintable(QStringLiteral("%1: the help lists [%2], the manual page [%3] (docs/man/*.1.in)")
                             .arg(where, described(help), described(page))));
}

} // namespace

// Most tests run a program with --help, read its page with readManPage() and compare the two as
// sets, so the order of entries is free. sections() and renders() look at the page alone: its
// structure and version, and how groff and man display it.
class TestManPages : public QObject {
    Q_OBJECT
private slots:
    void sections_data();
    void sections();
    void cliCommands();
    void cliCommandOptions_data();
    void cliCommandOptions();
    void globalOptions_data();
    void globalOptions();
    void renders_data();
    void renders();
};

void TestManPages::sections_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("vesk-zrt-cli") << kCliPage;
    QTest::newRow("vesk-zrt") << kWindowPage;
}

void TestManPages::sections()
{
    QFETCH(QString, page);
    const QStringList sections = readManPage(page).sections;
    const QStringList required{
        "NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"};
    // A missing section has index -1, which is never greater than the last position, so one test
    // covers both a gap and a wrong order. Other sections may stand in between.
    qsizetype last = -1;
    for (const QString& name : required) {
        const qsizetype at = sections.indexOf(name);
        QVERIFY2(at > last, qPrintable(name + QStringLiteral(" missing or out of order")));
        last = at;
    }
    // The version on the page is the programs' own.
    QVERIFY(fixtures::readFile(page).contains(QByteArray("\"vesk-zrt ") + vesk::kVersion + '"'));
}

void TestManPages::cliCommands()
{
    const fixtures::CliRun help = fixtures::runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QStringList onPage = readManPage(kCliPage).commands;
    compareOptions(fixtures::helpEntries(help.out, QStringLiteral("Commands:")),
        QSet<QString>(onPage.begin(), onPage.end()), QStringLiteral("commands"));
}

// One row per command the tool lists, so a command added later is checked too.
void TestManPages::cliCommandOptions_data()
{
    QTest::addColumn<QString>("command");
    const fixtures::CliRun help = fixtures::runCli({QStringLiteral("--help")});
    QStringList commands = fixtures::helpEntries(help.out, QStringLiteral("Commands:")).values();
    // The names come from a set, so sorting gives the rows a steady order.
    commands.sort();
    for (const QString& c : commands)
        QTest::newRow(qPrintable(c)) << c;
}

void TestManPages::cliCommandOptions()
{
    QFETCH(QString, command);
    const fixtures::CliRun help = fixtures::runCli({command, QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QSet<QString> options = fixtures::helpEntries(help.out, QStringLiteral("Options:"));
    // Every command takes -h/--help; the page says so once, under OPTIONS.
    options.remove(QStringLiteral("-h"));
    options.remove(QStringLiteral("--help"));
    const ManPage page = readManPage(kCliPage);
    // A lookup that does not add an entry, so a command missing from the page gets its own message
    // instead of a list of missing options.
    const auto it = page.options.find(command);
    QVERIFY2(
        it != page.options.end(), qPrintable(command + QStringLiteral(" has no .SS entry under COMMANDS")));
    compareOptions(options, it->second, command);
}

void TestManPages::globalOptions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("section"); // of the help text
    QTest::addColumn<QString>("page");
    // The two programs head their global options differently, so each row carries the heading to
    // look for.
    QTest::newRow("vesk-zrt-cli") << QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli")
                                  << "Global options (before COMMAND):" << kCliPage;
    QTest::newRow("vesk-zrt") << QStringLiteral(VESK_BIN_DIR "/vesk-zrt") << "Options:" << kWindowPage;
}

void TestManPages::globalOptions()
{
    QFETCH(QString, program);
    QFETCH(QString, section);
    QFETCH(QString, page);
    const fixtures::CliRun help = fixtures::runProgram(program, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // Here -h and --help stay in the comparison, since OPTIONS is where the page describes them.
    // If the section is missing, the lookup gives an empty set and the comparison reports every
    // option.
    compareOptions(fixtures::helpEntries(help.out, section), readManPage(page).options["OPTIONS"],
        QStringLiteral("global options"));
}

void TestManPages::renders_data()
{
    // The same two pages are used under the same row names.
    sections_data();
}

void TestManPages::renders()
{
    QFETCH(QString, page);
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    // Unlike bash in the completion test, a missing tool counts as a failure and not as a reason
    // to skip.
    QVERIFY2(!groff.isEmpty(), "groff is missing: scripts/setup installs groff-base");
    // -ww: every warning; -b: a backtrace for each. Nothing may be reported.
    fixtures::CliRun r = fixtures::runProgram(groff, {"-ww", "-b", "-z", "-man", "-Tutf8", page});
    QCOMPARE(r.exitCode, 0);
    // Warnings need not change the exit code, so the error output has to be empty too.
    QCOMPARE(QString::fromUtf8(r.err), QString());

    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    QVERIFY2(!man.isEmpty(), "man is missing: scripts/setup installs man-db");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed width makes the line check below independent of the terminal, and cat as the pager
    // keeps man from waiting for a key.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    p.setProcessEnvironment(env);
    p.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), page});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Shows that man really printed the page. Empty output would pass the width check below.
    QVERIFY(text.contains(QStringLiteral("EXIT STATUS")));
    // The text is decoded first, so a dash or quote that takes several bytes in UTF-8 counts as
    // one column.
    for (const QString& line : text.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

QTEST_GUILESS_MAIN(TestManPages)
#include "tst_manpages.moc"
