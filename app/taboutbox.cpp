/*
 * Builds the About window at fixed pixel positions and controls how it comes and goes. Showing and
 * hiding both pass through the setVisible override, which centres the window the first time, notes
 * its position when it is hidden and returns it there later. bringBack and OKButtonClick lead into
 * that override, while Escape is stopped before QDialog can act on it.
 */
#include "taboutbox.h"

#include "dialogflags.h"
#include "errorbox.h"
#include "fonts.h"
#include "shadowlabel.h"

#include "version/version.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <qdrawutil.h>

namespace app {

TAboutBox* AboutBox = nullptr;

namespace {

// A panel with a lowered outer and a raised inner bevel, one pixel each.
class BevelPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Replaces QFrame's painting altogether, so the frame shape and shadow settings play no part
    // in what is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        qDrawShadeRect(&p, rect(), palette(), true, 1);
        qDrawShadeRect(&p, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

} // namespace

Qt::WindowFlags TAboutBox::windowFlagsFor(const QString& platform)
{
    // The window type is a value held in the mask's bits: Qt::Dialog is 3 and Qt::Window is 1, so
    // adding Qt::Window without clearing them would leave a dialog a dialog.
    if (platform == QLatin1String("xcb"))
        return (kDialogFlags & ~Qt::WindowType_Mask) | Qt::Window;
    return kDialogFlags;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, windowFlagsFor(QGuiApplication::platformName()))
{
    AboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(298, 225);
    setFont(FormFont());
    setModal(false);
    // Closing the main window ends the program even while this one shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 196, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { RunHandler([this] { OKButtonClick(); }); });

    Panel2 = new BevelPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(8, 8, 281, 185);

    AppIcon = new QLabel(Panel2);
    AppIcon->setObjectName(QStringLiteral("AppIcon"));
    AppIcon->setGeometry(12, 8, 32, 32);
    AppIcon->setPixmap(QPixmap(QStringLiteral(":/vesk/appicon.png")));

    WebLabel = new ShadowLabel(QStringLiteral("VESK.ZRT - Analysis"), Panel2);
    WebLabel->setObjectName(QStringLiteral("WebLabel"));
    WebLabel->setFont(FormFont(true));
    WebLabel->setGeometry(64, 10, 185, 15);

    Label3 = new QLabel(QStringLiteral("Методика диагностики процессов\n"
                                       "внимания, скорости восприятия и\n"
                                       "кратковременной памяти на числа"),
        Panel2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->move(69, 24);
    Label3->adjustSize();

    Label1 = new QLabel(QStringLiteral("Версия ") + QLatin1String(vesk::kVersion), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(13, 76);
    Label1->adjustSize();

    Bevel1 = new QFrame(Panel2);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(5, 120, 271, 2);

    OKButton->setFocus();
}

TAboutBox::~TAboutBox()
{
    // Cleared only while it still points here, so that destroying one instance cannot wipe out the
    // pointer to a later one.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::setVisible(bool visible)
{
    // A minimised window is not hidden in Qt's sense, so showing it again leaves its position
    // alone.
    if (visible && isHidden()) {
        if (!placed_) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->geometry() : QRect();
            // On a 1920x1080 screen at the origin, a 298x225 frame goes to x = 1622 / 2 = 811 and
            // y = 855 / 2 = 427. The lower bound of 0 keeps a frame larger than the screen at its
            // top left corner, and puts the window at 0, 0 when there is no screen.
            move(area.x() + std::max(0, (area.width() - frameGeometry().width()) / 2),
                area.y() + std::max(0, (area.height() - frameGeometry().height()) / 2));
            placed_ = true;
        } else {
            move(lastPos_);
        }
    } else if (!visible && isVisible()) {
        // Read before the window is hidden. pos() includes the frame, as move() does, so repeated
        // hiding and showing does not shift the window.
        lastPos_ = pos();
    }
    QDialog::setVisible(visible);
}

void TAboutBox::bringBack()
{
    // A minimised window still counts as visible, so setVisible(true) alone would not restore it.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
}

void TAboutBox::OKButtonClick()
{
    // Records the result without going through accept(); hide() then reaches setVisible, which
    // saves the position for the next showing.
    setResult(QDialog::Accepted);
    hide();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // A QDialog hides itself on Escape; this window does nothing then.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace app
