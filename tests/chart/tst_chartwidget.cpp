// The chart widget: hover read-out through real mouse moves, and the
// picture it paints, sampled at a few pixels.
#include "fixtures.h"
#include "platform/fonts.h"

#include "chart/chartpainter.h"
#include "chart/chartwidget.h"
#include "export/chartfill.h"
#include "resultfile/resultfile.h"

#include <QPainter>
#include <QTest>

using namespace chart;

namespace {

const QString kNoPoint = QStringLiteral("Номер задания");

// An Open of these decoded bytes, as the chart is handed it.
resultfile::OpenOutcome openedText(const QByteArray& decoded)
{
    return resultfile::OpenDecodedText(decoded, resultfile::ReportChoice::Skip);
}

resultfile::OpenOutcome textWith(const QList<QList<QByteArray>>& rows)
{
    QList<QByteArray> lines = fixtures::validLines();
    for (int i = 0; i < rows.size(); ++i)
        lines[15 + i] = fixtures::taskRow(i + 1, rows[i][0], rows[i][1], rows[i][2]);
    return openedText(fixtures::joinLines(lines));
}

resultfile::OpenOutcome validText()
{
    return openedText(fixtures::joinLines(fixtures::validLines()));
}

// The fill of an Open with the mean, SD and subject given here.
ChartFill fillOf(resultfile::OpenOutcome opened, double mean, double sd, const QString& subject)
{
    opened.mean = mean;
    opened.sd = sd;
    opened.subjectInfo = fixtures::cp1251(subject);
    return exporting::ChartFillOf(opened);
}

bool isColor(const QImage& image, QPoint p, QColor c)
{
    return image.pixelColor(p).rgb() == c.rgb();
}

int countInRow(const QImage& image, int y, int x0, int x1, QColor c)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += isColor(image, QPoint(x, y), c) ? 1 : 0;
    return n;
}

// Lengths of the runs of colour c down column x of the device pixels.
QList<int> runsInColumn(const QImage& image, int x, QColor c)
{
    QList<int> runs;
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (isColor(image, QPoint(x, y), c)) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
    }
    if (run > 0)
        runs << run;
    return runs;
}

} // namespace

class TestChartWidget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placementAndSize();
    void hoverReadOut();
    void hoverOnPlotEdges();
    void mouseHandlerRunsThroughTheRunner();
    void regressionClearResetsHoverTitle();
    void failingFillKeepsEarlierPoints();
    void offscreenRenderIsTheScreenPicture();
    void pixelsOfDemoLikeChart();
    void zeroMarkerSitsOnTheBottomEdge();
    void bandBelowZeroAndAboveEveryValue();
    void linesKeepTheirWidthAtAnyScale_data();
    void linesKeepTheirWidthAtAnyScale();

private:
    void fill(const resultfile::OpenOutcome& opened, double mean, double sd);
    void moveTo(QPoint p)
    {
        QTest::mouseMove(chartWidget.get(), p);
        // On a real display the pointer's motion comes back later as a window system event.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QTest::qWait(50);
    }
    std::unique_ptr<ChartWidget> chartWidget;
};

void TestChartWidget::init()
{
    chartWidget = std::make_unique<ChartWidget>();
    chartWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(chartWidget.get()));
    fill(validText(), 17.5, 2.25);
}

void TestChartWidget::fill(const resultfile::OpenOutcome& opened, double mean, double sd)
{
    chartWidget->ClearTaskChart();
    chartWidget->FillTaskChart(fillOf(opened, mean, sd, QStringLiteral("subject")));
    // The hover works on the last paint: wait for the fill's repaint.
    QTRY_VERIFY(chartWidget->lastLayout().dataPoints
        == computeLayout(chartWidget->model(), chartWidget->rect()).dataPoints);
}

void TestChartWidget::placementAndSize()
{
    QCOMPARE(chartWidget->size(), QSize(1023, 369));
    QWidget panel;
    ChartWidget inPanel(&panel);
    QCOMPARE(inPanel.geometry(), QRect(1, 1, 1023, 369));
    QVERIFY(inPanel.hasMouseTracking());
}

void TestChartWidget::hoverReadOut()
{
    const ChartLayout& l = chartWidget->lastLayout();
    const auto& pts = l.dataPoints;
    QCOMPARE(chartWidget->bottomAxisTitle(), kNoPoint);

    moveTo(pts[2] + QPoint(2, -3));
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));

    // Away from the markers, on the line from task 2 to task 3: task 2.
    const int x = (pts[1].x() + pts[2].x()) / 2;
    const double y
        = pts[1].y() + double(x - pts[1].x()) * (pts[2].y() - pts[1].y()) / (pts[2].x() - pts[1].x());
    moveTo(QPoint(x, qRound(y)));
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 18, N- 1, Nadd 0"));

    // Outside the plotting rectangle nothing changes: margins, labels, titles.
    for (QPoint outside : {QPoint(5, 5), QPoint(l.leftLabelRight - 2, l.plot.center().y()),
             QPoint(l.plot.center().x(), l.bottomTitleTop + 3), QPoint(500, l.titleTop + 5)}) {
        moveTo(outside);
        QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 18, N- 1, Nadd 0"));
    }

    // Inside on no N+ point, also over a bar or a dashed line: the axis's own title.
    moveTo(QPoint(l.xMap.pixel(4), l.plot.bottom() - 2));
    QCOMPARE(chartWidget->bottomAxisTitle(), kNoPoint);
    moveTo(pts[0]);
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 15, N- 2, Nadd 1"));
    moveTo(QPoint(pts[0].x() + 10, l.yMap.pixel(17.5)));
    QCOMPARE(chartWidget->bottomAxisTitle(), kNoPoint);
}

void TestChartWidget::hoverOnPlotEdges()
{
    const QRect plot = chartWidget->lastLayout().plot;
    const QString label = QStringLiteral("N+ 15, N- 2, Nadd 1");
    const QPoint first = chartWidget->lastLayout().dataPoints[0];
    struct Edge {
        QPoint at;
        bool inside;
    };
    // Left and top edges count as inside, right and bottom as outside.
    for (const Edge& e :
        {Edge{{plot.left(), plot.center().y()}, true}, Edge{{plot.center().x(), plot.top()}, true},
            Edge{{plot.left() + plot.width(), plot.center().y()}, false},
            Edge{{plot.center().x(), plot.top() + plot.height()}, false},
            Edge{{plot.left() - 1, plot.center().y()}, false}}) {
        moveTo(first);
        QCOMPARE(chartWidget->bottomAxisTitle(), label);
        moveTo(e.at);
        QCOMPARE(chartWidget->bottomAxisTitle(), e.inside ? kNoPoint : label);
    }
}

// The window hands in its catch point: what the hover throws must reach it.
void TestChartWidget::mouseHandlerRunsThroughTheRunner()
{
    int runs = 0;
    chartWidget->setHandlerRunner([&runs](const std::function<void()>& handler) {
        ++runs;
        handler();
    });
    moveTo(chartWidget->lastLayout().dataPoints[2]);
    QCOMPARE(runs, 1);
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));
    chartWidget->setHandlerRunner({});
}

void TestChartWidget::regressionClearResetsHoverTitle()
{
    moveTo(chartWidget->lastLayout().dataPoints[4]);
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 19, N- 1, Nadd 0"));
    fill(textWith({{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}, {"4", "4", "4"}, {"5", "5", "5"}}), 3,
        1);
    QCOMPARE(chartWidget->seriesPoints(SeriesTData).size(), std::size_t(5));
    QCOMPARE(chartWidget->bottomAxisTitle(), kNoPoint);
    // The saved picture is drawn from the model: no label of the previous file.
    QCOMPARE(chartWidget->model().bottomAxisTitle(), kNoPoint);
    // Also when the fill fails: the cleared chart has no label of its own.
    moveTo(chartWidget->lastLayout().dataPoints[0]);
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 1, N- 1, Nadd 1"));
    chartWidget->ClearTaskChart();
    QCOMPARE(chartWidget->bottomAxisTitle(), kNoPoint);
}

void TestChartWidget::failingFillKeepsEarlierPoints()
{
    const QStringList title = chartWidget->titleLines();
    chartWidget->ClearTaskChart();
    const resultfile::OpenOutcome failed = textWith({{"1", "1", "1"}, {"bad", "2", "2"}});
    QVERIFY(failed.error);
    chartWidget->FillTaskChart(fillOf(failed, 3, 1, QStringLiteral("other")));
    QCOMPARE(chartWidget->seriesPoints(SeriesTData).size(), std::size_t(1));
    QCOMPARE(chartWidget->seriesPoints(SeriesBarNm).size(), std::size_t(1));
    QCOMPARE(chartWidget->titleLines(), title);
    QCOMPARE(chartWidget->footLines(), QStringList{QStringLiteral("subject")});
    // The partial chart is painted; the hover follows the new paint.
    QTRY_COMPARE(chartWidget->lastLayout().dataPoints.size(), std::size_t(1));
    moveTo(chartWidget->lastLayout().dataPoints[0]);
    QCOMPARE(chartWidget->bottomAxisTitle(), QStringLiteral("N+ 1, N- 1, Nadd 1"));
}

void TestChartWidget::offscreenRenderIsTheScreenPicture()
{
    moveTo(chartWidget->lastLayout().dataPoints[1]);
    QTRY_VERIFY(
        chartWidget->grab().toImage().convertToFormat(QImage::Format_RGB32) == chartWidget->renderImage());
    const QImage image = chartWidget->renderImage();
    QCOMPARE(image.size(), QSize(1023, 369));
    QCOMPARE(image.devicePixelRatio(), 1.0);
    // The hover's label replaces the axis title in the picture.
    moveTo(chartWidget->lastLayout().plot.topLeft());
    QVERIFY(chartWidget->renderImage() != image);
}

void TestChartWidget::pixelsOfDemoLikeChart()
{
    const QImage img = chartWidget->renderImage();
    const ChartLayout& l = chartWidget->lastLayout();
    const QColor red(Qt::red), blue(Qt::blue), black(Qt::black);

    QVERIFY(isColor(img, {l.xMap.pixel(1.5), l.plot.top() + 2}, Qt::white));
    QVERIFY(isColor(img, {l.xMap.pixel(4.5), l.plot.bottom() - 1}, Qt::white));
    QVERIFY(isColor(img, {3, 3}, QColor(0xF0, 0xF0, 0xF0))); // button face
    QVERIFY(isColor(img, {0, 0}, Qt::white)); // raised bevel
    QVERIFY(isColor(img, {1022, 368}, QColor(0xA0, 0xA0, 0xA0)));

    // Blue 9 x 9 markers with a black outline, centred on the five tasks.
    for (int task = 1; task <= 5; ++task) {
        const QPoint c = l.dataPoints[std::size_t(task - 1)];
        QCOMPARE(c.x(), l.xMap.pixel(task));
        QVERIFY(isColor(img, c, blue));
        QVERIFY(isColor(img, c + QPoint(3, 3), blue));
        QVERIFY(isColor(img, c + QPoint(-3, -3), blue));
        QVERIFY(isColor(img, c + QPoint(4, 4), black));
        QVERIFY(isColor(img, c + QPoint(-4, 0), black));
    }

    // Task 4's bar (N- 3) rises from the zero line, outlined in black.
    const int x4 = l.xMap.pixel(4), top = l.yMap.pixel(3), zero = l.yMap.pixel(0);
    QCOMPARE(zero, l.plot.bottom());
    for (int y = top + 1; y < zero; ++y)
        QVERIFY2(isColor(img, {x4, y}, red), qPrintable(QString::number(y)));
    QVERIFY(isColor(img, {x4, top}, black));
    QVERIFY(isColor(img, {x4, zero}, black));
    QVERIFY(!isColor(img, {x4, top - 1}, red));
    QVERIFY(isColor(img, {x4 - l.barWidth / 2 + 1, zero - 1}, red));
    QVERIFY(!isColor(img, {x4 - l.barWidth / 2 - 1, zero - 1}, red));

    // The upper band is a dashed red line where mean + 2 SD maps, with nothing red beside it.
    const int band = l.yMap.pixel(17.5 + 2 * 2.25);
    const int x0 = l.dataPoints.front().x(), x1 = l.dataPoints.back().x();
    const int onLine = countInRow(img, band, x0, x1, red);
    QVERIFY2(onLine > (x1 - x0) / 2 && onLine < (x1 - x0) * 95 / 100, qPrintable(QString::number(onLine)));
    QCOMPARE(countInRow(img, band - 2, x0, x1, red), 0);
    QCOMPARE(countInRow(img, band + 2, x0, x1, red), 0);
    // The mean line is blue and dashed too.
    const int mean = countInRow(img, l.yMap.pixel(17.5), x0 + 10, x0 + 100, blue);
    QVERIFY(mean > 30 && mean < 85);
}

void TestChartWidget::zeroMarkerSitsOnTheBottomEdge()
{
    fill(textWith({{"0", "0", "0"}, {"5", "1", "0"}, {"6", "1", "0"}, {"7", "1", "0"}, {"8", "1", "0"}}), 5,
        1);
    const QImage img = chartWidget->renderImage();
    const ChartLayout& l = chartWidget->lastLayout();
    const QPoint c = l.dataPoints[0];
    QCOMPARE(c.y(), l.plot.bottom());
    QVERIFY(isColor(img, c, Qt::blue));
    QVERIFY(isColor(img, c + QPoint(0, -3), Qt::blue));
    // The lower half is cut at the plotting rectangle: the axis line is drawn there.
    QVERIFY(isColor(img, c + QPoint(0, 1), Qt::black));
    QVERIFY(!isColor(img, c + QPoint(0, 3), Qt::blue));
}

void TestChartWidget::bandBelowZeroAndAboveEveryValue()
{
    // mean - 2 SD = -4 lies below the plot; mean + 2 SD = 26 above every value.
    fill(textWith({{"8", "1", "0"}, {"9", "2", "0"}, {"10", "0", "0"}, {"11", "1", "0"}, {"7", "1", "0"}}),
        11, 7.5);
    const QImage img = chartWidget->renderImage();
    const ChartLayout& l = chartWidget->lastLayout();
    QCOMPARE(l.left.min, 0.0);
    QVERIFY(l.yMap.pixel(-4) > l.plot.bottom());
    QCOMPARE(l.yMap.pixel(26), l.plot.top() + 5);
    const int x0 = l.dataPoints.front().x(), x1 = l.dataPoints.back().x();
    QVERIFY(countInRow(img, l.plot.top() + 5, x0, x1, Qt::red) > (x1 - x0) / 2);
    // Clipping: nothing red or blue is drawn outside the plotting rectangle.
    int outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!l.plot.contains(x, y) && (isColor(img, {x, y}, Qt::red) || isColor(img, {x, y}, Qt::blue)))
                ++outside;
    QCOMPARE(outside, 0);
}

void TestChartWidget::linesKeepTheirWidthAtAnyScale_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("width"); // device pixels of a one-pixel line
    QTest::newRow("100 %") << qreal(1) << 1;
    QTest::newRow("regression: 125 %") << qreal(1.25) << 1;
    QTest::newRow("150 %") << qreal(1.5) << 1;
    QTest::newRow("175 %") << qreal(1.75) << 1;
    QTest::newRow("200 %") << qreal(2) << 2;
}

// At 125 % the one-pixel lines came out one or two device pixels wide.
void TestChartWidget::linesKeepTheirWidthAtAnyScale()
{
    QFETCH(qreal, ratio);
    QFETCH(int, width);
    const ChartModel& model = chartWidget->model();
    const QSize size(kChartWidth, kChartHeight);
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kButtonFace);
    QPainter painter(&image);
    const ChartLayout l = paint(painter, QRect(QPoint(0, 0), size), model);
    painter.end();
    // Columns in the gaps between the bars, where the band's two dashed red
    // lines cross and nothing else is red; the bevel's light line on top.
    int seen = 0;
    for (int task = 1; task < 5; ++task) {
        const double gap = task + 0.5;
        for (int dx = -3; dx <= 3; ++dx) {
            const int x = int((l.xMap.pixel(gap) + dx) * ratio);
            for (const int run : runsInColumn(image, x, Qt::red)) {
                QCOMPARE(run, width);
                ++seen;
            }
            QCOMPARE(runsInColumn(image, x, kBevelLight).front(), width);
        }
    }
    QVERIFY(seen >= 8); // the dashes were met
    // The plot's frame along its top edge, away from the dashes and the grid.
    const QList<int> frame = runsInColumn(image, int((l.plot.left() + 3) * ratio), Qt::black);
    QCOMPARE(frame.front(), width);
    // The saved picture is not affected: still the widget's size at ratio 1.
    const QImage saved = chartWidget->renderImage();
    QCOMPARE(saved.size(), size);
    QCOMPARE(saved.devicePixelRatio(), 1.0);
}

// The exact font files the programs draw with, whatever else is installed.
void TestChartWidget::initTestCase()
{
    QVERIFY2(platform::loadDrawingFonts().isEmpty(), "the Liberation fonts are needed: run scripts/setup");
}

QTEST_MAIN(TestChartWidget)
#include "tst_chartwidget.moc"
