/*
 * Holds the chart's content and changes it; nothing here draws. The constructor creates the series
 * with their fixed styles, and clearing or filling then touches only their points. Filling adds to
 * what the series already hold, so a caller showing a new result clears them first.
 */
#include "chartmodel.h"

#include <algorithm>

namespace chart {
namespace {

// Pure primaries: red for the N- bars and the mean ± 2 SD lines, blue for the
// mean and the N+ line.
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);

std::array<Series, kSeriesCount> makeSeries()
{
    // In SeriesIndex order.
    return {
        Series({true, kRed, false, false}), // SeriesBarNm
        Series({false, kBlue, true, false}), // SeriesTMean
        Series({false, kRed, true, false}), // SeriesT2SDm
        Series({false, kRed, true, false}), // SeriesT2SDp
        Series({false, kBlue, false, true}), // SeriesTData
    };
}

} // namespace

void Series::add(double x, double y, const QString& label)
{
    // Finds the first point with a larger X: adding 2 to 1, 2, 2, 3 inserts at index 3, behind its
    // equals.
    const auto at = std::upper_bound(
        points_.begin(), points_.end(), x, [](double v, const ChartPoint& p) { return v < p.x; });
    points_.insert(at, ChartPoint{x, y, label});
}

ChartModel::ChartModel()
    : series_(makeSeries())
    , title_{QString::fromUtf16(kTitleFirstLine), QString()}
    , foot_{QString()}
    , bottomAxisTitle_(QString::fromUtf16(kBottomAxisTitle))
{ }

bool ChartModel::setBottomAxisTitle(const QString& title)
{
    // The false result lets the hover skip a repaint while the title stays the same.
    if (title == bottomAxisTitle_)
        return false;
    bottomAxisTitle_ = title;
    return true;
}

void ChartModel::clearSeries()
{
    for (Series& s : series_)
        s.clear();
}

void ChartModel::fill(const ChartFill& data)
{
    // Mean 10 and SD 2 give 14 and 6, repeated at every task, so these lines run flat.
    const double upper = data.mean + 2.0 * data.sd;
    const double lower = data.mean - 2.0 * data.sd;
    for (const TaskValues& t : data.tasks) {
        const double x = t.task;
        series_[SeriesTData].add(x, t.nplus, t.label);
        series_[SeriesTMean].add(x, data.mean);
        series_[SeriesT2SDp].add(x, upper);
        series_[SeriesT2SDm].add(x, lower);
        // Tests presence, not value: an N- of 0 still adds a point.
        if (t.nminus)
            series_[SeriesBarNm].add(x, *t.nminus);
    }
    if (!data.captions)
        return;
    title_ = QStringList{QString::fromUtf16(kTitleFirstLine), data.captions->titleLine};
    foot_ = QStringList{data.captions->subjectInfo};
}

} // namespace chart
