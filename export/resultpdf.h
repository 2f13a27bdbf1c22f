#pragma once
// The PDF document of a result file without a window, as the window makes it.

#include <QByteArray>

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// The PDF document (reportpdf.h) of an Open that got through every step: the
/// report as built, the chart a fresh window shows, ResultName as the title.
QByteArray RenderResultPdf(const resultfile::OpenOutcome& outcome);

} // namespace exporting
