#include "reportpdf.h"

#include "files/fileerrors.h"

#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "chart/chartpainter.h"
#include "resultfile/codepage.h"
#include "version/version.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace exporting {
namespace {

// Device units per inch: fine enough that the chart's lines and the text's
// placement lose nothing to rounding.
constexpr int kResolution = 1200;

// Characters of one line laid out at a time: a line of any length costs the
// memory of this many, and a stop request is seen between two stretches.
constexpr qsizetype kStretch = 4096;

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Characters the report's monospace font draws itself, one advance each: a
// line of only these that is shorter than the text width is one line of the
// font's own height, known without laying it out (the count pass then costs
// next to nothing for the common report).
bool isPlain(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0x410 && u < 0x450) || u == 0x401 || u == 0x451;
}

// Whether the font has every plain character at one advance; where it does
// not (another font installed under the family's name), every line is laid out.
bool plainCharsAreFixed(const QFont& font)
{
    const QFontMetricsF m(font);
    const qreal advance = m.horizontalAdvance(QLatin1Char('M'));
    for (char16_t u = 0x20; u < 0x452; ++u) {
        const QChar c(u);
        if (isPlain(c) && (!m.inFont(c) || m.horizontalAdvance(c) != advance))
            return false;
    }
    return true;
}

// Where the next line goes: its page and its top within the page's text area.
class Pager {
public:
    Pager(qreal firstTop, qreal bottom)
        : top_(firstTop)
        , bottom_(bottom)
    { }
    /// Places a line of `height`; true when it opens a new page.
    bool place(qreal height)
    {
        bool opens = false;
        if (top_ + height > bottom_ && top_ > 0) {
            ++page_;
            top_ = 0;
            opens = true;
        }
        lineTop_ = top_;
        top_ += height;
        return opens;
    }
    int page() const { return page_; }
    qreal lineTop() const { return lineTop_; }

private:
    int page_ = 0;
    qreal top_;
    qreal lineTop_ = 0;
    qreal bottom_;
};

// One pass over the report's lines: the count pass places them, the drawing
// pass also draws them. Both place exactly the same heights, so the count
// the first finds is the one the second draws.
class Typesetter {
public:
    Typesetter(QPagedPaintDevice& device, const StopRequested& stop)
        : device_(device)
        , stop_(stop)
        , font_(PdfReportFont(), &device)
    {
        const QFontMetricsF metrics(font_, &device);
        lineSpacing_ = metrics.lineSpacing();
        advance_ = metrics.horizontalAdvance(QLatin1Char('M'));
        width_ = device.width();
        footTop_ = device.height() - lineSpacing_;
        textBottom_ = footTop_ - lineSpacing_; // one empty line above the foot
        option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        emptyHeight_ = layOutHeight(QString());
        static const bool fixed = plainCharsAreFixed(PdfReportFont());
        plainFits_ = fixed && layOutHeight(QStringLiteral("Mж")) == emptyHeight_
            ? static_cast<qsizetype>((width_ - advance_) / advance_)
            : 0;
    }

    const QFont& font() const { return font_; }
    qreal width() const { return width_; }
    qreal lineSpacing() const { return lineSpacing_; }
    qreal footTop() const { return footTop_; }

    /// Places (and with a painter, draws) every line below `firstTop` on the
    /// first page; onNewPage(page) runs before a line opens a page. Returns
    /// the number of pages.
    template <class OnNewPage>
    int run(ReportLines& lines, qreal firstTop, QPainter* painter, const OnNewPage& onNewPage)
    {
        Pager pager(firstTop, textBottom_);
        const auto place = [&](qreal height) {
            if (pager.place(height))
                onNewPage(pager.page());
        };
        lines.rewind();
        QString text;
        while (lines.next(text)) {
            checkStop();
            // An empty line draws nothing; a short plain one needs no layout to be placed.
            if (text.isEmpty() || (!painter && isPlainShort(text))) {
                place(emptyHeight_);
            } else {
                const bool plain = isPlainShort(text);
                layOut(text, [&](const QTextLine& line) {
                    place(plain ? emptyHeight_ : std::max(line.height(), lineSpacing_));
                    if (painter)
                        line.draw(painter, QPointF(0, pager.lineTop()));
                });
            }
        }
        return pager.page() + 1;
    }

private:
    void checkStop() const
    {
        if (stop_ && stop_())
            throw RenderStopped();
    }

    bool isPlainShort(const QString& text) const
    {
        return text.size() <= plainFits_ && std::all_of(text.cbegin(), text.cend(), isPlain);
    }

    qreal layOutHeight(const QString& text)
    {
        qreal height = lineSpacing_;
        layOut(text, [&](const QTextLine& line) { height = std::max(line.height(), lineSpacing_); });
        return height;
    }

    // Wraps `text` at the text width, a stretch at a time: each stretch's
    // last line is laid out again at the start of the next, so the lines are
    // those of the whole line laid out at once, wherever the stretch ends.
    template <class OnLine> void layOut(const QString& text, const OnLine& onLine)
    {
        qsizetype from = 0;
        do {
            qsizetype length = std::min(kStretch, text.size() - from);
            if (from + length < text.size() && text[from + length - 1].isHighSurrogate())
                --length;
            const bool last = from + length == text.size();
            QTextLayout layout(text.mid(from, length), font_, &device_);
            layout.setTextOption(option_);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width_);
                line.setPosition(QPointF(0, 0));
            }
            layout.endLayout();
            const int count = layout.lineCount();
            // Without a break inside the stretch the whole stretch is one line.
            const int keep = last || count < 2 ? count : count - 1;
            for (int i = 0; i < keep; ++i)
                onLine(layout.lineAt(i));
            from += last || count < 2 ? length : layout.lineAt(keep).textStart();
            if (!last)
                checkStop();
        } while (from < text.size());
    }

    QPagedPaintDevice& device_;
    const StopRequested& stop_;
    QFont font_;
    QTextOption option_;
    qreal lineSpacing_ = 0;
    qreal advance_ = 0;
    qreal width_ = 0;
    qreal footTop_ = 0;
    qreal textBottom_ = 0;
    qreal emptyHeight_ = 0;
    qsizetype plainFits_ = 0; // the longest plain line known to fit; 0: lay every line out
};

} // namespace

ReportLines ReportLines::fromText(const QString& text)
{
    return ReportLines(&text, nullptr);
}

ReportLines ReportLines::fromCp1251(const QByteArray& bytes)
{
    return ReportLines(nullptr, &bytes);
}

bool ReportLines::next(QString& line)
{
    // Windows-1251 maps CR and LF to themselves and no byte to the
    // separators, so splitting the bytes first splits the text alike.
    const auto split = [&](const auto& source, const auto& breaks, const auto& take) {
        const qsizetype size = source.size();
        if (at_ >= size)
            return false;
        qsizetype end = at_;
        while (end < size && !breaks(source[end]))
            ++end;
        take(at_, end - at_);
        at_ = end;
        if (at_ < size) {
            const bool crlf = source[at_] == u'\r' && at_ + 1 < size && source[at_ + 1] == u'\n';
            at_ += crlf ? 2 : 1;
        }
        return true;
    };
    if (text_)
        return split(*text_, isBreak, [&](qsizetype from, qsizetype n) { line = text_->mid(from, n); });
    return split(
        *bytes_, [](char c) { return c == '\r' || c == '\n'; },
        [&](qsizetype from, qsizetype n) {
            line = resultfile::fromCp1251(QByteArrayView(*bytes_).sliced(from, n));
        });
}

QFont PdfReportFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(kPdfReportPointSize);
    // Unhinted, the glyphs advance by the same fractions on Linux and Windows.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString PdfPageFoot(int page, int pageCount)
{
    return QStringLiteral("стр. %1 из %2").arg(page).arg(pageCount);
}

QPageLayout PdfPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm), QPageLayout::Millimeter);
}

QString PdfCreator()
{
    return QStringLiteral("vesk-zrt ") + QLatin1String(vesk::kVersion);
}

namespace {

// The report's first line sits one empty line below the chart.
qreal firstLineTop(const Typesetter& typesetter)
{
    return chart::kChartHeight * (typesetter.width() / chart::kChartWidth) + typesetter.lineSpacing();
}

} // namespace

int CountReportPages(QPagedPaintDevice& device, ReportLines& lines, const StopRequested& stop)
{
    Typesetter typesetter(device, stop);
    return typesetter.run(lines, firstLineTop(typesetter), nullptr, [](int) {});
}

int PaintReportPages(QPainter& painter, QPagedPaintDevice& device, ReportLines& lines,
    const chart::ChartModel& chart, const StopRequested& stop)
{
    Typesetter typesetter(device, stop);
    const qreal width = typesetter.width();
    const qreal chartScale = width / chart::kChartWidth;
    const qreal firstTop = firstLineTop(typesetter);
    const int pageCount = typesetter.run(lines, firstTop, nullptr, [](int) {});

    painter.save();
    painter.scale(chartScale, chartScale);
    chart::paint(painter, QRect(0, 0, chart::kChartWidth, chart::kChartHeight), chart);
    painter.restore();

    const auto foot = [&](int page) {
        painter.setFont(typesetter.font());
        painter.drawText(QRectF(0, typesetter.footTop(), width, typesetter.lineSpacing()),
            Qt::AlignHCenter | Qt::AlignTop, PdfPageFoot(page + 1, pageCount));
    };
    painter.setPen(Qt::black);
    const int drawn = typesetter.run(lines, firstTop, &painter, [&](int page) {
        foot(page - 1);
        if (!device.newPage())
            throw files::StreamWriteError();
        painter.setPen(Qt::black);
    });
    foot(drawn - 1);
    return drawn;
}

void WriteReportPdf(QIODevice& out, const QString& title, ReportLines& lines, const chart::ChartModel& chart,
    const StopRequested& stop)
{
    QPdfWriter writer(&out);
    writer.setResolution(kResolution);
    writer.setPageLayout(PdfPageLayout());
    writer.setTitle(title);
    writer.setCreator(PdfCreator());
    QPainter painter;
    if (!painter.begin(&writer))
        throw files::StreamWriteError();
    PaintReportPages(painter, writer, lines, chart, stop);
    if (!painter.end())
        throw files::StreamWriteError();
}

QByteArray RenderReportPdf(const QString& title, const QString& reportText, const chart::ChartModel& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ReportLines lines = ReportLines::fromText(reportText);
    WriteReportPdf(buffer, title, lines, chart);
    return bytes;
}

} // namespace exporting
