#include "menubarstyle.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

namespace app {

void MenuBarStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The menu bar has the focus only while it is driven from the keyboard;
    // its current item then reads as pressed, which every style highlights.
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem keyboard(*item);
            keyboard.state |= State_Sunken;
            QProxyStyle::drawControl(element, &keyboard, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace app
