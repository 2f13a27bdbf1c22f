// The bash completion of vesk-zrt-cli, run in bash against this build's
// program, in a folder of a few files.
#include "clirun.h"
#include "helptext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// What the completion offers for the words after the program; the last
/// word is the one being completed.
QStringList complete(const QString& dir, const QStringList& words)
{
    // Element 0 of COMP_WORDS is the program, as bash itself would fill it in.
    QString script = QStringLiteral("source '" VESK_SOURCE_DIR "/completion/vesk-zrt-cli'\n"
                                    "COMP_WORDS=('" VESK_BIN_DIR "/vesk-zrt-cli'");
    // The single quotes keep an empty word as a word of its own, which is how completion after a
    // space is tested. A word must not contain a single quote itself.
    for (const QString& w : words)
        script += QStringLiteral(" '%1'").arg(w);
    // The program takes index 0, so the number of words is also the index of the last one. For
    // "report" and an empty word COMP_CWORD is 2. QString::arg() replaces only the %1 and leaves
    // the %s for printf.
    script += QStringLiteral(")\nCOMP_CWORD=%1\n_vesk_zrt_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
                  .arg(words.size());
    QProcess bash;
    // File and folder names are offered relative to this folder.
    bash.setWorkingDirectory(dir);
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
    // A failure comes back as a single entry holding bash's error text, so the comparison in the
    // calling test shows the reason.
    if (!bash.waitForFinished(60000) || bash.exitCode() != 0)
        return {QStringLiteral("<bash failed: %1>").arg(QString::fromUtf8(bash.readAllStandardError()))};
    // When nothing is offered printf still prints one empty line, which is skipped here to give an
    // empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Repeats and order are evened out, so the tests check which words are offered and not how
    // often or in what order.
    offered.removeDuplicates();
    offered.sort();
    return offered;
}

// Puts expected lists in the same order as the result of complete(), so the rows can list words in
// any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The folder is filled once by initTestCase() and shared by all rows, which only complete words in
// it. The expected words are written out in offers_data(), or taken from the program's help in the
// last test.
class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void offers_data();
    void offers();
    void commandsAndOptionsFromTheHelp();

private:
    QTemporaryDir dir;
};

void TestCompletion::initTestCase()
{
    // Skipping in initTestCase() skips all the tests of this class, as each of them needs bash.
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        QSKIP("no bash here");
    QVERIFY(dir.isValid());
    for (const char* folder : {"Data", "out"})
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(folder)));
    // Only the names matter, so the files stay empty. The extensions are there to be told apart by
    // the rows, b.TXT tests capitals, and "notes" has no extension at all.
    for (const char* file : {"a.cry", "b.TXT", "c.png", "d.ini", "e.gif", "f.pdf", "g.csv", "notes"}) {
        QFile f(dir.filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

void TestCompletion::offers_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    // Folders are offered along with matching files, since the wanted file may lie inside one.
    const QStringList folders{"Data", "out"};
    QTest::newRow("a command by its start") << QStringList{"ex"} << QStringList{"export"};
    QTest::newRow("a global option") << QStringList{"--c"} << QStringList{"--config"};
    QTest::newRow("--config FILE: INI files")
        << QStringList{"--config", ""} << folders + QStringList{"d.ini"};
    // Bash breaks words at the equals sign, so --config=d reaches the completion as three words.
    QTest::newRow("--config=FILE") << QStringList{"--config", "=", "d"} << QStringList{"d.ini"};
    // The option and its value must be stepped over to see that the command comes next.
    QTest::newRow("the command after --config")
        << QStringList{"--config", "d.ini", "rep"} << QStringList{"report"};
    QTest::newRow("an option by its start") << QStringList{"export", "--m"} << QStringList{"--mkdir"};
    QTest::newRow("-d: folders only") << QStringList{"export", "-d", ""} << folders;
    QTest::newRow("--dir: folders only") << QStringList{"export", "x", "--dir", "o"} << QStringList{"out"};
    QTest::newRow("-j: nothing to offer") << QStringList{"export", "-j", ""} << QStringList{};
    QTest::newRow("result files, any case")
        << QStringList{"report", ""} << folders + QStringList{"a.cry", "b.TXT"};
    // The 2 is the value of -j and must not be taken for the first path.
    QTest::newRow("export's paths") << QStringList{"export", "-j", "2", ""}
                                    << folders + QStringList{"a.cry", "b.TXT"};
    QTest::newRow("pictures for gif") << QStringList{"gif", ""} << folders + QStringList{"c.png", "e.gif"};
    QTest::newRow("chart -o: GIF files")
        << QStringList{"chart", "a.cry", "-o", ""} << folders + QStringList{"e.gif"};
    QTest::newRow("pdf -o: PDF files")
        << QStringList{"pdf", "a.cry", "-o", ""} << folders + QStringList{"f.pdf"};
    // The report may go to a file of any name, so nothing is filtered out here, unlike for chart
    // and pdf.
    QTest::newRow("report -o: any file") << QStringList{"report", "a.cry", "-o",
        ""} << folders + QStringList{"a.cry", "b.TXT", "c.png", "d.ini", "e.gif", "f.pdf", "g.csv", "notes"};
    QTest::newRow("help: the commands") << QStringList{"help", "s"} << QStringList{"summary"};
}

void TestCompletion::offers()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QCOMPARE(complete(dir.path(), words), sorted(offered));
}

// Whatever the tool lists is offered, so commands and options added later
// complete without a change to the script.
void TestCompletion::commandsAndOptionsFromTheHelp()
{
    const QByteArray help = fixtures::runCli({QStringLiteral("--help")}).out;
    const QSet<QString> commands = fixtures::helpEntries(help, QStringLiteral("Commands:"));
    // An empty first word offers the commands alone, without the global options. Those appear once
    // a dash is typed.
    QCOMPARE(complete(dir.path(), {QString()}), sorted(commands.values()));
    for (const QString& command : commands) {
        // A single dash must bring up both the short and the long options listed in the command's
        // own help.
        const QSet<QString> options = fixtures::helpEntries(
            fixtures::runCli({command, QStringLiteral("--help")}).out, QStringLiteral("Options:"));
        QCOMPARE(complete(dir.path(), {command, QStringLiteral("-")}), sorted(options.values()));
    }
}

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_completion.moc"
