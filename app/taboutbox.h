#pragma once
// The About window: modeless, fixed size, one instance for the whole run,
// shown and hidden but never destroyed before the end.

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;

namespace app {

class ShadowLabel;

/// The About window. Shown by the main window's About item; OK, Enter, its
/// close box and Alt+F4 hide it; Escape does nothing. Centred on the screen
/// the first time it shows, afterwards back where it was last hidden.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    /// Sets the global AboutBox to this window; the window starts hidden.
    /// `parent` is the main window, whose transient window it is.
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    /// Showing an already visible window changes nothing: it is neither
    /// moved, nor activated, nor raised.
    void setVisible(bool visible) override;

    /// What the About item does: shows the window when it is hidden, restores
    /// it when it is minimised, and otherwise changes nothing.
    void bringBack();

    /// Hides the window.
    void OKButtonClick();

    /// The window's flags on `platform` (a Qt platform name): the dialogs'
    /// (kDialogFlags), except on X11, where it is a plain window of the same
    /// hints. X11 window managers such as openbox iconify a dialog's whole
    /// transient group with it, so minimising this modeless window hid the
    /// main window too.
    static Qt::WindowFlags windowFlagsFor(const QString& platform);

    // The components, under their design names.
    QPushButton* OKButton = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* AppIcon = nullptr;
    ShadowLabel* WebLabel = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Bevel1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool placed_ = false; // shown at least once
    QPoint lastPos_; // where it was last hidden
};

/// The one About window; null before it is created and after it is destroyed.
extern TAboutBox* AboutBox;

} // namespace app
