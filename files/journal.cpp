#include "journal.h"

#include "temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace files {

namespace {

constexpr char kHeader[] = "vesk-journal 1";

// A name in a line of the journal: percent-encoded, so that no tab or line
// break of a name can split it.
QByteArray field(const QString& path)
{
    return QFileInfo(path).fileName().toUtf8().toPercentEncoding();
}

QString name(const QByteArray& encoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

bool isLockedRunTemporary(const QString& fileName)
{
    return fileName.startsWith(QLatin1String(".vesk-x")) && fileName.endsWith(QLatin1String(".tmp"));
}

struct Entry {
    QString temporary, target, aside;
    fs::FileId id;
};

} // namespace

bool WriteJournal(const QString& folder, const std::vector<const std::vector<StagedFile>*>& groups)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    for (const std::vector<StagedFile>* group : groups)
        for (const StagedFile& f : *group)
            text += field(f.temporary) + '\t' + field(f.target) + '\t' + field(f.aside) + '\t'
                + QByteArray::number(f.id.device) + '\t' + QByteArray::number(f.id.inode) + '\n';
    const QString journal = QDir(folder).filePath(QLatin1String(kJournalName));
    try {
        const StagedFile staged = StageFile(journal, text, true, {}, journal, Staging::Journaled);
        fs::unhide(staged.temporary);
        if (fs::renameReplace(staged.temporary, journal) != fs::Status::Ok) {
            Discard(staged);
            return false;
        }
        ForgetTemporary(staged.registration);
    } catch (const std::exception&) {
        return false;
    }
    return fs::syncFolder(folder);
}

bool RemoveJournal(const QString& folder)
{
    return fs::removeEntry(QDir(folder).filePath(QLatin1String(kJournalName))) && fs::syncFolder(folder);
}

bool RecoverFolder(const QString& folder)
{
    const QDir dir(folder);
    const QString journal = dir.filePath(QLatin1String(kJournalName));
    if (fs::lookUp(journal).kind != fs::Kind::Missing) {
        QFile file;
        if (!fs::openForReading(file, journal))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.value(0) != kHeader)
            return false;
        std::vector<Entry> entries;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split('\t');
            if (f.size() != 5)
                continue; // the empty line after the last
            entries.push_back({dir.filePath(name(f[0])), dir.filePath(name(f[1])), dir.filePath(name(f[2])),
                {f[3].toULongLong(), f[4].toULongLong()}});
        }
        bool undone = true;
        std::reverse(entries.begin(), entries.end()); // undone last first
        for (const Entry& e : entries) {
            if (fs::lookUp(e.aside).kind != fs::Kind::Missing) {
                // The old file was moved aside: it goes back over whatever is there.
                undone = fs::renameReplace(e.aside, e.target) == fs::Status::Ok && undone;
            } else if (fs::lookUp(e.temporary).kind == fs::Kind::Missing) {
                // Published where no file was: removed while it is still ours.
                const fs::Entry there = fs::lookUp(e.target);
                if (there.kind == fs::Kind::Regular && there.id == e.id)
                    undone = fs::removeEntry(e.target) && undone;
            }
        }
        if (!undone || !RemoveJournal(folder))
            return false;
    }
    // Under the lock every temporary of a locked writer is a dead one's.
    for (const fs::FolderEntry& e : fs::listFolder(folder).value_or(std::vector<fs::FolderEntry>{}))
        if (e.decodable && e.kind == fs::Kind::Regular && isLockedRunTemporary(e.name))
            fs::removeEntry(dir.filePath(e.name));
    return true;
}

} // namespace files
