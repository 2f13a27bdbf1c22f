#pragma once
// The files a command reads, which none of its outputs may replace.

#include "fs.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <unordered_set>

namespace files {

/// name with full Unicode case folding (ß and SS, ﬁ and FI fold alike) after
/// canonical composition: two names that fold alike can be one file on a
/// case-insensitive folder (FAT, exFAT, NTFS, SMB).
QString FoldedName(const QString& name);

/// Inputs known by identity (device and inode after links, so a link or a
/// hard link to an input is the input) and by their folded real path: on a
/// case-insensitive folder "Ivanov ZRT.txt" is the input "ivanov zrt.txt",
/// and through FUSE (exFAT) the two names even report different inodes. On a
/// case-sensitive file system two paths that differ only in case are then
/// taken as one: a write refused, never a file lost.
class InputSet {
public:
    /// Adds the file at path (links followed); a path that is not a regular file is ignored.
    void add(const QString& path);
    /// Adds every input of other: sets built apart (on several threads) and then joined.
    void merge(InputSet&& other);
    /// Whether writing to target (a link there followed) would replace an input.
    bool contains(const QString& target) const;
    /// Whether the folder whose real path (links resolved) is realFolder
    /// holds an input by its name (letter case folded).
    bool holdsFilesIn(const QString& realFolder) const;
    /// contains() for a regular file (no link) of identity id, named name in
    /// the folder whose real path (links resolved) is realFolder: what many
    /// outputs of one folder ask without the look-ups contains() makes. An
    /// empty realFolder (one where holdsFilesIn is false) compares the
    /// identity alone.
    bool containsFile(const QString& realFolder, const QString& name, const fs::FileId& id) const;

private:
    // Looked up once per output already present: a list scan there made a
    // forced run over a full folder quadratic.
    struct IdHash {
        std::size_t operator()(const fs::FileId& id) const noexcept
        {
            return std::hash<std::uint64_t>{}(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
        }
    };
    std::unordered_set<fs::FileId, IdHash> ids_;
    QSet<QString> folded_;
    QSet<QString> foldedFolders_; ///< the real folders of folded_, folded
    QHash<QString, QString> realFolders_; ///< folder as named -> its real path, looked up once
};

} // namespace files
