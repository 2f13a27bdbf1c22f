#pragma once
// The files the batch export writes for every input, as one list: another
// output is one more entry in BatchOutputs().

#include "reportpdf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

namespace resultfile {
struct OpenOutcome;
}

namespace exporting {

/// One file written for every input.
struct OutputKind {
    /// Its name in the output folder for a result name (decoded, not yet made
    /// safe).
    QString (*fileName)(const QString& resultName);
    /// Its bytes for an Open that got through every step; safe to call from
    /// several threads at once. Throws what drawing or encoding throws.
    QByteArray (*bytes)(const resultfile::OpenOutcome& outcome);
    /// Instead of bytes, for an output that may be larger than is wise to
    /// hold (the PDF document): writes it into a device; null for the others.
    void (*write)(QIODevice& out, const resultfile::OpenOutcome& outcome, const StopRequested& stop)
        = nullptr;
};

/// What the export writes per input, in this order: the report (" ZRT.txt"),
/// the chart picture (" ZRT.gif"), and with `pdf` the PDF document of both
/// (" ZRT.pdf").
std::vector<OutputKind> BatchOutputs(bool pdf = false);

/// The outputs of BatchOutputs(true) that are chosen, in its order: a
/// window's export lets the user pick them.
std::vector<OutputKind> ChosenOutputs(bool report, bool chart, bool pdf);

/// One output, ready to be written.
struct Output {
    QString name; ///< file name inside the output folder
    QByteArray bytes;
    /// For a written kind, what writes it (bytes then stay empty); it refers
    /// to the Open's outcome, which must outlive it.
    std::function<void(QIODevice&)> write;
};

/// The output names of an Open that got through every step, in the order of `kinds`.
QStringList OutputNames(
    const resultfile::OpenOutcome& outcome, const std::vector<OutputKind>& kinds = BatchOutputs());
/// Every output of such an Open, names and bytes (or writers, which poll
/// `stop`), in the order of `kinds`.
std::vector<Output> PrepareOutputs(const resultfile::OpenOutcome& outcome,
    const std::vector<OutputKind>& kinds = BatchOutputs(), const StopRequested& stop = {});

} // namespace exporting
