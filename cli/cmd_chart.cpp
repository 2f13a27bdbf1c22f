// vesk-zrt-cli chart RESULT_FILE -o OUT.gif: the task chart as the window draws it.
#include "command.h"

#include "export/chartpicture.h"
#include "export/filewriter.h"
#include "gif/qimagebitmap.h"
#include "resultfile/resultfile.h"

#include <QCommandLineParser>

namespace cli {
namespace {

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

    const resultfile::OpenOutcome outcome = openResult(globals, parser.positionalArguments().front());
    if (outcome.error)
        return fail(*outcome.error);
    // Encoded whole before the file is touched: a failure leaves no file behind.
    exporting::WriteFileAtomically(parser.value(out), gif::encodeGif(exporting::RenderChartPicture(outcome)));
    return kExitOk;
}

const bool registered = registerCommand({"chart", "chart RESULT_FILE -o OUT.gif", &runChart, true});

} // namespace
} // namespace cli
