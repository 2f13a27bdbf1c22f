// The window's Open on texts of many lines: how long the window is blocked
// (Open up to the repainted window) and the process's peak memory. Target:
// every file within the limits opens in at most 3 s and 1 GB, or is refused
// with "Text exceeds memo capacity". Cases: 1,000 and 100,000 lines, the
// limit (app::kMaxMemoLines) of two characters and of as many as the 64 MiB
// allow, the largest file of 4096-character lines, one line more than the
// limit and 15 M two-character lines (60 MB), which must be refused.
//
// Every case runs in a fresh process: the window in a child of a small copy
// of this program (--measure, bench/support/childpeak.h).
#include "childpeak.h"

#include "app/errorbox.h"
#include "app/tform1.h"
#include "resultfile/resultfile.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kKey[] = "benchkeyz";
constexpr char kMeasure[] = "--measure";
constexpr char kOpen[] = "--open";
QString selfPath;

// A valid result text of `lines` lines in all: the header, the task rows,
// then lines of `width` characters.
QByteArray resultText(qsizetype lines, qsizetype width)
{
    QByteArray text = "Report\r\nSubject\r\nName\r\n";
    for (int l = 3; l <= 9; ++l)
        text += "Report text line " + QByteArray::number(l) + "\r\n";
    text += "17,4\r\n3,1\r\nline 12\r\n\r\nheader\r\n";
    for (int t = 1; t <= 5; ++t)
        text += "Task " + QByteArray::number(t) + "       1" + QByteArray::number(t) + "    2    1  60 s\r\n";
    const QByteArray line = QByteArray(width, 'a') + "\r\n";
    text.reserve(text.size() + line.size() * lines);
    for (qsizetype n = lines - 20; n > 0; --n)
        text += line;
    for (qsizetype k = 0; k < text.size(); ++k)
        text[k] = static_cast<char>(text[k] ^ kKey[k % 9]);
    return text;
}

/// The --open mode: the window opens `path` as the dialog would hand it over;
/// prints the milliseconds until the window has repainted, then the error
/// box's text (empty on success).
int openChild(const QString& path)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QString shown;
    app::SetErrorBox([&shown](const QString& text) { shown = text; });
    app::TForm1 form(resultfile::ScrambleKey::fromText(kKey, QStringLiteral("bench")));
    form.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    app::RunHandler([&] { form.openChosenFile(path); });
    form.repaint();
    QApplication::processEvents();
    std::printf("%lld\n%s\n", static_cast<long long>(timer.elapsed()), shown.toUtf8().constData());
    return 0;
}

void BM_Open(benchmark::State& state, qsizetype lines, qsizetype width, bool refused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.cry"));
    {
        QFile f(path);
        const QByteArray text = resultText(lines, width);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
    }
    for (auto _ : state) {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(selfPath, {QLatin1String(kMeasure), selfPath, QLatin1String(kOpen), path});
        if (!runner.waitForFinished(-1) || runner.exitStatus() != QProcess::NormalExit
            || runner.exitCode() != 0) {
            state.SkipWithError("the window did not run (or this platform cannot measure a child's peak)");
            return;
        }
        const QList<QByteArray> out = runner.readAllStandardOutput().split('\n');
        if (out.size() < 3) {
            state.SkipWithError("no figures from the window");
            return;
        }
        const double ms = out[0].toDouble(), peakMB = out[2].toDouble() * 1024 / 1e6;
        const QByteArray& message = out[1];
        state.SetIterationTime(ms / 1000);
        state.counters["lines"] = double(lines);
        state.counters["peak_MB"] = peakMB;
        const bool ok = refused ? message == "Text exceeds memo capacity." : message.isEmpty();
        const bool withinTarget = ms <= 3000 && peakMB <= 1000;
        state.SetLabel(
            std::string(ok ? (refused ? "refused" : "opened") : "UNEXPECTED: " + message.toStdString())
            + (withinTarget ? ", within target" : ", OVER TARGET"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kMeasure)
        return bench::RunAndPrintPeak(argv + 2, false);
    if (argc > 2 && std::string(argv[1]) == kOpen)
        return openChild(QString::fromLocal8Bit(argv[2]));
    selfPath = QString::fromLocal8Bit(argv[0]);
    const struct {
        const char* name;
        qsizetype lines, width;
        bool refused;
    } cases[] = {
        {"1K lines", 1000, 2, false},
        {"100K lines", 100'000, 2, false},
        {"limit", app::kMaxMemoLines, 2, false},
        {"limit, 64 MiB", app::kMaxMemoLines, resultfile::kMaxTextBytes / app::kMaxMemoLines - 3, false},
        {"4096-char lines, 64 MiB", resultfile::kMaxTextBytes / 4098 - 1, 4096, false},
        {"limit + 1", app::kMaxMemoLines + 1, 2, true},
        {"15M lines (60 MB)", 15'000'000, 2, true},
    };
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(
            (std::string("Open/") + c.name).c_str(), BM_Open, c.lines, c.width, c.refused)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
