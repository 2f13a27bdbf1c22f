#include "chartgeometry.h"

#include "chartfonts.h"

#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart {
namespace {

// Gaps between the stacked parts, in pixels.
constexpr int kTitleGap = 4; // below the title, above the foot
constexpr int kLabelGap = 1; // between ticks and labels, labels and axis title
constexpr int kLeftLabelGap = 2; // between the left labels and their ticks
// Axis line and ticks lie outside the plotting rectangle, over its frame line.
constexpr int kOutside = kAxisLineWidth + kTickLength;
// Pixels are kept within this distance of 0 so that any value can be drawn.
constexpr double kPixelLimit = 1.0e6;
// A label list this long is never drawn; it stops absurd ranges early.
constexpr std::size_t kMaxLabels = 10000;

QFont pixelFont(int pixels)
{
    // Arial where Liberation Sans (its metrics) is missing: a Windows window.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    // Grey antialiasing only: sub-pixel colours would differ between screens.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    // Unhinted, the same font file gives the same pixels on Linux and Windows.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Smallest and largest finite value of one coordinate over all points.
template <typename Get> std::optional<AxisRange> extent(const ChartModel& model, Get get)
{
    std::optional<AxisRange> r;
    for (const Series& s : model.series())
        for (const ChartPoint& p : s.points()) {
            const double v = get(p);
            if (!std::isfinite(v))
                continue;
            if (!r)
                r = AxisRange{v, v};
            r->min = std::min(r->min, v);
            r->max = std::max(r->max, v);
        }
    return r;
}

double labelCount(AxisRange range, double step)
{
    return std::floor(range.max / step + 1e-9) - std::ceil(range.min / step - 1e-9) + 1;
}

} // namespace

QFont titleFont()
{
    return pixelFont(15);
}
QFont axisTitleFont()
{
    return pixelFont(13);
}
QFont labelFont()
{
    return pixelFont(11);
}

int marginPixels(int size, int percent)
{
    return size * percent / 100;
}

int barWidth(int axisLength, std::size_t barCount)
{
    if (barCount == 0 || axisLength <= 0)
        return 0;
    const double room = double(axisLength) / double(barCount + 1);
    int width = int(std::lround(room * kBarWidthShare));
    if (width % 2 != 0)
        ++width;
    return width;
}

AxisRange widenByPixels(AxisRange range, int axisLength, int padLow, int padHigh)
{
    const int valuePixels = axisLength - padLow - padHigh;
    if ((padLow == 0 && padHigh == 0) || valuePixels <= 0)
        return range;
    const double perPixel = (range.max - range.min) / valuePixels;
    return {range.min - padLow * perPixel, range.max + padHigh * perPixel};
}

AxisRange bottomAxisRange(const ChartModel& model, int axisLength)
{
    std::optional<AxisRange> r = extent(model, [](const ChartPoint& p) { return p.x; });
    if (!r)
        return {1, 5};
    if (r->max - r->min <= 0)
        r = AxisRange{r->min - 1, r->max + 1};
    int pad = barWidth(axisLength, model.series(SeriesBarNm).count());
    if (model.series(SeriesTData).count() > 0)
        pad = std::max(pad, kMarkerRoom);
    return widenByPixels(*r, axisLength, pad, pad);
}

AxisRange leftAxisRange(const ChartModel& model, int axisLength)
{
    const std::optional<AxisRange> r = extent(model, [](const ChartPoint& p) { return p.y; });
    // Counts are never negative in a sound file; an empty or inverted range
    // gets a plain 0 to 10 scale instead of a degenerate one.
    AxisRange range{0, (r && r->max > 0) ? r->max : 10.0};
    if (model.series(SeriesTData).count() > 0)
        range = widenByPixels(range, axisLength, 0, kMarkerRoom);
    return range;
}

double labelStep(AxisRange range, int axisLength, int labelSize)
{
    const double fit = labelSize > 0 ? std::floor(axisLength / (labelSize * 1.1)) : 1.0;
    const double allowed = std::max(fit, 1.0);
    static constexpr double kMantissas[] = {1, 2, 5};
    for (double decade = 1; std::isfinite(decade); decade *= 10)
        for (double m : kMantissas) {
            const double step = m * decade;
            if (!std::isfinite(step) || labelCount(range, step) <= allowed)
                return step;
        }
    return std::numeric_limits<double>::max();
}

std::vector<double> labelValues(AxisRange range, double step)
{
    std::vector<double> values;
    if (!(step > 0) || !std::isfinite(range.min) || !std::isfinite(range.max))
        return values;
    const double first = std::ceil(range.min / step - 1e-9);
    const double last = std::floor(range.max / step + 1e-9);
    for (double i = first; i <= last && values.size() < kMaxLabels; ++i)
        values.push_back(i * step + 0.0); // + 0.0 turns -0 into 0
    return values;
}

QString bottomLabelText(double value)
{
    const double v = std::clamp(std::round(value), -9.0e15, 9.0e15) + 0.0;
    // ASCII digits grouped by ',' on every machine: the saved picture must not
    // depend on where it was made.
    static const QLocale grouping = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        return c;
    }();
    return grouping.toString(qint64(v));
}

QString leftLabelText(double value)
{
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

double AxisMap::pixelF(double value) const
{
    const double span = range.max - range.min;
    double p = from;
    if (span > 0 && std::isfinite(span))
        p = from + (value - range.min) / span * (to - from);
    if (std::isnan(p))
        p = from;
    return std::clamp(p, -kPixelLimit, kPixelLimit);
}

int AxisMap::pixel(double value) const
{
    return int(std::lround(pixelF(value)));
}

ChartLayout computeLayout(const ChartModel& model, const QRect& rect)
{
    std::optional<ChartFonts> own;
    return computeLayout(model, rect, ChartFonts::installedOr(own));
}

ChartLayout computeLayout(const ChartModel& model, const QRect& rect, const ChartFonts& fonts)
{
    ChartLayout l;
    l.chart = rect;
    const ChartFonts::Heights& titleFm = fonts.heights(ChartFonts::Title);
    const ChartFonts::Heights& axisTitleFm = fonts.heights(ChartFonts::AxisTitle);
    const ChartFonts::Heights& labelFm = fonts.heights(ChartFonts::Label);
    const auto labelAdvance = [&](const QString& text) { return fonts.advance(ChartFonts::Label, text); };

    const int innerLeft = rect.left() + marginPixels(rect.width(), kMarginLeftPercent);
    const int innerTop = rect.top() + marginPixels(rect.height(), kMarginTopPercent);
    const int innerRight
        = rect.left() + rect.width() - marginPixels(rect.width(), kMarginRightPercent); // exclusive
    const int innerBottom
        = rect.top() + rect.height() - marginPixels(rect.height(), kMarginBottomPercent); // exclusive

    // Vertical: title, plot, bottom axis (line, ticks, labels, title), foot.
    l.titleTop = innerTop;
    const int titleHeight = int(model.title().size()) * titleFm.height;
    const int plotTop = innerTop + titleHeight + kTitleGap + 1; // + 1: frame line
    const int footHeight = int(model.foot().size()) * titleFm.height;
    l.footTop = innerBottom - footHeight;
    l.bottomTitleTop = l.footTop - kTitleGap - axisTitleFm.height;
    l.bottomLabelTop = l.bottomTitleTop - kLabelGap - labelFm.height;
    const int plotBottom = std::max(plotTop, l.bottomLabelTop - kLabelGap - kOutside - 1); // inclusive

    // The left range depends on the plot's height only; its labels' width then
    // places the plot's left edge.
    const int yLength = plotBottom - plotTop;
    l.left = leftAxisRange(model, yLength);
    l.leftStep = labelStep(l.left, yLength, labelFm.height);
    int labelWidth = 0;
    for (double v : labelValues(l.left, l.leftStep))
        labelWidth = std::max(labelWidth, labelAdvance(leftLabelText(v)));
    labelWidth = std::min(labelWidth, rect.width() / 3);
    l.leftTitleRight = innerLeft + kLeftTitleSize;
    l.leftLabelRight = l.leftTitleRight + labelWidth;
    const int plotLeft = l.leftLabelRight + kLeftLabelGap + kOutside;
    const int plotRight = std::max(plotLeft, innerRight - 2); // inclusive; frame beyond it
    l.plot = QRect(QPoint(plotLeft, plotTop), QPoint(plotRight, plotBottom));

    const int xLength = plotRight - plotLeft;
    l.barWidth = barWidth(xLength, model.series(SeriesBarNm).count());
    l.bottom = bottomAxisRange(model, xLength);
    const int bottomLabelSize
        = std::max(labelAdvance(bottomLabelText(l.bottom.min)), labelAdvance(bottomLabelText(l.bottom.max)));
    l.bottomStep = labelStep(l.bottom, xLength, bottomLabelSize);

    l.xMap = AxisMap{l.bottom, plotLeft, plotRight};
    l.yMap = AxisMap{l.left, plotBottom, plotTop};
    for (const ChartPoint& p : model.series(SeriesTData).points())
        l.dataPoints.emplace_back(l.xMap.pixel(p.x), l.yMap.pixel(p.y));
    return l;
}

std::optional<std::size_t> hitPoint(const std::vector<QPoint>& points, QPoint cursor)
{
    const int cx = cursor.x(), cy = cursor.y();
    for (std::size_t k = 0; k < points.size(); ++k) {
        const QPoint p = points[k];
        if (std::abs(cx - p.x()) < kMarkerHalf && std::abs(cy - p.y()) < kMarkerHalf)
            return k;
        if (k == 0)
            continue;
        const QPoint q = points[k - 1];
        if (cx < std::min(p.x(), q.x()) || cx > std::max(p.x(), q.x()) || cy < std::min(p.y(), q.y())
            || cy > std::max(p.y(), q.y()))
            continue;
        const double dx = p.x() - q.x(), dy = p.y() - q.y();
        if (dx == 0 && dy == 0)
            continue; // both ends coincide: the marker test covers it
        const bool flat = std::abs(dy) <= std::abs(dx);
        const double off
            = flat ? cy - (q.y() + (cx - q.x()) * dy / dx) : cx - (q.x() + (cy - q.y()) * dx / dy);
        if (std::abs(off) < 1.0)
            return k - 1;
    }
    return std::nullopt;
}

} // namespace chart
