/*
 * Feeds an opened result file to the PDF writer, either straight into a device or through a buffer
 * into memory.
 */
#include "resultpdf.h"

#include "chartfill.h"

#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QBuffer>

namespace exporting {

void WriteResultPdf(QIODevice& out, const resultfile::OpenOutcome& outcome, const StopRequested& stop)
{
    // The lines refer to outcome.report, so the outcome must stay alive until WriteReportPdf
    // returns.
    ReportLines lines = ReportLines::fromCp1251(outcome.report);
    WriteReportPdf(out, resultfile::fromCp1251(outcome.resultName), lines, ChartModelOf(outcome), stop);
}

QByteArray RenderResultPdf(const resultfile::OpenOutcome& outcome)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteResultPdf(buffer, outcome);
    return bytes;
}

} // namespace exporting
