#include "batchexport.h"

#include "batchoutputs.h"
#include "exporterrors.h"
#include "nameclaims.h"
#include "workerpool.h"

#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "files/fs.h"
#include "files/journal.h"
#include "files/messages.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>

namespace exporting {

namespace fs = files::fs;
using fs::Kind;

namespace {

// Inputs flushed to the disk together: few flushes, each one running while
// the next chunk is staged, and a bounded number of temporaries in the folder.
constexpr std::size_t kChunk = 128;
// Threads that flush a chunk's files: they wait for the disk, not the CPU.
constexpr int kSyncThreads = 16;

// What one input is to become.
struct Plan {
    QString error; ///< empty while the input is on its way
    QStringList names; ///< claimed output names, in the order of the outputs
    std::vector<fs::Entry> replaced; ///< per name: the file it replaces (with force), else Missing
    std::vector<files::StagedFile> staged;

    /// Removes the temporaries staged so far; nothing of them is published.
    void discardStaged()
    {
        for (const files::StagedFile& f : staged)
            files::Discard(f);
        staged.clear();
    }
};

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

} // namespace

BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress)
{
    const std::vector<BatchInput> inputs = CollectInputs(options.paths);
    const std::size_t count = inputs.size();
    const QDir outDir(options.outDir);
    const std::vector<OutputKind>& kinds = options.outputs ? *options.outputs : BatchOutputs(options.pdf);
    const auto stopRequested = [&] { return options.stopRequested && options.stopRequested(); };
    std::vector<Plan> plans(count);
    // One set of threads for the whole run: threads started per chunk would
    // each build their font engines again.
    WorkerPool workers(
        static_cast<int>(std::min<std::size_t>(std::max(1, options.jobs), std::max<std::size_t>(1, count))));
    WorkerPool syncers(kSyncThreads);

    // 1. Decode every input for its output names (the outcomes are not kept:
    //    memory stays bounded by the workers, not by the run).
    workers.forEach(count, [&](std::size_t i) {
        Plan& plan = plans[i];
        plan.error = inputs[i].error;
        if (!plan.error.isEmpty() || stopRequested())
            return;
        try {
            const resultfile::OpenOutcome outcome
                = resultfile::OpenResultFile(inputs[i].path, key, resultfile::ReportChoice::Skip);
            if (outcome.error)
                plan.error = *outcome.error;
            else
                plan.names = OutputNames(outcome, kinds);
        } catch (...) {
            plan.error = files::UserMessage(std::current_exception());
        }
    });

    // The folder is ours from the claims to the last publish: another run
    // into it waits, and what a dead run left is undone first. A folder that
    // takes no lock is written unlocked and unjournaled.
    const fs::FolderLock lock(options.outDir, stopRequested);
    if (stopRequested()) {
        BatchSummary stopped;
        stopped.stopped = true;
        return stopped;
    }
    const bool journaled = lock.held() && files::RecoverFolder(options.outDir);
    const files::Staging staging = journaled ? files::Staging::Journaled : files::Staging::Alone;

    // 2. Claim the names in input order against what the folder holds, read
    //    once; inputs are told apart from outputs by device and inode.
    // Folded: on a case-insensitive folder "Ivanov ZRT.txt" is the entry
    // "ivanov zrt.txt", which may be an input.
    QSet<QString> present;
    if (const auto listing = fs::listFolder(options.outDir))
        for (const fs::FolderEntry& e : *listing)
            if (e.decodable)
                present.insert(FoldedName(e.name));
    files::InputSet inputSet;
    for (const BatchInput& input : inputs)
        inputSet.add(input.path);
    NameClaims claims;
    for (std::size_t i = 0; i < count; ++i) {
        Plan& plan = plans[i];
        if (!plan.error.isEmpty())
            continue;
        plan.error = claims.claim(plan.names, inputs[i].path);
        plan.replaced.assign(static_cast<std::size_t>(plan.names.size()), fs::Entry{});
        for (qsizetype k = 0; k < plan.names.size() && plan.error.isEmpty(); ++k) {
            const QString target = outDir.filePath(plan.names[k]);
            try {
                files::CheckNameLength(target, target);
            } catch (const files::WriteError& e) {
                plan.error = QString::fromUtf8(e.what());
                break;
            }
            if (!present.contains(FoldedName(plan.names[k])))
                continue;
            const fs::Entry there = fs::lookUp(target);
            const bool regular = there.kind == Kind::Regular;
            if (regular && inputSet.contains(target))
                plan.error = QString::fromUtf8(files::msg::kOutputIsInput).arg(target);
            else if (there.kind != Kind::Missing && !options.force)
                plan.error = QString::fromUtf8(msg::kOutputExists).arg(target);
            else if (there.kind == Kind::Directory || there.kind == Kind::Special
                || (regular && !there.ownerMayWrite()))
                plan.error = QString::fromUtf8(files::msg::kCannotCreate).arg(target);
            else if (regular)
                plan.replaced[static_cast<std::size_t>(k)] = there;
        }
    }

    // 3. A chunk at a time: stage; flush to the disk while the next chunk is
    //    staged; then publish and sync the folder.
    BatchSummary summary;
    int done = 0;
    const auto stage = [&](std::size_t begin, std::size_t end) {
        workers.forEach(end - begin, [&](std::size_t offset) {
            const std::size_t i = begin + offset;
            Plan& plan = plans[i];
            if (!plan.error.isEmpty() || stopRequested())
                return;
            try {
                const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(inputs[i].path, key);
                if (outcome.error)
                    throw resultfile::Error(*outcome.error);
                const std::vector<Output> outputs = PrepareOutputs(outcome, kinds, stopRequested);
                for (std::size_t k = 0; k < outputs.size(); ++k) {
                    if (outputs[k].name != plan.names[static_cast<qsizetype>(k)])
                        throw resultfile::Error(QString::fromUtf8(msg::kInputChanged).arg(inputs[i].path));
                    const QString target = outDir.filePath(outputs[k].name);
                    plan.staged.push_back(outputs[k].write ? files::StageFile(target, outputs[k].write, false,
                                              plan.replaced[k], target, staging)
                                                           : files::StageFile(target, outputs[k].bytes, false,
                                                               plan.replaced[k], target, staging));
                }
            } catch (...) {
                plan.discardStaged();
                plan.error = files::UserMessage(std::current_exception());
            }
        });
    };
    // No name is published before its data is on the disk. The files are
    // flushed all at once: the file system commits them together, where one
    // flush after another would wait for the disk each time. (A sync of the
    // whole file system would also wait for every other program's writes.)
    const auto flush = [&](std::size_t begin, std::size_t end) {
        QStringList written;
        for (std::size_t i = begin; i < end; ++i)
            for (const files::StagedFile& s : plans[i].staged)
                written << s.temporary;
        return std::async(std::launch::async, [written, &syncers] {
            std::atomic<bool> durable{true};
            syncers.forEach(static_cast<std::size_t>(written.size()), [&](std::size_t k) {
                if (!fs::syncFile(written[static_cast<qsizetype>(k)]))
                    durable = false;
            });
            return durable.load();
        });
    };
    const auto discard = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            plans[i].discardStaged();
    };
    const auto failChunk = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (plans[i].error.isEmpty()) {
                plans[i].discardStaged();
                plans[i].error = QString::fromUtf8(files::msg::kWriteError);
            }
    };
    const auto publish = [&](std::size_t begin, std::size_t end, bool durable) {
        if (!durable)
            failChunk(begin, end);
        std::vector<const std::vector<files::StagedFile>*> groups;
        for (std::size_t i = begin; i < end; ++i)
            if (plans[i].error.isEmpty())
                groups.push_back(&plans[i].staged);
        // Recorded before the first rename, or nothing is renamed.
        if (journaled && !groups.empty() && !files::WriteJournal(options.outDir, groups))
            failChunk(begin, end);
        std::vector<QString> oldFiles;
        for (std::size_t i = begin; i < end; ++i) {
            Plan& plan = plans[i];
            if (plan.error.isEmpty()) {
                files::PublishResult r = files::PublishTogether(plan.staged, options.force);
                if (r.status != fs::Status::Ok)
                    plan.error = publishError(r, plan.staged[r.failed].target);
                oldFiles.insert(oldFiles.end(), r.oldFiles.begin(), r.oldFiles.end());
            }
            plan.staged.clear();
        }
        // Until the folder is synced the new names may not survive a power
        // loss, and while the journal is there the next run undoes them:
        // then none of the chunk counts as exported.
        const bool recorded = fs::syncFolder(options.outDir)
            && (!journaled || groups.empty() || files::RemoveJournal(options.outDir));
        if (recorded) {
            files::DropOldFiles(oldFiles);
        } else {
            for (std::size_t i = begin; i < end; ++i)
                if (plans[i].error.isEmpty())
                    plans[i].error = QString::fromUtf8(files::msg::kWriteError);
        }
        for (std::size_t i = begin; i < end; ++i) {
            const bool ok = plans[i].error.isEmpty();
            if (ok)
                ++summary.exported;
            else
                summary.failures.push_back({inputs[i].path, plans[i].error});
            if (progress)
                progress(done, static_cast<int>(count), inputs[i].path, ok);
            ++done;
        }
    };
    // The chunk being flushed while the next one is staged.
    std::size_t flushingBegin = 0, flushingEnd = 0;
    std::future<bool> flushing;
    for (std::size_t begin = 0; begin < count; begin += kChunk) {
        const std::size_t end = std::min(count, begin + kChunk);
        stage(begin, end);
        if (stopRequested()) {
            discard(begin, end);
            if (flushing.valid()) {
                flushing.wait();
                discard(flushingBegin, flushingEnd);
            }
            summary.stopped = true;
            return summary;
        }
        if (flushing.valid())
            publish(flushingBegin, flushingEnd, flushing.get());
        flushingBegin = begin;
        flushingEnd = end;
        flushing = flush(begin, end);
    }
    if (flushing.valid())
        publish(flushingBegin, flushingEnd, flushing.get());
    return summary;
}

} // namespace exporting
