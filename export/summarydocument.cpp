/*
 * Picks the summary's format from the file name and builds the matching bytes.
 */
#include "summarydocument.h"

namespace exporting {

std::optional<SummaryFormat> SummaryFormatOfName(const QString& path)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return SummaryFormat::Xlsx;
    // Only the end of the name counts: "a.xlsx.csv" gives Csv.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return SummaryFormat::Csv;
    return std::nullopt;
}

QByteArray SummaryDocument(const SummaryTable& table, const SummaryOptions& options)
{
    if (options.format == SummaryFormat::Xlsx)
        return SummaryWorkbook(table, options.workbook);
    return SummaryCsv(table, options.csv);
}

void WriteSummary(
    const QString& path, const SummaryTable& table, const SummaryOptions& options, files::Streams streams)
{
    // The document is complete before the writer is called, so a workbook that cannot be made
    // leaves the file at `path` untouched.
    files::WriteFileAtomically(path, SummaryDocument(table, options), streams);
}

} // namespace exporting
