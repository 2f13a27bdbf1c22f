#include "savedialogstate.h"

#include "outputnames.h"

namespace exporting {

void PrepareForAnalysis(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.title = QString::fromUtf8(SaveDialogState::kAnalysisTitle);
    state.fileName = AnalysisDefaultName(folder, resultName);
}

void PrepareForChart(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.overwritePrompt = true;
    state.initialDir = ResultsDir(folder);
    state.title = QString::fromUtf8(SaveDialogState::kChartTitle);
    state.fileName = ChartDefaultName(folder, resultName);
}

} // namespace exporting
