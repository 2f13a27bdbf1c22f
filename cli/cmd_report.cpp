// vesk-zrt-cli report RESULT_FILE [-o OUT]: the report as the window builds it.
#include "command.h"

#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

namespace cli {
namespace {

int runReport(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    const QString out = QStringLiteral("output");
    // Called without a ReportChoice, so the report is built; it is the whole output here.
    const resultfile::OpenOutcome outcome = openResult(globals, parser.positionalArguments().front());
    if (outcome.error)
        return fail(*outcome.error, outcome.cause);
    // A reference into outcome, which must stay alive until the output is written.
    const QByteArray& bytes = outcome.report;

    // Without -o the parser would give an empty value, as the default in the table is only help
    // wording, so the dash for standard output is put in here. fromCp1251 serves a Windows console
    // only; elsewhere the bytes go out unconverted.
    writeTextOutput(
        parser.isSet(out) ? parser.value(out) : QStringLiteral("-"), bytes, &resultfile::fromCp1251);
    return kExitOk;
}

const bool registered = registerCommand({
    .name = "report",
    .summary = "the report of one result file, as the window shows it",
    .arguments = {kResultFileArgument},
    .options = {{.shortName = "o",
        .longName = "output",
        .valueName = "OUT",
        .help = "write the report to OUT (- for standard output)",
        .defaultValue = "standard output"}},
    .writes = "The report's text in Windows-1251, every line ending in CR LF. OUT is replaced only by a "
              "complete file; on a failure an existing OUT is left as it was.",
    .run = &runReport,
});

} // namespace
} // namespace cli
