// vesk-zrt-cli pdf RESULT_FILE -o OUT.pdf: report and chart on A4 pages.
#include "command.h"

#include "export/resultpdf.h"
#include "files/temporaries.h"
#include "platform/signals.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QIODevice>

namespace cli {
namespace {

int runPdf(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    // The default ReportChoice builds the report as well, which the document prints below the
    // chart. The unmarked RESULT_FILE means exactly one argument gets this far, so front() has an
    // element.
    const resultfile::OpenOutcome outcome = openResult(globals, parser.positionalArguments().front());
    if (outcome.error)
        return fail(*outcome.error, outcome.cause);
    // Ctrl-C or a kill ends even a long document at once, leaving no file.
    platform::catchInterrupts(&files::RemoveTemporaries);
    // RenderStopped leaves through writeOutput(), so a half-drawn document does not end like a
    // finished one. Only this exception is caught here; others, such as a files::WriteError, go on
    // to the caller.
    try {
        writeOutput(parser.value(QStringLiteral("output")), [&](QIODevice& out) {
            exporting::WriteResultPdf(out, outcome, [] { return platform::interruptSignal() != 0; });
        });
    } catch (const exporting::RenderStopped&) {
        // The exit code comes from the signal that was caught, not from kExitFailed, so a script
        // can tell an interrupted run from a failed one.
        return platform::exitCodeForSignal(platform::interruptSignal());
    }
    return kExitOk;
}

const bool registered = registerCommand({
    .name = "pdf",
    .summary = "the report and the task chart of one result file on A4 pages, as a PDF document",
    .arguments = {kResultFileArgument},
    .options = {{.shortName = "o",
        .longName = "output",
        .valueName = "OUT.pdf",
        .help = "write the PDF document to OUT.pdf (- for standard output)",
        .required = true}},
    .writes
    = "A4 pages with 15 mm margins: the task chart across the top of page 1, drawn as vectors, the "
      "report below it in a monospace font at 10 pt, long lines wrapped, continued on further pages, "
      "the page number at each page's foot. The text is searchable, in embedded fonts; the document's "
      "title is the result's name. OUT.pdf is replaced only by a complete file; on a failure an "
      "existing one is left as it was.",
    .run = &runPdf,
    .needsGui = true,
});

} // namespace
} // namespace cli
