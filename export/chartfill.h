#pragma once
// What the chart takes of an Open, for the window and every export alike.

#include "chart/chartmodel.h"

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

} // namespace exporting
