#pragma once
// The command-line tool's commands. Each cmd_*.cpp file registers one command
// at static initialisation; main() parses the global options and dispatches.

#include "resultfile/resultfile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

/// What every command receives besides its own arguments.
struct GlobalOptions {
    std::optional<QString> configFile; ///< --config FILE, when given
};

/// Runs one command. args[0] is the command's name, the rest its own
/// arguments (global options already removed). Returns the exit code:
/// 0 success, 1 a failure of the work, 2 a usage error.
using CommandFn = int (*)(const GlobalOptions&, const QStringList& args);

struct Command {
    const char* name;
    const char* synopsis; ///< one usage line, without the program name
    CommandFn run;
    bool needsGui; ///< draws, so needs a QGuiApplication
};

/// Adds a command to the table; returns true so it can initialise a static.
bool registerCommand(const Command& command);

/// Loads ScrambleKey as the options say and runs the Open steps on path.
/// Throws when nothing could be read (key, file); a later failure is in
/// the outcome's error.
resultfile::OpenOutcome openResult(const GlobalOptions& globals, const QString& path);

/// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

/// Prints "vesk-zrt-cli: MESSAGE" on standard error, MESSAGE as the window's
/// error box shows it ("." rule applied); returns kExitFailed.
int fail(const QString& message);
/// Prints the message and the usage line of the command; returns kExitUsage.
int usageError(const QString& message, const char* commandName);

} // namespace cli
