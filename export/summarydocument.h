#pragma once
// The group table as a file: CSV (summarytable.h) or an .xlsx workbook
// (summaryworkbook.h). The one call of both front ends:
//
//   SummaryTable table = BuildSummary(paths, key);   // or rows of SummaryRowOf()
//   WriteSummary(path, table, {.format = *SummaryFormatOfName(path)});

#include "summarytable.h"
#include "summaryworkbook.h"

#include "files/atomicwriter.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace exporting {

enum class SummaryFormat {
    Csv, ///< for statistics programs and import dialogs
    Xlsx, ///< for spreadsheets
};

/// The format a file name asks for by its extension (.csv or .xlsx, in any
/// letter case), or nullopt when it says neither.
std::optional<SummaryFormat> SummaryFormatOfName(const QString& path);

struct SummaryOptions {
    SummaryFormat format = SummaryFormat::Csv;
    CsvOptions csv = {}; ///< for Csv
    WorkbookOptions workbook = {}; ///< for Xlsx
};

/// The bytes of the whole file. Throws files::WriteError when a workbook
/// cannot be made.
QByteArray SummaryDocument(const SummaryTable& table, const SummaryOptions& options);

/// Writes the file through the one file writer: the whole file or nothing,
/// an existing one replaced only once the new one is complete. Throws
/// files::WriteError.
void WriteSummary(const QString& path, const SummaryTable& table, const SummaryOptions& options,
    files::Streams streams = files::Streams::FailWithoutReader);

} // namespace exporting
