// The chart's geometry as values: ranges, steps, bar width, layout, hit rule.
#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "platform/fonts.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

using namespace chart;

namespace {

using Points = std::vector<QPoint>;
using Values = std::vector<double>;

// A model with the five series filled directly: N+, N- per task, one mean and SD.
ChartModel modelOf(const Values& nplus, const Values& nminus, double mean, double sd)
{
    ChartModel m;
    // The explicit Series& return type matters: a plain auto return would copy the series, and the
    // points would be added to the copy.
    auto s = [&m](SeriesIndex i) -> Series& { return m.series(i); };
    // The mean and the band follow the length of nplus, the bars that of nminus. An empty nminus
    // thus gives a model with lines but no bars, which the bottom axis cases use.
    for (std::size_t i = 0; i < nplus.size(); ++i) {
        const double x = double(i + 1);
        s(SeriesTData).add(x, nplus[i], QStringLiteral("p%1").arg(i + 1));
        s(SeriesTMean).add(x, mean);
        s(SeriesT2SDp).add(x, mean + 2 * sd);
        s(SeriesT2SDm).add(x, mean - 2 * sd);
    }
    for (std::size_t i = 0; i < nminus.size(); ++i)
        s(SeriesBarNm).add(double(i + 1), nminus[i]);
    return m;
}

} // namespace

// The data tables have columns of these types, and addColumn and QFETCH need them known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(std::optional<std::size_t>)

class TestChartGeometry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot first because of its name, wherever it is listed. A slot ending in
    // _data supplies the rows for the test of the same name without the ending.
    void initTestCase();
    void marginsAtStoredSize();
    void barWidth_data();
    void barWidth();
    void pixelHeadroom();
    void bottomAxis_data();
    void bottomAxis();
    void leftAxis_data();
    void leftAxis();
    void labelStep_data();
    void labelStep();
    void labelValuesWithinRange();
    void labelTexts_data();
    void labelTexts();
    void layoutAtStoredSize();
    void layoutSurvivesAbsurdSizesAndValues();
    void hitRule_data();
    void hitRule();
};

void TestChartGeometry::marginsAtStoredSize()
{
    // layoutAtStoredSize repeats these results as the literals 20, 11 and 10, so a change of the
    // stored size or the margin percentages must be carried over there.
    QCOMPARE(marginPixels(kChartWidth, kMarginLeftPercent), 20);
    QCOMPARE(marginPixels(kChartHeight, kMarginTopPercent), 11);
    QCOMPARE(marginPixels(kChartWidth, kMarginRightPercent), 10);
    QCOMPARE(marginPixels(kChartHeight, kMarginBottomPercent), 11);
}

void TestChartGeometry::barWidth_data()
{
    // The expected width is 70 % of length / (bars + 1), rounded, with an odd result raised to the
    // next even number. For 993 px and five bars: 993 / 6 = 165.5, and 70 % of that is 115.85.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("width");
    QTest::newRow("five bars, 600 px: 70 % of 100") << 600 << 5 << 70;
    QTest::newRow("odd width raised by one") << 610 << 5 << 72; // 71.2 -> 71 -> 72
    QTest::newRow("stored chart, 993 px") << 993 << 5 << 116; // 115.85 -> 116
    QTest::newRow("rounds half up before the odd rule") << 150 << 5 << 18; // 17.5 -> 18
    QTest::newRow("two bars share the axis by three") << 300 << 2 << 70;
    // The formula alone would give 420 here (70 % of 600 / 1), so zero bars must be handled as a
    // case of its own.
    QTest::newRow("no bars, no width") << 600 << 0 << 0;
    QTest::newRow("no axis, no width") << 0 << 5 << 0;
}

void TestChartGeometry::barWidth()
{
    QFETCH(int, length);
    QFETCH(int, bars);
    QFETCH(int, width);
    // The namespace must be written out: inside the class, the plain name finds this test slot
    // instead of the chart function.
    QCOMPARE(chart::barWidth(length, std::size_t(bars)), width);
}

void TestChartGeometry::pixelHeadroom()
{
    // 1..5 over 100 pixels with 10 pixels free at each end: 1 lands on 10, 5 on 90.
    const AxisRange r = widenByPixels({1, 5}, 100, 10, 10);
    // The 4 units share the 80 pixels left, 20 pixels each, so 10 pixels are half a unit and the
    // range becomes 0.5 to 5.5.
    const AxisMap map{r, 0, 100};
    QCOMPARE(map.pixel(1), 10);
    QCOMPARE(map.pixel(5), 90);
    // Only the top: 0 stays on the first pixel, the maximum 5 pixels short of the end.
    const AxisMap up{widenByPixels({0, 30}, 200, 0, 5), 200, 0};
    // This map runs from 200 down to 0, because pixel rows count downwards while values grow
    // upwards.
    QCOMPARE(up.pixel(0), 200);
    QCOMPARE(up.pixel(30), 5);
    // No room for values: the range is left alone rather than inverted.
    QCOMPARE(widenByPixels({1, 5}, 10, 5, 5), (AxisRange{1, 5}));
}

void TestChartGeometry::bottomAxis_data()
{
    QTest::addColumn<Values>("nplus");
    QTest::addColumn<Values>("nminus");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("padPixels"); // where task 1 lands from the axis start
    QTest::addColumn<double>("firstX");
    QTest::addColumn<double>("lastX");
    // The 70 is what barWidth gives for 600 px and five bars. The whole width is kept free at each
    // end, not just the half that an outer bar needs.
    QTest::newRow("full fill: one bar width")
        << Values{15, 18, 21, 16, 19} << Values{2, 1, 0, 3, 1} << 600 << 70 << 1.0 << 5.0;
    QTest::newRow("N+ without bars: marker room 5")
        << Values{15, 18, 21} << Values{} << 600 << 5 << 1.0 << 3.0;
    // Here the bars are 2 px wide (1.4 -> 1 -> 2), less than the marker room, so the larger 5 is
    // used. Only 2 of the 12 pixels remain for the values.
    QTest::newRow("bars narrower than the markers' room")
        << Values{1, 2, 3, 4, 5} << Values{1, 1, 1, 1, 1} << 12 << 5 << 1.0 << 5.0;
    // A single task would make a range of zero width, so it is first widened from 1..1 to 0..2,
    // and the marker room is added after that.
    QTest::newRow("one task: a unit on each side") << Values{7} << Values{} << 600 << 5 << 0.0 << 2.0;
}

void TestChartGeometry::bottomAxis()
{
    QFETCH(Values, nplus);
    QFETCH(Values, nminus);
    QFETCH(int, length);
    QFETCH(int, padPixels);
    QFETCH(double, firstX);
    QFETCH(double, lastX);
    const AxisRange r = bottomAxisRange(modelOf(nplus, nminus, 10, 1), length);
    const AxisMap map{r, 0, length};
    // The same pad is expected at both ends, so the two checks fix both the range's start and its
    // end.
    QCOMPARE(map.pixel(firstX), padPixels);
    QCOMPARE(map.pixel(lastX), length - padPixels);
}

void TestChartGeometry::leftAxis_data()
{
    QTest::addColumn<Values>("nplus");
    QTest::addColumn<Values>("nminus");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("top"); // the value that lands 5 pixels below the axis end
    QTest::newRow("N+ sets the top") << Values{15, 30, 21} << Values{2, 1, 0} << 17.0 << 3.0 << 30.0;
    QTest::newRow("N- sets the top") << Values{5, 6, 7} << Values{40, 1, 0} << 5.0 << 1.0 << 40.0;
    QTest::newRow("band above every value") << Values{15, 18, 21} << Values{2, 1, 0} << 20.0 << 4.0 << 28.0;
    // The band runs from -4 to 8. Its upper edge beats every bar and point, and its lower edge
    // must not pull the axis start below 0.
    QTest::newRow("mean - 2 SD below 0: still from 0")
        << Values{3, 4, 5} << Values{1, 1, 1} << 2.0 << 3.0 << 8.0;
    QTest::newRow("every value 0: 0 to 10") << Values{0, 0, 0} << Values{0, 0, 0} << 0.0 << 0.0 << 10.0;
    // The largest value is mean + 2 SD = -3, so no value can set a top above 0. The fallback of 10
    // still gets its 5 pixels of marker room.
    QTest::newRow("every value negative: 0 to 10") << Values{-3} << Values{-1} << -5.0 << 1.0 << 10.0;
}

void TestChartGeometry::leftAxis()
{
    QFETCH(Values, nplus);
    QFETCH(Values, nminus);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, top);
    const AxisRange r = leftAxisRange(modelOf(nplus, nminus, mean, sd), 250);
    QCOMPARE(r.min, 0.0);
    const AxisMap map{r, 250, 0};
    QCOMPARE(map.pixel(0), 250);
    QCOMPARE(map.pixel(top), kMarkerRoom);
}

void TestChartGeometry::labelStep_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("labelSize");
    QTest::addColumn<double>("step");
    // 250 px with 13 px labels: 17 fit (250 / 14.3).
    QTest::newRow("17 labels fit at step 1") << 0.0 << 16.0 << 250 << 13 << 1.0;
    QTest::newRow("18 do not: step 2") << 0.0 << 17.0 << 250 << 13 << 2.0;
    QTest::newRow("demo height: step 2") << 0.0 << 24.6 << 250 << 13 << 2.0;
    // Step 2 would need 21 labels (0 to 40) where 17 fit; step 5 needs 9.
    QTest::newRow("then 5") << 0.0 << 40.0 << 250 << 13 << 5.0;
    QTest::newRow("then 10") << 0.0 << 90.0 << 250 << 13 << 10.0;
    // Step 50 would need 21 labels, so the step goes on to 100, which needs 11.
    QTest::newRow("then 20, 50, 100") << 0.0 << 1000.0 << 250 << 13 << 100.0;
    QTest::newRow("tasks on a wide axis: 1") << 0.4 << 5.6 << 993 << 7 << 1.0;
    QTest::newRow("range below 1 still steps by 1") << 0.0 << 0.5 << 250 << 13 << 1.0;
    // Not even one label fits in 3 px, so one is taken as the least. Step 20 would still show 0
    // and 20; 50 shows only 0.
    QTest::newRow("tiny axis: one label still shown") << 0.0 << 24.0 << 3 << 13 << 50.0;
    // The 1, 2, 5 pattern holds at this scale too: 5e298 would need 21 labels, 1e299 needs 11.
    // QCOMPARE allows doubles a small relative difference, so rounding in the step does no harm.
    QTest::newRow("huge range ends") << 0.0 << 1e300 << 250 << 13 << 1e299;
}

void TestChartGeometry::labelStep()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, length);
    QFETCH(int, labelSize);
    QFETCH(double, step);
    QCOMPARE(chart::labelStep({min, max}, length, labelSize), step);
}

void TestChartGeometry::labelValuesWithinRange()
{
    QCOMPARE(labelValues({0.39, 5.61}, 1), (Values{1, 2, 3, 4, 5}));
    QCOMPARE(labelValues({0, 24.6}, 5), (Values{0, 5, 10, 15, 20}));
    // Rounding -0.3 up can give -0.0, which compares equal to 0 here. That it prints without a
    // sign is checked in labelTexts.
    QCOMPARE(labelValues({-0.3, 2}, 1), (Values{0, 1, 2}));
}

void TestChartGeometry::labelTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("regression: ar_EG has digits of its own") << QLocale(QStringLiteral("ar_EG"));
    QTest::newRow("regression: fa_IR has digits of its own") << QLocale(QStringLiteral("fa_IR"));
    QTest::newRow("de_DE groups with '.'") << QLocale(QLocale::German, QLocale::Germany);
}

void TestChartGeometry::labelTexts()
{
    QFETCH(QLocale, locale);
    // A default-constructed QLocale is the current default. The guard below puts it back even when
    // a QCOMPARE returns early, so that later rows and tests do not run under this row's locale.
    const QLocale saved;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    QCOMPARE(leftLabelText(12), QStringLiteral("12"));
    QCOMPARE(leftLabelText(12345), QStringLiteral("12345"));
    QCOMPARE(leftLabelText(-0.0), QStringLiteral("0"));
    QCOMPARE(bottomLabelText(3), QStringLiteral("3"));
    QCOMPARE(bottomLabelText(-4), QStringLiteral("-4"));
    // The bottom axis groups thousands with a comma while the left axis does not group at all, and
    // neither follows the default locale set above.
    QCOMPARE(bottomLabelText(12345), QStringLiteral("12,345"));
}

void TestChartGeometry::layoutAtStoredSize()
{
    const ChartModel m = modelOf({15, 18, 21, 16, 19}, {2, 1, 0, 3, 1}, 17.4, 3.1);
    const ChartLayout l = computeLayout(m, QRect(0, 0, kChartWidth, kChartHeight));
    // The plot and its frame lie within the margins, the title above, the foot below.
    QVERIFY(l.plot.left() > 20 && l.plot.right() < kChartWidth - 10);
    QVERIFY(l.plot.top() > 11 && l.plot.bottom() < kChartHeight - 11);
    QCOMPARE(l.titleTop, 11);
    QVERIFY(l.titleTop + 2 * 15 < l.plot.top());
    QVERIFY(l.bottomLabelTop > l.plot.bottom() + kAxisLineWidth + kTickLength);
    QVERIFY(l.bottomTitleTop > l.bottomLabelTop);
    QVERIFY(l.footTop > l.bottomTitleTop && l.footTop + 15 <= kChartHeight - 11);
    // The left title has one pixel of its own; the labels follow right after it.
    QCOMPARE(l.leftTitleRight, 20 + kLeftTitleSize);
    QVERIFY(l.leftLabelRight < l.plot.left());

    // Five N+ points; the outer ones one bar width inside the axis ends.
    QCOMPARE(l.dataPoints.size(), std::size_t(5));
    // A QRect's right edge is left + width - 1, so the axis from the first to the last pixel is
    // one shorter than the plot's width.
    QCOMPARE(l.barWidth, chart::barWidth(l.plot.width() - 1, 5));
    // One pixel of tolerance is left because positions are rounded to whole pixels.
    QVERIFY(qAbs(l.dataPoints[0].x() - l.plot.left() - l.barWidth) <= 1);
    QVERIFY(qAbs(l.plot.right() - l.dataPoints[4].x() - l.barWidth) <= 1);
    // mean + 2 SD = 23.6 is the largest value: 5 pixels below the top edge.
    QCOMPARE(l.yMap.pixel(17.4 + 2 * 3.1), l.plot.top() + kMarkerRoom);
    QCOMPARE(l.yMap.pixel(0), l.plot.bottom());
    QCOMPARE(l.dataPoints[2], QPoint(l.xMap.pixel(3), l.yMap.pixel(21)));
}

void TestChartGeometry::layoutSurvivesAbsurdSizesAndValues()
{
    // 2 * 1e308 exceeds the largest double, so the band series hold plus and minus infinity. The
    // points must still come out as bounded pixels, since converting an out-of-range double to int
    // is undefined.
    const ChartModel huge = modelOf({1e300, 5}, {2147483647.0}, 1e308, 1e308);
    for (QSize size : {QSize(kChartWidth, kChartHeight), QSize(1, 1), QSize(0, 0), QSize(40, 30)}) {
        const ChartLayout l = computeLayout(huge, QRect(QPoint(0, 0), size));
        // Even a 0 x 0 rectangle must leave a plot of one pixel each way.
        QVERIFY(l.plot.width() >= 1 && l.plot.height() >= 1);
        for (const QPoint& p : l.dataPoints)
            QVERIFY(qAbs(p.x()) <= 1000000 && qAbs(p.y()) <= 1000000);
    }
    const ChartModel empty;
    const ChartLayout l = computeLayout(empty, QRect(0, 0, kChartWidth, kChartHeight));
    // Without points both axes show their fallback ranges exactly, with no pixel headroom added.
    QCOMPARE(l.bottom, (AxisRange{1, 5}));
    QCOMPARE(l.left, (AxisRange{0, 10}));
    QVERIFY(l.dataPoints.empty());
}

void TestChartGeometry::hitRule_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<std::optional<std::size_t>>("hit");
    const std::optional<std::size_t> none;
    // A flat segment 0-1 (100 px across, 10 down), a steep one 1-2, a flat one 2-3.
    const Points zig{{100, 200}, {200, 210}, {210, 300}, {300, 290}};
    QTest::newRow("marker centre") << zig << QPoint(200, 210) << std::optional<std::size_t>(1);
    QTest::newRow("marker, 3 px off both ways") << zig << QPoint(203, 207) << std::optional<std::size_t>(1);
    // The cursor is also 4.4 px above segment 0, whose line is at 200.4 for x = 104, so neither
    // rule applies.
    QTest::newRow("4 px off: outside the marker") << zig << QPoint(104, 196) << none;
    QTest::newRow("flat segment, on the line") << zig << QPoint(150, 205) << std::optional<std::size_t>(0);
    QTest::newRow("flat segment, half a pixel off vertically")
        << zig << QPoint(145, 205) << std::optional<std::size_t>(0); // line at 204.5
    QTest::newRow("flat segment, one pixel off") << zig << QPoint(150, 206) << none;
    // A steep segment is measured sideways: at y = 255 the line is at x = 200 + 10 * 45 / 90 =
    // 205.
    QTest::newRow("steep segment, on the line") << zig << QPoint(205, 255) << std::optional<std::size_t>(1);
    // One pixel sideways is too far, just as one pixel vertically is on a flat segment.
    QTest::newRow("steep segment, one pixel off sideways") << zig << QPoint(206, 255) << none;
    QTest::newRow("last flat segment gives its first point")
        << zig << QPoint(255, 295) << std::optional<std::size_t>(2);
    // The cursor is only 2 px from point 3, but it lies on segment 0, which comes first. Testing
    // all markers before the segments would give 3.
    QTest::newRow("earlier segment wins over a later marker") << Points{{100, 100}, {200, 100}, {202, 150},
        {110, 102}} << QPoint(110, 100) << std::optional<std::size_t>(0);
    // Point 1 is 3 px away and is an end of segment 0, so it goes before that segment. In the row
    // above, point 3 is no end of segment 0.
    QTest::newRow("a marker wins over its own segment")
        << Points{{100, 100}, {200, 100}} << QPoint(197, 100) << std::optional<std::size_t>(1);
    // The line carried on passes exactly through (210, 155), so only the limit to the rectangle
    // between the two points rejects it.
    QTest::newRow("on the line beyond the spanned rectangle")
        << Points{{100, 100}, {200, 150}} << QPoint(210, 155) << none;
    // There is no slope to compute here: the x difference is 0, and dividing by it must be
    // avoided.
    QTest::newRow("vertical segment measured sideways")
        << Points{{100, 100}, {100, 200}} << QPoint(100, 150) << std::optional<std::size_t>(0);
    // The rectangle has no height, so its edges must count as inside or a level line could never
    // be hit. Point 1 is 4 px away, just outside its marker.
    QTest::newRow("horizontal segment, spanned rectangle edge included")
        << Points{{100, 100}, {200, 100}} << QPoint(196, 100) << std::optional<std::size_t>(0);
    QTest::newRow("no points") << Points{} << QPoint(0, 0) << none;
}

void TestChartGeometry::hitRule()
{
    QFETCH(Points, points);
    QFETCH(QPoint, cursor);
    QFETCH(std::optional<std::size_t>, hit);
    QCOMPARE(hitPoint(points, cursor), hit);
}

// The exact font files the programs draw with, whatever else is installed.
void TestChartGeometry::initTestCase()
{
    // When this check fails, Qt Test skips the test functions, so no layout is measured with
    // substitute fonts.
    QVERIFY2(platform::loadDrawingFonts().isEmpty(), "the Liberation fonts are needed: run scripts/setup");
}

// Loading fonts needs a GUI application object, which this macro creates.
QTEST_MAIN(TestChartGeometry)
#include "tst_chartgeometry.moc"
