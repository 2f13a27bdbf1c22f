// vesk-zrt-cli help [COMMAND]: the same texts as --help and COMMAND --help.
#include "command.h"
#include "commands.h"

#include <QCoreApplication>

namespace cli {
namespace {

// Used for the registration and for usageError(), so the usage line shown belongs to a registered
// command.
constexpr const char* kName = "help";

int runHelp(const GlobalOptions&, const QCommandLineParser& parser)
{
    // The name in brackets makes the argument optional, so declaredUsageError() lets through none
    // or one.
    const QStringList positional = parser.positionalArguments();
    QString text;
    if (positional.isEmpty()) {
        text = toolHelp(QCoreApplication::applicationDirPath());
    } else {
        const Command* command = findCommand(positional.front());
        if (!command)
            return usageError(QStringLiteral("unknown command %1").arg(positional.front()), kName);
        text = commandHelp(*command);
    }
    // The exit code is printOut()'s, so help sent into a closed pipe counts as a failure.
    return printOut(text);
}

const bool registered = registerCommand({
    .name = kName,
    .summary = "the usage, options and outputs of COMMAND; without one, this list",
    .arguments = {{.name = "[COMMAND]", .help = "the command to describe"}},
    .writes = "The help text to standard output.",
    .run = &runHelp,
});

} // namespace
} // namespace cli
