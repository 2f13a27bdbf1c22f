#pragma once
// The batch export: for every result file the report and the chart picture,
// under the default names, into one folder. Files are decoded, drawn and
// encoded and written in parallel; output names are claimed in input order,
// so the outcome does not depend on the number of workers.

#include "resultfile/scramblekey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace exporting {

struct BatchOptions {
    QStringList paths; ///< result files and folders of them, in the user's order
    QString outDir; ///< where both outputs of each file go
    int jobs = 1; ///< workers that decode, draw and encode
    bool force = false; ///< replace outputs that already exist
};

/// One input, as listed for the export: a file, or a path that failed before
/// it could be read (a folder without result files, a name that does not exist).
struct BatchInput {
    QString path;
    QString error; ///< empty for a file to export
};

/// The files to export: each path that is not a folder as it is, and each
/// folder's *.txt and *.cry files (any case), in code-point order of
/// their names.
std::vector<BatchInput> CollectInputs(const QStringList& paths);

struct BatchFailure {
    QString path;
    QString message; ///< the user's message, as raised
};

struct BatchSummary {
    int exported = 0;
    std::vector<BatchFailure> failures;
};

/// Called once per input as it is done, from the workers but never two at a
/// time: how many were done before it, the total, its path and whether it
/// was exported. Inputs finish roughly, not strictly, in input order.
using BatchProgress = std::function<void(int index, int total, const QString& path, bool ok)>;

/// Exports every input. A file fails, and the export goes on, when it cannot
/// be decoded, when an output already exists (without force), when an
/// earlier file in input order took the same output name, or when a write
/// fails. outDir must exist. Needs a QGuiApplication (fonts).
BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress = {});

} // namespace exporting
