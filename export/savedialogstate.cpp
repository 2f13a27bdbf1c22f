/*
 * Sets up the one shared dialog state before a save command. Fields that a function leaves alone
 * carry over, so the result depends on the order of calls: after PrepareForChart, its folder and
 * overwrite prompt also hold for a later analysis or PDF save.
 */
#include "savedialogstate.h"

#include "outputnames.h"

namespace exporting {

namespace {

void setFilter(SaveDialogState& state, const char* text, const char* patterns)
{
    state.filter = QString::fromUtf8(text);
    state.filterPatterns = QString::fromUtf8(patterns);
}

} // namespace

void PrepareForAnalysis(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    // Set again each time, because an earlier PDF save leaves its own filter in the state.
    setFilter(state, SaveDialogState::kFilter, SaveDialogState::kPatterns);
    state.title = QString::fromUtf8(SaveDialogState::kAnalysisTitle);
    state.fileName = AnalysisDefaultName(folder, resultName);
}

void PrepareForChart(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.overwritePrompt = true;
    state.initialDir = ResultsDir(folder);
    setFilter(state, SaveDialogState::kFilter, SaveDialogState::kPatterns);
    state.title = QString::fromUtf8(SaveDialogState::kChartTitle);
    state.fileName = ChartDefaultName(folder, resultName);
}

void PrepareForPdf(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    setFilter(state, SaveDialogState::kPdfFilter, SaveDialogState::kPdfPatterns);
    state.title = QString::fromUtf8(SaveDialogState::kPdfTitle);
    state.fileName = PdfDefaultName(folder, resultName);
}

} // namespace exporting
