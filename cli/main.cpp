// vesk-zrt-cli: the viewer's work without the window, one file or many.
#include "command.h"
#include "commands.h"

#include "export/batchexport.h"
#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "files/inputset.h"
#include "files/temporaries.h"
#include "files/usertext.h"
#include "platform/allocator.h"
#include "platform/console.h"
#include "platform/fonts.h"
#include "platform/signals.h"
#include "resultfile/errors.h"
#include "resultfile/numbers.h"
#include "version/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>

#include <cstdio>
#include <memory>
#include <optional>

namespace cli {

QString Printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 and C1 controls, DEL, and the bidirectional overrides that can
        // make a line look like another; a tab can do neither.
        const bool hidden = (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F)
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (!hidden)
            out += c;
        else if (u <= 0xFF)
            out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            out += QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    }
    return out;
}

void printErr(const QString& text)
{
    platform::writeText(stderr, text);
}

namespace {

// The running command's positional arguments: its inputs, which no -o may
// replace.
QStringList commandInputs;

files::InputSet inputSet()
{
    files::InputSet inputs;
    for (const exporting::BatchInput& input : exporting::CollectInputs(commandInputs))
        inputs.add(input.path);
    return inputs;
}

template <class Content> void writeOutputOf(const QString& path, const Content& content)
{
    if (path == QLatin1String("-")) {
        try {
            files::WriteToStandardOutput(content);
        } catch (const files::WriteError&) {
            throw files::WriteError(QLatin1String(kStandardOutputFailed));
        }
    } else {
        files::WriteFileAtomically(path, content, files::Streams::WaitForReader, inputSet());
    }
}

} // namespace

void writeOutput(const QString& path, const QByteArray& bytes)
{
    writeOutputOf(path, bytes);
}

void writeOutput(const QString& path, const std::function<void(QIODevice&)>& content)
{
    writeOutputOf(path, files::ContentWriter(content));
}

void writeTextOutput(const QString& path, const QByteArray& bytes, QString (*decode)(QByteArrayView))
{
    if (path == QLatin1String("-") && platform::isConsole(stdout)) {
        if (!platform::writeText(stdout, decode(bytes)))
            throw files::WriteError(QLatin1String(kStandardOutputFailed));
        return;
    }
    writeOutput(path, bytes);
}

int fail(const QString& message, const QString& cause)
{
    printErr(QStringLiteral("vesk-zrt-cli: %1\n").arg(Printable(files::ErrorBoxText(message))));
    if (!cause.isEmpty())
        printErr(QStringLiteral("vesk-zrt-cli: %1\n").arg(Printable(cause)));
    return kExitFailed;
}

int printOut(const QString& text)
{
    if (!platform::writeText(stdout, text))
        return fail(QLatin1String(kStandardOutputFailed));
    return kExitOk;
}

void printFailures(const std::vector<exporting::BatchFailure>& failures)
{
    QString text;
    for (const exporting::BatchFailure& f : failures) {
        text += QStringLiteral("vesk-zrt-cli: %1: %2\n")
                    .arg(Printable(QDir::toNativeSeparators(f.path)),
                        Printable(files::ErrorBoxText(f.message)));
        // Under its file's line, as fail() prints it under the message.
        if (!f.cause.isEmpty())
            text += QStringLiteral("vesk-zrt-cli: %1\n").arg(Printable(f.cause));
    }
    printErr(text);
}

resultfile::OpenOutcome openResult(
    const GlobalOptions& globals, const QString& path, resultfile::ReportChoice report)
{
    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(globals.configFile, QCoreApplication::applicationDirPath());
    return resultfile::OpenResultFile(path, key, report);
}

int usageError(const QString& message, const char* commandName)
{
    const Command* c = commandName ? findCommand(QLatin1String(commandName)) : nullptr;
    printErr(QStringLiteral("vesk-zrt-cli: %1\nUsage: %2\n%3\n")
                 .arg(Printable(message),
                     c ? usageLine(*c) : QStringLiteral("vesk-zrt-cli [--config FILE] COMMAND [ARGUMENTS]"),
                     helpHint(c)));
    return kExitUsage;
}

namespace {

// First stage: the global options up to the command's name. QCommandLineParser
// has no subcommands, so everything from the first positional argument on is
// left for the command's own parser.
int run(int argc, char** argv)
{
    // Qt's PDF writer embeds its fonts in hash order: with a fixed seed the
    // same document is the same bytes on every run.
    QHashSeed::setDeterministicGlobalSeed();
    platform::useBinaryStandardStreams();
    const QStringList args = platform::commandLineArguments(argc, argv);
    // A name decoded with a replacement character would be another file's name.
    const QStringList undecodable = platform::undecodableArguments(argc, argv);
    if (!undecodable.isEmpty())
        return usageError(
            QStringLiteral("%1 is not valid in the file-name encoding (UTF-8)").arg(undecodable.front()),
            nullptr);

    GlobalOptions globals;
    int i = 1;
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            const QCoreApplication app(argc, argv);
            return printOut(toolHelp(QCoreApplication::applicationDirPath()));
        }
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            return printOut(QStringLiteral("vesk-zrt-cli %1\n").arg(QLatin1String(vesk::kVersion)));
        }
        if (a == QLatin1String("--config")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--config needs a file name"), nullptr);
            globals.configFile = args[++i];
            continue;
        }
        if (a.startsWith(QLatin1String("--config="))) {
            globals.configFile = a.mid(9);
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-"))
            return usageError(QStringLiteral("unknown option %1").arg(a), nullptr);
        break;
    }
    if (i >= args.size())
        return usageError(QStringLiteral("no command given"), nullptr);
    const Command* command = findCommand(args[i]);
    if (!command)
        return usageError(QStringLiteral("unknown command %1").arg(args[i]), nullptr);
    if (globals.configFile && globals.configFile->isEmpty())
        return usageError(QStringLiteral("--config needs a file name"), nullptr);

    QCommandLineParser parser;
    addCommandOptions(parser, *command);
    if (!parser.parse(args.mid(i)))
        return usageError(parser.errorText(), command->name);
    if (parser.isSet(QStringLiteral("help")))
        return printOut(commandHelp(*command));
    if (const std::optional<QString> wrong = declaredUsageError(*command, parser))
        return usageError(*wrong, command->name);
    commandInputs = parser.positionalArguments();

    // Commands that draw need fonts and a paint device; the offscreen platform
    // gives both without a display unless the user asked for another one.
    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui) {
        platform::prepareOffscreenDrawing();
        app = std::make_unique<QGuiApplication>(argc, argv);
        for (const QString& font : platform::loadDrawingFonts())
            printErr(QStringLiteral(
                "vesk-zrt-cli: warning: cannot load the font %1; the system's fonts draw instead\n")
                         .arg(Printable(QDir::toNativeSeparators(font))));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("vesk-zrt-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(vesk::kVersion));
    // The same rule as the window's, so both read the same files.
    resultfile::TakeRegionalDecimalSeparator();
    return command->run(globals, parser);
}

} // namespace
} // namespace cli

int main(int argc, char** argv)
{
    platform::keepMemoryForReuse();
    // Past `ulimit -f` a write fails ("Stream write error") and the next
    // file is tried, instead of the process dying without a word.
    platform::ignoreFileSizeSignal();
    // A closed pipe fails the write that meets it (reported, then exit 1)
    // instead of killing the run in the middle of its files.
    platform::ignoreBrokenPipe();
    platform::cleanUpOnTermination(&files::RemoveTemporaries);
    try {
        return cli::run(argc, argv);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        return cli::fail(files::UserMessage(error), files::UserCause(error));
    }
}
