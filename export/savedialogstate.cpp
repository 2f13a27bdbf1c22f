#include "savedialogstate.h"

#include "outputnames.h"

namespace exporting {

void PrepareForAnalysis(SaveDialogState& state, const QString& exeDir, const QString& resultName)
{
    state.title = QString::fromUtf8(SaveDialogState::kAnalysisTitle);
    state.fileName = AnalysisDefaultName(exeDir, resultName);
}

void PrepareForChart(SaveDialogState& state, const QString& exeDir, const QString& resultName)
{
    state.overwritePrompt = true;
    state.initialDir = ResultsDir(exeDir);
    state.title = QString::fromUtf8(SaveDialogState::kChartTitle);
    state.fileName = ChartDefaultName(exeDir, resultName);
}

} // namespace exporting
