#include "atomicwriter.h"

#include "fileerrors.h"
#include "messages.h"
#include "temporaries.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

namespace files {

using fs::Entry;
using fs::Kind;
using fs::OutputFile;
using fs::Status;

namespace {

WriteError nameTooLong(const QString& shown)
{
    return WriteError(QString::fromUtf8(msg::kNameTooLong).arg(shown), fs::lastError());
}

// Fixed length whatever the target's name, so that a name the file system
// just takes never makes its temporary too long.
QString temporaryName(Staging staging = Staging::Alone)
{
    const quint64 r = QRandomGenerator::system()->generate64();
    if (staging == Staging::Journaled) // 'x' is never a hex digit
        return QStringLiteral(".vesk-x%1.tmp").arg(r >> 4, 15, 16, QLatin1Char('0'));
    return QStringLiteral(".vesk-%1.tmp").arg(r, 16, 16, QLatin1Char('0'));
}

// The folder part of path as given, up to its last separator, not cleaned:
// "LINK/../x" keeps "LINK/../", which the system resolves as it resolves the
// rename to x (QFileInfo would make it the folder holding LINK).
QString folderPart(const QString& path)
{
    qsizetype cut = path.lastIndexOf(u'/') + 1;
#ifdef _WIN32
    cut = std::max(cut, path.lastIndexOf(u'\\') + 1);
    if (cut == 0 && path.size() >= 2 && path[1] == u':')
        cut = 2; // "C:name"
#endif
    return path.left(cut);
}

QString folderOf(const QString& path)
{
    const QString folder = folderPart(path);
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// A content writer's device: gathers the small pieces a writer makes into
// few large writes, and remembers a failed one with its cause.
class OutputDevice : public QIODevice {
public:
    explicit OutputDevice(OutputFile& out)
        : out_(out)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    /// Writes what is gathered; false when any write failed (error() tells why).
    bool finish()
    {
        flush();
        return !failed_;
    }
    int error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failed_)
            return -1;
        pending_.append(data, size);
        if (pending_.size() >= kGather)
            flush();
        return failed_ ? -1 : size;
    }

private:
    static constexpr qsizetype kGather = qsizetype{1} << 20;
    void flush()
    {
        if (!failed_ && !pending_.isEmpty() && !out_.write(pending_)) {
            failed_ = true;
            error_ = fs::lastError();
        }
        pending_.clear();
    }
    OutputFile& out_;
    QByteArray pending_;
    bool failed_ = false;
    int error_ = 0;
};

// What goes into an opened file: the bytes, or what a writer makes. False,
// with the cause in error, when a write failed; a writer's exception passes on.
using Put = std::function<bool(OutputFile&, int& error)>;

Put putBytes(const QByteArray& bytes)
{
    return [&bytes](OutputFile& out, int& error) {
        if (out.write(bytes))
            return true;
        error = fs::lastError();
        return false;
    };
}

Put putContent(const ContentWriter& content)
{
    return [&content](OutputFile& out, int& error) {
        OutputDevice device(out);
        content(device);
        if (device.finish())
            return true;
        error = device.error();
        return false;
    };
}

void streamInto(const QString& path, const Put& put, bool waitForReader)
{
    OutputFile out = OutputFile::openStream(path, waitForReader);
    if (!out.isOpen())
        throw CannotCreate(path, fs::lastError());
    int error = 0;
    if (!put(out, error))
        throw StreamWriteError(error);
    if (!out.close())
        throw StreamWriteError(fs::lastError());
}

void writeToStandardOutput(const Put& put)
{
    OutputFile out = OutputFile::standardOutput();
    int error = 0;
    if (!put(out, error))
        throw StreamWriteError(error);
}

StagedFile stage(const fs::Folder& folder, const QString& name, const Put& put, bool sync, const Entry& keep,
    const QString& shown, Staging staging);
void writeAtomically(const QString& path, const Put& put, Streams streams, const InputSet& inputs);

// Removes a temporary that holds nothing worth keeping.
void drop(const fs::Folder& folder, const QString& temporary, int registration)
{
    folder.removeEntry(temporary);
    ForgetTemporary(registration);
}

// The target's folder, held open, and its name in it.
StagedFile stageAt(const QString& target, const Put& put, bool sync, const Entry& keep, const QString& shown,
    Staging staging)
{
    const QString folder = folderPart(target);
    return stage(fs::Folder(folder), target.mid(folder.size()), put, sync, keep, shown, staging);
}

} // namespace

void WriteToStandardOutput(const QByteArray& bytes)
{
    writeToStandardOutput(putBytes(bytes));
}

void WriteToStandardOutput(const ContentWriter& content)
{
    writeToStandardOutput(putContent(content));
}

bool EntryExists(const QString& path)
{
    return fs::lookUp(path).kind != Kind::Missing;
}

void CheckNameLength(const QString& path, const QString& shown)
{
    const qsizetype max = fs::maxNameBytes(folderOf(path));
    if (max > 0 && fs::nameBytes(QFileInfo(path).fileName()) > max)
        throw nameTooLong(shown);
}

StagedFile StageFile(const QString& target, const QByteArray& bytes, bool sync, const Entry& keep,
    const QString& shown, Staging staging)
{
    return stageAt(target, putBytes(bytes), sync, keep, shown, staging);
}

StagedFile StageFile(const QString& target, const ContentWriter& content, bool sync, const Entry& keep,
    const QString& shown, Staging staging)
{
    return stageAt(target, putContent(content), sync, keep, shown, staging);
}

StagedFile StageFile(const fs::Folder& folder, const QString& name, const QByteArray& bytes, bool sync,
    const Entry& keep, const QString& shown, Staging staging)
{
    return stage(folder, name, putBytes(bytes), sync, keep, shown, staging);
}

StagedFile StageFile(const fs::Folder& folder, const QString& name, const ContentWriter& content, bool sync,
    const Entry& keep, const QString& shown, Staging staging)
{
    return stage(folder, name, putContent(content), sync, keep, shown, staging);
}

void WriteFileAtomically(
    const QString& path, const QByteArray& bytes, Streams streams, const InputSet& inputs)
{
    writeAtomically(path, putBytes(bytes), streams, inputs);
}

void WriteFileAtomically(
    const QString& path, const ContentWriter& content, Streams streams, const InputSet& inputs)
{
    writeAtomically(path, putContent(content), streams, inputs);
}

namespace {

StagedFile stage(const fs::Folder& folder, const QString& name, const Put& put, bool sync, const Entry& keep,
    const QString& shown, Staging staging)
{
    StagedFile staged{folder, QString(), name, {}, -1, QString()};
    if (staging == Staging::Journaled)
        staged.aside = temporaryName(staging);
    OutputFile out;
    for (int attempt = 0; attempt < 16 && !out.isOpen(); ++attempt) {
        staged.temporary = temporaryName(staging);
        Status status = Status::Failed;
        out = folder.createNew(staged.temporary, status);
        if (status != Status::Ok && status != Status::Exists)
            break;
    }
    if (!out.isOpen())
        throw CannotCreate(shown, fs::lastError());
    staged.registration = RegisterTemporary(folder, staged.temporary);
    staged.id = out.id();
    if (keep.kind != Kind::Missing)
        out.keepAttributes(keep);
    int error = 0;
    bool written = false;
    try {
        written = put(out, error);
    } catch (...) {
        out.close();
        drop(folder, staged.temporary, staged.registration);
        throw;
    }
    if (written && !((!sync || out.sync()) && out.close())) {
        written = false;
        error = fs::lastError();
    }
    if (!written) {
        out.close();
        drop(folder, staged.temporary, staged.registration);
        throw StreamWriteError(error);
    }
    return staged;
}

} // namespace

void Discard(const StagedFile& staged)
{
    drop(staged.folder, staged.temporary, staged.registration);
}

void DropOldFiles(const fs::Folder& folder, const std::vector<QString>& oldFiles)
{
    for (const QString& old : oldFiles)
        folder.removeEntry(old);
}

namespace {

void writeAtomically(const QString& path, const Put& put, Streams streams, const InputSet& inputs)
{
    Entry at = fs::lookUp(path);
    QString target = path;
    if (at.kind == Kind::Symlink) {
        const Entry through = fs::lookUpTarget(path);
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
        streamInto(path, put, streams == Streams::WaitForReader);
        return;
    case Kind::Regular:
        if (inputs.contains(target))
            throw WriteError(QString::fromUtf8(msg::kOutputIsInput).arg(path));
        if (!at.ownerMayWrite())
            throw CannotCreate(path, EPERM); // as the system refuses a protected file
        break;
    case Kind::Missing:
        break;
    }
    CheckNameLength(target, path);
    // Staged, renamed and synced through one handle on the folder.
    const StagedFile staged = stageAt(target, put, true, at, path, Staging::Alone);
    const fs::Folder& folder = staged.folder;
    folder.unhide(staged.temporary);
    const Status status = folder.renameReplace(staged.temporary, staged.target);
    if (status != Status::Ok) {
        const int error = fs::lastError();
        Discard(staged);
        throw status == Status::NameTooLong
            ? WriteError(QString::fromUtf8(msg::kNameTooLong).arg(path), error)
            : CannotCreate(path, error);
    }
    ForgetTemporary(staged.registration);
    // The new name is durable only once its folder is.
    if (!folder.sync())
        throw StreamWriteError(fs::lastError());
}

} // namespace

namespace {

// One file of a group on its way into place.
struct Step {
    enum class Done {
        Nothing, ///< the new file is still at its temporary name
        Created, ///< the new file is at the target, where nothing was
        Replaced, ///< the new file is at the target, the old one at old
        RolledBack, ///< undone: nothing of it is left to remove
    } done
        = Done::Nothing;
    QString old; ///< where the replaced file is now
    int oldRegistration = -1; ///< old's slot, once it may be removed
};

// Puts f's new file at its target, where an old file is: swapped atomically
// where the system can; else the old file is moved aside first and back when
// the new one cannot take its place. A failure's error number goes to error.
Status replaceInto(const StagedFile& f, Step& step, std::vector<KeptFile>& kept, int& error)
{
    const fs::Folder& folder = f.folder;
    // A journaled file is always moved aside: after a crash the journal must
    // tell where the old file is without asking which one a name holds.
    Status status = f.aside.isEmpty() ? folder.exchange(f.temporary, f.target) : Status::Unsupported;
    if (status == Status::Ok) {
        // The old file now has the temporary's name, and its registration.
        step = {Step::Done::Replaced, f.temporary, f.registration};
        return status;
    }
    error = fs::lastError();
    if (status != Status::Unsupported)
        return status;
    const QString aside = f.aside.isEmpty() ? temporaryName() : f.aside;
    status = folder.renameNoReplace(f.target, aside);
    if (status != Status::Ok) {
        error = fs::lastError();
        return status == Status::Exists ? Status::Failed : status; // the aside name, not the target
    }
    status = folder.renameNoReplace(f.temporary, f.target);
    if (status != Status::Ok) {
        error = fs::lastError();
        if (folder.renameNoReplace(aside, f.target) != Status::Ok)
            kept.push_back({f.targetPath(), folder.pathOf(aside)});
        return status;
    }
    ForgetTemporary(f.registration);
    // Registered only now: until the new file is in place, removing the old
    // one would lose it. A journaled one stays until the journal is gone.
    step = {Step::Done::Replaced, aside, f.aside.isEmpty() ? RegisterTemporary(folder, aside) : -1};
    return status;
}

// Undoes a published step, touching the target only while it still holds
// our own new file.
void rollBack(const StagedFile& f, Step& step, std::vector<KeptFile>& kept)
{
    const fs::Folder& folder = f.folder;
    const bool ours = folder.lookUp(f.target).id == f.id;
    switch (step.done) {
    case Step::Done::Nothing:
    case Step::Done::RolledBack:
        return;
    case Step::Done::Created:
        if (ours)
            folder.removeEntry(f.target);
        ForgetTemporary(f.registration);
        break;
    case Step::Done::Replaced:
        // The old file goes back over our new one in one rename.
        if (!ours || folder.renameReplace(step.old, f.target) != Status::Ok)
            kept.push_back({f.targetPath(), folder.pathOf(step.old)});
        ForgetTemporary(step.oldRegistration);
        if (step.oldRegistration != f.registration)
            ForgetTemporary(f.registration);
        break;
    }
    step.done = Step::Done::RolledBack;
}

} // namespace

PublishResult PublishTogether(const std::vector<StagedFile>& group, bool replace)
{
    std::vector<Step> steps(group.size());
    PublishResult result;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const StagedFile& f = group[i];
        f.folder.unhide(f.temporary);
        const Kind there = f.folder.lookUp(f.target).kind;
        Status status = Status::Ok;
        if (there == Kind::Directory || there == Kind::Special) {
            status = Status::Failed; // never swapped away, whatever replace says
            result.error = there == Kind::Directory ? EISDIR : 0;
        } else if (!replace || there == Kind::Missing) {
            status = f.folder.renameNoReplace(f.temporary, f.target);
            if (status == Status::Ok)
                steps[i].done = Step::Done::Created;
            else
                result.error = fs::lastError();
        } else {
            status = replaceInto(f, steps[i], result.kept, result.error);
        }
        if (status != Status::Ok) {
            result.status = status;
            result.failed = i;
            break;
        }
    }
    const bool published = result.status == Status::Ok;
    for (std::size_t j = published ? 0 : result.failed; j-- > 0;)
        rollBack(group[j], steps[j], result.kept);
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Step& step = steps[i];
        switch (step.done) {
        case Step::Done::Nothing:
            drop(group[i].folder, group[i].temporary,
                group[i].registration); // a new file that was not published
            break;
        case Step::Done::Created:
            ForgetTemporary(group[i].registration);
            break;
        case Step::Done::Replaced:
            if (!group[i].aside.isEmpty())
                result.oldFiles.push_back(step.old);
            else
                drop(group[i].folder, step.old,
                    step.oldRegistration); // the old file, now that the new one is in place
            break;
        case Step::Done::RolledBack:
            break;
        }
    }
    return result;
}

} // namespace files
