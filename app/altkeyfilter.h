#pragma once
// Keeps Alt+letter out of the report. On Windows Alt+letter is a menu key,
// never text, and users press it out of habit; a text box would type the
// letter and mark the report edited. AltGr (Ctrl+Alt on Windows, a group
// switch on X11) and Alt with the keypad (Windows' character codes) still type.

#include <QObject>

class QKeyEvent;

namespace app {

/// Whether `event` is Alt with a key that would type a printable character.
bool IsAltPrintable(const QKeyEvent& event);

/// An event filter that swallows the key presses IsAltPrintable names.
class AltKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace app
