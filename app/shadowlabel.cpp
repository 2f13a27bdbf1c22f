/*
 * Paints one text twice, first the Light copy and then the WindowText copy over it, wrapping with
 * the same flags that sizeHint measures with.
 */
#include "shadowlabel.h"

#include <QPainter>

namespace app {

namespace {
constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
}

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{ }

void ShadowLabel::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

// A width of zero falls back to 1000 pixels.
QSize ShadowLabel::sizeHint() const
{
    // One pixel more each way for the shadow.
    return fontMetrics().boundingRect(QRect(0, 0, width() > 0 ? width() : 1000, 1000), kFlags, text_).size()
        + QSize(1, 1);
}

void ShadowLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The last column and row stay free so that the shifted copy still fits.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Light));
    p.drawText(area.translated(1, 1), kFlags, text_);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, kFlags, text_);
}

} // namespace app
