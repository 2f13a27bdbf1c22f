#include "atomicwriter.h"

#include "fileerrors.h"
#include "messages.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace files {

using platform::Entry;
using platform::Kind;
using platform::OutputFile;
using platform::Status;

namespace {

WriteError nameTooLong(const QString& shown)
{
    return WriteError(QString::fromUtf8(msg::kNameTooLong).arg(shown));
}

// Fixed length whatever the target's name, so that a name the file system
// just takes never makes its temporary too long.
QString temporaryName()
{
    const quint64 r = QRandomGenerator::system()->generate64();
    return QStringLiteral(".vesk-%1.tmp").arg(r, 16, 16, QLatin1Char('0'));
}

void streamInto(const QString& path, const QByteArray& bytes, bool waitForReader)
{
    OutputFile out = OutputFile::openStream(path, waitForReader);
    if (!out.isOpen())
        throw CannotCreate(path, errno);
    if (!out.write(bytes) || !out.close())
        throw StreamWriteError(errno);
}

} // namespace

void WriteToStandardOutput(const QByteArray& bytes)
{
    OutputFile out = OutputFile::standardOutput();
    if (!out.write(bytes))
        throw StreamWriteError(errno);
}

bool EntryExists(const QString& path)
{
    return platform::lookUp(path).kind != Kind::Missing;
}

void CheckNameLength(const QString& path, const QString& shown)
{
    const QFileInfo info(path);
    const qsizetype max = platform::maxNameBytes(info.absolutePath());
    if (max > 0 && platform::nameBytes(info.fileName()) > max)
        throw nameTooLong(shown);
}

StagedFile StageFile(
    const QString& target, const QByteArray& bytes, bool sync, const Entry& keep, const QString& shown)
{
    const QDir dir = QFileInfo(target).absoluteDir();
    StagedFile staged{QString(), target};
    OutputFile out;
    int error = 0; // why the last creation failed: the cause the user is shown
    for (int attempt = 0; attempt < 16 && !out.isOpen(); ++attempt) {
        staged.temporary = dir.filePath(temporaryName());
        Status status = Status::Failed;
        out = OutputFile::createNew(staged.temporary, status);
        error = errno;
        if (status != Status::Ok && status != Status::Exists)
            break;
    }
    if (!out.isOpen())
        throw CannotCreate(shown, error);
    if (keep.kind != Kind::Missing)
        out.keepAttributes(keep);
    if (!out.write(bytes) || (sync && !out.sync()) || !out.close()) {
        error = errno; // before the clean-up sets its own
        out.close();
        platform::removeEntry(staged.temporary);
        throw StreamWriteError(error);
    }
    return staged;
}

void Discard(const StagedFile& staged)
{
    platform::removeEntry(staged.temporary);
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes, Streams streams)
{
    Entry at = platform::lookUp(path);
    QString target = path;
    if (at.kind == Kind::Symlink) {
        const Entry through = platform::lookUpTarget(path);
        if (through.kind != Kind::Missing) {
            // Followed, as a shell redirect would; the link stays.
            target = QFileInfo(path).canonicalFilePath();
            if (target.isEmpty())
                throw CannotCreate(path, errno);
            at = through;
        } else {
            at = Entry{}; // a dangling link is replaced by the file itself
        }
    }
    switch (at.kind) {
    case Kind::Directory:
        throw CannotCreate(path, EISDIR);
    case Kind::Symlink:
        throw CannotCreate(path);
    case Kind::Special:
        streamInto(path, bytes, streams == Streams::WaitForReader);
        return;
    case Kind::Regular:
        if (!at.ownerMayWrite())
            throw CannotCreate(path, EPERM); // as the system refuses a protected file
        break;
    case Kind::Missing:
        break;
    }
    CheckNameLength(target, path);
    const StagedFile staged = StageFile(target, bytes, true, at, path);
    const Status status = platform::renameReplace(staged.temporary, target);
    if (status != Status::Ok) {
        const int error = errno; // before the clean-up sets its own
        Discard(staged);
        throw status == Status::NameTooLong ? nameTooLong(path) : CannotCreate(path, error);
    }
    platform::syncFolder(QFileInfo(target).absolutePath());
}

PublishResult PublishTogether(const std::vector<StagedFile>& group, bool replace)
{
    enum class Done { Nothing, Created, Swapped, Replaced };
    std::vector<Done> done(group.size(), Done::Nothing);
    PublishResult result;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const StagedFile& f = group[i];
        Status status = Status::Ok;
        const Kind there = platform::lookUp(f.target).kind;
        if (there == Kind::Directory) {
            status = Status::Failed; // never swapped away, whatever replace says
        } else if (!replace) {
            status = platform::renameNoReplace(f.temporary, f.target);
            done[i] = Done::Created;
        } else if (there != Kind::Missing && platform::exchange(f.temporary, f.target)) {
            done[i] = Done::Swapped; // the old file now sits at the temporary name
        } else {
            status = platform::renameReplace(f.temporary, f.target);
            done[i] = Done::Replaced;
        }
        if (status != Status::Ok) {
            done[i] = Done::Nothing;
            result = {status, i};
            break;
        }
    }
    if (result.status != Status::Ok) {
        for (std::size_t j = 0; j < result.failed; ++j) {
            if (done[j] == Done::Swapped)
                platform::exchange(group[j].temporary, group[j].target);
            else if (done[j] == Done::Created)
                platform::removeEntry(group[j].target);
        }
    }
    // Whatever is still at a temporary name is an old file swapped out, or a
    // new one that was not published; the names are ours alone (random, made
    // with O_EXCL), so removing one that was renamed away is harmless.
    for (const StagedFile& f : group)
        platform::removeEntry(f.temporary);
    return result;
}

} // namespace files
