/*
 * Key presses that IsAltPrintable accepts end here, because returning true keeps the event from
 * the watched object; other events go on to QObject's filter.
 */
#include "altkeyfilter.h"

#include <QKeyEvent>

namespace app {

bool IsAltPrintable(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::KeypadModifier)))
        return false;
    const QString text = event.text();
    // Alt+Left, for instance, carries no text and so passes.
    return !text.isEmpty() && text.front().isPrint();
}

bool AltKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsAltPrintable(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace app
