// The Save commands of the main window.
#include "tform1.h"

#include "busycursor.h"

#include "chart/chartwidget.h"
#include "export/outputnames.h"
#include "export/reportpdf.h"
#include "export/reporttext.h"
#include "files/atomicwriter.h"
#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

namespace app {

bool TForm1::mayWrite(const QString& path)
{
    // A dangling link is an existing file too: the question comes before the
    // write replaces it.
    return !files::EntryExists(path) || fileChooser_->confirmReplace(this, path);
}

void TForm1::mmAnalysisClick()
{
    exporting::PrepareForAnalysis(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    if (!fileChooser_->chooseSave(this, SaveDialog))
        return;
    const QString path = SaveDialog.fileName;
    // The memo cannot hold a lone CR or LF as itself: while it is unedited, the
    // report's own bytes are what it shows.
    const QByteArray bytes = reportEdited() ? exporting::ReportFileBytes(memoText()) : report_;
    if (!mayWrite(path))
        return;
    BusyCursor busy;
    files::WriteFileAtomically(path, bytes);
}

void TForm1::mmChartClick()
{
    exporting::PrepareForChart(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    if (!fileChooser_->chooseSave(this, SaveDialog))
        return;
    const QString path = exporting::WithGifExtension(SaveDialog.fileName);
    if (!mayWrite(path))
        return;
    BusyCursor busy;
    // The chart's own painting at its logical size, not a copy of the screen:
    // the same file on every screen, and no window lying over it.
    files::WriteFileAtomically(path, gif::encodeGif(ChartTime->renderImage()));
}

void TForm1::mmPdfClick()
{
    exporting::PrepareForPdf(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    if (!fileChooser_->chooseSave(this, SaveDialog))
        return;
    const QString path = exporting::WithPdfExtension(SaveDialog.fileName);
    if (!mayWrite(path))
        return;
    BusyCursor busy;
    // The memo's text as it stands, edits and characters beyond Windows-1251
    // included; the chart's model with the hover label it shows.
    files::WriteFileAtomically(path,
        exporting::RenderReportPdf(resultfile::fromCp1251(resultName_), memoText(), ChartTime->model()));
}

} // namespace app
