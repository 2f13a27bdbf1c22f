// The Save commands of the main window.
#include "tform1.h"

#include "busycursor.h"

#include "chart/chartwidget.h"
#include "export/outputnames.h"
#include "export/reportpdf.h"
#include "export/reporttext.h"
#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace app {

std::optional<QString> TForm1::chooseOutput(
    const std::function<QString(const QString&)>& finalName, const std::function<void()>& beforeQuestion)
{
    ensureOutputFolder();
    // "Нет" to the replace question brings the dialog back with the chosen
    // name, as the platforms' own dialogs do; Cancel there ends the command.
    for (;;) {
        if (!fileChooser_->chooseSave(this, SaveDialog))
            return std::nullopt;
        const QString path = finalName(SaveDialog.fileName);
        if (beforeQuestion)
            beforeQuestion();
        // A folder can never be replaced: asking would only lead to a failure.
        if (files::fs::lookUpTarget(path).kind == files::fs::Kind::Directory)
            throw files::CannotCreate(path, EISDIR);
        // A dangling link is an existing file too: the question comes before
        // the write replaces it.
        if (!files::EntryExists(path) || fileChooser_->confirmReplace(this, path))
            return path;
    }
}

void TForm1::ensureOutputFolder()
{
    // The default names point into Results, which a fresh install may lack:
    // the first save would fail on the very name offered.
    const QString results = workFolder_ + QStringLiteral("Results");
    const QFileInfo chosen(SaveDialog.fileName);
    if (QDir::cleanPath(chosen.absolutePath()) != QDir::cleanPath(results) || QFileInfo(results).isDir())
        return;
    if (!resultsDeclined_ && fileChooser_->askCreateFolder(this, results) && QDir().mkpath(results))
        return;
    resultsDeclined_ = true;
    QString elsewhere = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (elsewhere.isEmpty() || !QFileInfo(elsewhere).isDir())
        elsewhere = QDir::homePath();
    SaveDialog.fileName = QDir(elsewhere).filePath(chosen.fileName());
    if (!SaveDialog.initialDir.isEmpty())
        SaveDialog.initialDir = elsewhere;
}

bool TForm1::mayDiscardReport()
{
    if (!unsavedEdits_)
        return true;
    switch (fileChooser_->askSaveEdits(this)) {
    case SaveEditsAnswer::Save:
        return saveAnalysis();
    case SaveEditsAnswer::Discard:
        return true;
    case SaveEditsAnswer::Cancel:
        break;
    }
    return false;
}

void TForm1::mmAnalysisClick()
{
    saveAnalysis();
}

bool TForm1::saveAnalysis()
{
    exporting::PrepareForAnalysis(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    QByteArray bytes;
    const std::optional<QString> path = chooseOutput([](const QString& chosen) { return chosen; },
        [&] {
            // The memo cannot hold a lone CR or LF as itself: while it is unedited,
            // the report's own bytes are what it shows.
            bytes = reportEdited() ? exporting::ReportFileBytes(memoText()) : report_;
        });
    if (!path)
        return false;
    BusyCursor busy;
    files::WriteFileAtomically(*path, bytes, files::Streams::FailWithoutReader);
    unsavedEdits_ = false;
    return true;
}

void TForm1::requireCompleteChart() const
{
    // Refused before the dialog, so that nothing is asked for nothing; the
    // report alone (Save > Analysis) is still the user's to save.
    if (!chartComplete_)
        throw files::WriteError(QString::fromUtf16(kChartIncomplete));
}

void TForm1::mmChartClick()
{
    requireCompleteChart();
    exporting::PrepareForChart(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    const std::optional<QString> path = chooseOutput(&exporting::WithGifExtension);
    if (!path)
        return;
    BusyCursor busy;
    // The chart's own painting at its logical size, not a copy of the screen:
    // the same file on every screen, and no window lying over it.
    files::WriteFileAtomically(
        *path, gif::encodeGif(ChartTime->renderImage()), files::Streams::FailWithoutReader);
}

void TForm1::mmPdfClick()
{
    requireCompleteChart();
    exporting::PrepareForPdf(SaveDialog, workFolder_, resultfile::fromCp1251(resultName_));
    const std::optional<QString> path = chooseOutput(&exporting::WithPdfExtension);
    if (!path)
        return;
    BusyCursor busy;
    // The memo's text as it stands, edits and characters beyond Windows-1251
    // included; the chart's model with the hover label it shows.
    files::WriteFileAtomically(*path,
        exporting::RenderReportPdf(resultfile::fromCp1251(resultName_), memoText(), ChartTime->model()),
        files::Streams::FailWithoutReader);
}

} // namespace app
