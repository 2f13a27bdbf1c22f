#include "batchexport.h"

#include "batchsteps.h"
#include "workerpool.h"

#include "files/fs.h"
#include "files/journal.h"

#include <algorithm>
#include <future>
#include <span>

namespace exporting {

namespace {

// Inputs flushed to the disk together: few flushes, each one running while
// the next chunk is staged, and a bounded number of temporaries in the folder.
constexpr std::size_t kChunk = 128;
// Threads that flush a chunk's files: they wait for the disk, not the CPU.
constexpr int kSyncThreads = 16;

} // namespace

BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress)
{
    const std::vector<BatchInput> inputs = CollectInputs(options.paths);
    const std::size_t count = inputs.size();
    const std::vector<OutputKind>& kinds = options.outputs ? *options.outputs : BatchOutputs(options.pdf);
    const std::function<bool()> stopRequested
        = [&options] { return options.stopRequested && options.stopRequested(); };
    // One set of threads for the whole run: threads started per chunk would
    // each build their font engines again.
    WorkerPool workers(
        static_cast<int>(std::min<std::size_t>(std::max(1, options.jobs), std::max<std::size_t>(1, count))));
    WorkerPool syncers(kSyncThreads);

    std::vector<batch::Plan> plans = batch::DecodeNames(inputs, key, kinds, workers, stopRequested);

    // The folder is ours from the claims to the last publish: another run
    // into it waits, and what a dead run left is undone first. A folder that
    // takes no lock is written unlocked and unjournaled.
    // Held open from here on: a folder moved during the run (in a file
    // manager) gets every output still, and its old path nothing.
    const files::fs::Folder folder(options.outDir);
    const files::fs::FolderLock lock(folder, stopRequested);
    if (stopRequested()) {
        BatchSummary stopped;
        stopped.stopped = true;
        return stopped;
    }
    const batch::RunContext run{key, kinds, options.outDir, folder, options.force,
        lock.held() && files::RecoverFolder(folder), stopRequested};
    batch::ClaimOutputs(plans, options.outDir, options.force);

    // A chunk at a time: stage; flush to the disk while the next chunk is
    // staged; then publish and sync the folder.
    BatchSummary summary;
    int done = 0;
    const auto publish = [&](std::span<batch::Plan> chunk, const batch::Flushed& flushed) {
        batch::PublishChunk(run, chunk, flushed);
        for (const batch::Plan& plan : chunk) {
            const bool ok = plan.error.isEmpty();
            if (ok)
                ++summary.exported;
            else
                summary.failures.push_back({plan.path, plan.error, plan.cause});
            if (progress)
                progress(done, static_cast<int>(count), plan.path, ok);
            ++done;
        }
    };
    // The chunk being flushed while the next one is staged.
    std::span<batch::Plan> flushingChunk;
    std::future<batch::Flushed> flushing;
    for (std::size_t begin = 0; begin < count; begin += kChunk) {
        const std::span<batch::Plan> chunk = std::span(plans).subspan(begin, std::min(kChunk, count - begin));
        batch::StageChunk(run, chunk, workers);
        if (stopRequested()) {
            batch::DropChunk(chunk);
            if (flushing.valid()) {
                flushing.wait();
                batch::DropChunk(flushingChunk);
            }
            summary.stopped = true;
            return summary;
        }
        if (flushing.valid())
            publish(flushingChunk, flushing.get());
        flushingChunk = chunk;
        flushing = batch::SyncChunk(chunk, syncers);
    }
    if (flushing.valid())
        publish(flushingChunk, flushing.get());
    return summary;
}

} // namespace exporting
