#include "savedialogstate.h"

#include "outputnames.h"

namespace exporting {

void PrepareForAnalysis(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.pdfFilter = false;
    state.title = QString::fromUtf8(SaveDialogState::kAnalysisTitle);
    state.fileName = AnalysisDefaultName(folder, resultName);
}

void PrepareForChart(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.overwritePrompt = true;
    state.initialDir = ResultsDir(folder);
    state.pdfFilter = false;
    state.title = QString::fromUtf8(SaveDialogState::kChartTitle);
    state.fileName = ChartDefaultName(folder, resultName);
}

void PrepareForPdf(SaveDialogState& state, const QString& folder, const QString& resultName)
{
    state.pdfFilter = true;
    state.title = QString::fromUtf8(SaveDialogState::kPdfTitle);
    state.fileName = PdfDefaultName(folder, resultName);
}

} // namespace exporting
