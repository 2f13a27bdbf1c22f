/*
 * Filters the menu bar's key presses so that an arrow key leaving either end of the bar pops up
 * the button's menu, while other events pass through.
 */
#include "windowmenukeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace app {

WindowMenuKeys::WindowMenuKeys(QMenuBar* bar, QToolButton* button)
    : QObject(bar)
    , bar_(bar)
    , button_(button)
{
    bar->installEventFilter(this);
}

void PopUpWindowMenu(QToolButton& button)
{
    // Not QToolButton::showMenu, which runs a loop of its own until the menu closes.
    if (QMenu* menu = button.menu())
        menu->popup(button.mapToGlobal(QPoint(button.width() - menu->sizeHint().width(), button.height())));
}

bool WindowMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != bar_ || event->type() != QEvent::KeyPress || !bar_->activeAction()
        || QApplication::activePopupWidget())
        return QObject::eventFilter(watched, event);
    QList<QAction*> items;
    // Hidden items and separators don't count as ends: if one item remains, it is both first and
    // last, and either arrow opens the menu.
    for (QAction* a : bar_->actions())
        if (a->isVisible() && !a->isSeparator())
            items << a;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool past = (key == Qt::Key_Right && bar_->activeAction() == items.constLast())
        || (key == Qt::Key_Left && bar_->activeAction() == items.constFirst());
    if (!past)
        return QObject::eventFilter(watched, event);
    // Drops the bar's highlight before the popup takes the keyboard.
    bar_->setActiveAction(nullptr);
    PopUpWindowMenu(*button_);
    // Consumes the key, or the bar would also handle it and wrap.
    return true;
}

} // namespace app
