#pragma once
// The keyboard's way to the window menu where the window carries its own
// (Linux): the menu bar's arrow keys skip a corner widget, so Right on the
// last item and Left on the first open the window menu instead of wrapping.

#include <QObject>

class QMenuBar;
class QToolButton;

namespace app {

/// Opens the button's menu below it, right-aligned, without waiting for it.
void PopUpWindowMenu(QToolButton& button);

/// An event filter for `bar`, owned by it, that opens `button`'s menu.
class WindowMenuKeys : public QObject {
    Q_OBJECT
public:
    WindowMenuKeys(QMenuBar* bar, QToolButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* bar_;
    QToolButton* button_;
};

} // namespace app
