#include "chartpicture.h"

#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "chart/chartpainter.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

namespace exporting {

chart::ChartModel ChartModelOf(const resultfile::OpenOutcome& outcome)
{
    chart::ChartModel model;
    model.fill(outcome.text, outcome.mean, outcome.sd, resultfile::fromCp1251(outcome.subjectInfo));
    return model;
}

QImage RenderChartPicture(const resultfile::OpenOutcome& outcome)
{
    return chart::renderChart(ChartModelOf(outcome), QSize(chart::kChartWidth, chart::kChartHeight));
}

} // namespace exporting
