#include "batchoutputs.h"

#include "chartpicture.h"
#include "outputnames.h"

#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QFileInfo>

namespace exporting {

namespace {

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

} // namespace

const std::vector<OutputKind>& BatchOutputs()
{
    static const std::vector<OutputKind> kinds{
        {&reportName, &reportBytes},
        {&chartName, &chartBytes},
    };
    return kinds;
}

QStringList OutputNames(const resultfile::OpenOutcome& outcome)
{
    const QString resultName = resultfile::fromCp1251(outcome.resultName);
    QStringList names;
    for (const OutputKind& kind : BatchOutputs())
        names << kind.fileName(resultName);
    return names;
}

std::vector<Output> PrepareOutputs(const resultfile::OpenOutcome& outcome)
{
    const QStringList names = OutputNames(outcome);
    std::vector<Output> outputs;
    outputs.reserve(BatchOutputs().size());
    for (std::size_t k = 0; k < BatchOutputs().size(); ++k)
        outputs.push_back({names[static_cast<qsizetype>(k)], BatchOutputs()[k].bytes(outcome)});
    return outputs;
}

} // namespace exporting
