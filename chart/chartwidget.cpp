#include "chartwidget.h"

#include "chartaccessible.h"
#include "chartpainter.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace chart {

ChartWidget::ChartWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ChartTime"));
    setGeometry(kChartRect);
    setFixedSize(kChartWidth, kChartHeight);
    setMouseTracking(true);
    // paint() covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallChartAccessibility();
}

void ChartWidget::ClearTaskChart()
{
    model_.clearSeries();
    // A hover label belongs to the points just removed: the next file's chart
    // must never show the previous file's numbers.
    model_.setBottomAxisTitle(QString::fromUtf16(kBottomAxisTitle));
    update();
    notifyAccessibility();
}

void ChartWidget::FillTaskChart(const ChartFill& content)
{
    model_.fill(content);
    update();
    notifyAccessibility();
}

void ChartWidget::notifyAccessibility()
{
    // A screen reader that shows the chart reads its new values.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent name(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void ChartWidget::ChartTimeMouseMove(const QPoint& pos)
{
    if (!lastLayout_.plot.contains(pos))
        return;
    const std::optional<std::size_t> hit = hitPoint(lastLayout_.dataPoints, pos);
    const auto& points = model_.series(SeriesTData).points();
    // The last paint may predate a fill; a point it drew that is gone has no label.
    const QString title
        = (hit && *hit < points.size()) ? points[*hit].label : QString::fromUtf16(kBottomAxisTitle);
    if (model_.setBottomAxisTitle(title))
        update();
}

QImage ChartWidget::renderImage() const
{
    return renderChart(model_, size());
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    lastLayout_ = paint(painter, rect(), model_);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (runner_)
        runner_([this, pos] { ChartTimeMouseMove(pos); });
    else
        ChartTimeMouseMove(pos);
    QWidget::mouseMoveEvent(event);
}

} // namespace chart
