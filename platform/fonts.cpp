#include "fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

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
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
#else
    // fonts-liberation's files (1.07), which the package depends on; a
    // second Liberation installed beside them (fonts-liberation2) draws
    // other pixels under the same name.
    return QStringLiteral("/usr/share/fonts/truetype/liberation");
#endif
}

// The name to hand to QFontDatabase, or none: then the file is read into
// memory. On Linux always memory: fontconfig already knows the file by its
// name and would let another Liberation of the same name win. On Windows a
// font from memory crashes worker threads at their exit (MinGW), so the name
// is used when it fits the 8-bit code page Qt hands it to FreeType in, else
// the short (8.3) name, when the volume keeps one.
QString nameQtCanOpen(const QString& path)
{
#if defined(_WIN32)
    if (!QFileInfo(path).isFile())
        return {};
    const auto fits = [](const QString& name) { return QFile::decodeName(QFile::encodeName(name)) == name; };
    if (fits(path))
        return path;
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    std::wstring shortName(wide.size() + 1, L'\0');
    const DWORD n = GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0 || n >= shortName.size())
        return {};
    shortName.resize(n);
    const QString name = QString::fromStdWString(shortName);
    return fits(name) ? name : QString();
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace

QStringList drawingFontFiles()
{
    const QDir folder(fontFolder());
    QStringList files;
    for (const char* name : kFontFiles)
        files << folder.filePath(QLatin1String(name));
    return files;
}

QStringList loadDrawingFonts()
{
    QStringList failed;
    for (const QString& path : drawingFontFiles()) {
        int id = -1;
        const QString name = nameQtCanOpen(path);
        if (!name.isEmpty()) {
            id = QFontDatabase::addApplicationFont(name);
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                id = QFontDatabase::addApplicationFontFromData(file.readAll());
        }
        if (id < 0)
            failed << path;
    }
    return failed;
}

} // namespace platform
