#include "inputset.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace files {

namespace {

// The path with every link and "." or ".." resolved, folded; empty when its
// folder cannot be resolved.
QString foldedRealPath(const QString& path)
{
    const QFileInfo info(path);
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = info.dir().canonicalPath();
        if (folder.isEmpty())
            return {};
        real = QDir(folder).filePath(info.fileName());
    }
    return FoldedName(real);
}

} // namespace

QString FoldedName(const QString& name)
{
    // The common names, of Latin and Russian letters, digits and signs, fold
    // letter by letter: nothing there composes, expands or depends on its
    // neighbours. (A run claims hundreds of thousands of them.)
    const auto simple = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7F) || (u >= 0x410 && u < 0x450) || u == 0x401 || u == 0x451;
    };
    if (std::all_of(name.cbegin(), name.cend(), simple)) {
        QString folded(name.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < name.size(); ++i)
            folded[i] = name[i].toUpper().toCaseFolded();
        return folded;
    }
    // QString::toCaseFolded alone is the simple folding (ß stays ß); the full
    // upper case first gives the expansions of full folding.
    return name.normalized(QString::NormalizationForm_C).toUpper().toCaseFolded();
}

void InputSet::add(const QString& path)
{
    const fs::Entry e = fs::lookUpTarget(path);
    if (e.kind != fs::Kind::Regular)
        return;
    ids_.insert(e.id);
    // Most inputs share a few folders: each folder's real path is looked up
    // once, and only a link needs its own.
    const QFileInfo info(path);
    if (fs::lookUp(path).kind == fs::Kind::Symlink) {
        const QString folded = foldedRealPath(path);
        if (!folded.isEmpty()) {
            folded_.insert(folded);
            const QString realFolder = QFileInfo(info.canonicalFilePath()).path();
            foldedFolders_.insert(FoldedName(realFolder.isEmpty() ? info.dir().canonicalPath() : realFolder));
        }
        return;
    }
    const QString folder = info.path();
    auto real = realFolders_.constFind(folder);
    if (real == realFolders_.cend()) {
        real = realFolders_.insert(folder, QFileInfo(folder).canonicalFilePath());
        if (!real->isEmpty())
            foldedFolders_.insert(FoldedName(*real));
    }
    if (!real->isEmpty())
        folded_.insert(FoldedName(QDir(*real).filePath(info.fileName())));
}

bool InputSet::holdsFilesIn(const QString& realFolder) const
{
    return !realFolder.isEmpty() && foldedFolders_.contains(FoldedName(realFolder));
}

void InputSet::merge(InputSet&& other)
{
    ids_.merge(other.ids_);
    folded_.unite(other.folded_);
    foldedFolders_.unite(other.foldedFolders_);
    realFolders_.insert(other.realFolders_);
}

bool InputSet::contains(const QString& target) const
{
    if (ids_.empty())
        return false;
    const fs::Entry e = fs::lookUpTarget(target);
    if (e.kind == fs::Kind::Regular && ids_.contains(e.id))
        return true;
    const QString folded = foldedRealPath(target);
    return !folded.isEmpty() && folded_.contains(folded);
}

bool InputSet::containsFile(const QString& realFolder, const QString& name, const fs::FileId& id) const
{
    if (ids_.empty())
        return false;
    return ids_.contains(id)
        || (!realFolder.isEmpty() && folded_.contains(FoldedName(QDir(realFolder).filePath(name))));
}

} // namespace files
