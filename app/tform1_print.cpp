// Save > Print...: the pages of Save > PDF on a printer.
#include "tform1.h"

#include "busycursor.h"

#include "chart/chartwidget.h"
#include "export/reportpdf.h"
#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "resultfile/codepage.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

namespace app {

namespace {

// The pages of the document, drawn by the PDF's own page painter.
void printPages(QPrinter& printer, const QString& report, const chart::ChartModel& chart)
{
    exporting::ReportLines lines = exporting::ReportLines::fromText(report);
    QPainter painter;
    if (!painter.begin(&printer))
        throw files::WriteError(QString::fromUtf16(kPrintFailed).arg(printer.printerName()));
    exporting::PaintReportPages(painter, printer, lines, chart);
    if (!painter.end())
        throw files::WriteError(QString::fromUtf16(kPrintFailed).arg(printer.printerName()));
}

} // namespace

void TForm1::mmPrintClick()
{
    requireCompleteChart();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(exporting::PdfPageLayout());
    printer.setDocName(resultfile::fromCp1251(resultName_));
    printer.setCreator(exporting::PdfCreator());
    if (!fileChooser_->choosePrinter(this, printer))
        return;
    BusyCursor busy;
    const QString report = memoText();
    const QString toFile = printer.outputFileName();
    if (toFile.isEmpty()) {
        printPages(printer, report, ChartTime->model());
        return;
    }
    // Printed into a file: the printer writes it in place, so it writes a
    // scratch copy and the file is replaced whole, as every save does.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw files::CannotCreate(toFile);
    printer.setOutputFileName(scratch.filePath(QStringLiteral("print")));
    printPages(printer, report, ChartTime->model());
    QFile printed(printer.outputFileName());
    if (!printed.open(QIODevice::ReadOnly))
        throw files::CannotCreate(toFile);
    files::WriteFileAtomically(toFile, printed.readAll(), files::Streams::FailWithoutReader);
}

} // namespace app
