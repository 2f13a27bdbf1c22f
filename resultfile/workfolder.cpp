/*
 * Picks the folder for the user's files: the one-argument form supplies the documents path, and
 * the other tests the disk and adds a closing separator.
 */
#include "workfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace resultfile {

namespace {
QString withSlash(const QString& dir)
{
    // ExeDir ends in the system's separator on Windows.
    return dir.endsWith(u'/') || dir.endsWith(u'\\') ? dir : dir + u'/';
}
} // namespace

QString WorkFolder(const QString& exeDir, const QString& documentsDir)
{
    QString portable = withSlash(exeDir);
    // An empty documents path is caught here, since QDir would resolve it against the current
    // directory.
    if (QFileInfo(portable + QStringLiteral("Data")).isDir() || documentsDir.isEmpty())
        return portable;
    return withSlash(QDir(documentsDir).filePath(QStringLiteral("vesk-zrt")));
}

QString WorkFolder(const QString& exeDir)
{
    return WorkFolder(exeDir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace resultfile
