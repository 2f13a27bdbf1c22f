// The group table as CSV: numbers, quoting and the formula guard, rows against
// hand-computed ones, the band columns at their edges, and the summary command
// end to end (its options, its CSV; the workbook is tst_summaryworkbook's).
#include "clirun.h"
#include "fixtures.h"

#include "export/summarydocument.h"
#include "files/usertext.h"
#include "resultfile/errors.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <limits>
#include <memory>

using namespace exporting;

namespace {

// Result files written without an explicit key are read back with this one. It must match the key
// in key.ini, because cli() compares the command's output with a table built in process.
resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

// Spelled out by hand instead of being built from SummaryColumns(), so a renamed, moved or dropped
// column fails the test. There are 25 names: six for the file and its norm, fifteen for the tasks,
// four for the band.
const QByteArray kHeader
    = "file,result_name,subject,norm,mean,sd,t1_np,t1_nm,t1_nadd,t2_np,t2_nm,t2_nadd,"
      "t3_np,t3_nm,t3_nadd,t4_np,t4_nm,t4_nadd,t5_np,t5_nm,t5_nadd,below_band,above_band,below_count,"
      "above_count\r\n";
// The UTF-8 byte order mark, by which spreadsheets recognise the encoding. SummaryCsv writes it
// once before the header; CsvRecord does not add it.
const QByteArray kBom = "\xEF\xBB\xBF";

// The columns after file, result_name, subject and norm of fixtures::validLines().
const QString kValidNumbers = QStringLiteral("17.5,2.25,15,2,1,18,1,0,21,0,2,16,3,1,19,1,0,,,0,0");

// Gives the CSV made in process, to hold against the command's output. Failures in the table are
// not looked at, and the paths must be spelled as on the command line because they fill the first
// column.
QByteArray csvOf(const QStringList& paths, const CsvOptions& options = {})
{
    return SummaryCsv(BuildSummary(paths, key()), options);
}

// Works on its own copy of the lines, so the caller's list is unchanged. It needs at least 20
// lines and five N+ values; N- and Nadd become 0 for every task.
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
    // Qt Test calls this before every test function and every data row, so each starts in a new
    // folder that holds only key.ini. Replacing the pointer deletes the previous folder with its
    // files, so no row can rely on what an earlier one wrote.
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
    void formatOfName_data();
    void formatOfName();
    void cli_data();
    void cli();
    void cliFileKeepsGoodRows();
    void cliWorkbook();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestSummaryTable::header()
{
    SummaryRow header;
    // The names go through CsvRecord as text cells, so this also shows that no column name needs
    // quotes or the formula guard.
    for (const QString& name : SummaryHeader())
        header.emplace_back(name);
    QCOMPARE(CsvRecord(header, {}).toUtf8(), kHeader);
    QCOMPARE(SummaryColumns().size(), size_t(25));
    for (const SummaryColumn& c : SummaryColumns())
        QVERIFY2(!c.meaning.isEmpty(), qPrintable(c.name));
}

void TestSummaryTable::shortestDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 21.0 << "21";
    QTest::newRow("one decimal") << 17.4 << "17.4";
    QTest::newRow("tenth, not 0.1000000000000000055") << 0.1 << "0.1";
    // The text must have just enough digits to read back as the same double. 0.1 + 0.2 is not the
    // double nearest to 0.3, so rounding it to "0.3" would lose the value; it takes 17 digits.
    QTest::newRow("sum that is not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 1e21 << "1e+21";
    // The value is about 4.94e-324, but one digit is enough to tell it from its neighbours, so
    // "5e-324" is the shortest form.
    QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << "5e-324";
}

void TestSummaryTable::shortestDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ShortestDecimal(value), text);
    // Reads the expected text back, which the line above has just matched to the function's
    // result. QCOMPARE allows doubles a tiny relative difference, so it is the text comparison
    // that pins the last digits.
    QCOMPARE(text.toDouble(), value);
}

void TestSummaryTable::csvRecord_data()
{
    QTest::addColumn<SummaryRow>("cells");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("record");
    const auto text = [](const char* t) { return SummaryCell(QString::fromUtf8(t)); };
    QTest::newRow("plain") << SummaryRow{text("a"), text("b c"), text("")} << ","
                           << "."
                           << "a,b c,\r\n";
    QTest::newRow("comma") << SummaryRow{text("a,b"), text("c")} << ","
                           << "."
                           << "\"a,b\",c\r\n";
    QTest::newRow("regression: a comma is quoted with the ; delimiter too")
        << SummaryRow{text("Кузнецов, Пётр"), text("c")} << ";"
        << "."
        << "\"Кузнецов, Пётр\";c\r\n";
    QTest::newRow("semicolon with the , delimiter") << SummaryRow{text("a;b")} << ","
                                                    << "."
                                                    << "\"a;b\"\r\n";
    // A tab is quoted even when it is not the delimiter, and so are a comma and a semicolon in the
    // rows above. The delimiter in use joins them, here "|".
    QTest::newRow("a tab, and the delimiter itself") << SummaryRow{text("a\tb"), text("c|d")} << "|"
                                                     << "."
                                                     << "\"a\tb\"|\"c|d\"\r\n";
    // Each inner quote is doubled and the whole field is then wrapped, so the text ends in three
    // quotes: two for the inner one and one that closes the field.
    QTest::newRow("quotes doubled") << SummaryRow{text("say \"hi\"")} << ","
                                    << "."
                                    << "\"say \"\"hi\"\"\"\r\n";
    QTest::newRow("lone LF") << SummaryRow{text("a\nb")} << ","
                             << "."
                             << "\"a\nb\"\r\n";
    QTest::newRow("lone CR") << SummaryRow{text("a\rb")} << ","
                             << "."
                             << "\"a\rb\"\r\n";
    QTest::newRow("blanks kept unquoted") << SummaryRow{text(" a "), text("b")} << ","
                                          << "."
                                          << " a ,b\r\n";
    QTest::newRow("no fields") << SummaryRow{} << ","
                               << "."
                               << "\r\n";
    // Texts that a spreadsheet would run; numbers are never guarded.
    QTest::newRow("formula guard: = + - @")
        << SummaryRow{text("=1+2"), text("+7"), text("-1"), text("@SUM(A1)")} << ","
        << "."
        << "'=1+2,'+7,'-1,'@SUM(A1)\r\n";
    // The guard comes first and the quoting second: the apostrophe is put before the tab, then the
    // field is wrapped because it holds a tab, so the apostrophe lands inside the quotes.
    QTest::newRow("formula guard: a tab or CR first, then quoted")
        << SummaryRow{text("\t=1"), text("\rx")} << ","
        << "."
        << "\"'\t=1\",\"'\rx\"\r\n";
    QTest::newRow("formula guard: a link, quoted as well")
        << SummaryRow{text("=HYPERLINK(\"http://e.x/\";\"клик\")")} << ";"
        << "."
        << "\"'=HYPERLINK(\"\"http://e.x/\"\";\"\"клик\"\")\"\r\n";
    // Only the very first character decides. A blank before the equals sign is enough to leave the
    // text as it is.
    QTest::newRow("formula guard: not after a blank, not inside")
        << SummaryRow{text(" =1"), text("a=b"), text("t3 t4")} << ","
        << "."
        << " =1,a=b,t3 t4\r\n";
    QTest::newRow("numbers: a minus is not guarded")
        << SummaryRow{SummaryCell(-2.5), SummaryCell(0.0), SummaryCell(17.0)} << ","
        << "."
        << "-2.5,0,17\r\n";
    // Quoted like any field with a comma, so a dialog that also splits at
    // commas keeps the number whole.
    QTest::newRow("numbers: decimal comma, quoted")
        << SummaryRow{SummaryCell(17.4), SummaryCell(3.0), SummaryCell(-0.25), text("1.5")} << ";"
        << ","
        << "\"17,4\";3;\"-0,25\";1.5\r\n";
    // The comma inside the number calls for the quotes, whatever the delimiter. 3 is written
    // without a decimal part, so it has no comma and stays bare.
    QTest::newRow("numbers: decimal comma with a tab delimiter")
        << SummaryRow{SummaryCell(17.4), SummaryCell(3.0)} << "\t"
        << ","
        << "\"17,4\"\t3\r\n";
}

void TestSummaryTable::csvRecord()
{
    QFETCH(SummaryRow, cells);
    QFETCH(QString, delimiter);
    QFETCH(QString, decimal);
    QFETCH(QString, record);
    // Only the first character of each column is used, so the delimiter and decimal of a row must
    // not be empty.
    QCOMPARE(CsvRecord(cells, {.delimiter = delimiter.front(), .decimal = decimal.front()}), record);
}

void TestSummaryTable::rows_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("row"); // the CSV record after "file,", or empty when the file fails
    QTest::addColumn<QString>("error");

    const QList<QByteArray> valid = fixtures::validLines();
    // Mean 17.5 and SD 2.25 give a band of 13 to 22. The N+ values 15, 18, 21, 16 and 19 all lie
    // inside, so both band lists are empty and both counts are 0.
    QTest::newRow("good") << valid
                          << "Сидоров ZRT,Испытуемый: Сидоров П. П.,Вторая строка заголовка," + kValidNumbers
                          << QString();

    QList<QByteArray> l = valid;
    l[2] = fixtures::cp1251(QStringLiteral("Иванов, \"Ваня\""));
    // A lone LF or CR does not end a line of the result file: the subject comes back whole, with
    // its trailing blank, and is quoted in the CSV.
    l[1] = "two\nlines\rhere ";
    l[9] = "  norm; with blanks  ";
    QTest::newRow("comma, quotes, lone LF and CR, blanks")
        << l << "\"Иванов, \"\"Ваня\"\"\",\"two\nlines\rhere \",\"  norm; with blanks  \"," + kValidNumbers
        << QString();

    l = valid;
    l[2] = "=HYPERLINK(\"http://e.x/\")";
    l[1] = "=1+2";
    // Nadd is a text column, so "-1" is guarded and becomes '-1. N- is a number: the -3 in the
    // next case is written without an apostrophe.
    l[15] = fixtures::taskRow(1, "15", "2", "-1");
    QTest::newRow("formulas in names and in Nadd are guarded")
        << l
        << "\"'=HYPERLINK(\"\"http://e.x/\"\")\",'=1+2,Вторая строка заголовка,"
           "17.5,2.25,15,2,'-1,18,1,0,21,0,2,16,3,1,19,1,0,,,0,0"
        << QString();

    l = valid;
    l[10] = "17,4";
    l[11] = " 3.1 ";
    // Mean 17.4 and SD 3.1 give a band of 11.2 to 23.6. Task 1 with 12.5 is inside; task 2 with
    // 1E1, which is 10, is below, hence "t2,,1,0" at the end of the row. "$10" is hexadecimal and
    // gives 16.
    l[15] = fixtures::taskRow(1, "12,5", "-3", " a,b ");
    l[16] = fixtures::taskRow(2, "1E1", "$10", "");
    QTest::newRow("comma decimals, exponent, hex, Nadd trimmed and quoted")
        << l
        << "Сидоров ZRT,Испытуемый: Сидоров П. П.,Вторая строка заголовка,"
           "17.4,3.1,12.5,-3,\"a,b\",10,16,,21,0,2,16,3,1,19,1,0,t2,,1,0"
        << QString();

    l = valid;
    l[10] = "abc";
    QTest::newRow("mean fails") << l << QString() << "'abc' is not a valid floating point value";
    l = valid;
    l[11] = "";
    QTest::newRow("sd fails") << l << QString() << "'' is not a valid floating point value";
    l = valid;
    // The message quotes the field as it stands in the row, five characters wide with its padding,
    // not the trimmed text.
    l[17] = fixtures::taskRow(3, "x", "0", "2");
    QTest::newRow("N+ of task 3 fails") << l << QString() << "'    x' is not a valid floating point value";
    l = valid;
    // An integer may have blanks before it, as the padding of every valid row shows, but not after
    // it. The decimal fields are more lenient: the SD " 3.1 " above is accepted.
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

    const SummaryTable table = BuildSummary({file}, key());
    const QByteArray csv = SummaryCsv(table, {});
    if (error.isEmpty()) {
        QVERIFY(table.failures.empty());
        // The path is expected without quotes or an apostrophe, so the temporary folder's own path
        // must hold nothing that needs them, such as a comma.
        QCOMPARE(QString::fromUtf8(csv), QString::fromUtf8(kBom + kHeader) + file + u',' + row + "\r\n");
        // Every column holds the type it declares.
        QCOMPARE(table.rows.size(), size_t(1));
        // The row length is compared first because the loop below indexes the row by column
        // number.
        QCOMPARE(table.rows[0].size(), SummaryColumns().size());
        for (size_t c = 0; c < SummaryColumns().size(); ++c)
            QCOMPARE(std::holds_alternative<double>(table.rows[0][c]), SummaryColumns()[c].number);
    } else {
        // A file that fails adds no row, not even a partial one, but the byte order mark and the
        // header are still written.
        QCOMPARE(csv, kBom + kHeader);
        QCOMPARE(table.failures.size(), size_t(1));
        QCOMPARE(table.failures[0].path, file);
        QCOMPARE(table.failures[0].message, error);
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
    // Against 6 to 14, 5.9 and 0 are below while 14.1 and 20 are above. Tasks are listed in task
    // order with one blank between them.
    QTest::newRow("just outside") << QByteArray("10") << QByteArray("2")
                                  << QList<QByteArray>{"5.9", "14.1", "10", "0", "20"} << "t1 t4"
                                  << "t2 t5";
    // 17.4 + 2 x 3.1 is 23.599999999999998 in doubles; 23.6 still lies on the edge.
    QTest::newRow("decimal edges are inside")
        << QByteArray("17,4") << QByteArray("3,1") << QList<QByteArray>{"11.2", "23.6", "23.7", "11.1", "17"}
        << "t4"
        << "t3";
    // The band is -9 to 11. Its lower edge is negative, so an N+ of 0 is not below it, while 12 is
    // above.
    QTest::newRow("below 0 with a wide band")
        << QByteArray("1") << QByteArray("5") << QList<QByteArray>{"0", "0", "0", "0", "12"} << ""
        << "t5";
    QTest::newRow("all five below") << QByteArray("100") << QByteArray("1")
                                    << QList<QByteArray>{"1", "2", "3", "4", "5"} << "t1 t2 t3 t4 t5"
                                    << "";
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
    const SummaryTable table = BuildSummary({file}, key());
    QVERIFY(table.failures.empty());
    const SummaryRow& row = table.rows.at(0);
    QCOMPARE(row.size(), size_t(25));
    // Columns 21 to 24 are below_band, above_band, below_count and above_count. std::get throws if
    // a cell holds the other type, so the types are checked along with the values.
    QCOMPARE(std::get<QString>(row[21]), below);
    QCOMPARE(std::get<QString>(row[22]), above);
    // The expected count comes from the expected list. Splitting an empty string gives one empty
    // part, so without SkipEmptyParts an empty list would count as 1 instead of 0.
    QCOMPARE(std::get<double>(row[23]), double(below.split(u' ', Qt::SkipEmptyParts).size()));
    QCOMPARE(std::get<double>(row[24]), double(above.split(u' ', Qt::SkipEmptyParts).size()));
}

void TestSummaryTable::foldersAndOrder()
{
    QVERIFY(QDir(dir->path()).mkpath("in"));
    QVERIFY(QDir(dir->path()).mkpath("empty"));
    QList<QByteArray> lines = fixtures::validLines();
    // The files are created out of order and with different extensions. From the folder, a.cry and
    // b.TXT are taken, sorted by name and whatever the case of the extension, while c.dat is
    // passed over.
    for (const char* name : {"b.TXT", "a.cry", "c.dat"}) {
        lines[2] = name;
        QVERIFY(fixtures::writeResultFile(path(QStringLiteral("in/") + name), fixtures::joinLines(lines)));
    }
    lines[2] = "single";
    // A file named directly is read whatever its extension, though the same .dat inside a folder
    // would be skipped.
    QVERIFY(fixtures::writeResultFile(path("single.dat"), fixtures::joinLines(lines)));

    const SummaryTable table
        = BuildSummary({path("single.dat"), path("empty"), path("in"), path("missing.cry")}, key());
    QStringList names;
    // The first piece, the byte order mark and header, is dropped by mid(1), and the empty piece
    // after the last CR LF is skipped. Taking the first two fields at plain commas works only
    // while neither field is quoted.
    for (const QString& record :
        QString::fromUtf8(SummaryCsv(table, {})).split(QStringLiteral("\r\n")).mid(1))
        if (!record.isEmpty())
            names << record.section(u',', 0, 1);
    QCOMPARE(names,
        (QStringList{
            path("single.dat") + ",single", path("in/a.cry") + ",a.cry", path("in/b.TXT") + ",b.TXT"}));
    // An empty folder and a missing file are each recorded in the order given, and neither stops
    // the rest from being read.
    QCOMPARE(table.failures.size(), size_t(2));
    QCOMPARE(table.failures[0].path, path("empty"));
    QCOMPARE(table.failures[0].message,
        "В " + QDir::toNativeSeparators(path("empty")) + " нет файлов результатов (*.txt, *.cry)");
    QCOMPARE(table.failures[1].path, path("missing.cry"));
    QCOMPARE(table.failures[1].message, "Cannot open file " + QDir::toNativeSeparators(path("missing.cry")));
}

void TestSummaryTable::formatOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format"); // -1: the name says nothing
    QTest::newRow("csv") << "a/b.csv" << int(SummaryFormat::Csv);
    QTest::newRow("xlsx") << "b.xlsx" << int(SummaryFormat::Xlsx);
    QTest::newRow("any case") << "B.XLSX" << int(SummaryFormat::Xlsx);
    QTest::newRow("standard output") << "-" << -1;
    QTest::newRow("another extension") << "b.txt" << -1;
    // Only the end of the name counts, so an extension followed by another one does not choose a
    // format.
    QTest::newRow("xlsx inside the name") << "b.xlsx.bak" << -1;
}

void TestSummaryTable::formatOfName()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const std::optional<SummaryFormat> f = SummaryFormatOfName(name);
    // An empty optional becomes -1, since the int column of the table cannot hold one.
    QCOMPARE(f ? int(*f) : -1, format);
}

void TestSummaryTable::cli_data()
{
    QTest::addColumn<QStringList>("args");
    // 0 means every file was read, 1 that something failed while the good rows were still written,
    // and 2 that the options were refused and nothing was written.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err"); // what standard error starts with
    QTest::addColumn<QString>("delimiter"); // of the CSV written
    QTest::addColumn<QString>("decimal");
    // Builds the complete line, with the program's name in front and the line break at the end,
    // because the check compares from the first byte.
    const auto usage = [](const char* message) { return QByteArray("vesk-zrt-cli: ") + message + '\n'; };
    QTest::newRow("two-character delimiter")
        << QStringList{"good.cry", "-o", "-", "--delimiter", ";;"} << 2
        << usage("--delimiter takes one character other than a quote or a line break") << ""
        << "";
    QTest::newRow("quote delimiter") << QStringList{"good.cry", "-o", "-", "--delimiter",
        "\""} << 2 << usage("--delimiter takes one character other than a quote or a line break")
                                     << ""
                                     << "";
    QTest::newRow("decimal that is neither . nor ,")
        << QStringList{"good.cry", "-o", "-", "--decimal", ";"} << 2 << usage("--decimal takes . or ,") << ""
        << "";
    QTest::newRow("comma delimiter with comma decimals")
        << QStringList{"good.cry", "-o", "-", "--decimal", ",", "--delimiter", ","} << 2
        << usage("--delimiter , is also the decimal separator; choose another") << ""
        << "";
    // No --decimal is given here: the delimiter clashes with the default decimal point, so the
    // check has to use the values in effect and not just the options typed.
    QTest::newRow("point delimiter with point decimals")
        << QStringList{"good.cry", "-o", "-", "--delimiter", "."} << 2
        << usage("--delimiter . is also the decimal separator; choose another") << ""
        << "";
    QTest::newRow("unknown format") << QStringList{"good.cry", "-o", "-", "--format", "ods"} << 2
                                    << usage("--format takes csv or xlsx") << ""
                                    << "";
    QTest::newRow("format against the name")
        << QStringList{"good.cry", "-o", "t.csv", "--format", "xlsx"} << 2
        << usage("--format xlsx does not match the name t.csv") << ""
        << "";
    // No --format is given either; the extension of t.xlsx makes it a workbook, and the CSV
    // options are then refused.
    QTest::newRow("CSV options for a workbook")
        << QStringList{"good.cry", "-o", "t.xlsx", "--decimal", ","} << 2
        << usage("--delimiter and --decimal are for CSV; a workbook has neither") << ""
        << "";
    QTest::newRow("good to stdout") << QStringList{"good.cry", "-o", "-"} << 0 << QByteArray() << ","
                                    << ".";
    QTest::newRow("format csv to stdout")
        << QStringList{"good.cry", "-o", "-", "--format", "csv"} << 0 << QByteArray() << ","
        << ".";
    QTest::newRow("good and bad, ; delimiter")
        << QStringList{"good.cry", "bad.cry", "-o", "-", "--delimiter", ";"} << 1
        << QByteArray("vesk-zrt-cli: bad.cry: 'abc' is not a valid floating point value.\n") << ";"
        << ".";
    // The cause below the file's line, as a one-file command prints it.
    QTest::newRow("a file of another key")
        << QStringList{"good.cry", "other.cry", "-o", "-"} << 1
        << "vesk-zrt-cli: other.cry: '' is not a valid floating point value.\nvesk-zrt-cli: "
            + QString::fromUtf8(resultfile::msg::kCauseNotResult).arg(QStringLiteral("key.ini")).toUtf8()
            + '\n'
        << ","
        << ".";
    // Choosing the decimal comma alone also moves the default delimiter from a comma to a
    // semicolon, so the two never clash by default.
    QTest::newRow("decimal comma: ; by default")
        << QStringList{"good.cry", "-o", "-", "--decimal", ","} << 0 << QByteArray() << ";"
        << ",";
    QTest::newRow("decimal comma with a tab")
        << QStringList{"good.cry", "-o", "-", "--decimal", ",", "--delimiter", "\t"} << 0 << QByteArray()
        << "\t"
        << ",";
}

void TestSummaryTable::cli()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QString, delimiter);
    QFETCH(QString, decimal);
    QList<QByteArray> lines = fixtures::validLines();
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(lines)));
    lines[10] = "abc";
    QVERIFY(fixtures::writeResultFile(path("bad.cry"), fixtures::joinLines(lines)));
    // The same lines as good.cry but written with another key, so with key.ini they do not read as
    // a result.
    QVERIFY(fixtures::writeResultFile(
        path("other.cry"), fixtures::joinLines(fixtures::validLines()), "otherkeyz"));

    // The rows use bare file names, which must resolve in the temporary folder. The old folder is
    // restored before the first check after the run, because a failing check returns at once and
    // would leave later tests in a folder that is about to be deleted.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    const fixtures::CliRun r = fixtures::runCli(QStringList{"--config", "key.ini", "summary"} + args);
    // Built while the temporary folder is still current, since good.cry is a relative name here
    // too. Rows with exit code 2 leave the delimiter empty, so front() must not be reached for
    // them.
    const QByteArray expected = exitCode == 2
        ? QByteArray()
        : csvOf({QStringLiteral("good.cry")}, {.delimiter = delimiter.front(), .decimal = decimal.front()});
    QDir::setCurrent(before);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.startsWith(err), r.err.constData());
    // Any output starts with an empty string, so the check above proves nothing for rows that
    // expect silence; this one does.
    if (err.isEmpty())
        QCOMPARE(r.err, QByteArray());
    if (exitCode == 2) {
        QCOMPARE(r.out, QByteArray());
        // Options must be refused before the output file is created, so neither name may exist.
        QVERIFY(!QFileInfo::exists(path("t.csv")) && !QFileInfo::exists(path("t.xlsx")));
        return;
    }
    QCOMPARE(r.out, expected);
    // The expected CSV comes from the same functions as the output, so a decimal option ignored by
    // both would go unnoticed. Looking for the mean 17.5 in its expected spelling catches that.
    QVERIFY(r.out.contains(decimal == u',' ? "17,5" : "17.5"));
}

void TestSummaryTable::cliFileKeepsGoodRows()
{
    QList<QByteArray> lines = fixtures::validLines();
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(lines)));
    const QString out = path("sum.csv");
    QFile old(out);
    // Gives the output file earlier content, so the check that it starts with the byte order mark
    // shows the file is replaced, not appended to.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    fixtures::CliRun r = fixtures::runCli(
        {"--config", path("key.ini"), "summary", path("good.cry"), path("missing.cry"), "-o", out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    // Two lines are expected: the file with its error, then the cause in words, taken from the
    // text for ENOENT.
    QCOMPARE(r.err,
        "vesk-zrt-cli: " + QDir::toNativeSeparators(path("missing.cry")).toUtf8() + ": Cannot open file "
            + QDir::toNativeSeparators(path("missing.cry")).toUtf8()
            + ".\nvesk-zrt-cli: " + files::ReadErrorCause(ENOENT).toUtf8() + "\n");
    const QByteArray csv = fixtures::readFile(out);
    QVERIFY(csv.startsWith(kBom + kHeader + path("good.cry").toUtf8() + ','));
    // One line break for the header and one for good.cry: the missing file leaves no row behind.
    QCOMPARE(csv.count("\r\n"), 2);

    // A place that cannot be written: the failure is the write's, nothing is left.
    r = fixtures::runCli(
        {"--config", path("key.ini"), "summary", path("good.cry"), "-o", path("no/such/dir.csv")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err,
        "vesk-zrt-cli: Cannot create file " + path("no/such/dir.csv").toUtf8() + ".\nvesk-zrt-cli: "
            + QStringLiteral("Такой папки нет: выберите существующую папку.\n").toUtf8());
    // The command does not create missing folders on the way to its output.
    QVERIFY(!QFileInfo::exists(path("no")));
}

void TestSummaryTable::cliWorkbook()
{
    // The cells themselves are read back in tst_summaryworkbook; here, on every
    // system, the command writes the workbook of the table made in process.
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(fixtures::validLines())));
    // SOURCE_DATE_EPOCH fixes the creation time, without which the workbook could not be compared
    // byte for byte. The upper-case extension also shows that the format is chosen whatever the
    // case.
    const fixtures::CliRun r = fixtures::runCli(
        {"--config", path("key.ini"), "summary", path("good.cry"), path("missing.cry"), "-o", path("t.XLSX")},
        60000, {"SOURCE_DATE_EPOCH=1700000000"});
    QCOMPARE(r.exitCode, 1);
    const QByteArray written = fixtures::readFile(path("t.XLSX"));
    // A workbook is a ZIP archive, and these four bytes open its first entry.
    QVERIFY(written.startsWith("PK\x03\x04"));
    // Uses the same paths in the same order as the command, including the missing file, so both
    // tables hold the same rows and failures.
    const SummaryTable table = BuildSummary({path("good.cry"), path("missing.cry")}, key());
    QCOMPARE(written,
        SummaryWorkbook(table, {.created = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())}));
    // Shows that the creation time really reaches the bytes; otherwise the match above would say
    // nothing about the environment variable being honoured.
    QVERIFY(SummaryWorkbook(table, {}) != written); // another creation time
}

QTEST_GUILESS_MAIN(TestSummaryTable)
#include "tst_summarytable.moc"
