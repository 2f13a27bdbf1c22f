#pragma once
// The steps of the batch export (RunBatchExport), each on its own so that it
// can be tested: decode the inputs for their names, claim the names in the
// folder, and per chunk of inputs stage, sync, then publish or drop.

#include "batchinputs.h"
#include "batchoutputs.h"
#include "workerpool.h"

#include "files/atomicwriter.h"
#include "files/fs.h"
#include "resultfile/scramblekey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>
#include <span>
#include <vector>

namespace exporting::batch {

/// What one input is to become.
struct Plan {
    QString path; ///< the input
    QString error; ///< empty while the input is on its way
    QString cause; ///< the error's second line, when one is known
    QStringList names; ///< claimed output names, in the order of the outputs
    std::vector<files::fs::Entry> replaced; ///< per name: the file it replaces (with force), else Missing
    std::vector<files::StagedFile> staged;

    /// Removes the temporaries staged so far; nothing of them is published.
    void discardStaged();
};

/// What every chunk of one run is written with.
struct RunContext {
    const resultfile::ScrambleKey& key;
    const std::vector<OutputKind>& kinds;
    QString outDir;
    /// outDir held open: every output is staged, published and synced
    /// through it, so a folder moved during the run still gets them all.
    files::fs::Folder folder;
    bool force = false;
    bool journaled = false; ///< the folder's lock is held and each publish is journaled
    std::function<bool()> stopRequested; ///< never empty
};

/// One plan per input, with the input's error or else its output names (the
/// decoded outcomes are not kept: memory stays bounded by the workers).
std::vector<Plan> DecodeNames(const std::vector<BatchInput>& inputs, const resultfile::ScrambleKey& key,
    const std::vector<OutputKind>& kinds, WorkerPool& workers, const std::function<bool()>& stopRequested);

/// Claims the names in input order against each other and against what
/// outDir holds: a plan fails on a name taken by an earlier input, too long,
/// that is an input of the run, that exists (without force), or that cannot
/// be replaced; else each existing name is noted in replaced. The folder is
/// looked up on the workers; the outcome does not depend on their number.
void ClaimOutputs(std::span<Plan> plans, const QString& outDir, bool force, WorkerPool& workers);
/// ClaimOutputs with outDir's listing (fs::listFolder) already read, and
/// its entries looked up through folder, outDir held open.
void ClaimOutputs(std::span<Plan> plans, const QString& outDir, const files::fs::Folder& folder,
    const std::optional<std::vector<files::fs::FolderEntry>>& listing, bool force, WorkerPool& workers);

/// Renders and writes the plan's temporaries, unsynced, unless it has failed
/// or a stop is requested. A plan that fails on the way keeps none of them.
void StagePlan(const RunContext& run, Plan& plan);

/// StagePlan for each plan of the chunk, on the workers.
void StageChunk(const RunContext& run, std::span<Plan> chunk, WorkerPool& workers);

/// Whether a chunk's temporaries reached the disk, and if not, why.
struct Flushed {
    bool durable = true;
    int error = 0; ///< the system's error number of a failed flush, 0 when none is known
};

/// Flushes the chunk's temporaries to the disk, all at once, on syncers;
/// the future tells whether every one of them is durable.
std::future<Flushed> SyncChunk(std::span<const Plan> chunk, WorkerPool& syncers);

/// Renames each unfailed plan's outputs into place (journaled when
/// run.journaled) and syncs the folder; a plan fails with the write error,
/// and the system's cause, when its data or its names are not durable.
void PublishChunk(const RunContext& run, std::span<Plan> chunk, const Flushed& flushed);

/// Removes the chunk's temporaries (a stopped run).
void DropChunk(std::span<Plan> chunk);

} // namespace exporting::batch
