/*
 * Pins the exact geometry, the texts and the show and hide behaviour of the About window. Every
 * test makes its own box without a parent and drives it through its public child widgets or with
 * key and mouse events. The box is meant to be made once and shown many times, so hiding it must
 * keep the object, its position and the global AboutBox pointer.
 */
#include "app/shadowlabel.h"
#include "app/taboutbox.h"
#include "version/version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace app;

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void designedLayout();
    void labelsFitTheirPlaces();
    void firstShowingIsCentred();
    void laterShowingsComeBackWhereHidden();
    void showingAgainChangesNothing();
    void okEnterAndCloseHideEscapeDoesNot();
};

void TestAboutBox::designedLayout()
{
    TAboutBox box;
    // The constructor itself publishes the box in the global pointer; nothing here assigns it.
    QCOMPARE(AboutBox, &box);
    QVERIFY(box.isHidden());
    QVERIFY(!box.isModal());
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(box.size(), QSize(298, 225));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    // Qt counts only windows with this attribute when it decides whether the last one has closed,
    // so an open About window does not keep the program running.
    QVERIFY(!box.testAttribute(Qt::WA_QuitOnClose));

    QCOMPARE(box.OKButton->geometry(), QRect(111, 196, 75, 25));
    QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
    QVERIFY(box.OKButton->isDefault());
    QCOMPARE(box.Panel2->geometry(), QRect(8, 8, 281, 185));
    QCOMPARE(box.AppIcon->geometry(), QRect(12, 8, 32, 32));
    QCOMPARE(box.AppIcon->pixmap().size(), QSize(32, 32));
    QCOMPARE(box.WebLabel->geometry(), QRect(64, 10, 185, 15));
    QCOMPARE(box.WebLabel->text(), QStringLiteral("VESK.ZRT - Analysis"));
    QVERIFY(box.WebLabel->font().bold());
    // Only the position is fixed. The size follows text and font, which labelsFitTheirPlaces
    // checks.
    QCOMPARE(box.Label3->pos(), QPoint(69, 24));
    QCOMPARE(box.Label3->text().split(QLatin1Char('\n')),
        (QStringList{"Методика диагностики процессов", "внимания, скорости восприятия и",
            "кратковременной памяти на числа"}));
    QCOMPARE(box.Label1->pos(), QPoint(13, 76));
    QVERIFY(box.Label1->text().contains(QLatin1String(vesk::kVersion)));
    QCOMPARE(box.Bevel1->geometry(), QRect(5, 120, 271, 2));
    QCOMPARE(box.font().pixelSize(), 11);
}

void TestAboutBox::labelsFitTheirPlaces()
{
    // The window has a fixed size: with the stand-in font every text must fit
    // its designed place and stay inside the frame.
    TAboutBox box;
    // Two pixels on each side go to the frame: the 281 by 185 panel leaves 277 by 181, starting at
    // (2, 2).
    const QRect inside = box.Panel2->rect().adjusted(2, 2, -2, -2);
    QVERIFY(box.WebLabel->sizeHint().width() <= box.WebLabel->width());
    // One pixel more is allowed in height: the place is 15 high, so a text wanting 16 still
    // passes.
    QVERIFY(box.WebLabel->sizeHint().height() <= box.WebLabel->height() + 1);
    for (const QLabel* label : {box.Label3, box.Label1}) {
        QVERIFY2(inside.contains(label->geometry()), qPrintable(label->objectName()));
        QCOMPARE(label->size(), label->sizeHint());
    }
    // The description stays above the separator line.
    QVERIFY(box.Label3->geometry().bottom() < box.Bevel1->y());
    QVERIFY(box.Label1->geometry().bottom() < box.Bevel1->y());
}

void TestAboutBox::firstShowingIsCentred()
{
    TAboutBox box;
    box.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred as well as the frame's size was known before the first showing.
    const QRect frame = box.frameGeometry();
    // The tolerance is the width of both borders together. A 306 pixel frame round the 298 pixel
    // box lets the centres differ by 8 pixels; without a frame they must agree.
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= frame.width() - box.width());
    QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= frame.height() - box.height());
}

void TestAboutBox::laterShowingsComeBackWhereHidden()
{
    TAboutBox box;
    box.show();
    // A place far from the centre, so that a box centred again at its second showing would be
    // noticed.
    box.move(30, 40);
    box.hide();
    box.show();
    QCOMPARE(box.pos(), QPoint(30, 40));
}

void TestAboutBox::showingAgainChangesNothing()
{
    TAboutBox box;
    box.show();
    box.move(50, 60);
    // The box is visible already, so neither the centring nor the restoring of a position may run
    // again.
    box.setVisible(true);
    QCOMPARE(box.pos(), QPoint(50, 60));
    QVERIFY(box.isVisible());
}

void TestAboutBox::okEnterAndCloseHideEscapeDoesNot()
{
    TAboutBox box;
    box.show();
    // QDialog by itself rejects and hides on Escape; this box has to suppress that.
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(box.isVisible());

    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    QVERIFY(box.isHidden());
    QCOMPARE(box.result(), int(QDialog::Accepted));

    box.show();
    // The key goes to the box and not to the button: as the default button, OK is clicked by the
    // dialog on Return.
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(box.isHidden());

    // The close box and Alt+F4 reach the window as a close request.
    box.show();
    // close() returns true only if the window accepted the request.
    QVERIFY(box.close());
    QVERIFY(box.isHidden());
    QCOMPARE(AboutBox, &box); // hidden, not destroyed
    box.show();
    QVERIFY(box.isVisible());
}

QTEST_MAIN(TestAboutBox)
#include "tst_taboutbox.moc"
