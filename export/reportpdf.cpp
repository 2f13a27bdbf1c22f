#include "reportpdf.h"

#include "files/fileerrors.h"

#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "chart/chartpainter.h"
#include "version/version.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace exporting {
namespace {

// Device units per inch: fine enough that the chart's one-pixel lines and the
// text's placement lose nothing to rounding.
constexpr int kResolution = 1200;

// The report's paragraphs: every kind of line break the memo or a report
// file may hold ends one.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// One wrapped line of the report and where it goes.
struct PlacedLine {
    QTextLayout* layout;
    int line; // index within the layout
    int page; // from 0
    qreal top; // within the page's text area
};

} // namespace

QFont PdfReportFont()
{
    QFont font;
    // Courier New's metrics from the program's own file first, so that a PDF
    // is the same on every machine (platform::loadDrawingFonts).
    font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(kPdfReportPointSize);
    return font;
}

QString PdfPageFoot(int page, int pageCount)
{
    return QStringLiteral("стр. %1 из %2").arg(page).arg(pageCount);
}

QString PdfCreator()
{
    return QStringLiteral("vesk-zrt ") + QLatin1String(vesk::kVersion);
}

QByteArray RenderReportPdf(const QString& title, const QString& reportText, const chart::ChartModel& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(PdfCreator());

    // Device units from here on: the text area of one page, margins excluded.
    const qreal width = writer.width();
    const qreal height = writer.height();
    const QFont font(PdfReportFont(), &writer);
    const QFontMetricsF metrics(font, &writer);
    const qreal lineSpacing = metrics.lineSpacing();
    const qreal footTop = height - lineSpacing; // the page number's line
    const qreal textBottom = footTop - lineSpacing; // one empty line above it
    const qreal chartScale = width / chart::kChartWidth;
    const qreal chartHeight = chart::kChartHeight * chartScale;

    // Wrap every line first: the page count goes into every page's foot.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<PlacedLine> placed;
    int page = 0;
    qreal top = chartHeight + lineSpacing;
    for (const QString& text : splitLines(reportText)) {
        auto& layout = layouts.emplace_back(std::make_unique<QTextLayout>(text, font, &writer));
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
            const qreal lineHeight = std::max(line.height(), lineSpacing);
            if (top + lineHeight > textBottom && top > 0) {
                ++page;
                top = 0;
            }
            placed.push_back({layout.get(), line.lineNumber(), page, top});
            top += lineHeight;
        }
        layout->endLayout();
    }
    const int pageCount = page + 1;

    QPainter painter;
    if (!painter.begin(&writer))
        throw files::StreamWriteError();
    painter.save();
    painter.scale(chartScale, chartScale);
    chart::paint(painter, QRect(0, 0, chart::kChartWidth, chart::kChartHeight), chart);
    painter.restore();

    auto next = placed.cbegin();
    for (int p = 0; p < pageCount; ++p) {
        if (p > 0 && !writer.newPage())
            throw files::StreamWriteError();
        painter.setPen(Qt::black);
        for (; next != placed.cend() && next->page == p; ++next)
            next->layout->lineAt(next->line).draw(&painter, QPointF(0, next->top));
        painter.setFont(font);
        painter.drawText(QRectF(0, footTop, width, lineSpacing), Qt::AlignHCenter | Qt::AlignTop,
            PdfPageFoot(p + 1, pageCount));
    }
    if (!painter.end())
        throw files::StreamWriteError();
    return bytes;
}

} // namespace exporting
