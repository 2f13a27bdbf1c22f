#pragma once
// The chart picture of a result file without a window, as the window draws it.

#include <QImage>

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// The task chart of an Open that got through every step, drawn at the
/// window's chart size with the bottom axis title a fresh chart shows.
/// Safe to call from several threads at once.
QImage RenderChartPicture(const resultfile::OpenOutcome& outcome);

} // namespace exporting
