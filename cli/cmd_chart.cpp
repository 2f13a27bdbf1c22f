// vesk-zrt-cli chart RESULT_FILE -o OUT.png: the task chart as the window draws it.
#include "command.h"

#include "chart/chartgeometry.h"
#include "chart/chartmodel.h"
#include "chart/chartpainter.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

namespace cli {
namespace {

constexpr char kCannotCreate[] = "Cannot create file %1";
constexpr char kWriteError[] = "Stream write error";

int runChart(const GlobalOptions& globals, const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("RESULT_FILE"), QStringLiteral("the result file"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("write the chart picture to OUT"), QStringLiteral("OUT"));
    parser.addOption(out);
    if (!parser.parse(args))
        return usageError(parser.errorText(), "chart");
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("chart takes one result file"), "chart");
    if (!parser.isSet(out) || parser.value(out).isEmpty())
        return usageError(QStringLiteral("chart needs -o OUT"), "chart");

    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(globals.configFile, QCoreApplication::applicationDirPath());
    const resultfile::OpenOutcome outcome
        = resultfile::OpenResultFile(parser.positionalArguments().front(), key);
    if (outcome.error)
        return fail(resultfile::DisplayMessage(*outcome.error));

    chart::ChartModel model;
    model.fill(outcome.text, outcome.mean, outcome.sd, resultfile::fromCp1251(outcome.subjectInfo));
    const QImage image = chart::renderChart(model, QSize(chart::kChartWidth, chart::kChartHeight));

    // Encode first, so that a failure leaves no file and an existing one intact.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return fail(QString::fromUtf8(kWriteError));

    const QString target = parser.value(out);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(resultfile::DisplayMessage(QString::fromUtf8(kCannotCreate).arg(target)));
    if (file.write(png) != png.size() || !file.commit())
        return fail(QString::fromUtf8(kWriteError));
    return kExitOk;
}

const bool registered = registerCommand({"chart", "chart RESULT_FILE -o OUT.png", &runChart, true});

} // namespace
} // namespace cli
