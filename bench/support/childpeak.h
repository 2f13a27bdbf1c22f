#pragma once
// The peak memory of a program run as a child, for the benchmarks that run
// a real program: a small copy of the benchmark (its --measure mode) starts
// the program and reads the child's peak resident size with wait4. A program
// started straight from the benchmark would count the benchmark's own peak
// (its fixtures) as its own, since exec keeps the larger.

#include <QtGlobal>

#include <cstdio>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace bench {

/// Runs the program args[0] with the arguments that follow (null-terminated),
/// its output discarded when `quiet`, else passed on; then prints its peak
/// resident size in kilobytes on a line of its own. Returns 0 only when it
/// ran and exited with 0; not on Windows, which has no peak of a child to read.
inline int RunAndPrintPeak(char** args, bool quiet)
{
#if defined(Q_OS_UNIX)
    std::vector<char*> argv;
    for (; *args; ++args)
        argv.push_back(*args);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::fflush(stdout);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%ld\n", usage.ru_maxrss); // kilobytes on Linux
    return 0;
#else
    Q_UNUSED(args);
    Q_UNUSED(quiet);
    return 1;
#endif
}

} // namespace bench
