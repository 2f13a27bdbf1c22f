#pragma once
// Runs the real programs of this build, as a user's shell would.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace fixtures {

struct CliRun {
    int exitCode = -1; ///< -1 when it crashed or did not end in time
    QByteArray out, err;
};

/// Runs `program` with `args`, the test's environment plus `extraEnv`
/// ("NAME=VALUE" each); `inChild`, when set, runs in the child before the
/// program starts (POSIX only: resource limits and the like).
inline CliRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000,
    const QStringList& extraEnv = {}, const std::function<void()>& inChild = {})
{
    QProcess p;
#ifdef Q_OS_UNIX
    if (inChild)
        p.setChildProcessModifier(inChild);
#else
    Q_UNUSED(inChild);
#endif
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : extraEnv)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    CliRun r;
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

/// Runs this build's vesk-zrt-cli (see runProgram).
inline CliRun runCli(const QStringList& args, int timeoutMs = 60000, const QStringList& extraEnv = {})
{
    return runProgram(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"), args, timeoutMs, extraEnv);
}

/// Copies this build's vesk-zrt-cli into folder, with the fonts beside it
/// that the Windows build ships with it; returns the copy's path, or an empty
/// string when a copy failed.
inline QString copyCli(const QString& folder)
{
    const QString exe = QStringLiteral("vesk-zrt-cli" VESK_EXE_SUFFIX);
    const QDir bin(QStringLiteral(VESK_BIN_DIR));
    const QDir to(folder);
    if (!QFile::copy(bin.filePath(exe), to.filePath(exe)))
        return {};
    const QDir fonts(bin.filePath(QStringLiteral("fonts")));
    const QStringList files = fonts.entryList(QDir::Files);
    if (!files.isEmpty() && !to.mkpath(QStringLiteral("fonts")))
        return {};
    for (const QString& f : files)
        if (!QFile::copy(fonts.filePath(f), to.filePath(QStringLiteral("fonts/") + f)))
            return {};
    return to.filePath(exe);
}

/// The whole file, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace fixtures
