/*
 * Puts a chart's model into Russian words for assistive tools. Once the factory is installed, Qt
 * hands it a ChartWidget and gets back a ChartAccessible, which builds the name or description
 * from the widget's model at each query and stores no text itself. The text builders need only a
 * ChartModel, so they work without a widget.
 */
#include "chartaccessible.h"

#include "chartwidget.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace chart {
namespace {

// As the summary counts a band edge: within rounding, on the line is inside.
constexpr double kEdgeSlack = 1e-9;

// Ten significant digits drop binary rounding noise: 17.400000000000002 reads as "17,4".
QString number(double value)
{
    // The way the user's language writes it: "17,4".
    return QLocale(QLocale::Russian).toString(value, 'g', 10);
}

/// The value of `series` at task `x`, if it has one.
std::optional<double> at(const ChartModel& model, SeriesIndex series, double x)
{
    // Compares x exactly, so a series has a value here only where it holds the very same double as
    // the task; if x repeats, the first point wins.
    for (const ChartPoint& p : model.series(series).points())
        if (p.x == x)
            return p.y;
    return std::nullopt;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt tries the base class names too, so a class derived from ChartWidget also matches; the
    // name check is what makes the cast below valid.
    if (className == QLatin1String(ChartWidget::staticMetaObject.className()) && object->isWidgetType())
        return new ChartAccessible(static_cast<ChartWidget*>(object));
    return nullptr;
}

} // namespace

QString ChartAccessibleName(const ChartModel& model)
{
    QString name = QString::fromUtf16(kTitleFirstLine);
    // A foot without task points, or one that is blank once trimmed, leaves the title line alone.
    const QString foot = model.foot().join(u' ').trimmed();
    if (!model.series(SeriesTData).points().empty() && !foot.isEmpty())
        name += QStringLiteral(": ") + foot;
    return name;
}

QString ChartDescription(const ChartModel& model)
{
    const std::vector<ChartPoint>& tasks = model.series(SeriesTData).points();
    if (tasks.empty())
        return QStringLiteral("Нет данных: файл результатов не открыт");
    QStringList parts;
    // The opening sentence takes mean and band at the first task only; the loop below looks up
    // each task's own edges.
    const std::optional<double> mean = at(model, SeriesTMean, tasks.front().x);
    const std::optional<double> lower = at(model, SeriesT2SDm, tasks.front().x);
    const std::optional<double> upper = at(model, SeriesT2SDp, tasks.front().x);
    if (mean && lower && upper)
        parts << QStringLiteral("Среднее %1, полоса ±2 SD от %2 до %3")
                     .arg(number(*mean), number(std::min(*lower, *upper)), number(std::max(*lower, *upper)));
    for (const ChartPoint& p : tasks) {
        QString part = QStringLiteral("Задание %1: N+ %2").arg(static_cast<int>(p.x)).arg(number(p.y));
        if (const std::optional<double> nminus = at(model, SeriesBarNm, p.x))
            part += QStringLiteral(", N- %1").arg(number(*nminus));
        const std::optional<double> lo = at(model, SeriesT2SDm, p.x), hi = at(model, SeriesT2SDp, p.x);
        if (lo && hi) {
            // The slack grows with the edges but never falls under 1e-9: for a band of 10 to 20 it
            // is 2e-8, so 20.00000001 still counts as inside.
            const double slack = kEdgeSlack * std::max({1.0, std::abs(*lo), std::abs(*hi)});
            if (p.y < std::min(*lo, *hi) - slack)
                part += QStringLiteral(", ниже полосы");
            else if (p.y > std::max(*lo, *hi) + slack)
                part += QStringLiteral(", выше полосы");
            else
                part += QStringLiteral(", в полосе");
        }
        parts << part;
    }
    return parts.join(QStringLiteral(". ")) + u'.';
}

ChartAccessible::ChartAccessible(ChartWidget* chart)
    : QAccessibleWidget(chart, QAccessible::Chart)
{ }

QString ChartAccessible::text(QAccessible::Text t) const
{
    const auto* chart = static_cast<const ChartWidget*>(widget());
    switch (t) {
    case QAccessible::Name:
        return ChartAccessibleName(chart->model());
    case QAccessible::Description:
        return ChartDescription(chart->model());
    default:
        return QAccessibleWidget::text(t);
    }
}

void InstallChartAccessibility()
{
    // A local static's initialiser runs once per process, even when first calls overlap, so no
    // separate flag or lock is needed.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace chart
