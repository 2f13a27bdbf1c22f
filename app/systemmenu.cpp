#include "systemmenu.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace app {

#if defined(_WIN32)

bool HasNativeSystemMenu()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

bool AppendToSystemMenu(QWidget& window, int command, const QString& text, bool separator)
{
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu)
        return false;
    // Position 0xFFFF, read as a command no item has, puts the separator at
    // the end; as a position it lies past the last item, so the text follows.
    const auto id = static_cast<UINT_PTR>(command);
    const std::wstring wide = text.toStdWString();
    return (!separator || InsertMenuW(menu, 0xFFFF, MF_SEPARATOR, id, nullptr))
        && InsertMenuW(menu, 0xFFFF, MF_BYPOSITION | MF_STRING, id, wide.c_str());
}

std::optional<int> SystemCommandOf(const QByteArray& eventType, void* message)
{
    if (eventType != "windows_generic_MSG")
        return std::nullopt;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_SYSCOMMAND)
        return std::nullopt;
    return static_cast<int>(msg->wParam);
}

#else

bool HasNativeSystemMenu()
{
    return false;
}

bool AppendToSystemMenu(QWidget&, int, const QString&, bool)
{
    return false;
}

std::optional<int> SystemCommandOf(const QByteArray&, void*)
{
    return std::nullopt;
}

#endif

} // namespace app
