#pragma once
// What a run over many result files reads, and how one of them failed: the
// batch export, the summary and the group window list their inputs alike.

#include <QString>
#include <QStringList>

#include <vector>

namespace exporting {

/// One input, as listed for the export: a file, or a path that failed before
/// it could be read (a folder without result files, a name that is not
/// valid in the file-name encoding, a FIFO or device).
struct BatchInput {
    QString path;
    QString error; ///< empty for a file to export
    QString cause; ///< the second line shown with error, why and what to do; empty when none is known
};

/// The files to export: each path that is not a folder as it is, and each
/// folder's *.txt and *.cry entries (any case) that are not folders, in
/// code-point order of their names. An entry that is not a regular file, or
/// whose name cannot be decoded (shown with \xHH for the bad bytes), is
/// listed with "Cannot open file" as its error, never left out.
std::vector<BatchInput> CollectInputs(const QStringList& paths);

struct BatchFailure {
    QString path;
    QString message; ///< the user's message, as raised
    QString cause; ///< the second line shown, why and what to do; empty when none is known
};

} // namespace exporting
