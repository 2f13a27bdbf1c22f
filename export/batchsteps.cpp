#include "batchsteps.h"

#include "exporterrors.h"
#include "nameclaims.h"

#include "files/fileerrors.h"
#include "files/inputset.h"
#include "files/journal.h"
#include "files/messages.h"
#include "files/usertext.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QSet>

#include <atomic>
#include <utility>

namespace exporting::batch {

namespace fs = files::fs;
using fs::Kind;

namespace {

// Paths as the rest of the program shows them: with the system's separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString publishError(const files::PublishResult& r, const QString& path)
{
    const QString target = shown(path);
    QString error;
    switch (r.status) {
    case fs::Status::Exists:
        error = QString::fromUtf8(msg::kOutputExists).arg(target);
        break;
    case fs::Status::NameTooLong:
        error = QString::fromUtf8(files::msg::kNameTooLong).arg(target);
        break;
    default:
        error = QString::fromUtf8(files::msg::kCannotCreate).arg(target);
        break;
    }
    // An old file that could not be put back is named, never lost in silence.
    for (const files::KeptFile& k : r.kept)
        error += u'\n' + QString::fromUtf8(msg::kOldFileKept).arg(shown(k.target), shown(k.at));
    return error;
}

/// Fails every plan of the chunk still on its way with the write error, and
/// the cause of the system's error.
void failChunk(std::span<Plan> chunk, int systemError)
{
    for (Plan& plan : chunk)
        if (plan.error.isEmpty()) {
            plan.discardStaged();
            plan.error = QString::fromUtf8(files::msg::kWriteError);
            plan.cause = files::SystemErrorCause(systemError);
        }
}

/// Why target, named name in folder (whose real path is realFolder), which
/// holds it, cannot be an output, or empty.
QString claimError(const QString& target, const fs::Folder& folder, const QString& realFolder,
    const QString& name, const files::InputSet& inputs, bool force, fs::Entry& replaced)
{
    // Through the handle: what is compared with the inputs is what the
    // publish will find, even in a folder moved meanwhile.
    const fs::Entry there = folder.lookUp(name);
    const bool regular = there.kind == Kind::Regular;
    if (regular && inputs.containsFile(realFolder, name, there.id))
        return QString::fromUtf8(files::msg::kOutputIsInput).arg(shown(target));
    if (there.kind != Kind::Missing && !force)
        return QString::fromUtf8(msg::kOutputExists).arg(shown(target));
    if (there.kind == Kind::Directory || there.kind == Kind::Special || (regular && !there.ownerMayWrite()))
        return QString::fromUtf8(files::msg::kCannotCreate).arg(shown(target));
    if (regular)
        replaced = there;
    return {};
}

} // namespace

void Plan::discardStaged()
{
    for (const files::StagedFile& f : staged)
        files::Discard(f);
    staged.clear();
}

std::vector<Plan> DecodeNames(const std::vector<BatchInput>& inputs, const resultfile::ScrambleKey& key,
    const std::vector<OutputKind>& kinds, WorkerPool& workers, const std::function<bool()>& stopRequested)
{
    std::vector<Plan> plans(inputs.size());
    workers.forEach(inputs.size(), [&](std::size_t i) {
        Plan& plan = plans[i];
        plan.path = inputs[i].path;
        plan.error = inputs[i].error;
        plan.cause = inputs[i].cause;
        if (!plan.error.isEmpty() || stopRequested())
            return;
        try {
            const resultfile::OpenOutcome outcome
                = resultfile::OpenResultFile(plan.path, key, resultfile::ReportChoice::Skip);
            if (outcome.error) {
                plan.error = *outcome.error;
                plan.cause = outcome.cause;
            } else {
                plan.names = OutputNames(outcome, kinds);
            }
        } catch (...) {
            plan.error = files::UserMessage(std::current_exception());
            plan.cause = files::UserCause(std::current_exception());
        }
    });
    return plans;
}

void ClaimOutputs(std::span<Plan> plans, const QString& outDir, bool force, WorkerPool& workers)
{
    const fs::Folder folder(outDir);
    ClaimOutputs(plans, outDir, folder, folder.list(), force, workers);
}

void ClaimOutputs(std::span<Plan> plans, const QString& outDir, const fs::Folder& folder,
    const std::optional<std::vector<fs::FolderEntry>>& listing, bool force, WorkerPool& workers)
{
    // Everything but the claims among the plans is independent per plan, per
    // input or per entry of the folder: done on the workers, each costing a
    // few system calls or a case folding. Only the claims are made one after
    // another, in input order.

    // The folder is read once; inputs are told apart from outputs by device
    // and inode. Folded: on a case-insensitive folder "Ivanov ZRT.txt" is the
    // entry "ivanov zrt.txt", which may be an input.
    std::vector<QString> entries;
    if (listing)
        for (const fs::FolderEntry& e : *listing)
            if (e.decodable)
                entries.push_back(e.name);
    std::vector<std::size_t> hashes(entries.size());
    workers.forEach(entries.size(), [&](std::size_t i) {
        entries[i] = FoldedName(entries[i]);
        hashes[i] = qHash(entries[i]);
    });
    // In shards by hash, each filled by one worker.
    const std::size_t shards = static_cast<std::size_t>(workers.size());
    std::vector<QSet<QString>> present(shards);
    workers.forEach(shards, [&](std::size_t s) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (hashes[i] % shards == s)
                present[s].insert(entries[i]);
    });
    const auto isPresent
        = [&](const QString& folded) { return present[qHash(folded) % shards].contains(folded); };

    const std::size_t slices = std::min(plans.size(), static_cast<std::size_t>(workers.size()) * 4);
    std::vector<files::InputSet> slicedInputs(slices);
    workers.forEach(slices, [&](std::size_t s) {
        for (std::size_t i = s * plans.size() / slices; i < (s + 1) * plans.size() / slices; ++i)
            slicedInputs[s].add(plans[i].path);
    });
    files::InputSet inputSet;
    for (files::InputSet& s : slicedInputs)
        inputSet.merge(std::move(s));

    struct Check {
        QStringList folded;
        QString error, cause;
        std::vector<fs::Entry> replaced;
    };
    std::vector<Check> checks(plans.size());
    const QDir dir(outDir);
    // Without an input named in it, an output there is told apart from the
    // inputs by its identity alone.
    const QString realDir = inputSet.holdsFilesIn(dir.canonicalPath()) ? dir.canonicalPath() : QString();
    // Every output is in outDir: its limit is asked once, and CheckNameLength
    // only for a name that exceeds it (or where there is none to know).
    const qsizetype maxName = fs::maxNameBytes(outDir);
    workers.forEach(plans.size(), [&](std::size_t i) {
        const Plan& plan = plans[i];
        if (!plan.error.isEmpty())
            return;
        Check& check = checks[i];
        for (const QString& name : plan.names)
            check.folded << FoldedName(name);
        check.replaced.assign(static_cast<std::size_t>(plan.names.size()), fs::Entry{});
        for (qsizetype k = 0; k < plan.names.size() && check.error.isEmpty(); ++k) {
            const QString target = dir.filePath(plan.names[k]);
            try {
                if (maxName <= 0 || fs::nameBytes(plan.names[k]) > maxName)
                    files::CheckNameLength(target, shown(target));
            } catch (const files::WriteError& e) {
                check.error = QString::fromUtf8(e.what());
                check.cause = e.cause();
                break;
            } catch (...) {
                check.error = files::UserMessage(std::current_exception());
                check.cause = files::UserCause(std::current_exception());
                break;
            }
            if (isPresent(check.folded[k]))
                check.error = claimError(target, folder, realDir, plan.names[k], inputSet, force,
                    check.replaced[static_cast<std::size_t>(k)]);
        }
    });

    NameClaims claims;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        Plan& plan = plans[i];
        if (!plan.error.isEmpty())
            continue;
        Check& check = checks[i];
        plan.error = claims.claim(plan.names, check.folded, plan.path);
        if (!plan.error.isEmpty()) {
            plan.replaced.assign(static_cast<std::size_t>(plan.names.size()), fs::Entry{});
            continue;
        }
        plan.error = std::move(check.error);
        plan.cause = std::move(check.cause);
        plan.replaced = std::move(check.replaced);
    }
}

void StagePlan(const RunContext& run, Plan& plan)
{
    if (!plan.error.isEmpty() || run.stopRequested())
        return;
    const QDir dir(run.outDir);
    const files::Staging staging = run.journaled ? files::Staging::Journaled : files::Staging::Alone;
    try {
        const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(plan.path, run.key);
        if (outcome.error)
            throw resultfile::Error(*outcome.error, outcome.cause);
        const std::vector<Output> outputs = PrepareOutputs(outcome, run.kinds, run.stopRequested);
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            const QString& name = outputs[k].name;
            if (name != plan.names.value(static_cast<qsizetype>(k)))
                throw resultfile::Error(QString::fromUtf8(msg::kInputChanged).arg(shown(plan.path)));
            const QString target = shown(dir.filePath(name));
            plan.staged.push_back(outputs[k].write ? files::StageFile(run.folder, name, outputs[k].write,
                                      false, plan.replaced[k], target, staging)
                                                   : files::StageFile(run.folder, name, outputs[k].bytes,
                                                       false, plan.replaced[k], target, staging));
        }
    } catch (...) {
        plan.discardStaged();
        plan.error = files::UserMessage(std::current_exception());
        plan.cause = files::UserCause(std::current_exception());
    }
}

void StageChunk(const RunContext& run, std::span<Plan> chunk, WorkerPool& workers)
{
    workers.forEach(chunk.size(), [&](std::size_t i) { StagePlan(run, chunk[i]); });
}

// No name is published before its data is on the disk. The files are flushed
// all at once: the file system commits them together, where one flush after
// another would wait for the disk each time. (A sync of the whole file system
// would also wait for every other program's writes.)
std::future<Flushed> SyncChunk(std::span<const Plan> chunk, WorkerPool& syncers)
{
    std::vector<std::pair<fs::Folder, QString>> written;
    for (const Plan& plan : chunk)
        for (const files::StagedFile& s : plan.staged)
            written.emplace_back(s.folder, s.temporary);
    return std::async(std::launch::async, [written = std::move(written), &syncers] {
        std::atomic<bool> durable{true};
        std::atomic<int> error{0};
        syncers.forEach(written.size(), [&](std::size_t k) {
            if (!written[k].first.syncFile(written[k].second)) {
                durable = false;
                error = fs::lastError(); // the syncer's own: the error is per thread
            }
        });
        return Flushed{durable.load(), error.load()};
    });
}

void PublishChunk(const RunContext& run, std::span<Plan> chunk, const Flushed& flushed)
{
    if (!flushed.durable)
        failChunk(chunk, flushed.error);
    std::vector<const std::vector<files::StagedFile>*> groups;
    for (const Plan& plan : chunk)
        if (plan.error.isEmpty())
            groups.push_back(&plan.staged);
    // Recorded before the first rename, or nothing is renamed.
    if (run.journaled && !groups.empty() && !files::WriteJournal(run.folder, groups))
        failChunk(chunk, fs::lastError());
    std::vector<QString> oldFiles;
    for (Plan& plan : chunk) {
        if (plan.error.isEmpty()) {
            files::PublishResult r = files::PublishTogether(plan.staged, run.force);
            if (r.status != fs::Status::Ok) {
                plan.error = publishError(r, plan.staged[r.failed].targetPath());
                plan.cause = files::SystemErrorCause(r.error);
            }
            oldFiles.insert(oldFiles.end(), r.oldFiles.begin(), r.oldFiles.end());
        }
        plan.staged.clear();
    }
    // Until the folder is synced the new names may not survive a power loss,
    // and while the journal is there the next run undoes them: then none of
    // the chunk counts as exported.
    const bool recorded
        = run.folder.sync() && (!run.journaled || groups.empty() || files::RemoveJournal(run.folder));
    if (recorded)
        files::DropOldFiles(run.folder, oldFiles);
    else
        failChunk(chunk, fs::lastError());
}

void DropChunk(std::span<Plan> chunk)
{
    for (Plan& plan : chunk)
        plan.discardStaged();
}

} // namespace exporting::batch
