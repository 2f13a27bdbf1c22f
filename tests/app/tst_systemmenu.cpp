// The About item in the window's real system menu, where the platform has
// one: Windows with its own platform (scripts/windows runs this test so,
// under a virtual display). Everywhere else the window's own menu stands in
// for it (tst_tform1).
#include "app/systemmenu.h"
#include "app/tform1.h"

#include <QApplication>
#include <QTest>

#include <memory>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace app;

class TestSystemMenu : public QObject {
    Q_OBJECT
private slots:
    void aboutItemEndsTheSystemMenu();
};

void TestSystemMenu::aboutItemEndsTheSystemMenu()
{
    if (!HasNativeSystemMenu())
        QSKIP("only Windows' own platform gives a window a system menu the program may change");
#if defined(_WIN32)
    TForm1 form(resultfile::ScrambleKey::failing(QStringLiteral("no key")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.windowMenuButton); // no stand-in beside the real menu
    const auto hwnd = reinterpret_cast<HWND>(form.winId());
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    QVERIFY(menu);
    const int count = GetMenuItemCount(menu);
    QVERIFY(count >= 2);
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    QVERIFY(GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator));
    QVERIFY(separator.fType & MFT_SEPARATOR);
    QCOMPARE(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUT));
    wchar_t text[64] = {};
    QVERIFY(GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION) > 0);
    QCOMPARE(QString::fromWCharArray(text), QStringLiteral("О программе"));
#endif
}

QTEST_MAIN(TestSystemMenu)
#include "tst_systemmenu.moc"
