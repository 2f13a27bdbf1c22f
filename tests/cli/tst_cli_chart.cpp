// vesk-zrt-cli chart, end to end through the real executable.
#include "clifolder.h"
#include "clirun.h"
#include "fixtures.h"

#include "export/chartpicture.h"
#include "gif/qimagebitmap.h"
#include "resultfile/resultfile.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>

// Runs the program's chart command in a child process and judges it by exit code, standard error
// and the file it leaves behind. QtTest calls init before every test function and again before
// every data row, so each run gets its own folder with an ini and a good result file. The success
// tests compare the GIF with one rendered in this process, or with one made under another locale.
// The failure table uses placeholder words for files, which failures swaps for real paths before
// the run.
class TestCliChart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesThePicture();
    void demoFile();
    void pictureIgnoresLocale_data();
    void pictureIgnoresLocale();
    void failures_data();
    void failures();

private:
    QString path(const QString& name) const { return folder->path(name); }
    std::unique_ptr<fixtures::CliFolder> folder;
    // Both are paths into the current folder, so they hold only until the next init replaces it.
    QString ini, good;
};

void TestCliChart::init()
{
    folder = std::make_unique<fixtures::CliFolder>();
    QVERIFY(folder->isValid());
    ini = folder->ini();
    good = folder->good();
}

void TestCliChart::writesThePicture()
{
    const QString out = path(QStringLiteral("chart.gif"));
    // An output file that already exists has to be replaced on success; failures checks the
    // opposite case.
    QVERIFY(fixtures::writeResultFile(out, "old content"));
    const fixtures::CliRun r = fixtures::runCli(
        {QStringLiteral("--config"), ini, QStringLiteral("chart"), good, QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(fixtures::readFile(out).startsWith("GIF87a"));
    const QImage image(out, "GIF");
    QCOMPARE(image.size(), QSize(1023, 369));
    // Pixel (3, 3) lies in the margin, inside the bevel, so it shows the plain button face colour.
    QCOMPARE(image.pixelColor(3, 3), QColor(0xF0, 0xF0, 0xF0));
    // The file is the window's chart picture through the GIF writer, byte for byte.
    const resultfile::OpenOutcome outcome
        = resultfile::OpenResultFile(good, resultfile::ScrambleKey::fromText(fixtures::kKey, ini));
    QCOMPARE(fixtures::readFile(out), gif::encodeGif(exporting::RenderChartPicture(outcome)));
}

// Only checks that the shipped example and its ini work together and that Qt can read the result;
// the exact bytes are covered by writesThePicture.
void TestCliChart::demoFile()
{
    const QString out = path(QStringLiteral("demo.gif"));
    const fixtures::CliRun r = fixtures::runCli({QStringLiteral("--config"),
        QStringLiteral(VESK_SOURCE_DIR "/examples/vesk-zrt-demo.ini"), QStringLiteral("chart"),
        QStringLiteral(VESK_SOURCE_DIR "/examples/demo.cry"), QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QImage(out).isNull());
}

void TestCliChart::pictureIgnoresLocale_data()
{
    // The Arabic and Persian locales write numbers with their own digits, and the Russian one uses
    // a decimal comma, so each would show up in axis labels formatted by locale.
    QTest::addColumn<QString>("locale");
    QTest::newRow("regression: ar_EG") << QStringLiteral("ar_EG.UTF-8");
    QTest::newRow("regression: fa_IR") << QStringLiteral("fa_IR.UTF-8");
    QTest::newRow("ru_RU") << QStringLiteral("ru_RU.UTF-8");
}

// Both axes label in ASCII digits, so the picture is the same file everywhere.
void TestCliChart::pictureIgnoresLocale()
{
    QFETCH(QString, locale);
    // A failed run yields text such as "exit 1" in place of the picture, so the comparison below
    // reports the exit code.
    const auto chartIn = [&](const QString& lcAll, const QString& name) {
        const QString out = path(name);
        const fixtures::CliRun r = fixtures::runCli(
            {QStringLiteral("--config"), ini, QStringLiteral("chart"), good, QStringLiteral("-o"), out},
            60000, {QStringLiteral("LC_ALL=") + lcAll});
        return r.exitCode == 0 ? fixtures::readFile(out)
                               : QByteArray("exit ") + QByteArray::number(r.exitCode);
    };
    const QByteArray plain = chartIn(QStringLiteral("C"), QStringLiteral("c.gif"));
    // Without this check two runs failing alike would both give "exit 1" and compare as equal.
    QVERIFY(plain.startsWith("GIF87a"));
    QCOMPARE(chartIn(locale, QStringLiteral("l.gif")), plain);
}

// This table is built before init has made the folder for a row, so it can't call path() and names
// files by placeholder. Exit code 1 means the work failed, 2 that the command line was wrong;
// message is a fragment to be found in standard error.
void TestCliChart::failures_data()
{
    QTest::addColumn<QStringList>("args"); // GOOD, BAD, OUT, INI stand for files of the test
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("N+ field not a number") << QStringList{"--config", "INI", "chart", "BAD", "-o",
        "OUT"} << 1 << QByteArray("vesk-zrt-cli: '  abc' is not a valid floating point value.\n");
    QTest::newRow("missing result file") << QStringList{"--config", "INI", "chart", "MISSING", "-o", "OUT"}
                                         << 1 << QByteArray("Cannot open file");
    QTest::newRow("output folder missing") << QStringList{"--config", "INI", "chart", "GOOD", "-o",
        "NOFOLDER"} << 1 << QByteArray("Cannot create file");
    QTest::newRow("no -o") << QStringList{"--config", "INI", "chart", "GOOD"} << 2 << QByteArray("needs -o");
    QTest::newRow("two result files") << QStringList{"--config", "INI", "chart", "GOOD", "GOOD", "-o", "OUT"}
                                      << 2 << QByteArray("chart takes one RESULT_FILE");
    QTest::newRow("unknown option") << QStringList{"--config", "INI", "chart", "GOOD", "-x", "-o",
        "OUT"} << 2 << QByteArray("Usage: vesk-zrt-cli [--config FILE] chart RESULT_FILE -o OUT.gif");
}

void TestCliChart::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    QList<QByteArray> bad = fixtures::validLines();
    // Index 15 is the row of task 1. The expected message quotes the field with two leading
    // spaces, as it stands in the file.
    bad[15] = fixtures::taskRow(1, "abc", "1", "1");
    QVERIFY(fixtures::writeResultFile(path(QStringLiteral("bad.cry")), fixtures::joinLines(bad)));
    const QString out = path(QStringLiteral("out.gif"));
    QVERIFY(fixtures::writeResultFile(out, "keep me"));
    const QByteArray before = fixtures::readFile(out);
    // Only whole arguments are swapped; options such as --config and -x match no placeholder and
    // pass through as they are.
    for (QString& a : args) {
        if (a == QLatin1String("GOOD"))
            a = good;
        else if (a == QLatin1String("BAD"))
            a = path(QStringLiteral("bad.cry"));
        else if (a == QLatin1String("MISSING"))
            a = path(QStringLiteral("missing.cry"));
        else if (a == QLatin1String("OUT"))
            a = out;
        else if (a == QLatin1String("NOFOLDER"))
            a = path(QStringLiteral("no/such/folder/out.gif"));
        else if (a == QLatin1String("INI"))
            a = ini;
    }
    const fixtures::CliRun r = fixtures::runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // Nothing written: the existing output is untouched and no file appears beside it.
    QCOMPARE(fixtures::readFile(out), before);
    // The four are the ini, the good result file, bad.cry and out.gif, so a leftover partial or
    // temporary file would make it five.
    QCOMPARE(QDir(folder->dirPath()).entryList(QDir::Files).size(), 4);
}

// The expected picture is painted in this process, text included, which needs a GUI application
// object.
QTEST_MAIN(TestCliChart)
#include "tst_cli_chart.moc"
