#include "fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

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
        // Read here rather than by name: Qt hands a native path to FreeType
        // in the 8-bit code page, where a Windows folder name may not fit.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || QFontDatabase::addApplicationFontFromData(file.readAll()) < 0)
            failed << path;
    }
    return failed;
}

} // namespace platform
