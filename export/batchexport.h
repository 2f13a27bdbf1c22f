#pragma once
// The batch export: for every result file its outputs (BatchOutputs(): the
// report and the chart picture, and on request the PDF document of both)
// under the default names, into one folder.
//
// What it promises: nothing is written outside the output folder (a link
// there is replaced, never followed); no input of the run is ever replaced;
// an existing file is replaced only with force, and a file that appears
// meanwhile never is; the outputs of one input are published together or not
// at all; an output is the old file or the complete new one, whatever
// happens, and any leftover is a hidden ".vesk-*.tmp" file; when the call
// returns, every output it reports as exported is on the disk. The run holds
// the folder's lock (files::fs::FolderLock) from before the inputs are read, journals
// each chunk's publish, and first undoes what a dead run's journal lists. It
// holds the folder open (files::fs::Folder): one moved meanwhile still gets
// every output, and nothing is written at its old path (on Windows it cannot
// be moved until the run ends).
//
// The run: every input is decoded and its names claimed in input order first
// (so the outcome does not depend on the number of workers, and no worker
// waits for another); then, a chunk of inputs at a time, workers render,
// encode and write temporaries without syncing; the chunk's files are then
// flushed to the disk together while the next chunk is written, and once the
// flush is done each input's outputs are renamed into place and the folder
// is synced, while the workers write the chunks after it (a few at most).

#include "batchinputs.h"
#include "batchoutputs.h"

#include "resultfile/scramblekey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace exporting {

struct BatchOptions {
    QStringList paths; ///< result files and folders of them, in the user's order
    QString outDir; ///< where the outputs of each file go
    int jobs = 1; ///< workers that decode, draw and encode
    bool force = false; ///< replace outputs that already exist
    bool pdf = false; ///< also NAME ZRT.pdf, the PDF document of report and chart
    /// What is written per input, when not BatchOutputs(pdf) (ChosenOutputs()).
    std::optional<std::vector<OutputKind>> outputs;
    /// Polled between files; when it returns true the run stops, removes its
    /// temporaries and returns what was done so far.
    std::function<bool()> stopRequested;
};

struct BatchSummary {
    int exported = 0;
    std::vector<BatchFailure> failures; ///< in input order
    bool stopped = false; ///< stopRequested ended the run early
};

/// Called once per input as it is done, on the calling thread, in input
/// order: how many were done before it, the total, its path and whether it
/// was exported (and is on the disk).
using BatchProgress = std::function<void(int index, int total, const QString& path, bool ok)>;

/// Exports every input. A file fails, and the export goes on, when it cannot
/// be decoded, when an output already exists (without force) or appears
/// meanwhile, when an output is the same file as an input of the run, when an
/// earlier file in input order took the same output name (letter case
/// ignored), or when a write fails. outDir must exist. Needs a
/// QGuiApplication (fonts).
BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress = {});

} // namespace exporting
