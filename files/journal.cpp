#include "journal.h"

#include "temporaries.h"

#include <QFile>

#include <algorithm>

namespace files {

namespace {

constexpr char kHeader[] = "vesk-journal 1";

// A name in a line of the journal: percent-encoded, so that no tab or line
// break of a name can split it.
QByteArray field(const QString& name)
{
    return name.toUtf8().toPercentEncoding();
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

bool WriteJournal(const fs::Folder& folder, const std::vector<const std::vector<StagedFile>*>& groups)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    for (const std::vector<StagedFile>* group : groups)
        for (const StagedFile& f : *group)
            text += field(f.temporary) + '\t' + field(f.target) + '\t' + field(f.aside) + '\t'
                + QByteArray::number(f.id.device) + '\t' + QByteArray::number(f.id.inode) + '\n';
    const QString journal = QLatin1String(kJournalName);
    try {
        const StagedFile staged
            = StageFile(folder, journal, text, true, {}, folder.pathOf(journal), Staging::Journaled);
        folder.unhide(staged.temporary);
        if (folder.renameReplace(staged.temporary, journal) != fs::Status::Ok) {
            Discard(staged);
            return false;
        }
        ForgetTemporary(staged.registration);
    } catch (const std::exception&) {
        return false;
    }
    return folder.sync();
}

bool RemoveJournal(const fs::Folder& folder)
{
    return folder.removeEntry(QLatin1String(kJournalName)) && folder.sync();
}

bool RecoverFolder(const fs::Folder& folder)
{
    const QString journal = QLatin1String(kJournalName);
    if (folder.lookUp(journal).kind != fs::Kind::Missing) {
        QFile file;
        if (!folder.openForReading(file, journal))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.value(0) != kHeader)
            return false;
        std::vector<Entry> entries;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split('\t');
            if (f.size() != 5)
                continue; // the empty line after the last
            entries.push_back({name(f[0]), name(f[1]), name(f[2]), {f[3].toULongLong(), f[4].toULongLong()}});
        }
        bool undone = true;
        std::reverse(entries.begin(), entries.end()); // undone last first
        for (const Entry& e : entries) {
            if (folder.lookUp(e.aside).kind != fs::Kind::Missing) {
                // The old file was moved aside: it goes back over whatever is there.
                undone = folder.renameReplace(e.aside, e.target) == fs::Status::Ok && undone;
            } else if (folder.lookUp(e.temporary).kind == fs::Kind::Missing) {
                // Published where no file was: removed while it is still ours.
                const fs::Entry there = folder.lookUp(e.target);
                if (there.kind == fs::Kind::Regular && there.id == e.id)
                    undone = folder.removeEntry(e.target) && undone;
            }
        }
        if (!undone || !RemoveJournal(folder))
            return false;
    }
    // Under the lock every temporary of a locked writer is a dead one's.
    for (const fs::FolderEntry& e : folder.list().value_or(std::vector<fs::FolderEntry>{}))
        if (e.decodable && e.kind == fs::Kind::Regular && isLockedRunTemporary(e.name))
            folder.removeEntry(e.name);
    return true;
}

} // namespace files
