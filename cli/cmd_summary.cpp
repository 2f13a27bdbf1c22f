// vesk-zrt-cli summary PATH... -o OUT: the group table, as .xlsx or CSV.
#include "command.h"

#include "export/summarydocument.h"

#include <QCoreApplication>
#include <QDateTime>

namespace cli {
namespace {

/// Reads the format and the CSV's separators into options from -o, --format,
/// --decimal and --delimiter; returns kExitOk, or usageError()'s code.
int readFormat(const QCommandLineParser& parser, exporting::SummaryOptions& options)
{
    const QString out = parser.value(QStringLiteral("output"));
    // Empty when the name does not tell the format; CSV is then the starting choice, which
    // --format may change.
    const std::optional<exporting::SummaryFormat> byName = exporting::SummaryFormatOfName(out);
    options.format = byName.value_or(exporting::SummaryFormat::Csv);
    if (parser.isSet(QStringLiteral("format"))) {
        const QString f = parser.value(QStringLiteral("format"));
        // declaredUsageError() has already refused anything but csv and xlsx, so whatever is not
        // xlsx is csv.
        const auto chosen
            = f == QLatin1String("xlsx") ? exporting::SummaryFormat::Xlsx : exporting::SummaryFormat::Csv;
        // Only a name that tells a format can disagree: OUT.xlsx with --format csv is a usage
        // error, while a dash with --format xlsx gives a workbook on standard output.
        if (byName && *byName != chosen)
            return usageError(
                QStringLiteral("--format %1 does not match the name %2").arg(f, out), "summary");
        options.format = chosen;
    }

    const bool delimiterSet = parser.isSet(QStringLiteral("delimiter"));
    const bool decimalSet = parser.isSet(QStringLiteral("decimal"));
    // The workbook case ends inside this block, so the separator checks further down apply to CSV
    // alone.
    if (options.format == exporting::SummaryFormat::Xlsx) {
        if (delimiterSet || decimalSet)
            return usageError(
                QStringLiteral("--delimiter and --decimal are for CSV; a workbook has neither"), "summary");
        // Reproducible workbooks: the creation time a build or a test fixes.
        bool ok = false;
        // When the variable is unset or not a whole number, ok is false and the creation time
        // keeps what SummaryOptions gave it.
        const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
        if (ok)
            options.workbook.created = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
        return kExitOk;
    }

    // --decimal is handled before --delimiter because it may change the delimiter too; an explicit
    // --delimiter then overrides that. With --decimal , alone fields are split by a semicolon, and
    // with --delimiter | added by a bar.
    if (decimalSet) {
        // The declared choices admit only a point or a comma, so the value is not empty and
        // front() has a character.
        options.csv.decimal = parser.value(QStringLiteral("decimal")).front();
        // What a spreadsheet set to a Russian locale reads without being told.
        if (options.csv.decimal == u',')
            options.csv.delimiter = u';';
    }
    if (delimiterSet) {
        // size() counts UTF-16 units, so an empty value is refused and so is a character beyond
        // the first 65536 code points, which takes two units.
        const QString d = parser.value(QStringLiteral("delimiter"));
        // A quote or a line break cannot separate fields: they are what quoting is for.
        if (d.size() != 1 || d == u'"' || d == u'\r' || d == u'\n')
            return usageError(
                QStringLiteral("--delimiter takes one character other than a quote or a line break"),
                "summary");
        options.csv.delimiter = d.front();
    }
    // Compared last, when both values are final, so it catches a clash whichever option caused it,
    // such as --decimal , with --delimiter , as well.
    if (options.csv.delimiter == options.csv.decimal)
        return usageError(QStringLiteral("--delimiter %1 is also the decimal separator; choose another")
                              .arg(options.csv.delimiter),
            "summary");
    return kExitOk;
}

// Usage errors come first, then the key, then the result files; the output is written only once
// the whole table has been built.
int runSummary(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    exporting::SummaryOptions options;
    if (const int code = readFormat(parser, options); code != kExitOk)
        return code;

    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(globals.configFile, QCoreApplication::applicationDirPath());
    if (!key.isValid())
        return fail(key.error());

    const exporting::SummaryTable table = exporting::BuildSummary(parser.positionalArguments(), key);
    // The document is complete in memory before writeOutput() touches OUT. If writing throws, the
    // list of failed files below is not printed.
    writeOutput(parser.value(QStringLiteral("output")), exporting::SummaryDocument(table, options));
    printFailures(table.failures);
    // Files that failed do not hold back the table, but they still turn the exit code into 1.
    return table.failures.empty() ? kExitOk : kExitFailed;
}

// The choices given here are checked before runSummary starts, and readFormat relies on that when
// it reads --format and --decimal.
const bool registered = registerCommand({
    .name = "summary",
    .summary = "the group table: a row per result file, as .xlsx or CSV",
    .arguments = {kResultPathsArgument},
    .options = {
        {.shortName = "o",
            .longName = "output",
            .valueName = "OUT",
            .help = "write the table to OUT: a workbook when OUT ends in .xlsx, else CSV; - writes it to "
                    "standard output",
            .required = true},
        {.longName = "format",
            .valueName = "csv|xlsx",
            .help = "the format where OUT's name does not say (as with -o -)",
            .defaultValue = "by OUT's extension, else csv",
            .choices = {"csv", "xlsx"}},
        {.longName = "decimal",
            .valueName = "SEP",
            .help = "CSV: . or , before a number's fraction; , also makes ; the delimiter",
            .defaultValue = ".",
            .choices = {".", ","}},
        {.longName = "delimiter",
            .valueName = "CHAR",
            .help = "CSV: the field delimiter, one character other than the decimal separator",
            .defaultValue = ", (; with --decimal ,)"},
    },
    .writes = "A row for every result file that opens, in the order of the export command, under the header "
              "file,result_name,subject,norm,mean,sd,tN_np,tN_nm,tN_nadd (N = 1 to 5),below_band,above_band,"
              "below_count,above_count. Which format for which program: .xlsx for a spreadsheet (numbers are "
              "number cells in any locale; sheets for the files that failed and for what each column holds); "
              "CSV with --decimal , for the import dialog of a spreadsheet set to a Russian locale; the default "
              "CSV for R or pandas (read it as utf-8-sig). The CSV is UTF-8 with a byte-order mark, CR LF line "
              "ends, a field quoted when it holds , ; a tab, a quote or a line break, and a text that starts "
              "with = + - @ a tab or CR preceded by ' so that no spreadsheet runs it. A file that fails has no "
              "row and is listed on standard error; the table is still written (whole or not at all) and the "
              "exit code is 1.",
    .run = &runSummary,
});

} // namespace
} // namespace cli
