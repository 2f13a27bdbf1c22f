#pragma once
// What a screen reader says for the task chart, which paints itself: its
// name, and a description of every task's values and where they lie against
// the band, so that a user who cannot see the chart learns what it shows.

#include "chartmodel.h"

#include <QAccessibleWidget>
#include <QString>

namespace chart {

/// The chart's accessible name: the title's first line and the foot (the
/// subject) when there is one.
QString ChartAccessibleName(const ChartModel& model);

/// The chart's accessible description: the mean and the band, then for each
/// task "Задание N: N+ a, N- b, в полосе" (or "ниже полосы", "выше
/// полосы"; on an edge counts as inside); "Нет данных" for an empty chart.
QString ChartDescription(const ChartModel& model);

class ChartWidget;

/// The accessible side of a ChartWidget; Qt asks for it through the factory
/// that InstallChartAccessibility() installs.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(ChartWidget* chart);
    QString text(QAccessible::Text t) const override;
};

/// Installs the factory that gives every ChartWidget its ChartAccessible;
/// later calls do nothing.
void InstallChartAccessibility();

} // namespace chart
