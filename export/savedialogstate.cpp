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

bool MatchesSaveFilter(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String("gif"), Qt::CaseInsensitive);
}

} // namespace exporting
