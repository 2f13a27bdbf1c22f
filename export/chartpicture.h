#pragma once
// The chart picture and the PDF document of a result file without a window,
// as the window draws them.

#include "chart/chartmodel.h"

#include <QImage>

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// What the chart takes of an Open: the task points it read (labels from
/// Windows-1251), mean and SD, and the captions (line 9, SubjectInfo) only
/// when every task row was read. The window and every export fill the chart
/// from this, so the task rows are read once, by the Open.
chart::ChartFill ChartFillOf(const resultfile::OpenOutcome& outcome);

/// A fresh chart model filled from `outcome` (ChartFillOf), with the bottom
/// axis title a fresh chart shows.
chart::ChartModel ChartModelOf(const resultfile::OpenOutcome& outcome);

/// The task chart of an Open that got through every step, drawn at the
/// window's chart size with the bottom axis title a fresh chart shows.
/// Safe to call from several threads at once.
QImage RenderChartPicture(const resultfile::OpenOutcome& outcome);

/// The PDF document (reportpdf.h) of such an Open: the report as built, the
/// chart a fresh window shows, ResultName as the title.
QByteArray RenderResultPdf(const resultfile::OpenOutcome& outcome);

} // namespace exporting
