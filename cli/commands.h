#pragma once
// The table of commands and everything made from it: the parser of a
// command's arguments, its usage line and the help texts.

#include "command.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <vector>

namespace cli {

/// Every registered command, in the order the help lists them (by name,
/// help last).
std::vector<const Command*> commands();
/// The command called `name`, or nullptr.
const Command* findCommand(const QString& name);

/// Adds the command's options, and -h/--help, to `parser`.
void addCommandOptions(QCommandLineParser& parser, const Command& command);

/// "vesk-zrt-cli [--config FILE] chart RESULT_FILE -o OUT.gif": required
/// options bare, the others in brackets.
QString usageLine(const Command& command);
/// What is wrong with the parsed command line against the command's entry,
/// or nothing: the count of positional arguments ("chart takes one
/// RESULT_FILE", "export takes at least one PATH"), every required option,
/// given with a value ("chart needs -o OUT.gif"), and the value of an option
/// with choices ("--format takes csv or xlsx").
std::optional<QString> declaredUsageError(const Command& command, const QCommandLineParser& parsed);
/// The line that ends every usage error: where the full help is.
QString helpHint(const Command* command);

/// vesk-zrt-cli --help: the commands, global options, where the key is
/// looked for (the real paths for a program in `exeDir`), exit codes, examples.
QString toolHelp(const QString& exeDir);
/// vesk-zrt-cli COMMAND --help: usage, arguments, every option with its
/// default, and what the command writes.
QString commandHelp(const Command& command);

} // namespace cli
