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

namespace exporting::batch {

namespace fs = files::fs;
using fs::Kind;

namespace {

QString publishError(const files::PublishResult& r, const QString& target)
{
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
        error += u'\n' + QString::fromUtf8(msg::kOldFileKept).arg(k.target, k.at);
    return error;
}

/// Fails every plan of the chunk still on its way with the write error.
void failChunk(std::span<Plan> chunk)
{
    for (Plan& plan : chunk)
        if (plan.error.isEmpty()) {
            plan.discardStaged();
            plan.error = QString::fromUtf8(files::msg::kWriteError);
        }
}

/// Why target, which the folder holds, cannot be an output, or empty.
QString claimError(const QString& target, const files::InputSet& inputs, bool force, fs::Entry& replaced)
{
    const fs::Entry there = fs::lookUp(target);
    const bool regular = there.kind == Kind::Regular;
    if (regular && inputs.contains(target))
        return QString::fromUtf8(files::msg::kOutputIsInput).arg(target);
    if (there.kind != Kind::Missing && !force)
        return QString::fromUtf8(msg::kOutputExists).arg(target);
    if (there.kind == Kind::Directory || there.kind == Kind::Special || (regular && !there.ownerMayWrite()))
        return QString::fromUtf8(files::msg::kCannotCreate).arg(target);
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

void ClaimOutputs(std::span<Plan> plans, const QString& outDir, bool force)
{
    // The folder is read once; inputs are told apart from outputs by device
    // and inode. Folded: on a case-insensitive folder "Ivanov ZRT.txt" is the
    // entry "ivanov zrt.txt", which may be an input.
    QSet<QString> present;
    if (const auto listing = fs::listFolder(outDir))
        for (const fs::FolderEntry& e : *listing)
            if (e.decodable)
                present.insert(FoldedName(e.name));
    files::InputSet inputSet;
    for (const Plan& plan : plans)
        inputSet.add(plan.path);
    const QDir dir(outDir);
    NameClaims claims;
    for (Plan& plan : plans) {
        if (!plan.error.isEmpty())
            continue;
        plan.error = claims.claim(plan.names, plan.path);
        plan.replaced.assign(static_cast<std::size_t>(plan.names.size()), fs::Entry{});
        for (qsizetype k = 0; k < plan.names.size() && plan.error.isEmpty(); ++k) {
            const QString target = dir.filePath(plan.names[k]);
            try {
                files::CheckNameLength(target, target);
            } catch (const files::WriteError& e) {
                plan.error = QString::fromUtf8(e.what());
                plan.cause = e.cause();
                break;
            }
            if (present.contains(FoldedName(plan.names[k])))
                plan.error = claimError(target, inputSet, force, plan.replaced[static_cast<std::size_t>(k)]);
        }
    }
}

void StageChunk(const RunContext& run, std::span<Plan> chunk, WorkerPool& workers)
{
    const QDir dir(run.outDir);
    const files::Staging staging = run.journaled ? files::Staging::Journaled : files::Staging::Alone;
    workers.forEach(chunk.size(), [&](std::size_t i) {
        Plan& plan = chunk[i];
        if (!plan.error.isEmpty() || run.stopRequested())
            return;
        try {
            const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(plan.path, run.key);
            if (outcome.error)
                throw resultfile::Error(*outcome.error, outcome.cause);
            const std::vector<Output> outputs = PrepareOutputs(outcome, run.kinds, run.stopRequested);
            for (std::size_t k = 0; k < outputs.size(); ++k) {
                if (outputs[k].name != plan.names.value(static_cast<qsizetype>(k)))
                    throw resultfile::Error(QString::fromUtf8(msg::kInputChanged).arg(plan.path));
                const QString target = dir.filePath(outputs[k].name);
                plan.staged.push_back(outputs[k].write
                        ? files::StageFile(target, outputs[k].write, false, plan.replaced[k], target, staging)
                        : files::StageFile(
                            target, outputs[k].bytes, false, plan.replaced[k], target, staging));
            }
        } catch (...) {
            plan.discardStaged();
            plan.error = files::UserMessage(std::current_exception());
            plan.cause = files::UserCause(std::current_exception());
        }
    });
}

// No name is published before its data is on the disk. The files are flushed
// all at once: the file system commits them together, where one flush after
// another would wait for the disk each time. (A sync of the whole file system
// would also wait for every other program's writes.)
std::future<bool> SyncChunk(std::span<const Plan> chunk, WorkerPool& syncers)
{
    QStringList written;
    for (const Plan& plan : chunk)
        for (const files::StagedFile& s : plan.staged)
            written << s.temporary;
    return std::async(std::launch::async, [written, &syncers] {
        std::atomic<bool> durable{true};
        syncers.forEach(static_cast<std::size_t>(written.size()), [&](std::size_t k) {
            if (!fs::syncFile(written[static_cast<qsizetype>(k)]))
                durable = false;
        });
        return durable.load();
    });
}

void PublishChunk(const RunContext& run, std::span<Plan> chunk, bool durable)
{
    if (!durable)
        failChunk(chunk);
    std::vector<const std::vector<files::StagedFile>*> groups;
    for (const Plan& plan : chunk)
        if (plan.error.isEmpty())
            groups.push_back(&plan.staged);
    // Recorded before the first rename, or nothing is renamed.
    if (run.journaled && !groups.empty() && !files::WriteJournal(run.outDir, groups))
        failChunk(chunk);
    std::vector<QString> oldFiles;
    for (Plan& plan : chunk) {
        if (plan.error.isEmpty()) {
            files::PublishResult r = files::PublishTogether(plan.staged, run.force);
            if (r.status != fs::Status::Ok)
                plan.error = publishError(r, plan.staged[r.failed].target);
            oldFiles.insert(oldFiles.end(), r.oldFiles.begin(), r.oldFiles.end());
        }
        plan.staged.clear();
    }
    // Until the folder is synced the new names may not survive a power loss,
    // and while the journal is there the next run undoes them: then none of
    // the chunk counts as exported.
    const bool recorded = fs::syncFolder(run.outDir)
        && (!run.journaled || groups.empty() || files::RemoveJournal(run.outDir));
    if (recorded)
        files::DropOldFiles(oldFiles);
    else
        failChunk(chunk);
}

void DropChunk(std::span<Plan> chunk)
{
    for (Plan& plan : chunk)
        plan.discardStaged();
}

} // namespace exporting::batch
