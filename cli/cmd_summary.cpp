// vesk-zrt-cli summary PATH... -o OUT.csv: one CSV row per result file.
#include "command.h"

#include "export/summarytable.h"
#include "files/usertext.h"

#include <QCoreApplication>

namespace cli {
namespace {

int runSummary(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    const QString delimiterOption = QStringLiteral("delimiter");
    QChar delimiter = u',';
    if (parser.isSet(delimiterOption)) {
        const QString d = parser.value(delimiterOption);
        // A quote or a line break cannot separate fields: they are what quoting is for.
        if (d.size() != 1 || d == u'"' || d == u'\r' || d == u'\n')
            return usageError(
                QStringLiteral("--delimiter takes one character other than a quote or a line break"),
                "summary");
        delimiter = d.front();
    }

    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(globals.configFile, QCoreApplication::applicationDirPath());
    if (!key.isValid())
        return fail(key.error());

    const exporting::SummaryResult summary
        = exporting::BuildSummary(parser.positionalArguments(), key, delimiter);
    writeOutput(parser.value(QStringLiteral("output")), summary.csv);
    printFailures(summary.failures);
    return summary.failures.empty() ? kExitOk : kExitFailed;
}

const bool registered = registerCommand({
    .name = "summary",
    .summary = "one CSV row per result file, for a spreadsheet",
    .arguments = {kResultPathsArgument},
    .options = {
        {.shortName = "o",
            .longName = "output",
            .valueName = "OUT.csv",
            .help = "write the table to OUT.csv; - writes it to standard output",
            .required = true},
        {.longName = "delimiter",
            .valueName = "CHAR",
            .help = "the field delimiter, one character; ; suits a spreadsheet set to a Russian locale",
            .defaultValue = ","},
    },
    .writes = "A row for every result file that opens, in the order of the export command, under the header "
              "file,result_name,subject,norm,mean,sd,tN_np,tN_nm,tN_nadd (N = 1 to 5),below_band,above_band. "
              "UTF-8 with a byte-order mark, CR LF line ends, fields quoted where they need it, numbers with "
              "\".\". A file that fails has no row and is listed on standard error; the table is still written "
              "(whole or not at all) and the exit code is 1.",
    .run = &runSummary,
});

} // namespace
} // namespace cli
