// vesk-zrt-cli export PATH... : both outputs of many result files at once.
#include "command.h"

#include "export/batchexport.h"
#include "export/exporterrors.h"
#include "export/outputnames.h"
#include "files/temporaries.h"
#include "platform/signals.h"
#include "resultfile/workfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace cli {
namespace {

/// A one-line bar on a terminal, one plain line a file elsewhere.
class ProgressPrinter {
public:
    // Whether standard error is a terminal is asked once, here, so a run keeps one output form
    // from its first file to its last.
    ProgressPrinter()
        : terminal_(platform::standardErrorIsTerminal())
    { }

    // Called by the batch run after a file, with the count finished before it. Only the plain form
    // shows `ok`; the bar leaves failures to printFailures, which runExport calls at the end.
    void operator()(int doneBefore, int total, const QString& path, bool ok)
    {
        const int done = doneBefore + 1;
        if (!terminal_) {
            // The path goes in with the last arg() call, so a "%1" inside a file name is not taken
            // for a placeholder.
            printErr(QStringLiteral("[%1/%2] %3 %4\n")
                         .arg(done)
                         .arg(total)
                         .arg(ok ? "ok" : "FAILED", Printable(QDir::toNativeSeparators(path))));
            return;
        }
        constexpr int kWidth = 30;
        // Integer division rounds down: file 7 of 20 gives 7 * 30 / 20 = 10 marks and 20 blanks.
        // The test on total keeps a zero from being divided by.
        const int filled = total > 0 ? done * kWidth / total : kWidth;
        QString name = Printable(QFileInfo(path).fileName());
        // 37 characters and three dots make 40. The carriage return below goes back only to the
        // start of the current row, so a line long enough to wrap would leave its upper part on
        // the screen.
        if (name.size() > 40)
            name = name.left(37) + QStringLiteral("...");
        // The last file clears the flag, and the same flag adds its newline below, so finish()
        // then has nothing to end.
        open_ = done != total;
        // The escape sequence erases the rest of the row; without it a short name would leave the
        // tail of a longer one behind it.
        printErr(QStringLiteral("\r\x1b[K[%1%2] %3/%4 %5%6")
                     .arg(QString(filled, u'#'), QString(kWidth - filled, u' '))
                     .arg(done)
                     .arg(total)
                     .arg(name, open_ ? QString() : QStringLiteral("\n")));
    }

    /// Ends a bar line left open by a run that stopped early.
    void finish()
    {
        if (open_)
            printErr(QStringLiteral("\n"));
        open_ = false;
    }

private:
    bool terminal_;
    // True while the cursor stands at the end of a drawn bar; the plain form never sets it.
    bool open_ = false;
};

int runExport(const GlobalOptions& globals, const QCommandLineParser& parser)
{
    // These must match the longName entries in the table below, since the parser is asked by them.
    const QString outDirOption = QStringLiteral("dir"), jobsOption = QStringLiteral("jobs"),
                  mkdirOption = QStringLiteral("mkdir"), forceOption = QStringLiteral("force"),
                  pdfOption = QStringLiteral("pdf");

    exporting::BatchOptions options;
    options.paths = parser.positionalArguments();
    options.force = parser.isSet(forceOption);
    options.pdf = parser.isSet(pdfOption);
    options.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        options.jobs = parser.value(jobsOption).toInt(&ok);
        // "abc" fails through ok, "0" and "1025" through the range.
        if (!ok || options.jobs < 1 || options.jobs > 1024)
            return usageError(QStringLiteral("-j takes a whole number from 1 to 1024"), "export");
    }
    const QString exeDir = QCoreApplication::applicationDirPath() + u'/';
    options.outDir = parser.isSet(outDirOption) ? parser.value(outDirOption)
                                                : exporting::ResultsDir(resultfile::WorkFolder(exeDir));

    // The key first: a run that cannot read any file creates no folder.
    const resultfile::ScrambleKey key = resultfile::LoadScrambleKey(globals.configFile, exeDir);
    if (!key.isValid())
        return fail(key.error());

    const QFileInfo outDir(options.outDir);
    // An existing folder needs nothing more. A file of that name is refused even with --mkdir;
    // only a missing path gets as far as mkpath, which also creates missing parents.
    if (!outDir.isDir()) {
        if (outDir.exists())
            return fail(QString::fromUtf8(exporting::msg::kOutDirNotFolder).arg(options.outDir));
        if (!parser.isSet(mkdirOption))
            return fail(QString::fromUtf8(exporting::msg::kOutDirMissing).arg(options.outDir));
        if (!QDir().mkpath(options.outDir))
            return fail(QString::fromUtf8(exporting::msg::kOutDirNotCreated).arg(options.outDir));
    }

    // Ctrl-C or a kill stops the run between files: the temporaries go, and
    // what was done so far is reported.
    platform::catchInterrupts(&files::RemoveTemporaries);
    options.stopRequested = [] { return platform::interruptSignal() != 0; };
    ProgressPrinter printer;
    // Passed by reference: a copy would keep its own open_, and finish() on this object would not
    // see the unfinished bar.
    const exporting::BatchSummary summary = exporting::RunBatchExport(options, key, std::ref(printer));
    printer.finish();
    // The result is kept instead of returned, so the failures are still printed when standard
    // output cannot be written.
    const int printed = printOut(
        QStringLiteral("%1 exported, %2 failed\n").arg(summary.exported).arg(summary.failures.size()));
    printFailures(summary.failures);
    // A stop outranks failed files: Ctrl-C after two failures exits with 130, not 1.
    if (summary.stopped)
        return platform::exitCodeForSignal(platform::interruptSignal());
    // With no failures, the exit code is still 1 if the summary line could not be written.
    return summary.failures.empty() ? printed : kExitFailed;
}

// The defaultValue texts are only words for the help; runExport works out the real defaults, so a
// change belongs in both places.
const bool registered = registerCommand({
    .name = "export",
    .summary = "the report and the chart of many result files at once, into one folder",
    .arguments = {kResultPathsArgument},
    .options = {
        {.shortName = "d",
            .longName = "dir",
            .valueName = "OUTDIR",
            .help = "the folder to write into",
            .defaultValue = "Results beside the program when Data is there, else ~/Documents/vesk-zrt/Results"},
        {.shortName = "j",
            .longName = "jobs",
            .valueName = "N",
            .help = "work on N files at once, 1 to 1024; the outputs are the same for every N",
            .defaultValue = "the number of cores"},
        {.longName = "mkdir", .help = "create OUTDIR when it is missing (else a missing OUTDIR is an error)"},
        {.longName = "force", .help = "replace existing outputs (else a file whose output exists fails)"},
        {.longName = "pdf", .help = "also write NAME ZRT.pdf, report and chart on A4 pages as the pdf command does"},
    },
    .writes = "For every result file NAME ZRT.txt (the report, as the report command writes it) and NAME ZRT.gif "
              "(the task chart, as the chart command draws it), with --pdf also NAME ZRT.pdf (as the pdf command "
              "writes it), in OUTDIR, NAME being the result's name from the file; the outputs of a file are "
              "written together or not at all. Goes on past bad files; when two files would write the same name, the later one fails. "
              "Progress goes to standard error, then \"N exported, M failed\" to standard output and the "
              "failures to standard error; the exit code is 1 when any file failed. Nothing is written outside "
              "OUTDIR (a link there is replaced, never followed), no input is ever replaced, nothing is replaced "
              "without --force, and every output counted as exported is on the disk when the summary prints. "
              "Ctrl-C or SIGTERM stops the run, removes its temporary files, prints the summary so far and "
              "exits with 130 or 143.",
    .run = &runExport,
    .needsGui = true,
});

} // namespace
} // namespace cli
