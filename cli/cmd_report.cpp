// vesk-zrt-cli report RESULT_FILE [-o OUT]: the report as the window builds it.
#include "command.h"

#include "export/exporterrors.h"
#include "export/filewriter.h"
#include "resultfile/resultfile.h"

#include <QCommandLineParser>

#include <cstdio>

namespace cli {
namespace {

int runReport(const GlobalOptions& globals, const QStringList& args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("RESULT_FILE"), QStringLiteral("the result file"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("write the report to OUT"), QStringLiteral("OUT"));
    parser.addOption(out);
    if (!parser.parse(args))
        return usageError(parser.errorText(), "report");
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("report takes one result file"), "report");

    const resultfile::OpenOutcome outcome = openResult(globals, parser.positionalArguments().front());
    if (outcome.error)
        return fail(*outcome.error);
    const QByteArray bytes = resultfile::ReportBytes(outcome.report);

    if (!parser.isSet(out)) {
        if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout)
                != static_cast<size_t>(bytes.size())
            || std::fflush(stdout) != 0)
            return fail(QString::fromUtf8(exporting::msg::kWriteError));
        return kExitOk;
    }
    exporting::WriteFileAtomically(parser.value(out), bytes);
    return kExitOk;
}

const bool registered = registerCommand({"report", "report RESULT_FILE [-o OUT]", &runReport, false});

} // namespace
} // namespace cli
