// The group table: any bytes as decoded result files, through the Open steps,
// into rows, then into both formats, each read back by a reader of its own.
//
// Input: up to 8 decoded result texts, separated by the two bytes 1E 1E (the
// last one takes the rest). The file name of text N is "in/N " plus line 3 of
// that text, so that the file column holds whatever a file can hold.
//
// What must hold: every row has the columns with their types; each CSV (three
// choices of delimiter and decimal sign) reads back, by the parser here, into
// the header and the same cells, guarded and quoted as promised; the workbook
// is a zip (minizip) whose every XML part parses (QXmlStreamReader), whose
// first sheet holds the same cells, and whose second lists the failures.
#include "export/summarydocument.h"
#include "files/usertext.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using exporting::SummaryCell;
using exporting::SummaryRow;

constexpr int kMaxFiles = 8;
// The length of this mark, two bytes, is repeated as a bare 2 where LLVMFuzzerTestOneInput steps
// past it, so the two must change together.
constexpr char kSeparator[] = "\x1e\x1e";

// Aborting is what a fuzzing driver sees as a crash, so a broken promise is reported in the same
// way as a memory error.
[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_summary: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The detail is built before ok is looked at, so its expression must be valid even when the check
// passes or is about to fail.
void check(bool ok, const char* what, const QString& detail = {})
{
    if (!ok)
        fault(what, detail);
}

// Tells whether a text cell must carry the apostrophe that stops a spreadsheet from taking it as a
// formula. The first character decides: "=1+1" and "-5" need it, "a=b" does not. Number cells do
// not come through here.
bool guarded(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

/// RFC 4180 records of a whole document, quotes undone.
std::vector<QStringList> parseCsv(const QString& text, QChar delimiter)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    // quoted means the scan is between quotes; wasQuoted means the current field has had its
    // quotes closed, after which a delimiter or a line end must follow. For example "a""b",c with
    // CR LF gives the two fields a"b and c.
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            check(field.isEmpty() && !wasQuoted, "CSV: a quote inside an unquoted field", field);
            quoted = wasQuoted = true;
        } else if (c == delimiter) {
            record << field;
            field.clear();
            // A line end is CR and LF together. A lone CR or LF falls through to the last branch
            // and is refused there.
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            // The refused set is the same for every choice of delimiter, so with a semicolon as
            // delimiter a bare 0,5 fails too: it has to arrive in quotes.
            check(!wasQuoted, "CSV: text after a closing quote", field);
            // What the writer promised to quote never stands bare.
            check(!QStringLiteral(",;\t\r\n").contains(c), "CSV: a separator outside quotes", field);
            field += c;
        }
    }
    // The last record needs its CR LF as well. A document ending in a,b without it leaves b in
    // field and a in record, and fails here.
    check(!quoted && field.isEmpty() && record.isEmpty(), "CSV: the last record is not ended");
    return records;
}

void checkCsv(const exporting::SummaryTable& table, const exporting::CsvOptions& options)
{
    const QByteArray bytes = exporting::SummaryCsv(table, options);
    check(bytes.startsWith("\xEF\xBB\xBF"), "CSV: no byte-order mark");
    const std::vector<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)), options.delimiter);
    // One record more than the rows, for the header, which is there even when the table is empty.
    // Failures have no record in the CSV.
    check(records.size() == table.rows.size() + 1, "CSV: record count");
    check(records[0] == exporting::SummaryHeader(), "CSV: header");
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const QStringList& fields = records[r + 1];
        check(fields.size() == qsizetype(table.rows[r].size()), "CSV: field count", fields.join(u'|'));
        for (size_t c = 0; c < table.rows[r].size(); ++c) {
            const QString& field = fields[qsizetype(c)];
            if (const double* number = std::get_if<double>(&table.rows[r][c])) {
                // The decimal sign is turned back into a point first, so that 0,5 is compared as
                // 0.5; with a point as the sign this changes nothing.
                QString text = field;
                text.replace(options.decimal, u'.');
                check(text == exporting::ShortestDecimal(*number), "CSV: number text", field);
                const QByteArray latin = text.toLatin1();
                double back = 0;
                const auto result = std::from_chars(latin.data(), latin.data() + latin.size(), back);
                // Exact equality, with no tolerance: the shortest text of a double must give back
                // the same double. A NaN would fail here, since it equals nothing.
                check(result.ec == std::errc() && back == *number, "CSV: number read back", field);
            } else {
                const QString& value = std::get<QString>(table.rows[r][c]);
                // The guard stays visible to a reader, so =1+1 is expected back as '=1+1, while
                // other text must return unchanged.
                check(field == (guarded(value) ? u'\'' + value : value), "CSV: text", field);
            }
        }
    }
}

// Undoes the _xHHHH_ escapes of workbook strings, each standing for one UTF-16 unit. What has been
// replaced is not scanned again: in _x005F_x000D_ the first seven characters become an underscore,
// the rest no longer matches, and the literal text _x000D_ comes out.
QString unescapeOoxml(const QString& text)
{
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escaped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

/// Every entry of the archive, by name.
std::map<QString, QByteArray> unzipAll(const QByteArray& zip, const QString& scratch)
{
    const QString file = scratch + QStringLiteral("/book.xlsx");
    QFile out(file);
    check(out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size(),
        "cannot write the workbook to read it");
    // The file must be closed, and so flushed, before minizip opens it by name.
    out.close();
    std::map<QString, QByteArray> entries;
    unzFile archive = unzOpen64(QFile::encodeName(file).constData());
    check(archive != nullptr, "workbook: not a zip");
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[512] = {};
        unz_file_info64 info{};
        check(unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK,
            "workbook: entry info");
        check(
            unzOpenCurrentFile(archive) == UNZ_OK, "workbook: entry does not open", QString::fromUtf8(name));
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        const int read = unzReadCurrentFile(archive, data.data(), unsigned(data.size()));
        check(read == data.size(), "workbook: entry size", QString::fromUtf8(name));
        // minizip reports a wrong checksum on closing, and then only if the entry was read to its
        // end, which the size check before this has made sure of.
        check(unzCloseCurrentFile(archive) == UNZ_OK, "workbook: entry CRC", QString::fromUtf8(name));
        entries[QString::fromUtf8(name)] = data;
    }
    unzClose(archive);
    return entries;
}

/// A sheet's cells by row and column (from 0), as text: a string's text, a
/// number's <v>.
struct SheetCell {
    bool string = false;
    QString value; // cppcheck-suppress unusedStructMember ; read through the map's iterators
};
using Sheet = std::map<std::pair<int, int>, SheetCell>;

Sheet readSheet(const QByteArray& xml, const QStringList& strings)
{
    Sheet sheet;
    QXmlStreamReader reader(xml);
    // Position and type are taken from the cell element and kept until its value element comes. A
    // cell without a value leaves no entry in the map, which checkSheet relies on for empty texts.
    std::pair<int, int> at{-1, -1};
    bool string = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"c") {
            const QString ref = reader.attributes().value(QLatin1String("r")).toString();
            static const QRegularExpression cellRef(QStringLiteral("^([A-Z]+)([0-9]+)$"));
            const QRegularExpressionMatch m = cellRef.match(ref);
            check(m.hasMatch(), "workbook: cell reference", ref);
            // Column letters are digits in base 26 running from 1 to 26, so AB is 1 * 26 + 2 = 28,
            // or 27 counted from 0. AB3 therefore becomes row 2, column 27.
            int column = 0;
            for (const QChar letter : m.captured(1))
                column = column * 26 + (letter.unicode() - u'A' + 1);
            at = {m.captured(2).toInt() - 1, column - 1};
            string = reader.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (reader.isStartElement() && reader.name() == u"v") {
            const QString v = reader.readElementText();
            if (string) {
                bool ok = false;
                const int index = v.toInt(&ok);
                check(ok && index >= 0 && index < strings.size(), "workbook: string index", v);
                sheet[at] = {true, strings[index]};
            } else {
                sheet[at] = {false, v};
            }
        }
    }
    // atEnd is also true after a parse error, so the loop ends either way and the error has to be
    // asked for here.
    check(!reader.hasError(), "workbook: sheet XML", reader.errorString());
    return sheet;
}

QStringList readStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // Each si element opens a slot, even when it holds no text, because cells refer to strings
        // by their position. Several t elements within one si are joined.
        if (reader.isStartElement() && reader.name() == u"si")
            strings << QString();
        else if (reader.isStartElement() && reader.name() == u"t")
            strings.back() += unescapeOoxml(reader.readElementText());
    }
    check(!reader.hasError(), "workbook: shared strings XML", reader.errorString());
    return strings;
}

// Compares a sheet with the expected rows in both directions: every expected cell is looked up,
// and the count of those found must then equal the size of the sheet, so a stray cell fails as
// well.
void checkSheet(const Sheet& sheet, const std::vector<SummaryRow>& rows, const QStringList& header)
{
    for (qsizetype c = 0; c < header.size(); ++c) {
        const auto it = sheet.find({0, int(c)});
        check(it != sheet.end() && it->second.string && it->second.value == header[c], "workbook: header");
    }
    size_t cells = size_t(header.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // Row 0 of the sheet is the header, so table row r stands at r + 1.
            const auto it = sheet.find({int(r + 1), int(c)});
            if (const double* number = std::get_if<double>(&rows[r][c])) {
                check(it != sheet.end() && !it->second.string, "workbook: a number is not a number cell");
                bool ok = false;
                const double v = it->second.value.toDouble(&ok);
                // 16 significant digits: the library prints with %.16G.
                check(ok && std::abs(v - *number) <= 1e-15 * std::abs(*number), "workbook: number",
                    it->second.value);
                ++cells;
                continue;
            }
            const QString& text = std::get<QString>(rows[r][c]);
            if (text.isEmpty()) {
                check(it == sheet.end(), "workbook: an empty text has a value");
                continue;
            }
            // The detail is evaluated even when the cell is missing, so it must not go through the
            // end iterator.
            check(it != sheet.end() && it->second.string && it->second.value == text, "workbook: text",
                it == sheet.end() ? text : it->second.value);
            ++cells;
        }
    }
    check(sheet.size() == cells, "workbook: cells beyond the table");
}

void checkWorkbook(const exporting::SummaryTable& table)
{
    const QTemporaryDir scratch;
    check(scratch.isValid(), "no temporary folder");
    // A fixed creation time keeps the clock out of the call, so a replayed input asks for the same
    // workbook.
    const QByteArray book = exporting::SummaryWorkbook(
        table, {.created = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())});
    const std::map<QString, QByteArray> entries = unzipAll(book, scratch.path());
    for (const auto& [name, data] : entries) {
        if (!name.endsWith(u".xml") && !name.endsWith(u".rels"))
            continue;
        QXmlStreamReader reader(data);
        while (!reader.atEnd())
            reader.readNext();
        check(!reader.hasError(), "workbook: XML", name + QStringLiteral(": ") + reader.errorString());
    }
    const auto part = [&entries](const char* name) {
        const auto it = entries.find(QString::fromLatin1(name));
        check(it != entries.end(), "workbook: missing part", QString::fromLatin1(name));
        return it->second;
    };
    // Both sheets index this one string table, so it is read before either of them.
    const QStringList strings = readStrings(part("xl/sharedStrings.xml"));
    checkSheet(readSheet(part("xl/worksheets/sheet1.xml"), strings), table.rows, exporting::SummaryHeader());
    // The failures are put into the form of two-column text rows so that checkSheet can serve both
    // sheets. With no failures the second sheet must still exist and hold its two headings.
    std::vector<SummaryRow> failed;
    for (const exporting::BatchFailure& f : table.failures)
        failed.push_back({f.path, files::ErrorBoxText(f.message)});
    checkSheet(readSheet(part("xl/worksheets/sheet2.xml"), strings), failed,
        {QStringLiteral("Файл"), QStringLiteral("Сообщение")});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    exporting::SummaryTable table;
    qsizetype from = 0;
    // The test is <=, not <, so that a separator at the very end yields one more, empty text: for
    // A and a separator (3 bytes), from becomes 3 and text 2 is empty. Without a separator, from
    // ends up past the size and the loop stops. Empty input gives a single empty text.
    for (int n = 1; n <= kMaxFiles && from <= input.size(); ++n) {
        qsizetype end = n < kMaxFiles ? input.indexOf(kSeparator, from) : -1;
        if (end < 0)
            end = input.size();
        QByteArray text = input.mid(from, end - from);
        from = end + 2;
        resultfile::CutAtNul(text);
        const resultfile::OpenOutcome outcome
            = resultfile::OpenDecodedText(std::move(text), resultfile::ReportChoice::Skip);
        const QString file
            = QStringLiteral("in/%1 ").arg(n) + resultfile::fromCp1251(outcome.text.line(3)).left(40);
        if (outcome.error) {
            table.failures.push_back({file, *outcome.error, outcome.cause});
            continue;
        }
        const SummaryRow row = exporting::SummaryRowOf(file, outcome);
        const std::vector<exporting::SummaryColumn>& columns = exporting::SummaryColumns();
        // The sizes must agree before the loop below indexes both lists with the same c.
        check(row.size() == columns.size(), "row: column count");
        for (size_t c = 0; c < row.size(); ++c)
            check(std::holds_alternative<double>(row[c]) == columns[c].number, "row: a column's type",
                columns[c].name);
        // Counts the words in a text column; skipping empty parts makes an empty cell count as 0
        // instead of 1. Columns 23 and 24 must hold the counts of 21 and 22, and these positions
        // have to follow a change in the column order.
        const auto listed = [&row](size_t c) {
            return double(std::get<QString>(row[c]).split(u' ', Qt::SkipEmptyParts).size());
        };
        check(std::get<double>(row[23]) == listed(21) && std::get<double>(row[24]) == listed(22),
            "row: the counts are not the bands'");
        table.rows.push_back(row);
    }
    // These run even if no text could be opened: a table without rows must still give a valid
    // header and workbook.
    checkCsv(table, {});
    checkCsv(table, {.delimiter = u';', .decimal = u','});
    checkCsv(table, {.delimiter = u'\t', .decimal = u','});
    checkWorkbook(table);
    return 0;
}
