// The command line's arguments and standard streams, end to end through the
// real executable: names outside ASCII (and outside the ANSI code page) reach
// the commands intact, and what goes to standard output is the bytes alone.
#include "clifolder.h"
#include "clirun.h"
#include "files/usertext.h"
#include "fixtures.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <memory>

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesReachTheCommand_data();
    void namesReachTheCommand();
    void standardOutputIsBinary();
    void drawsFromAnyFolder();

private:
    std::unique_ptr<fixtures::CliFolder> files;
    QString ini, good;
};

void TestConsole::init()
{
    files = std::make_unique<fixtures::CliFolder>();
    QVERIFY(files->isValid());
    ini = files->ini();
    good = files->good();
}

void TestConsole::namesReachTheCommand_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("Cyrillic") << QStringLiteral("Результаты") << QStringLiteral("Иванов И. И.cry");
    QTest::newRow("outside Windows-1251") << QStringLiteral("Ergebnisse Ü") << QStringLiteral("Ωmega ü.cry");
    QTest::newRow("blanks and quotes") << QStringLiteral("a \"b\" c") << QStringLiteral("x y.cry");
}

void TestConsole::namesReachTheCommand()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
#if defined(_WIN32)
    if (folder.contains(u'"'))
        QSKIP("Windows forbids quotes in file names");
#endif
    const QString sub = files->path(folder);
    QVERIFY(QDir().mkpath(sub));
    const QString input = QDir(sub).filePath(file);
    QVERIFY(QFile::copy(good, input));
    const QString out = QDir(sub).filePath(QStringLiteral("отчёт.txt"));

    const fixtures::CliRun toStdout
        = fixtures::runCli({QStringLiteral("--config"), ini, QStringLiteral("report"), input});
    QCOMPARE(toStdout.err, QByteArray());
    QCOMPARE(toStdout.exitCode, 0);
    const fixtures::CliRun toFile = fixtures::runCli(
        {QStringLiteral("--config"), ini, QStringLiteral("report"), input, QStringLiteral("-o"), out});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(fixtures::readFile(out), toStdout.out);

    // A missing file is named back as given, in the system's separators.
    const QString missing = QDir(sub).filePath(QStringLiteral("нет ") + file);
    const fixtures::CliRun failed
        = fixtures::runCli({QStringLiteral("--config"), ini, QStringLiteral("report"), missing});
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(QString::fromUtf8(failed.err),
        QStringLiteral("vesk-zrt-cli: Cannot open file %1.\nvesk-zrt-cli: %2\n")
            .arg(QDir::toNativeSeparators(missing), files::ReadErrorCause(ENOENT)));
}

// Line ends stay CR LF: no LF becomes CR LF on the way (CR CR LF in the end).
void TestConsole::standardOutputIsBinary()
{
    const fixtures::CliRun r
        = fixtures::runCli({QStringLiteral("--config"), ini, QStringLiteral("report"), good});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("\r\n"));
    QVERIFY(!r.out.contains("\r\r"));
    QCOMPARE(r.out.count("\r\n"), r.out.count('\n'));
}

// The program drawn from a folder whose name is outside the ANSI code page
// (on Windows its fonts come from beside it): the same chart, and a PDF that
// embeds both faces, as from the build's own folder.
void TestConsole::drawsFromAnyFolder()
{
    const QDir moved(files->path(QStringLiteral("Программа ZRT Ωmega")));
    QVERIFY(QDir().mkpath(moved.path()));
    const QString copy = fixtures::copyCli(moved.path());
    QVERIFY(!copy.isEmpty());

    QByteArray charts[2], pdfs[2];
    for (int i = 0; i < 2; ++i) {
        const QString program = i == 0 ? QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli") : copy;
        const QString gif = moved.filePath(QStringLiteral("chart%1.gif").arg(i));
        const QString pdf = moved.filePath(QStringLiteral("report%1.pdf").arg(i));
        const fixtures::CliRun chart = fixtures::runProgram(program,
            {QStringLiteral("--config"), ini, QStringLiteral("chart"), good, QStringLiteral("-o"), gif});
        QCOMPARE(chart.err, QByteArray());
        QCOMPARE(chart.exitCode, 0);
        charts[i] = fixtures::readFile(gif);
        const fixtures::CliRun doc = fixtures::runProgram(program,
            {QStringLiteral("--config"), ini, QStringLiteral("pdf"), good, QStringLiteral("-o"), pdf});
        QCOMPARE(doc.err, QByteArray());
        QCOMPARE(doc.exitCode, 0);
        pdfs[i] = fixtures::readFile(pdf);
        QVERIFY(pdfs[i].contains("LiberationSans"));
        QVERIFY(pdfs[i].contains("LiberationMono"));
    }
    QVERIFY(charts[0] == charts[1]);
    // The creation time is the one thing that may differ between two runs.
    const auto undated = [](QByteArray pdf) {
        const qsizetype at = pdf.indexOf("/CreationDate (");
        if (at >= 0)
            pdf.remove(at, pdf.indexOf(')', at) + 1 - at);
        return pdf;
    };
    QVERIFY(undated(pdfs[0]) == undated(pdfs[1]));
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
