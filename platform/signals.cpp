#include "signals.h"

#include "console.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<int> caughtSignal{0};
std::atomic<SignalCleanup> pendingCleanup{nullptr};

const int kEndingSignals[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP, // the terminal closed
#endif
};

[[noreturn]] void endBy(int signal)
{
    if (const SignalCleanup cleanup = pendingCleanup.exchange(nullptr))
        cleanup();
    std::signal(signal, SIG_DFL);
#if !defined(_WIN32)
    // The handler runs with its signal blocked: let the raise through.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
    std::raise(signal);
    // Reached where raise returns (the signal still blocked).
    // cppcheck-suppress unreachableCode
    std::_Exit(exitCodeForSignal(signal));
}

extern "C" void onEnding(int signal)
{
    endBy(signal);
}

extern "C" void onInterrupt(int signal)
{
    int none = 0;
    if (!caughtSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed))
        endBy(signal); // asked twice: the user means it
#if defined(_WIN32)
    std::signal(signal, onInterrupt); // the C library resets the handler
#endif
}

void handleEnding(void (*handler)(int))
{
    for (const int s : kEndingSignals)
        std::signal(s, handler);
}

} // namespace

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void ignoreBrokenPipe()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void cleanUpOnTermination(SignalCleanup cleanup)
{
    pendingCleanup.store(cleanup);
    handleEnding(onEnding);
}

void catchInterrupts(SignalCleanup cleanup)
{
    pendingCleanup.store(cleanup);
    handleEnding(onInterrupt);
}

int interruptSignal()
{
    return caughtSignal.load(std::memory_order_relaxed);
}

int exitCodeForSignal(int signal)
{
    return 128 + signal;
}

bool standardErrorIsTerminal()
{
#if defined(_WIN32)
    // Not _isatty: it holds for NUL too.
    return isConsole(stderr);
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace platform
