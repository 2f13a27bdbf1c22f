#pragma once
// The files the batch export writes for every input, as one list: another
// output is one more entry in BatchOutputs().

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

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
};

/// What the export writes per input, in this order: the report (" ZRT.txt"),
/// the chart picture (" ZRT.gif"), and with `pdf` the PDF document of both
/// (" ZRT.pdf").
const std::vector<OutputKind>& BatchOutputs(bool pdf = false);

/// The outputs of BatchOutputs(true) that are chosen, in its order: a
/// window's export lets the user pick them.
std::vector<OutputKind> ChosenOutputs(bool report, bool chart, bool pdf);

/// One output, ready to be written.
struct Output {
    QString name; ///< file name inside the output folder
    QByteArray bytes;
};

/// The output names of an Open that got through every step, in the order of `kinds`.
QStringList OutputNames(
    const resultfile::OpenOutcome& outcome, const std::vector<OutputKind>& kinds = BatchOutputs());
/// Every output of such an Open, names and bytes, in the order of `kinds`.
std::vector<Output> PrepareOutputs(
    const resultfile::OpenOutcome& outcome, const std::vector<OutputKind>& kinds = BatchOutputs());

} // namespace exporting
