#pragma once
// The chart's geometry, free of widgets: axis ranges with their pixel
// headroom, the label step, the bar width, the plotting rectangle, the pixel
// mapping and the hit rule of the hover read-out. Everything here is a value
// computed from the model and the chart's size, so tests call it directly.

#include "chartmodel.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace chart {

class ChartFonts;

/// The chart's place and size in its panel, fixed by the window's design; the
/// window, the widget and every picture of the chart take it from here.
inline constexpr QRect kChartRect(1, 1, 1023, 369);
inline constexpr int kChartWidth = kChartRect.width();
inline constexpr int kChartHeight = kChartRect.height();

/// Margins in percent of the chart's width (left, right) or height (top, bottom).
inline constexpr int kMarginLeftPercent = 2;
inline constexpr int kMarginTopPercent = 3;
inline constexpr int kMarginRightPercent = 1;
inline constexpr int kMarginBottomPercent = 3;

/// Half the side of an N+ marker (9 x 9 pixels centred on the point).
inline constexpr int kMarkerHalf = 4;
/// Room the N+ markers ask beyond the outermost points, in pixels.
inline constexpr int kMarkerRoom = kMarkerHalf + 1;
/// Bars take this share of the room per bar.
inline constexpr double kBarWidthShare = 0.70;
/// Axis line width, tick length outside the axis, minor ticks between labels.
inline constexpr int kAxisLineWidth = 2;
inline constexpr int kTickLength = 4;
inline constexpr int kMinorTickLength = 2;
inline constexpr int kMinorTickCount = 3;
/// Room reserved for the left axis title: it stands in the margin.
inline constexpr int kLeftTitleSize = 1;

/// The fonts, given in pixels so that every screen and the command line
/// draw the same: title and foot 15, axis titles 13, axis labels 11.
QFont titleFont();
QFont axisTitleFont();
QFont labelFont();

/// A value range of an axis.
struct AxisRange {
    double min = 0;
    double max = 0;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

/// Margin in pixels: `percent` of `size`, truncated.
int marginPixels(int size, int percent);

/// Bar width for `barCount` bars on a bottom axis `axisLength` pixels long:
/// 70 % of the room per bar (the length divided by barCount + 1), rounded and
/// raised by one when odd; 0 without bars.
int barWidth(int axisLength, std::size_t barCount);

/// Widens [min, max] so that `pad` extra pixels lie beyond each end when the
/// whole range spans `axisLength` pixels. Unchanged when pad is 0 or the axis
/// has no room left for values.
AxisRange widenByPixels(AxisRange range, int axisLength, int padLow, int padHigh);

/// Bottom axis over `axisLength` pixels: the smallest to the largest X of all
/// series, widened at both ends by the largest room a series asks for (one
/// bar width for the bars, kMarkerRoom for the N+ line). Without points it
/// shows the tasks 1 to 5; a single X gets one unit on each side.
AxisRange bottomAxisRange(const ChartModel& model, int axisLength);

/// Left axis over `axisLength` pixels: 0 to the largest Y of all series, the
/// top raised by kMarkerRoom pixels when the N+ line has points. When every
/// value is at or below 0 (or there is none) the range is 0 to 10.
AxisRange leftAxisRange(const ChartModel& model, int axisLength);

/// The label step: 1, 2, 5, 10, 20, 50, ... the first at which the labels
/// (multiples of the step within the range) fit into `axisLength`, where one
/// label takes labelSize plus 10 %. At least one label always "fits".
double labelStep(AxisRange range, int axisLength, int labelSize);

/// The multiples of `step` within the range, ascending.
std::vector<double> labelValues(AxisRange range, double step);

/// Label texts: the bottom axis groups thousands with ',' (",##0."), the left
/// does not ("#0."); both show whole numbers in ASCII digits, whatever the
/// locale.
QString bottomLabelText(double value);
QString leftLabelText(double value);

/// Maps values of `range` linearly onto the pixels from `from` to `to`
/// (either order); results are clamped far outside any screen.
struct AxisMap {
    AxisRange range;
    int from = 0;
    int to = 0;
    double pixelF(double value) const;
    int pixel(double value) const;
};

/// Everything the painter places, computed from the model and the chart's rect.
struct ChartLayout {
    QRect chart; ///< the whole chart
    QRect plot; ///< the plotting rectangle; contains() is the hover's inside test
    AxisRange bottom, left;
    double bottomStep = 1, leftStep = 1;
    AxisMap xMap, yMap;
    int barWidth = 0;
    int titleTop = 0; ///< top of the first title line
    int footTop = 0; ///< top of the foot line
    int bottomLabelTop = 0;
    int bottomTitleTop = 0;
    int leftLabelRight = 0; ///< right edge of the left labels
    int leftTitleRight = 0; ///< right edge of the upward left title
    std::vector<QPoint> dataPoints; ///< N+ points in pixels, in task order
};

/// Lays out the chart for `rect`: margins, title, foot, the bottom axis's
/// ticks, labels and title below the plotting rectangle, the left axis's
/// labels beside it, then the ranges, steps and maps.
ChartLayout computeLayout(const ChartModel& model, const QRect& rect);
/// The same with `fonts` measuring the texts.
ChartLayout computeLayout(const ChartModel& model, const QRect& rect, const ChartFonts& fonts);

/// The hover's hit rule over the N+ points in pixels, in task order: for each
/// point k, first the marker test (less than kMarkerHalf pixels off both
/// ways) gives k, then for k >= 1 the segment test from point k-1 to k (inside
/// their spanned rectangle, edges included, and less than one pixel off the
/// line, measured vertically for slopes up to 45 degrees, else horizontally)
/// gives k-1. The first success decides; none gives nullopt.
std::optional<std::size_t> hitPoint(const std::vector<QPoint>& points, QPoint cursor);

} // namespace chart
