#pragma once
// The signals a command-line run answers: which ones end it, which ones only
// ask it to stop, and which ones are turned into failed writes. Windows has
// SIGINT (Ctrl-C) and SIGTERM; SIGHUP, SIGPIPE and SIGXFSZ are POSIX only and
// are no-ops there.

namespace platform {

/// A function run inside a signal handler before the process ends: it may
/// only make async-signal-safe calls (unlink, close).
using SignalCleanup = void (*)();

/// Makes a write beyond the file size limit fail instead of killing the process.
void ignoreFileSizeSignal();
/// Makes a write into a closed pipe fail (EPIPE) instead of killing the
/// process, so that `| head -1` ends a run cleanly.
void ignoreBrokenPipe();

/// From now on SIGINT, SIGTERM and SIGHUP run cleanup and then end the
/// process as the signal would have (the shell sees 128 + signal).
void cleanUpOnTermination(SignalCleanup cleanup);

/// From now on the first SIGINT, SIGTERM or SIGHUP only sets a flag, read by
/// interruptSignal(), so a long run can stop between files and report; a
/// second one runs cleanup (when given) and ends the process.
void catchInterrupts(SignalCleanup cleanup = nullptr);
/// The signal that arrived since catchInterrupts(), 0 for none.
int interruptSignal();
/// The exit status a shell reports for a process ended by signal: 128 + signal.
int exitCodeForSignal(int signal);

/// Whether standard error is a terminal (a progress bar may be drawn on it).
bool standardErrorIsTerminal();

} // namespace platform
