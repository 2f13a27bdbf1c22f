#include "batchexport.h"

#include "batchsteps.h"
#include "workerpool.h"

#include "files/fs.h"
#include "files/journal.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace exporting {

namespace {

// Inputs flushed to the disk together: few flushes, each one running while
// the next chunk is staged.
constexpr std::size_t kChunk = 128;
// Chunks that may be staged before the oldest unpublished one is published:
// the workers go on while a chunk is flushed and published, and the folder
// holds the temporaries of at most this many chunks.
constexpr std::size_t kAhead = 4;
// Threads that flush a chunk's files: they wait for the disk, not the CPU.
constexpr int kSyncThreads = 16;

/// Stages every plan on the workers, taken in input order, on a thread of
/// its own, never more than kAhead chunks past the last one published.
class StagingAhead {
public:
    StagingAhead(const batch::RunContext& run, std::span<batch::Plan> plans, WorkerPool& workers)
        : run_(run)
        , plans_(plans)
        , staged_((plans.size() + kChunk - 1) / kChunk, 0)
        , limit_(std::min(plans.size(), kAhead * kChunk))
        , thread_([this, &workers] { workers.forEach(plans_.size(), [this](std::size_t i) { stage(i); }); })
    { }
    ~StagingAhead() { cancel(); }
    StagingAhead(const StagingAhead&) = delete;
    StagingAhead& operator=(const StagingAhead&) = delete;

    std::size_t chunks() const { return staged_.size(); }
    std::span<batch::Plan> chunk(std::size_t c) const { return plans_.subspan(c * kChunk, chunkSize(c)); }

    /// Waits until every plan of chunk c has been staged or has failed.
    void waitFor(std::size_t c)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return staged_[c] == chunkSize(c); });
    }

    /// Chunk c is published: the room it took goes to a later one.
    void published(std::size_t c)
    {
        {
            const std::lock_guard lock(mutex_);
            limit_ = std::min(plans_.size(), (c + 1 + kAhead) * kChunk);
        }
        room_.notify_all();
    }

    /// Stages nothing more and waits for the workers; what is staged stays.
    void cancel()
    {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        room_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::size_t chunkSize(std::size_t c) const { return std::min(kChunk, plans_.size() - c * kChunk); }

    void stage(std::size_t i)
    {
        bool cancelled = false;
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return i < limit_ || cancelled_; });
            cancelled = cancelled_;
        }
        if (!cancelled)
            batch::StagePlan(run_, plans_[i]);
        bool chunkDone = false;
        {
            const std::lock_guard lock(mutex_);
            chunkDone = ++staged_[i / kChunk] == chunkSize(i / kChunk);
        }
        if (chunkDone)
            done_.notify_all();
    }

    const batch::RunContext& run_;
    const std::span<batch::Plan> plans_;
    std::mutex mutex_;
    std::condition_variable room_; ///< limit_ raised, or cancelled_
    std::condition_variable done_; ///< a chunk staged
    std::vector<std::size_t> staged_; ///< per chunk: plans staged or failed
    std::size_t limit_; ///< plans before it may be staged
    bool cancelled_ = false;
    std::thread thread_; ///< last: started once the rest is ready
};

} // namespace

BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress)
{
    const std::function<bool()> stopRequested
        = [&options] { return options.stopRequested && options.stopRequested(); };
    const auto stoppedRun = [] {
        BatchSummary stopped;
        stopped.stopped = true;
        return stopped;
    };
    // The folder is ours from before the inputs are read to the last publish: another
    // run into it waits, and what a dead run left is undone first. A folder
    // that takes no lock is written unlocked and unjournaled.
    // Held open from here on: a folder moved during the run (in a file
    // manager) gets every output still, and its old path nothing.
    const files::fs::Folder folder(options.outDir);
    const files::fs::FolderLock lock(folder, stopRequested);
    if (stopRequested())
        return stoppedRun();
    // Undone and read while the inputs are collected and decoded: with the
    // outputs of a former run there, each is a long walk through the folder. An input in
    // the folder that the undoing puts back is read again when staged, and
    // fails unless it still gives the same names.
    struct FolderRead {
        bool journaled = false;
        std::optional<std::vector<files::fs::FolderEntry>> listing;
    };
    std::future<FolderRead> reading = std::async(std::launch::async, [&folder, &lock] {
        FolderRead f;
        f.journaled = lock.held() && files::RecoverFolder(folder);
        f.listing = folder.list();
        return f;
    });
    const std::vector<BatchInput> inputs = CollectInputs(options.paths);
    const std::size_t count = inputs.size();
    const std::vector<OutputKind>& kinds = options.outputs ? *options.outputs : BatchOutputs(options.pdf);
    // One set of threads for the whole run: threads started per chunk would
    // each build their font engines again.
    WorkerPool workers(
        static_cast<int>(std::min<std::size_t>(std::max(1, options.jobs), std::max<std::size_t>(1, count))));
    WorkerPool syncers(kSyncThreads);

    std::vector<batch::Plan> plans = batch::DecodeNames(inputs, key, kinds, workers, stopRequested);
    const FolderRead read = reading.get();
    if (stopRequested())
        return stoppedRun();
    const batch::RunContext run{
        key, kinds, options.outDir, folder, options.force, read.journaled, stopRequested};
    batch::ClaimOutputs(plans, options.outDir, folder, read.listing, options.force, workers);

    // Chunk by chunk, in order: once staged, flushed to the disk while the
    // next is staged; then published and the folder synced, while the
    // workers stage the chunks after it.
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
    StagingAhead staging(run, plans, workers);
    std::future<batch::Flushed> flushing; // of the chunk before c
    for (std::size_t c = 0; c < staging.chunks(); ++c) {
        staging.waitFor(c);
        if (stopRequested()) {
            staging.cancel();
            if (flushing.valid())
                flushing.wait();
            batch::DropChunk(std::span(plans).subspan(static_cast<std::size_t>(done)));
            summary.stopped = true;
            return summary;
        }
        if (flushing.valid()) {
            publish(staging.chunk(c - 1), flushing.get());
            staging.published(c - 1);
        }
        flushing = batch::SyncChunk(staging.chunk(c), syncers);
    }
    if (flushing.valid())
        publish(staging.chunk(staging.chunks() - 1), flushing.get());
    return summary;
}

} // namespace exporting
