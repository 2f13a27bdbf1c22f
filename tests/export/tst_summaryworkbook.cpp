// The group table's workbook, read back by readers that share nothing with
// its writer: openpyxl (read_workbook.py) for the cells, types, sheets and
// properties, compared with the CSV of the same files; LibreOffice's CSV
// import under a Russian locale for --decimal ,. The files: good rows,
// Cyrillic, quotes and separators in names, formulas, comma decimals, control
// characters, and a failure at each step of Open.
#include "clirun.h"
#include "fixtures.h"

#include "export/exporterrors.h"
#include "export/summarydocument.h"
#include "files/fileerrors.h"
#include "files/usertext.h"
#include "version/version.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace exporting;

namespace {

constexpr char kEpoch[] = "1700000000"; // 2023-11-14T22:13:20Z
// A folder, a file that init() never creates and a folder without result files. The last two fail
// in every run of summary(), so those runs exit with 1 even though the table is written. The paths
// are relative, so messages and path cells come out alike from the command and from table().
const QStringList kInputs{"group", "missing.cry", "empty"};

resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

/// One result file of the group: the valid lines with some replaced.
struct GroupFile {
    const char* name;
    // Zero-based line index and the bytes that replace that line. The bytes go into the file as
    // they stand, so Cyrillic text must already be in Windows-1251; an empty list leaves the valid
    // file unchanged.
    QList<std::pair<int, QByteArray>> lines;
};

// Files 01 to 05 become rows and 06 to 09 become failures. The number in a name fixes the order,
// and since row 0 of a sheet is its header, file 03 is row 3. The tests count on five rows and on
// four failures from here, so a new file changes those counts.
QList<GroupFile> groupFiles()
{
    const auto cp = [](const char* text) { return fixtures::cp1251(QString::fromUtf8(text)); };
    return {
        {"01 good.cry", {}},
        {"02 separators.cry",
            {{2, cp("Кузнецов, Пётр \"Петя\"")}, {1, cp("Испытуемый; группа 2\tвечер")}, {9, "  blanks  "}}},
        {"03 formulas.cry",
            {{2, cp("=HYPERLINK(\"http://e.x/\";\"клик\")")}, {1, "=1+2"}, {9, "@SUM(A1)"},
                {15, fixtures::taskRow(1, "15", "2", "-1")}, {16, fixtures::taskRow(2, "18", "1", "+2")}}},
        {"04 decimals.cry",
            {{10, "17,4"}, {11, " 3,1 "}, {15, fixtures::taskRow(1, "23,7", "0", "")},
                {16, fixtures::taskRow(2, "11,1", "0", "")}, {17, fixtures::taskRow(3, "23,6", "0", "")},
                {18, fixtures::taskRow(4, "11,2", "12", "")}, {19, fixtures::taskRow(5, "1E1", "$1F", "")}}},
        {"05 control.cry",
            {{1,
                 "a\x01"
                 "b _x0041_ c\x1f"},
                {2, "cr\rlf\nend"}}},
        {"06 mean fails.cry", {{10, "abc"}}},
        {"07 sd fails.cry", {{11, ""}}},
        {"08 N+ fails.cry", {{17, fixtures::taskRow(3, "x", "0", "2")}}},
        {"09 N- fails.cry", {{19, fixtures::taskRow(5, "19", "1 ", "0")}}},
    };
}

/// Runs `program` and returns its standard output parsed as JSON (an empty
/// object when it fails, with the reason in `why`).
QJsonObject runJson(const QString& program, const QStringList& args, QString& why)
{
    const fixtures::CliRun r = fixtures::runProgram(program, args);
    if (r.exitCode != 0) {
        // The two-string arg() fills %1 and %2 in one pass; each later call fills the lowest
        // number left, so the exit code goes to %3 and the error output to %4.
        why = QStringLiteral("%1 %2 exited %3: %4")
                  .arg(program, args.join(u' '))
                  .arg(r.exitCode)
                  .arg(QString::fromUtf8(r.err));
        // `why` is written only on this path, so callers must pass it empty and test it before
        // they use the object.
        return {};
    }
    return QJsonDocument::fromJson(r.out).object();
}

QString python()
{
    // The path is fixed when the test is compiled, so the interpreter that initTestCase() checks
    // is the one that every reader run uses.
    return QStringLiteral(VESK_PYTHON3);
}

QString reader()
{
    return QStringLiteral(VESK_SOURCE_DIR "/tests/export/read_workbook.py");
}

} // namespace

class TestSummaryWorkbook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cellsMatchTheCsv();
    void sheetsAndProperties();
    void reproducibleAndLocaleFree();
    void russianCsvImport();
    void emptyTable();
    void tooManyRows();
    void noScratchFolder();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    /// Runs the summary command in the folder on kInputs plus `extra`.
    fixtures::CliRun summary(const QStringList& extra, const QStringList& env = {}) const;
    /// The table of kInputs, made in process with the same relative paths.
    SummaryTable table() const;
    // Replaced by init() before each test, which deletes the folder of the test before. path(),
    // summary() and table() need it, so none of them may be called from initTestCase().
    std::unique_ptr<QTemporaryDir> dir;
};

// Qt Test runs this once, before the first init(), and runs no test function if it fails. The
// interpreter is checked before the module, so that the message names the one that is absent.
void TestSummaryWorkbook::initTestCase()
{
    QVERIFY2(
        QFileInfo(python()).isExecutable(), "python3 with openpyxl is needed: scripts/setup installs it");
    const fixtures::CliRun r = fixtures::runProgram(python(), {"-c", "import openpyxl"});
    QVERIFY2(r.exitCode == 0, "python3-openpyxl is needed: scripts/setup installs it");
}

void TestSummaryWorkbook::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // summary() names this file in --config, while table() takes its key from key(). Both have to
    // unscramble the same files, or the command's cells could not equal the table's.
    QVERIFY(fixtures::writeIni(path("key.ini")));
    QVERIFY(QDir(dir->path()).mkpath("group"));
    // Left without files on purpose: it must give the failure that says a folder holds no result
    // files.
    QVERIFY(QDir(dir->path()).mkpath("empty"));
    for (const GroupFile& f : groupFiles()) {
        // Each file starts from a fresh copy of the valid lines, so replacements do not carry over
        // to the next one. An index has to lie within that list, as the assignment replaces a line
        // and cannot append one.
        QList<QByteArray> lines = fixtures::validLines();
        for (const auto& [index, text] : f.lines)
            lines[index] = text;
        QVERIFY(
            fixtures::writeResultFile(path(QStringLiteral("group/") + f.name), fixtures::joinLines(lines)));
    }
}

fixtures::CliRun TestSummaryWorkbook::summary(const QStringList& extra, const QStringList& env) const
{
    const QString before = QDir::currentPath();
    // The child process inherits the current folder, which is what makes the relative names in
    // kInputs and after -o work. It is set back afterwards, since the next init() deletes this
    // folder.
    QDir::setCurrent(dir->path());
    // SOURCE_DATE_EPOCH pins the creation time stored in the workbook; without it two runs could
    // differ in their bytes. `extra` comes after the inputs, and `env` adds to the pinned
    // variable.
    fixtures::CliRun r = fixtures::runCli(QStringList{"--config", "key.ini", "summary"} + kInputs + extra,
        60000, QStringList{QStringLiteral("SOURCE_DATE_EPOCH=") + kEpoch} + env);
    QDir::setCurrent(before);
    return r;
}

SummaryTable TestSummaryWorkbook::table() const
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir->path());
    // Runs from the same folder as the command does, so that the paths in rows and failures are
    // spelled the same way and can be compared as text.
    SummaryTable t = BuildSummary(kInputs, key());
    QDir::setCurrent(before);
    return t;
}

void TestSummaryWorkbook::cellsMatchTheCsv()
{
    // Exit code 1 stands for the inputs that failed, not for the output: both files are written
    // and read back below.
    QCOMPARE(summary({"-o", "t.xlsx"}).exitCode, 1);
    QCOMPARE(summary({"-o", "t.csv"}).exitCode, 1);
    QString why;
    // With a CSV path and its separator the reader adds a "csv" array to its answer, so one run
    // gives both sides of the comparison.
    const QJsonObject book = runJson(python(), {reader(), path("t.xlsx"), path("t.csv"), ","}, why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QJsonArray sheet = book["sheets"].toArray().at(0).toObject()["rows"].toArray();
    const QJsonArray csv = book["csv"].toArray();
    const SummaryTable expected = table();
    QCOMPARE(expected.rows.size(), size_t(5));
    QCOMPARE(sheet.size(), qsizetype(expected.rows.size() + 1));
    QCOMPARE(csv.size(), sheet.size());

    const std::vector<SummaryColumn>& columns = SummaryColumns();
    // Row 0 is the header in both files, so row r of the sheet is compared with expected.rows[r -
    // 1].
    for (qsizetype r = 0; r < sheet.size(); ++r) {
        const QJsonArray cells = sheet[r].toArray(), fields = csv[r].toArray();
        QCOMPARE(cells.size(), qsizetype(columns.size()));
        QCOMPARE(fields.size(), qsizetype(columns.size()));
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QString where = QStringLiteral("row %1, %2").arg(r).arg(columns[size_t(c)].name);
            // The reader gives each cell as a pair of type and value: "n" for a number, "s" for
            // text, "e" for an empty cell.
            const QString type = cells[c].toArray()[0].toString();
            const QJsonValue value = cells[c].toArray()[1];
            const QString field = fields[c].toString();
            if (r == 0) {
                QCOMPARE(value.toString(), columns[size_t(c)].name);
                QCOMPARE(field, columns[size_t(c)].name);
                continue;
            }
            const SummaryCell& cell = expected.rows[size_t(r - 1)][size_t(c)];
            if (columns[size_t(c)].number) {
                QVERIFY2(type == u"n", qPrintable(where + QStringLiteral(": ") + type));
                QCOMPARE(value.toDouble(), std::get<double>(cell));
                // Ties the two outputs together: the CSV must spell the very double that the
                // workbook holds, in the shortest form.
                QCOMPARE(field, ShortestDecimal(value.toDouble()));
                continue;
            }
            const QString text = std::get<QString>(cell);
            // An empty text must leave an empty cell, not a cell that holds an empty string.
            QVERIFY2(type == (text.isEmpty() ? u"e" : u"s"), qPrintable(where + QStringLiteral(": ") + type));
            QCOMPARE(value.toString(), text);
            // The CSV holds the same text, guarded where a spreadsheet would run it.
            const bool guarded = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
            // For "=1+2" the CSV field is '=1+2 with the apostrophe, while the workbook cell keeps
            // =1+2 as plain text.
            QCOMPARE(field, guarded ? u'\'' + text : text);
        }
    }
    // What the rows hold, read back exactly.
    const auto textAt
        = [&](int row, int column) { return sheet[row].toArray()[column].toArray()[1].toString(); };
    // Column 1 comes from line index 2 of the file and column 2 from line index 1, so the order is
    // swapped.
    QCOMPARE(textAt(2, 1), QStringLiteral("Кузнецов, Пётр \"Петя\""));
    QCOMPARE(textAt(3, 1), QStringLiteral("=HYPERLINK(\"http://e.x/\";\"клик\")"));
    // The literal is split after \x01 because a hex escape swallows every hex digit that follows,
    // here the "b". The _x0041_ has the form in which workbook XML escapes a character, so it must
    // come back as these seven characters and not as "A".
    QCOMPARE(textAt(5, 2),
        QStringLiteral("a\x01"
                       "b _x0041_ c\x1f"));
    // XML readers turn a raw carriage return into a line feed, so the two stay distinct only if
    // the writer escapes the first.
    QCOMPARE(textAt(5, 1), QStringLiteral("cr\rlf\nend"));
    // File 04 puts values on both sides of each limit: 11,1 (t2) and 1E1, which is 10 (t5), are
    // listed here while 11,2 (t4) is not. In the next column 23,7 (t1) is listed and 23,6 (t3) is
    // not.
    QCOMPARE(textAt(4, 21), QStringLiteral("t2 t5"));
    QCOMPARE(textAt(4, 22), QStringLiteral("t1"));
    QCOMPARE(sheet[4].toArray()[4].toArray()[1].toDouble(), 17.4);
}

void TestSummaryWorkbook::sheetsAndProperties()
{
    const fixtures::CliRun r = summary({"-o", "t.xlsx"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    // "-" has no extension to tell the format, so --format names it. The bytes must equal those of
    // the file, which holds only because summary() pins the time.
    const fixtures::CliRun toStdout = summary({"-o", "-", "--format", "xlsx"});
    QCOMPARE(toStdout.exitCode, 1);
    QCOMPARE(toStdout.out, fixtures::readFile(path("t.xlsx")));
    QString why;
    const QJsonObject book = runJson(python(), {reader(), path("t.xlsx")}, why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(book["title"].toString(), QStringLiteral("Сводная таблица ZRT"));
    QCOMPARE(book["creator"].toString(), QStringLiteral("vesk-zrt ") + QLatin1String(vesk::kVersion));
    QCOMPARE(book["created"].toString(), QStringLiteral("2023-11-14T22:13:20"));

    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 3);
    const QStringList titles{"Результаты", "Не прочитаны", "Столбцы"};
    const std::vector<SummaryColumn>& columns = SummaryColumns();
    for (qsizetype s = 0; s < 3; ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        QCOMPARE(sheet["title"].toString(), titles[s]);
        QCOMPARE(sheet["freeze"].toString(), QStringLiteral("A2"));
        QVERIFY(sheet["bold_header"].toBool());
        const qsizetype rows = sheet["rows"].toArray().size();
        // Y is the 25th column, so a new summary column needs a new letter here. With five results
        // the first range is A1:Y6, and with six failures the second is A1:B7.
        QCOMPARE(sheet["filter"].toString(),
            QStringLiteral("A1:%1%2").arg(QLatin1String(s == 0 ? "Y" : "B")).arg(rows));
    }
    // Every column is as wide as its widest text.
    const QJsonObject results = sheets[0].toObject();
    const QJsonArray widths = results["widths"].toArray();
    QCOMPARE(widths.size(), qsizetype(columns.size()));
    for (qsizetype c = 0; c < widths.size(); ++c) {
        qsizetype widest = 0;
        for (const auto& row : results["rows"].toArray()) {
            const QJsonValue v = row.toArray()[c].toArray()[1];
            widest
                = std::max(widest, v.isDouble() ? ShortestDecimal(v.toDouble()).size() : v.toString().size());
        }
        // The width has to fit the longest text only up to 77: a text of 100 characters asks for
        // 77, one of 20 for 20. Numbers count in their shortest decimal form.
        QVERIFY2(widths[c].toDouble() >= double(std::min<qsizetype>(widest, 77)),
            qPrintable(columns[size_t(c)].name));
    }

    // The files that failed, in input order, as the error box shows them.
    const SummaryTable expected = table();
    const QJsonArray failed = sheets[1].toObject()["rows"].toArray();
    QCOMPARE(failed.size(), qsizetype(expected.failures.size() + 1));
    // Four files of the group, then missing.cry, then the empty folder.
    QCOMPARE(expected.failures.size(), size_t(6));
    QCOMPARE(failed[0].toArray()[0].toArray()[1].toString(), QStringLiteral("Файл"));
    for (size_t i = 0; i < expected.failures.size(); ++i) {
        const QJsonArray row = failed[qsizetype(i) + 1].toArray();
        QCOMPARE(row[0].toArray()[1].toString(), expected.failures[i].path);
        QCOMPARE(row[1].toArray()[1].toString(), files::ErrorBoxText(expected.failures[i].message));
    }
    QCOMPARE(failed[1].toArray()[1].toArray()[1].toString(),
        QStringLiteral("'abc' is not a valid floating point value."));
    QCOMPARE(failed[6].toArray()[1].toArray()[1].toString(),
        QStringLiteral("В empty нет файлов результатов (*.txt, *.cry)"));

    // A row per column of the first sheet, with what it holds.
    const QJsonArray explained = sheets[2].toObject()["rows"].toArray();
    QCOMPARE(explained.size(), qsizetype(columns.size() + 1));
    for (size_t c = 0; c < columns.size(); ++c) {
        const QJsonArray row = explained[qsizetype(c) + 1].toArray();
        QCOMPARE(row[0].toArray()[1].toString(), columns[c].name);
        QCOMPARE(row[1].toArray()[1].toString(), columns[c].meaning);
    }
}

void TestSummaryWorkbook::reproducibleAndLocaleFree()
{
    QCOMPARE(summary({"-o", "a.xlsx"}).exitCode, 1);
    QCOMPARE(summary({"-o", "b.xlsx"}).exitCode, 1);
    const QByteArray a = fixtures::readFile(path("a.xlsx"));
    // "PK" opens every ZIP archive with entries, which is what a workbook is. The check also keeps
    // two empty reads from passing as equal.
    QVERIFY(a.startsWith("PK"));
    QCOMPARE(fixtures::readFile(path("b.xlsx")), a);
#ifdef Q_OS_WIN
    QSKIP("the C library's locale is not the user's on Windows");
#else
    // regression: under a locale with a decimal comma the library wrote
    // "17,4" into the sheet, and no reader opened the workbook.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        QSKIP("localedef (Debian's libc-bin) is needed to make a Russian locale");
    // The locale is built inside the test's folder and found through LOCPATH, so the system need
    // not have it installed. LC_ALL overrides the other locale variables of the environment.
    const QString locales = path("locales");
    QVERIFY(QDir().mkpath(locales));
    const fixtures::CliRun made
        = fixtures::runProgram(localedef, {"-i", "ru_RU", "-f", "UTF-8", locales + "/ru_RU.UTF-8"});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    QCOMPARE(summary({"-o", "ru.xlsx"}, {"LOCPATH=" + locales, "LC_ALL=ru_RU.UTF-8"}).exitCode, 1);
    QCOMPARE(fixtures::readFile(path("ru.xlsx")), a);
#endif
}

void TestSummaryWorkbook::russianCsvImport()
{
    // LibreOffice gets a profile of its own inside the test's folder, so the user's settings and a
    // running copy do not affect the import.
    const QString soffice = QStringLiteral(VESK_SOFFICE);
    QVERIFY2(QFileInfo(soffice).isExecutable(),
        "LibreOffice is needed: scripts/setup installs libreoffice-calc-nogui");
    // Since the import splits at commas too, a value such as 17,4 stays in one piece only inside
    // quotes. It must still arrive as the number 17.4, not as text.
    QCOMPARE(summary({"-o", "ru.csv", "--decimal", ","}).exitCode, 1);
    // Calc's import as its dialog does it: ";" and "," both separators, text
    // in quotes, UTF-8, from line 1, the Russian locale (1049).
    const fixtures::CliRun converted = fixtures::runProgram(soffice,
        {"-env:UserInstallation=" + QUrl::fromLocalFile(path("profile")).toString(), "--headless",
            "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--infilter=CSV:59/44,34,76,1,,1049", "--outdir",
            path("calc"), path("ru.csv")},
        120000);
    QVERIFY2(converted.exitCode == 0, converted.err.constData());
    QString why;
    const QJsonObject book = runJson(python(), {reader(), path("calc/ru.xlsx")}, why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QJsonArray rows = book["sheets"].toArray().at(0).toObject()["rows"].toArray();
    const SummaryTable expected = table();
    QCOMPARE(rows.size(), qsizetype(expected.rows.size() + 1));
    const std::vector<SummaryColumn>& columns = SummaryColumns();
    for (size_t r = 0; r < expected.rows.size(); ++r) {
        // Skips the header row. The name in column 1 is compared without a leading apostrophe,
        // because the CSV puts one before a text such as =HYPERLINK(...).
        const QJsonArray cells = rows[qsizetype(r) + 1].toArray();
        // No field split at a comma or a semicolon: the names stay in place.
        QCOMPARE(cells[0].toArray()[1].toString(), std::get<QString>(expected.rows[r][0]));
        // (Calc's import reads a CR inside quotes as LF.)
        QCOMPARE(cells[1].toArray()[1].toString().remove(QRegularExpression("^'")),
            QString(std::get<QString>(expected.rows[r][1])).replace(u'\r', u'\n'));
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].number)
                continue;
            const QJsonArray cell = cells[qsizetype(c)].toArray();
            QVERIFY2(cell[0].toString() == u"n",
                qPrintable(QStringLiteral("row %1, %2").arg(r).arg(columns[c].name)));
            QCOMPARE(cell[1].toDouble(), std::get<double>(expected.rows[r][c]));
        }
    }
}

void TestSummaryWorkbook::emptyTable()
{
    const QString file = path("empty.xlsx");
    // Neither rows nor failures: the workbook must still have its three sheets, the first two with
    // a header alone, and a filter that covers just that header, A1:B1.
    WriteSummary(file, {}, {.format = SummaryFormat::Xlsx});
    QString why;
    const QJsonObject book = runJson(python(), {reader(), file}, why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].toObject()["rows"].toArray().size(), 1);
    QCOMPARE(sheets[1].toObject()["rows"].toArray().size(), 1);
    QCOMPARE(sheets[1].toObject()["filter"].toString(), QStringLiteral("A1:B1"));
}

void TestSummaryWorkbook::tooManyRows()
{
    // The scratch folder of this test alone, to see that nothing is left.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    QVERIFY(QDir().mkpath(path("tmp")));
    // Set in this process because the workbook is built here and not by the command.
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    SummaryTable big;
    // The rows stay blank, as their number alone matters: with the header they would need 1048577
    // lines, and a sheet has 1048576.
    big.rows.resize(1048576); // one more than a sheet holds under its header
    QString message;
    try {
        SummaryWorkbook(big);
    } catch (const files::WriteError& e) {
        // If nothing is thrown, `message` stays empty and the comparison below fails.
        message = QString::fromUtf8(e.what());
    }
    // Put back before the checks, because a failing QCOMPARE leaves the function at once and later
    // tests would inherit the folder.
    qputenv("TMPDIR", tmpdir);
    QCOMPARE(message,
        QString::fromUtf8(msg::kWorkbookFailed).arg(QString::fromUtf8(msg::kTooManyRows).arg(1048576)));
    // Hidden entries are listed as well, so a leftover whose name starts with a dot is also found.
    QCOMPARE(
        QDir(path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestSummaryWorkbook::noScratchFolder()
{
    // A file where the temporary folder should be: the command says where it
    // tried, and writes nothing.
    QVERIFY(fixtures::writeResultFile(path("tmpfile"), {}));
    const fixtures::CliRun r = summary({"-o", "t.xlsx"}, {"TMPDIR=" + path("tmpfile")});
    // Runs with failing inputs exit with 1 too, so the message and the absent workbook are what
    // tell this failure apart.
    QCOMPARE(r.exitCode, 1);
    const QString expected = QString::fromUtf8(msg::kWorkbookFailed)
                                 .arg("Cannot create file " + path("tmpfile") + "/vesk-summary-XXXXXX");
    // Only the end is compared, which leaves room for lines about the inputs before it. The X's
    // stay in the name because no folder was made to replace them.
    QVERIFY2(r.err.endsWith((expected + ".\n").toUtf8()), r.err.constData());
    QVERIFY(!QFileInfo::exists(path("t.xlsx")));
}

// Runs without a GUI application, so no display is needed. The .moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSummaryWorkbook)
#include "tst_summaryworkbook.moc"
