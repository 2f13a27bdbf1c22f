#pragma once
// The command-line tool's commands. Each cmd_*.cpp file registers one command
// at static initialisation, with its arguments, options and help texts in one
// table entry; main() parses the global options, then the command's own from
// that entry, checks the argument count and the required options against it,
// and dispatches. The help output, the usage lines, the parser and those
// checks are all made from the entry, so a new option is one line there.

#include "resultfile/resultfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace exporting {
struct BatchFailure;
}

class QIODevice;

namespace cli {

/// What every command receives besides its own arguments.
struct GlobalOptions {
    std::optional<QString> configFile; ///< --config FILE, when given
};

/// Runs one command on its parsed arguments: ask `parsed` by an option's
/// long name (isSet("force"), value("dir")) and for positionalArguments().
/// Returns the exit code: 0 success, 1 a failure of the work, 2 a usage error.
using CommandFn = int (*)(const GlobalOptions& globals, const QCommandLineParser& parsed);

/// A positional argument, as the usage line shows it; the marks are what the
/// parser checks the count against.
struct Argument {
    const char* name = ""; ///< "RESULT_FILE"; "PATH..." when it repeats, "[X]" when optional
    const char* help = ""; ///< what it is, a few words
};

/// The arguments several commands share.
inline constexpr Argument kResultFileArgument{.name = "RESULT_FILE", .help = "the result file"};
inline constexpr Argument kResultPathsArgument{
    .name = "PATH...", .help = "result files, or folders: their *.txt and *.cry files (any case)"};

/// One option of a command.
struct Option {
    const char* shortName = nullptr; ///< "o", or nullptr
    const char* longName = ""; ///< "output": the name the command asks the parser for
    const char* valueName = nullptr; ///< "OUT"; nullptr for a switch
    const char* help = ""; ///< what it does, a sentence without the default
    const char* defaultValue = nullptr; ///< the default in words ("the number of cores"), or nullptr
    bool required = false; ///< shown without brackets; missing (or given empty), a usage error
    /// The only values it takes ("csv", "xlsx"); any other is a usage error. Empty: any value.
    std::vector<const char*> choices = {};
};

/// One command, written as designated initialisers; every field may be left
/// out (the "= {}" keeps GCC from warning about a missing vector). run is
/// called only when the arguments and the required options are as declared.
struct Command {
    const char* name = "";
    const char* summary = ""; ///< one line for the command list: what it does
    std::vector<Argument> arguments = {}; ///< in the order they are given
    std::vector<Option> options = {}; ///< -h/--help is added to every command
    const char* writes = ""; ///< what it writes where, a short paragraph
    CommandFn run = nullptr;
    bool needsGui = false; ///< draws, so needs a QGuiApplication
};

/// Adds a command to the table; returns true so it can initialise a static.
/// Throws std::logic_error when a command of that name is there already.
bool registerCommand(const Command& command);

/// Loads ScrambleKey as the options say and runs the Open steps on path.
/// Throws when nothing could be read (key, file); a later failure is in
/// the outcome's error.
resultfile::OpenOutcome openResult(const GlobalOptions& globals, const QString& path,
    resultfile::ReportChoice report = resultfile::ReportChoice::Build);

/// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

/// Prints "vesk-zrt-cli: MESSAGE" on standard error, MESSAGE as the window's
/// error box shows it ("." rule applied) and made Printable, and below it
/// "vesk-zrt-cli: CAUSE" when a cause is given, as the box's second line;
/// returns kExitFailed.
int fail(const QString& message, const QString& cause = {});
/// The one text for a standard output that took less than written (a closed
/// pipe, a full disk), whichever command wrote there.
inline constexpr char kStandardOutputFailed[] = "cannot write to standard output";

/// Prints text on standard output; returns kExitOk, or fail()'s code with
/// kStandardOutputFailed when it could not be written.
int printOut(const QString& text);
/// Prints "vesk-zrt-cli: PATH: MESSAGE" on standard error for every failure of
/// a run over many files, in the given order, as fail() prints one message.
void printFailures(const std::vector<exporting::BatchFailure>& failures);
/// Prints the message, the command's usage line and a hint to its --help
/// (the tool's usage and --help when commandName is null); returns kExitUsage.
int usageError(const QString& message, const char* commandName);

/// text with control characters (C0 but tab, DEL, C1) and bidirectional overrides
/// shown as \xHH or \uHHHH, so that what a file holds cannot move the
/// cursor, clear the terminal or fake a line on standard error.
QString Printable(const QString& text);
/// Writes text to standard error as it stands.
void printErr(const QString& text);

/// Writes an output: "-" is the standard output, any other name goes through
/// the one file writer (files::WriteFileAtomically). Throws files::WriteError,
/// with kStandardOutputFailed for "-".
void writeOutput(const QString& path, const QByteArray& bytes);
/// The same with the content written in pieces (files::ContentWriter).
void writeOutput(const QString& path, const std::function<void(QIODevice&)>& content);
/// writeOutput for text: to a Windows console, standard output gets the text
/// that decode makes of the bytes (the console would show the bytes in its
/// own code page); to anything else the bytes themselves.
void writeTextOutput(const QString& path, const QByteArray& bytes, QString (*decode)(QByteArrayView));

} // namespace cli
