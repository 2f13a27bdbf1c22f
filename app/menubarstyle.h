#pragma once
// The menu bar's look when it is used from the keyboard.

#include <QProxyStyle>

namespace app {

/// The application's style, except that the menu bar item chosen from the
/// keyboard (Alt, then the arrow keys) is drawn as selected. Fusion draws an
/// item highlighted only while its menu is open or the mouse presses it, so
/// the keyboard's choice was not seen at all. Mouse hovering stays as the
/// style draws it.
class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace app
