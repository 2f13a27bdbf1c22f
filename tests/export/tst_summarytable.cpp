// The CSV summary: numbers, quoting, rows against hand-computed ones, the band
// columns at their edges, and the summary command end to end.
#include "clirun.h"
#include "fixtures.h"

#include "export/summarytable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace exporting;

namespace {

resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

const QByteArray kHeader
    = "file,result_name,subject,norm,mean,sd,t1_np,t1_nm,t1_nadd,t2_np,t2_nm,t2_nadd,"
      "t3_np,t3_nm,t3_nadd,t4_np,t4_nm,t4_nadd,t5_np,t5_nm,t5_nadd,below_band,above_band\r\n";
const QByteArray kBom = "\xEF\xBB\xBF";

// The columns after file, result_name, subject and norm of fixtures::validLines().
const QString kValidNumbers = QStringLiteral("17.5,2.25,15,2,1,18,1,0,21,0,2,16,3,1,19,1,0,,");

QList<QByteArray> withTasks(QList<QByteArray> lines, const QList<QByteArray>& nplus)
{
    for (int t = 0; t < 5; ++t)
        lines[15 + t] = fixtures::taskRow(t + 1, nplus[t], "0", "0");
    return lines;
}

} // namespace

class TestSummaryTable : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(fixtures::writeIni(dir->filePath("key.ini")));
    }
    void header();
    void shortestDecimal_data();
    void shortestDecimal();
    void csvRecord_data();
    void csvRecord();
    void rows_data();
    void rows();
    void bands_data();
    void bands();
    void foldersAndOrder();
    void cli_data();
    void cli();
    void cliFileKeepsGoodRows();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestSummaryTable::header()
{
    QCOMPARE(CsvRecord(SummaryHeader(), u',').toUtf8(), kHeader);
}

void TestSummaryTable::shortestDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 21.0 << "21";
    QTest::newRow("one decimal") << 17.4 << "17.4";
    QTest::newRow("tenth, not 0.1000000000000000055") << 0.1 << "0.1";
    QTest::newRow("sum that is not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 1e21 << "1e+21";
    QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << "5e-324";
}

void TestSummaryTable::shortestDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ShortestDecimal(value), text);
    QCOMPARE(text.toDouble(), value);
}

void TestSummaryTable::csvRecord_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("record");
    QTest::newRow("plain") << QStringList{"a", "b c", ""} << ","
                           << "a,b c,\r\n";
    QTest::newRow("comma") << QStringList{"a,b", "c"} << ","
                           << "\"a,b\",c\r\n";
    QTest::newRow("comma with ; delimiter") << QStringList{"a,b", "c"} << ";"
                                            << "a,b;c\r\n";
    QTest::newRow("semicolon with ; delimiter") << QStringList{"a;b", "c"} << ";"
                                                << "\"a;b\";c\r\n";
    QTest::newRow("quotes doubled") << QStringList{"say \"hi\""} << ","
                                    << "\"say \"\"hi\"\"\"\r\n";
    QTest::newRow("lone LF") << QStringList{"a\nb"} << ","
                             << "\"a\nb\"\r\n";
    QTest::newRow("lone CR") << QStringList{"a\rb"} << ","
                             << "\"a\rb\"\r\n";
    QTest::newRow("blanks kept unquoted") << QStringList{" a ", "b"} << ","
                                          << " a ,b\r\n";
    QTest::newRow("no fields") << QStringList{} << ","
                               << "\r\n";
}

void TestSummaryTable::csvRecord()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, delimiter);
    QFETCH(QString, record);
    QCOMPARE(CsvRecord(fields, delimiter.front()), record);
}

void TestSummaryTable::rows_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("row"); // the CSV record after "file,", or empty when the file fails
    QTest::addColumn<QString>("error");

    const QList<QByteArray> valid = fixtures::validLines();
    QTest::newRow("good") << valid
                          << "Сидоров ZRT,Испытуемый: Сидоров П. П.,Вторая строка заголовка," + kValidNumbers
                          << QString();

    QList<QByteArray> l = valid;
    l[2] = fixtures::cp1251(QStringLiteral("Иванов, \"Ваня\""));
    l[1] = "two\nlines\rhere ";
    l[9] = "  norm; with blanks  ";
    QTest::newRow("comma, quotes, lone LF and CR, blanks")
        << l << "\"Иванов, \"\"Ваня\"\"\",\"two\nlines\rhere \",  norm; with blanks  ," + kValidNumbers
        << QString();

    l = valid;
    l[10] = "17,4";
    l[11] = " 3.1 ";
    l[15] = fixtures::taskRow(1, "12,5", "-3", " a,b ");
    l[16] = fixtures::taskRow(2, "1E1", "$10", "");
    QTest::newRow("comma decimals, exponent, hex, Nadd trimmed and quoted")
        << l
        << "Сидоров ZRT,Испытуемый: Сидоров П. П.,Вторая строка заголовка,"
           "17.4,3.1,12.5,-3,\"a,b\",10,16,,21,0,2,16,3,1,19,1,0,2,"
        << QString();

    l = valid;
    l[10] = "abc";
    QTest::newRow("mean fails") << l << QString() << "'abc' is not a valid floating point value";
    l = valid;
    l[11] = "";
    QTest::newRow("sd fails") << l << QString() << "'' is not a valid floating point value";
    l = valid;
    l[17] = fixtures::taskRow(3, "x", "0", "2");
    QTest::newRow("N+ of task 3 fails") << l << QString() << "'    x' is not a valid floating point value";
    l = valid;
    l[19] = fixtures::taskRow(5, "19", "1 ", "0");
    QTest::newRow("N- of task 5 fails") << l << QString() << "'   1 ' is not a valid integer value";
    QTest::newRow("task rows missing")
        << valid.mid(0, 18) << QString() << "'' is not a valid floating point value";
    QTest::newRow("empty file") << QList<QByteArray>{} << QString()
                                << "'' is not a valid floating point value";
}

void TestSummaryTable::rows()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, row);
    QFETCH(QString, error);
    const QString file = path("a.cry");
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(lines)));

    const SummaryResult result = BuildSummary({file}, key(), u',');
    if (error.isEmpty()) {
        QVERIFY(result.failures.empty());
        QCOMPARE(
            QString::fromUtf8(result.csv), QString::fromUtf8(kBom + kHeader) + file + u',' + row + "\r\n");
    } else {
        QCOMPARE(result.csv, kBom + kHeader);
        QCOMPARE(result.failures.size(), size_t(1));
        QCOMPARE(result.failures[0].path, file);
        QCOMPARE(result.failures[0].message, error);
    }
}

void TestSummaryTable::bands_data()
{
    QTest::addColumn<QByteArray>("mean");
    QTest::addColumn<QByteArray>("sd");
    QTest::addColumn<QList<QByteArray>>("nplus");
    QTest::addColumn<QString>("below");
    QTest::addColumn<QString>("above");
    // mean 10, SD 2: the band is 6 to 14.
    QTest::newRow("exact edges are inside")
        << QByteArray("10") << QByteArray("2") << QList<QByteArray>{"6", "14", "10", "6", "14"} << ""
        << "";
    QTest::newRow("just outside") << QByteArray("10") << QByteArray("2")
                                  << QList<QByteArray>{"5.9", "14.1", "10", "0", "20"} << "1 4"
                                  << "2 5";
    // 17.4 + 2 x 3.1 is 23.599999999999998 in doubles; 23.6 still lies on the edge.
    QTest::newRow("decimal edges are inside")
        << QByteArray("17,4") << QByteArray("3,1") << QList<QByteArray>{"11.2", "23.6", "23.7", "11.1", "17"}
        << "4"
        << "3";
    QTest::newRow("below 0 with a wide band")
        << QByteArray("1") << QByteArray("5") << QList<QByteArray>{"0", "0", "0", "0", "12"} << ""
        << "5";
}

void TestSummaryTable::bands()
{
    QFETCH(QByteArray, mean);
    QFETCH(QByteArray, sd);
    QFETCH(QList<QByteArray>, nplus);
    QFETCH(QString, below);
    QFETCH(QString, above);
    QList<QByteArray> lines = withTasks(fixtures::validLines(), nplus);
    lines[10] = mean;
    lines[11] = sd;
    const QString file = path("a.cry");
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(lines)));
    const SummaryResult result = BuildSummary({file}, key(), u';');
    QVERIFY(result.failures.empty());
    const QStringList fields = QString::fromUtf8(result.csv).split(QStringLiteral("\r\n")).at(1).split(u';');
    QCOMPARE(fields.size(), 23);
    QCOMPARE(fields[21], below);
    QCOMPARE(fields[22], above);
}

void TestSummaryTable::foldersAndOrder()
{
    QVERIFY(QDir(dir->path()).mkpath("in"));
    QVERIFY(QDir(dir->path()).mkpath("empty"));
    QList<QByteArray> lines = fixtures::validLines();
    for (const char* name : {"b.TXT", "a.cry", "c.dat"}) {
        lines[2] = name;
        QVERIFY(fixtures::writeResultFile(path(QStringLiteral("in/") + name), fixtures::joinLines(lines)));
    }
    lines[2] = "single";
    QVERIFY(fixtures::writeResultFile(path("single.dat"), fixtures::joinLines(lines)));

    const SummaryResult result
        = BuildSummary({path("single.dat"), path("empty"), path("in"), path("missing.cry")}, key(), u',');
    QStringList names;
    for (const QString& record : QString::fromUtf8(result.csv).split(QStringLiteral("\r\n")).mid(1))
        if (!record.isEmpty())
            names << record.section(u',', 0, 1);
    QCOMPARE(names,
        (QStringList{
            path("single.dat") + ",single", path("in/a.cry") + ",a.cry", path("in/b.TXT") + ",b.TXT"}));
    QCOMPARE(result.failures.size(), size_t(2));
    QCOMPARE(result.failures[0].path, path("empty"));
    QCOMPARE(result.failures[0].message, "В " + path("empty") + " нет файлов результатов (*.txt, *.cry)");
    QCOMPARE(result.failures[1].path, path("missing.cry"));
    QCOMPARE(result.failures[1].message, "Cannot open file " + path("missing.cry"));
}

void TestSummaryTable::cli_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err"); // what standard error starts with
    QTest::newRow("no paths") << QStringList{"-o", "-"} << 2
                              << QByteArray("vesk-zrt-cli: summary takes at least one PATH\n");
    QTest::newRow("no -o") << QStringList{"good.cry"} << 2
                           << QByteArray("vesk-zrt-cli: summary needs -o OUT.csv\n");
    QTest::newRow("two-character delimiter")
        << QStringList{"good.cry", "-o", "-", "--delimiter", ";;"} << 2
        << QByteArray("vesk-zrt-cli: --delimiter takes one character other than a quote or a line break\n");
    QTest::newRow("quote delimiter")
        << QStringList{"good.cry", "-o", "-", "--delimiter", "\""} << 2
        << QByteArray("vesk-zrt-cli: --delimiter takes one character other than a quote or a line break\n");
    QTest::newRow("good to stdout") << QStringList{"good.cry", "-o", "-"} << 0 << QByteArray();
    QTest::newRow("good and bad to stdout") << QStringList{"good.cry", "bad.cry", "-o", "-", "--delimiter",
        ";"} << 1 << QByteArray("vesk-zrt-cli: bad.cry: 'abc' is not a valid floating point value.\n");
}

void TestSummaryTable::cli()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QList<QByteArray> lines = fixtures::validLines();
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(lines)));
    lines[10] = "abc";
    QVERIFY(fixtures::writeResultFile(path("bad.cry"), fixtures::joinLines(lines)));

    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    const fixtures::CliRun r = fixtures::runCli(QStringList{"--config", "key.ini", "summary"} + args);
    QDir::setCurrent(before);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.startsWith(err), r.err.constData());
    if (err.isEmpty())
        QCOMPARE(r.err, QByteArray());
    if (exitCode == 2) {
        QCOMPARE(r.out, QByteArray());
        return;
    }
    const QChar delimiter = args.contains(";") ? u';' : u',';
    QString headerRow = QString::fromUtf8(kHeader);
    if (delimiter == u';')
        headerRow.replace(u',', u';');
    const QString good
        = QStringLiteral("good.cry,Сидоров ZRT,Испытуемый: Сидоров П. П.,Вторая строка заголовка,")
        + kValidNumbers;
    QCOMPARE(r.out,
        kBom
            + (headerRow + (delimiter == u';' ? QString(good).replace(u',', u';') : good) + "\r\n").toUtf8());
}

void TestSummaryTable::cliFileKeepsGoodRows()
{
    QList<QByteArray> lines = fixtures::validLines();
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(lines)));
    const QString out = path("sum.csv");
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    fixtures::CliRun r = fixtures::runCli(
        {"--config", path("key.ini"), "summary", path("good.cry"), path("missing.cry"), "-o", out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err,
        "vesk-zrt-cli: " + path("missing.cry").toUtf8() + ": Cannot open file " + path("missing.cry").toUtf8()
            + ".\n");
    const QByteArray csv = fixtures::readFile(out);
    QVERIFY(csv.startsWith(kBom + kHeader + path("good.cry").toUtf8() + ','));
    QCOMPARE(csv.count("\r\n"), 2);

    // A place that cannot be written: the failure is the write's, nothing is left.
    r = fixtures::runCli(
        {"--config", path("key.ini"), "summary", path("good.cry"), "-o", path("no/such/dir.csv")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
        "vesk-zrt-cli: Cannot create file " + path("no/such/dir.csv").toUtf8() + ".\nvesk-zrt-cli: "
            + QStringLiteral("Такой папки нет: выберите существующую папку.\n").toUtf8());
    QVERIFY(!QFileInfo::exists(path("no")));
}

QTEST_GUILESS_MAIN(TestSummaryTable)
#include "tst_summarytable.moc"
