#include "fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace platform {
namespace {

// Regular and bold of the chart's and the window's face and of the report's.
const char* const kFontFiles[] = {
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationMono-Regular.ttf",
    "LiberationMono-Bold.ttf",
};

QString fontFolder()
{
#if defined(_WIN32)
    // The program's own name, also before the application object exists
    // (prepareOffscreenDrawing).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const QString program = QDir::fromNativeSeparators(QString::fromStdWString(path));
    return program.left(program.lastIndexOf(u'/')) + QStringLiteral("/fonts");
#else
    // fonts-liberation's files (1.07), which the package depends on; a
    // second Liberation installed beside them (fonts-liberation2) draws
    // other pixels under the same name.
    return QStringLiteral("/usr/share/fonts/truetype/liberation");
#endif
}

#if defined(_WIN32)
bool fitsCodePage(const QString& name)
{
    return QFile::decodeName(QFile::encodeName(name)) == name;
}

// Whether the offscreen platform's own font database reads the fonts: from
// the folder it was given (not the empty one, ":/").
bool qtReadsTheFolder()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen")
        && qEnvironmentVariable("QT_QPA_FONTDIR") != QLatin1String(":/");
}
#endif

} // namespace

QStringList drawingFontFiles()
{
    const QDir folder(fontFolder());
    QStringList files;
    for (const char* name : kFontFiles)
        files << folder.filePath(QLatin1String(name));
    return files;
}

QString fontFolderForQt()
{
    QString folder = QDir::toNativeSeparators(fontFolder());
#if defined(_WIN32)
    if (fitsCodePage(folder))
        return folder;
    const std::wstring wide = folder.toStdWString();
    std::wstring shortName(wide.size() + 1, L'\0');
    const DWORD n = GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0 || n >= shortName.size())
        return {};
    shortName.resize(n);
    const QString name = QString::fromStdWString(shortName);
    return fitsCodePage(name) ? name : QString();
#else
    return folder;
#endif
}

QStringList loadDrawingFonts()
{
    QStringList failed;
#if defined(_WIN32)
    if (qtReadsTheFolder()) {
        for (const QString& path : drawingFontFiles())
            if (!QFileInfo(path).isFile())
                failed << path;
        return failed;
    }
#endif
    // The installed fonts first, here: registered after them, a file takes
    // the place of a font of the same family and style.
    QFontDatabase::families();
    for (const QString& path : drawingFontFiles()) {
        // Read here rather than by name: fontconfig knows the file by its
        // name already and would let another Liberation of that name win.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || QFontDatabase::addApplicationFontFromData(file.readAll()) < 0)
            failed << path;
    }
    return failed;
}

} // namespace platform
