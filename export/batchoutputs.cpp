/*
 * Turns the choice of report, chart picture and PDF into a list of output kinds, then one decoded
 * result into a named output per kind. A kind pairs a function for the file name with one for the
 * bytes, and may add one that writes to a device. Names and contents are made from the same list
 * in the same order, so they match by position.
 */
#include "batchoutputs.h"

#include "chartpicture.h"
#include "outputnames.h"
#include "resultpdf.h"

#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QFileInfo>

namespace exporting {

namespace {

// Keeps only the last path component, so no folder part gets into an output name.
QString reportName(const QString& resultName)
{
    return QFileInfo(AnalysisDefaultName(QString(), resultName)).fileName();
}

QByteArray reportBytes(const resultfile::OpenOutcome& outcome)
{
    return outcome.report;
}

QString chartName(const QString& resultName)
{
    return QFileInfo(ChartDefaultName(QString(), resultName)).fileName();
}

QByteArray chartBytes(const resultfile::OpenOutcome& outcome)
{
    return gif::encodeGif(RenderChartPicture(outcome));
}

QString pdfName(const QString& resultName)
{
    return QFileInfo(PdfDefaultName(QString(), resultName)).fileName();
}

} // namespace

std::vector<OutputKind> BatchOutputs(bool pdf)
{
    std::vector<OutputKind> kinds{
        {&reportName, &reportBytes},
        {&chartName, &chartBytes},
    };
    if (pdf)
        kinds.push_back({&pdfName, &RenderResultPdf, &WriteResultPdf});
    return kinds;
}

std::vector<OutputKind> ChosenOutputs(bool report, bool chart, bool pdf)
{
    std::vector<OutputKind> chosen;
    if (report)
        chosen.push_back({&reportName, &reportBytes});
    if (chart)
        chosen.push_back({&chartName, &chartBytes});
    if (pdf)
        chosen.push_back({&pdfName, &RenderResultPdf});
    // Empty when all three flags are false; PrepareOutputs() then returns no outputs.
    return chosen;
}

QStringList OutputNames(const resultfile::OpenOutcome& outcome, const std::vector<OutputKind>& kinds)
{
    const QString resultName = resultfile::fromCp1251(outcome.resultName);
    QStringList names;
    for (const OutputKind& kind : kinds)
        names << kind.fileName(resultName);
    return names;
}

std::vector<Output> PrepareOutputs(
    const resultfile::OpenOutcome& outcome, const std::vector<OutputKind>& kinds, const StopRequested& stop)
{
    const QStringList names = OutputNames(outcome, kinds);
    std::vector<Output> outputs;
    outputs.reserve(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        Output& o = outputs.emplace_back(Output{names[static_cast<qsizetype>(k)], {}, {}});
        // A writer takes precedence over bytes(), and runs only when the output is written. It
        // holds outcome by reference, so outcome must outlive the returned outputs; write and stop
        // are copied.
        if (const auto write = kinds[k].write)
            o.write = [write, &outcome, stop](QIODevice& out) { write(out, outcome, stop); };
        else
            o.bytes = kinds[k].bytes(outcome);
    }
    return outputs;
}

} // namespace exporting
