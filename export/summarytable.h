#pragma once
// A CSV summary of many result files: one row per file that opens fully.
//
// UTF-8 with a byte-order mark (spreadsheets then read the Cyrillic right),
// every record ended by CR LF, fields quoted as RFC 4180 asks: a field that
// holds the delimiter, a double quote, CR or LF is put in double quotes, each
// double quote inside doubled. The header row names the columns:
//
//   file, result_name, subject, norm     the input's path; lines 2, 1 and 9
//   mean, sd                             lines 10 and 11 as read
//   tN_np, tN_nm, tN_nadd (N = 1 to 5)   N+ as read, N- as read, Nadd trimmed
//   below_band, above_band               the tasks whose N+ lies below
//                                        mean - 2 SD / above mean + 2 SD,
//                                        separated by blanks; N+ on an
//                                        edge is inside
//
// Numbers are written with "." in the shortest form that reads back as the
// same value (17.4, 21, 0.1).

#include "batchexport.h"

#include "resultfile/scramblekey.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// The column names, in order.
QStringList SummaryHeader();

/// The shortest decimal text, with ".", that reads back as exactly `value`.
QString ShortestDecimal(double value);

/// The row of one result file: `file` as listed, the rest from an Open that
/// got through every step.
QStringList SummaryRow(const QString& file, const resultfile::OpenOutcome& outcome);

/// One record: the fields joined by `delimiter`, quoted where needed, then CR LF.
QString CsvRecord(const QStringList& fields, QChar delimiter);

struct SummaryResult {
    QByteArray csv; ///< the whole document: BOM, header, a row per good file
    std::vector<BatchFailure> failures; ///< in input order, messages as shown
};

/// Opens every input of `paths` (files and folders, listed as the export
/// lists them) in order and makes the document; a file that fails any step
/// of Open gets no row and is listed among the failures instead.
SummaryResult BuildSummary(const QStringList& paths, const resultfile::ScrambleKey& key, QChar delimiter);

} // namespace exporting
