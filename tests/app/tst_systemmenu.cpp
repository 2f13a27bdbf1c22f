// The About and group items in the window's real system menu, where the platform has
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
    void aboutAndGroupItemsEndTheSystemMenu();
};

void TestSystemMenu::aboutAndGroupItemsEndTheSystemMenu()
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
    // ... a separator, "О программе", then "Группа результатов..." below it.
    const int count = GetMenuItemCount(menu);
    QVERIFY(count >= 3);
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    QVERIFY(GetMenuItemInfoW(menu, static_cast<UINT>(count - 3), TRUE, &separator));
    QVERIFY(separator.fType & MFT_SEPARATOR);
    const auto itemText = [menu](int position) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        return QString::fromWCharArray(text);
    };
    QCOMPARE(GetMenuItemID(menu, count - 2), static_cast<UINT>(IDM_ABOUT));
    QCOMPARE(itemText(count - 2), QStringLiteral("О программе"));
    QCOMPARE(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_GROUP));
    QCOMPARE(itemText(count - 1), QStringLiteral("Группа результатов..."));
#endif
}

QTEST_MAIN(TestSystemMenu)
#include "tst_systemmenu.moc"
