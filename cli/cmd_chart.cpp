// vesk-zrt-cli chart RESULT_FILE -o OUT.gif: the task chart as the window draws it.
#include "command.h"

#include "export/chartpicture.h"
#include "gif/qimagebitmap.h"
#include "resultfile/resultfile.h"

namespace cli {
namespace {

int runChart(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    const resultfile::OpenOutcome outcome
        = openResult(globals, parser.positionalArguments().front(), resultfile::ReportChoice::Skip);
    if (outcome.error)
        return fail(*outcome.error, outcome.cause);
    // Encoded whole before the file is touched: a failure leaves no file behind.
    writeOutput(
        parser.value(QStringLiteral("output")), gif::encodeGif(exporting::RenderChartPicture(outcome)));
    return kExitOk;
}

const bool registered = registerCommand({
    .name = "chart",
    .summary = "the task chart of one result file, as a GIF picture",
    .arguments = {kResultFileArgument},
    .options = {{.shortName = "o",
        .longName = "output",
        .valueName = "OUT.gif",
        .help = "write the chart picture to OUT.gif (- for standard output)",
        .required = true}},
    .writes = "The task chart as the window draws it, 1023 x 369 pixels, as a GIF 87a picture. OUT.gif is "
              "replaced only by a complete file; on a failure an existing one is left as it was.",
    .run = &runChart,
    .needsGui = true,
});

} // namespace
} // namespace cli
