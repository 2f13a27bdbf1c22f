/*
 * Renders through a model built anew for each call, so calls share no model.
 */
#include "chartpicture.h"

#include "chartfill.h"

#include "chart/chartgeometry.h"
#include "chart/chartpainter.h"

namespace exporting {

QImage RenderChartPicture(const resultfile::OpenOutcome& outcome)
{
    return chart::renderChart(ChartModelOf(outcome), QSize(chart::kChartWidth, chart::kChartHeight));
}

} // namespace exporting
