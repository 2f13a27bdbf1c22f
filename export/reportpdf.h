#pragma once
// The report and the task chart on paper: a PDF document of A4 pages.
//
// Page 1 holds the chart across the top, as wide as the text area, in the
// window chart's 1023:369 proportions, drawn as vectors by the chart's own
// paint function; the report follows below it in the report's monospace font
// at 10 pt, each line wrapped at the text width, continued on further pages.
// Every page carries its number at the foot ("стр. 1 из 2"). The text is real
// text in embedded fonts, so it can be searched and copied out.

#include <QByteArray>
#include <QFont>
#include <QString>

namespace chart {
class ChartModel;
}

namespace exporting {

/// Margins on every side of the A4 page.
inline constexpr double kPdfMarginMm = 15;
/// The report's type size.
inline constexpr double kPdfReportPointSize = 10;

/// The report's font in the document: Liberation Mono (Courier New's metrics) at 10 pt.
QFont PdfReportFont();

/// The foot of page `page` (from 1) of `pageCount`: "стр. 1 из 2".
QString PdfPageFoot(int page, int pageCount);

/// The document's creator entry: "vesk-zrt" and the version.
QString PdfCreator();

/// The whole PDF document in memory. `reportText` is the report as the memo
/// holds it: lines separated by CR LF, a lone CR or LF, or the paragraph and
/// line separators of a text document; a break at the very end closes the
/// last line rather than opening an empty one. `title` (ResultName) becomes
/// the document title. Needs a QGuiApplication (fonts); safe to call from
/// several threads at once. Throws files::WriteError ("Stream write error") when the
/// document cannot be made.
QByteArray RenderReportPdf(const QString& title, const QString& reportText, const chart::ChartModel& chart);

} // namespace exporting
