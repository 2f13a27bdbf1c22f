#pragma once
// The group table of many result files: one row per file that opens fully,
// and the list of the files that did not. The same rows go into a CSV file
// (here) and into an .xlsx workbook (summaryworkbook.h); summarydocument.h
// picks one by name.
//
// The columns, each holding one type in every row:
//
//   file, result_name, subject, norm   text: the input's path; lines 2, 1, 9
//   mean, sd                           numbers: lines 10 and 11 as read
//   tN_np, tN_nm (N = 1 to 5)          numbers: N+ and N- as read
//   tN_nadd                            text: Nadd trimmed, as the label shows it
//   below_band, above_band             text: the tasks whose N+ lies below
//                                      mean - 2 SD / above mean + 2 SD, as
//                                      "t3 t4", empty when none; N+ on an
//                                      edge is inside
//   below_count, above_count           numbers: how many tasks each lists
//
// The band lists name their tasks "tN" rather than "N": a lone "3" would be
// read as a number by a spreadsheet's import, "3 4" as text, and a column of
// both can be neither counted nor sorted.
//
// The CSV: UTF-8 with a byte-order mark, every record ended by CR LF. A
// field that holds a comma, a semicolon, a tab, a double quote, CR, LF or the
// delimiter is put in double quotes, each double quote inside doubled: an
// import dialog that splits at several separators at once still sees one
// field. A text that a spreadsheet would run as a formula (starting with
// "=", "+", "-", "@", a tab or CR) gets a leading "'". Numbers are written in
// the shortest form that reads back as the same value (17.4, 21, 0.1), with
// "." or "," before the fraction.

#include "batchexport.h"

#include "resultfile/scramblekey.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// One cell: a text or a number.
using SummaryCell = std::variant<QString, double>;
using SummaryRow = std::vector<SummaryCell>;

/// One column of the table.
struct SummaryColumn {
    QString name; ///< the header, e.g. "t1_np"
    bool number = false; ///< every row holds a number here; otherwise a text
    QString meaning; ///< what it holds, in Russian, for a reader of the table
};

/// The columns, in order.
const std::vector<SummaryColumn>& SummaryColumns();

/// The column names, in order.
QStringList SummaryHeader();

/// The shortest decimal text, with ".", that reads back as exactly `value`.
QString ShortestDecimal(double value);

/// The row of one result file: `file` as listed, the rest from an Open that
/// got through every step.
SummaryRow SummaryRowOf(const QString& file, const resultfile::OpenOutcome& outcome);

/// The cells as texts to show: numbers in the shortest form with ".", texts
/// as they are (no quotes, no formula guard).
QStringList SummaryTexts(const SummaryRow& row);

/// A whole table: the rows in input order and the inputs that failed.
struct SummaryTable {
    std::vector<SummaryRow> rows;
    std::vector<BatchFailure> failures; ///< in input order, messages as raised
};

/// Opens every input of `paths` (files and folders, listed as the export
/// lists them) in order; a file that fails any step of Open gets no row and
/// is listed among the failures instead.
SummaryTable BuildSummary(const QStringList& paths, const resultfile::ScrambleKey& key);

/// How the CSV writes its fields.
struct CsvOptions {
    QChar delimiter = u','; ///< between fields
    QChar decimal = u'.'; ///< before a number's fraction
};

/// One record: every cell as text, guarded and quoted where needed, joined by
/// the delimiter, then CR LF.
QString CsvRecord(const SummaryRow& cells, const CsvOptions& options);

/// The whole CSV document: byte-order mark, header, a record per row.
QByteArray SummaryCsv(const SummaryTable& table, const CsvOptions& options);

} // namespace exporting
