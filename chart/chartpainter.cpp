#include "chartpainter.h"

#include "chartfonts.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace chart {
namespace {

// Dash patterns in pixels of a one-pixel pen: the series' dashes and the grid's dots.
const QList<qreal> kDashPattern{8, 4};
const QList<qreal> kDotPattern{1, 2};

// Lines of one width must come out equally wide at any device pixel ratio:
// at 125 % a one-pixel line is 1.25 device pixels and would be drawn one or
// two pixels wide by where it falls. Lines therefore have a whole number of
// device pixels (the logical width times the ratio, rounded down, at least
// one), cosmetic pens for what is stroked and snapped rectangles for what is
// filled. At a ratio of 1 nothing changes.
qreal ratioOf(const QPainter& p)
{
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

qreal deviceThickness(int logical, qreal ratio)
{
    return std::max<qreal>(1, std::floor(logical * ratio + 1e-6));
}

// On paper (a PDF, a printer) the chart is scaled to the page: a line is
// then one chart pixel wide at that scale, its dashes with it, where a
// cosmetic pen would be one printer dot, a hairline.
bool onPaper(const QPainter& p)
{
    return dynamic_cast<const QPagedPaintDevice*>(p.device()) != nullptr;
}

QPen linePen(const QPainter& p, const QColor& color, const QList<qreal>& pattern = {})
{
    const bool paper = onPaper(p);
    QPen pen(color, paper ? 1.0 : deviceThickness(1, ratioOf(p)));
    pen.setCosmetic(!paper);
    pen.setCapStyle(Qt::FlatCap);
    if (!pattern.isEmpty())
        pen.setDashPattern(pattern);
    return pen;
}

// Fills r; a side of one or two logical pixels (a line, a tick) becomes a
// whole number of device pixels and every edge falls on a device pixel.
void fillLine(QPainter& p, const QRect& r, const QColor& color)
{
    const qreal ratio = ratioOf(p);
    if (ratio == 1.0) {
        p.fillRect(r, color);
        return;
    }
    const auto snap = [ratio](int start, int length) {
        const qreal from = std::round(start * ratio);
        const qreal size = length <= kAxisLineWidth ? deviceThickness(length, ratio)
                                                    : std::round((start + length) * ratio) - from;
        return std::pair(from / ratio, size / ratio);
    };
    const auto [x, w] = snap(r.x(), r.width());
    const auto [y, h] = snap(r.y(), r.height());
    p.fillRect(QRectF(x, y, w, h), color);
}

void paintFrame(QPainter& p, const QRect& r)
{
    p.fillRect(r, kButtonFace);
    // Raised one-pixel bevel: light top and left, shadow bottom and right.
    fillLine(p, QRect(r.left(), r.top(), r.width(), 1), kBevelLight);
    fillLine(p, QRect(r.left(), r.top(), 1, r.height()), kBevelLight);
    fillLine(p, QRect(r.left(), r.bottom(), r.width(), 1), kBevelShadow);
    fillLine(p, QRect(r.right(), r.top(), 1, r.height()), kBevelShadow);
}

void paintGrid(QPainter& p, const ChartLayout& l)
{
    p.setPen(linePen(p, kGray, kDotPattern));
    for (double v : labelValues(l.bottom, l.bottomStep)) {
        const int x = l.xMap.pixel(v);
        p.drawLine(x, l.plot.top(), x, l.plot.bottom());
    }
    for (double v : labelValues(l.left, l.leftStep)) {
        const int y = l.yMap.pixel(v);
        p.drawLine(l.plot.left(), y, l.plot.right(), y);
    }
}

void paintBars(QPainter& p, const ChartLayout& l, const Series& s)
{
    if (l.barWidth <= 0)
        return;
    const int zero = l.yMap.pixel(0);
    p.setPen(linePen(p, Qt::black));
    p.setBrush(s.style().color);
    for (const ChartPoint& pt : s.points()) {
        const int x = l.xMap.pixel(pt.x) - l.barWidth / 2;
        const int y = l.yMap.pixel(pt.y);
        const QRect bar(QPoint(x, std::min(y, zero)), QPoint(x + l.barWidth - 1, std::max(y, zero)));
        // An aliased outline covers one pixel beyond the rectangle's width.
        p.drawRect(bar.adjusted(0, 0, -1, -1));
    }
    p.setBrush(Qt::NoBrush);
}

void paintLine(QPainter& p, const ChartLayout& l, const Series& s)
{
    QPolygon line;
    for (const ChartPoint& pt : s.points())
        line << QPoint(l.xMap.pixel(pt.x), l.yMap.pixel(pt.y));
    p.setPen(linePen(p, s.style().color, s.style().dashed ? kDashPattern : QList<qreal>{}));
    p.drawPolyline(line);
    if (!s.style().markers)
        return;
    p.setPen(linePen(p, Qt::black));
    p.setBrush(s.style().color);
    for (const QPoint& pt : line)
        p.drawRect(pt.x() - kMarkerHalf, pt.y() - kMarkerHalf, 2 * kMarkerHalf, 2 * kMarkerHalf);
    p.setBrush(Qt::NoBrush);
}

// Values of the minor ticks: quarters of the step that are not labels.
std::vector<double> minorValues(AxisRange range, double step)
{
    std::vector<double> out;
    const double minor = step / (kMinorTickCount + 1);
    const std::vector<double> all = labelValues(range, minor);
    for (const double v : all) {
        const double q = v / step;
        if (std::abs(q - std::round(q)) > 1e-6)
            out.push_back(v);
    }
    return out;
}

void paintAxes(QPainter& p, const ChartLayout& l, const ChartFonts& fonts)
{
    const QRect& r = l.plot;
    const ChartFonts::Heights& fm = fonts.heights(ChartFonts::Label);
    const auto advance = [&](const QString& text) { return fonts.advance(ChartFonts::Label, text); };
    // Axis lines over the frame, meeting at the bottom left corner.
    fillLine(p,
        QRect(r.left() - kAxisLineWidth, r.top() - 1, kAxisLineWidth, r.height() + 1 + kAxisLineWidth),
        Qt::black);
    fillLine(p,
        QRect(r.left() - kAxisLineWidth, r.bottom() + 1, r.width() + kAxisLineWidth + 1, kAxisLineWidth),
        Qt::black);

    const int leftTickEnd = r.left() - kAxisLineWidth; // exclusive
    const int bottomTickStart = r.bottom() + 1 + kAxisLineWidth;
    for (double v : minorValues(l.left, l.leftStep))
        fillLine(p, QRect(leftTickEnd - kMinorTickLength, l.yMap.pixel(v), kMinorTickLength, 1), kGray);
    for (double v : minorValues(l.bottom, l.bottomStep))
        fillLine(p, QRect(l.xMap.pixel(v), bottomTickStart, 1, kMinorTickLength), kGray);

    p.setFont(fonts.font(ChartFonts::Label));
    p.setPen(Qt::black);
    for (double v : labelValues(l.left, l.leftStep)) {
        const int y = l.yMap.pixel(v);
        fillLine(p, QRect(leftTickEnd - kTickLength, y, kTickLength, 1), kGray);
        const QString text = leftLabelText(v);
        const int baseline = y + (fm.ascent - fm.descent) / 2;
        p.drawText(QPoint(l.leftLabelRight - advance(text), baseline), text);
    }
    for (double v : labelValues(l.bottom, l.bottomStep)) {
        const int x = l.xMap.pixel(v);
        fillLine(p, QRect(x, bottomTickStart, 1, kTickLength), kGray);
        const QString text = bottomLabelText(v);
        p.drawText(QPoint(x - advance(text) / 2, l.bottomLabelTop + fm.ascent), text);
    }
}

void paintAxisTitles(QPainter& p, const ChartLayout& l, const ChartModel& model, const ChartFonts& fonts)
{
    const ChartFonts::Heights& fm = fonts.heights(ChartFonts::AxisTitle);
    const auto advance = [&](const QString& text) { return fonts.advance(ChartFonts::AxisTitle, text); };
    p.setFont(fonts.font(ChartFonts::AxisTitle));
    p.setPen(Qt::black);
    const QString& bottom = model.bottomAxisTitle();
    const int centreX = l.plot.left() + l.plot.width() / 2;
    p.drawText(QPoint(centreX - advance(bottom) / 2, l.bottomTitleTop + fm.ascent), bottom);

    // Written upwards, the glyphs' tops to the left, its descent touching the labels.
    const QString left = QString::fromUtf16(kLeftAxisTitle);
    p.save();
    const int centreY = l.plot.top() + l.plot.height() / 2;
    p.translate(l.leftTitleRight - fm.descent, centreY);
    p.rotate(-90);
    p.drawText(QPoint(-advance(left) / 2, 0), left);
    p.restore();
}

void paintCentredLines(
    QPainter& p, const QRect& chartRect, int top, const QStringList& lines, const ChartFonts& fonts)
{
    const ChartFonts::Heights& fm = fonts.heights(ChartFonts::Title);
    p.setFont(fonts.font(ChartFonts::Title));
    p.setPen(kNavy);
    const int centreX = chartRect.left() + chartRect.width() / 2;
    for (const QString& line : lines) {
        // drawText at a point never breaks lines or reads markup: the file's
        // text is shown as it stands.
        p.drawText(QPoint(centreX - fonts.advance(ChartFonts::Title, line) / 2, top + fm.ascent), line);
        top += fm.height;
    }
}

} // namespace

ChartLayout paint(QPainter& painter, const QRect& rect, const ChartModel& model)
{
    std::optional<ChartFonts> own;
    const ChartFonts& fonts = ChartFonts::installedOr(own);
    ChartLayout l = computeLayout(model, rect, fonts);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(rect);

    paintFrame(painter, rect);
    painter.fillRect(l.plot, Qt::white);
    painter.setPen(linePen(painter, Qt::black));
    painter.drawRect(l.plot.adjusted(-1, -1, 0, 0));
    paintGrid(painter, l);

    painter.save();
    painter.setClipRect(l.plot);
    for (const Series& s : model.series()) {
        if (s.style().bars)
            paintBars(painter, l, s);
        else
            paintLine(painter, l, s);
    }
    painter.restore();

    paintAxes(painter, l, fonts);
    paintAxisTitles(painter, l, model, fonts);
    paintCentredLines(painter, rect, l.titleTop, model.title(), fonts);
    paintCentredLines(painter, rect, l.footTop, model.foot(), fonts);
    painter.restore();
    return l;
}

QImage renderChart(const ChartModel& model, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(kButtonFace);
    QPainter painter(&image);
    paint(painter, QRect(QPoint(0, 0), size), model);
    return image;
}

} // namespace chart
