/*
 * Copies an Open's outcome into the chart's own types, decoding its Windows-1251 strings on the
 * way; the model is built from that same fill.
 */
#include "chartfill.h"

#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

namespace exporting {

chart::ChartFill ChartFillOf(const resultfile::OpenOutcome& outcome)
{
    chart::ChartFill fill;
    fill.tasks.reserve(outcome.points.size());
    for (const resultfile::TaskPoint& p : outcome.points)
        fill.tasks.push_back({p.task, p.nplus, p.nminus, resultfile::fromCp1251(p.label)});
    fill.mean = outcome.mean;
    fill.sd = outcome.sd;
    // After an error the points, mean and SD are still handed on; only the captions stay unset.
    if (!outcome.error)
        fill.captions = chart::ChartCaptions{
            resultfile::fromCp1251(outcome.chartTitle), resultfile::fromCp1251(outcome.subjectInfo)};
    return fill;
}

chart::ChartModel ChartModelOf(const resultfile::OpenOutcome& outcome)
{
    chart::ChartModel model;
    model.fill(ChartFillOf(outcome));
    return model;
}

} // namespace exporting
