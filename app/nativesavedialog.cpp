/*
 * Runs the Windows common save dialog through GetSaveFileNameW and returns the chosen path with
 * Qt's forward slashes. On other systems the same two functions are stubs that answer false and
 * nullopt.
 */
#include "nativesavedialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>

#include <commdlg.h>
#include <string>
#endif

namespace app {

#if defined(_WIN32)

bool HasNativeSaveDialog()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

std::optional<QString> RunNativeSaveDialog(QWidget* parent, const exporting::SaveDialogState& dialog)
{
    // "TEXT\0PATTERNS\0\0": one entry, selected.
    std::wstring filter = dialog.filter.toStdWString();
    filter.push_back(L'\0');
    filter += dialog.filterPatterns.toStdWString();
    // This null ends the patterns; the terminator that c_str() supplies is the second one, which
    // closes the list.
    filter.push_back(L'\0');
    const std::wstring title = dialog.title.toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(dialog.initialDir).toStdWString();
    std::wstring file = QDir::toNativeSeparators(dialog.fileName).toStdWString();
    // The dialog writes its answer over the proposed name, so the buffer is padded with nulls,
    // which also terminate that name.
    file.resize(32768, L'\0'); // the longest path Windows takes

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.c_str();
    // The command asks about replacing, once, about the name it writes.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn))
        return std::nullopt;
    // Reading from c_str() stops at the first null and so drops the unused rest of the buffer.
    return QDir::fromNativeSeparators(QString::fromWCharArray(file.c_str()));
}

#else

bool HasNativeSaveDialog()
{
    return false;
}

std::optional<QString> RunNativeSaveDialog(QWidget*, const exporting::SaveDialogState&)
{
    return std::nullopt;
}

#endif

} // namespace app
