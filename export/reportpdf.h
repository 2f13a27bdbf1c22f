#pragma once
// The report and the task chart on paper: a PDF document of A4 pages.
//
// Page 1 holds the chart across the top, as wide as the text area, in the
// window chart's 1023:369 proportions, drawn as vectors by the chart's own
// paint function; the report follows below it in the report's monospace font
// at 10 pt, each line wrapped at the text width, continued on further pages.
// Every page carries its number at the foot ("стр. 1 из 2"). The text is real
// text in embedded fonts, so it can be searched and copied out.
//
// Pages are laid out and drawn one at a time, so a long report costs time,
// not memory: the lines are read twice, once to count the pages (every foot
// names the count) and once to draw them, and only one stretch of one line is
// laid out at a time.

#include <QByteArray>
#include <QFont>
#include <QPageLayout>
#include <QString>

#include <exception>
#include <functional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace chart {
class ChartModel;
}

namespace exporting {

/// Margins on every side of the A4 page.
inline constexpr double kPdfMarginMm = 15;
/// The report's type size.
inline constexpr double kPdfReportPointSize = 10;

/// The report's font in the document: the window report's monospace family at 10 pt.
QFont PdfReportFont();

/// The foot of page `page` (from 1) of `pageCount`: "стр. 1 из 2".
QString PdfPageFoot(int page, int pageCount);

/// The document's creator entry: "vesk-zrt" and the version.
QString PdfCreator();

/// The pages' layout: A4 portrait, kPdfMarginMm on every side; a printer
/// is given it too, so that a printout has the document's pages.
QPageLayout PdfPageLayout();

/// Polled while pages are laid out and drawn (at least every few
/// milliseconds); true ends the render by throwing RenderStopped.
using StopRequested = std::function<bool()>;

/// A render ended on request; nothing of it is to be kept.
class RenderStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the render was stopped"; }
};

/// The report as lines, read from the start once per pass. Breaks are CR LF,
/// a lone CR or LF, and in text also the paragraph and line separators of a
/// text document; a break at the very end closes the last line rather than
/// opening an empty one. The source must outlive the object.
class ReportLines {
public:
    /// The report as the memo holds it.
    static ReportLines fromText(const QString& text);
    /// Open's report bytes, in Windows-1251, converted one line at a time.
    static ReportLines fromCp1251(const QByteArray& bytes);

    void rewind() { at_ = 0; }
    /// The next line into `line`; false at the end.
    bool next(QString& line);

private:
    ReportLines(const QString* text, const QByteArray* bytes)
        : text_(text)
        , bytes_(bytes)
    { }
    const QString* text_ = nullptr;
    const QByteArray* bytes_ = nullptr;
    qsizetype at_ = 0;
};

/// The number of pages PaintReportPages draws on `device` for `lines`,
/// found without drawing. Throws RenderStopped.
int CountReportPages(QPagedPaintDevice& device, ReportLines& lines, const StopRequested& stop = {});

/// Paints every page of the document with `painter`, active on `device` (a
/// QPdfWriter, or a QPrinter for printing), in the device's units inside the
/// page layout it has: the chart across the top of page 1, the report's
/// lines wrapped below, each page's foot; each further page is started with
/// device.newPage(). Returns the number of pages. Throws RenderStopped, and
/// files::StreamWriteError when the device refuses a new page.
int PaintReportPages(QPainter& painter, QPagedPaintDevice& device, ReportLines& lines,
    const chart::ChartModel& chart, const StopRequested& stop = {});

/// Writes the whole PDF document into `out` (open for writing, or openable),
/// page by page. `title` (ResultName) becomes the document title. Needs a
/// QGuiApplication (fonts); safe to call from several threads at once.
/// Throws as PaintReportPages; a failed write of `out` is its own to report.
void WriteReportPdf(QIODevice& out, const QString& title, ReportLines& lines, const chart::ChartModel& chart,
    const StopRequested& stop = {});

/// The whole document in memory, from the report as the memo holds it.
/// Throws files::WriteError ("Stream write error") when it cannot be made.
QByteArray RenderReportPdf(const QString& title, const QString& reportText, const chart::ChartModel& chart);

} // namespace exporting
