#pragma once
// The PDF document of a result file without a window, as the window makes it.

#include "reportpdf.h"

#include <QByteArray>

class QIODevice;

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// The PDF document (reportpdf.h) of an Open that got through every step: the
/// report as built, the chart a fresh window shows, ResultName as the title.
QByteArray RenderResultPdf(const resultfile::OpenOutcome& outcome);

/// The same document written into `out` page by page, for a report of any
/// length. Throws as WriteReportPdf.
void WriteResultPdf(QIODevice& out, const resultfile::OpenOutcome& outcome, const StopRequested& stop = {});

} // namespace exporting
