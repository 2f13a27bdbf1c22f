// The group window listing a folder of result files: the time from the
// listing's start to the full table (every row in the view, the window
// repainted) and the process's peak memory. Target: 1,000 files in under
// 2 s on 2 cores; 10,000 files for scale. A tenth of the files fail (a mean
// that is no number), as failure rows.
//
// Every case runs in a fresh process: the window in a child of a small copy
// of this program (--measure, bench/support/childpeak.h).
#include "childpeak.h"

#include "app/groupwindow.h"
#include "group/grouploader.h"
#include "group/grouptablemodel.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kKey[] = "benchkeyz";
constexpr char kMeasure[] = "--measure";
constexpr char kList[] = "--list";
QString selfPath;

// A result text of the usual size (some 1.2 KB), its N+ varied by `n`.
QByteArray resultText(int n)
{
    QByteArray text = "Report of the ZRT test\r\nSubject " + QByteArray::number(n) + ", 29 years\r\nName "
        + QByteArray::number(n) + " 2026-11-14\r\n";
    for (int l = 3; l <= 9; ++l)
        text += "Report text line " + QByteArray::number(l) + " with a few more words of text in it\r\n";
    text += n % 10 == 7 ? "17 4\r\n" : "17,4\r\n";
    text += "3,1\r\nline 12\r\n\r\nheader\r\n";
    for (int t = 1; t <= 5; ++t)
        text += "Task " + QByteArray::number(t) + "     " + QByteArray::number(10 + (n * t) % 15)
            + "    2    1  60 s\r\n";
    for (int l = 20; l < 40; ++l)
        text += "Conclusion line " + QByteArray::number(l) + " with a few more words of text in it\r\n";
    for (qsizetype k = 0; k < text.size(); ++k)
        text[k] = static_cast<char>(text[k] ^ kKey[k % 9]);
    return text;
}

/// The --list mode: the group window lists `folder`; prints the
/// milliseconds until every row is in the table and the window repainted,
/// then the row count.
int listChild(const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_grouplisting";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    app::GroupWindow window(resultfile::ScrambleKey::fromText(kKey, QStringLiteral("bench")));
    window.show();
    QApplication::processEvents();
    QEventLoop loop;
    QObject::connect(window.loader, &group::GroupLoader::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    window.showPaths({folder});
    loop.exec();
    window.repaint();
    QApplication::processEvents();
    std::printf("%lld\n%d\n", static_cast<long long>(timer.elapsed()), window.model->rowCount());
    return 0;
}

void BM_List(benchmark::State& state, int files)
{
    QTemporaryDir dir;
    for (int n = 0; n < files; ++n) {
        QFile f(dir.filePath(QStringLiteral("subject%1.cry").arg(n, 5, 10, QLatin1Char('0'))));
        const QByteArray text = resultText(n);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
    }
    for (auto _ : state) {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(selfPath, {QLatin1String(kMeasure), selfPath, QLatin1String(kList), dir.path()});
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
        state.SetIterationTime(ms / 1000);
        state.counters["files"] = files;
        state.counters["peak_MB"] = peakMB;
        const bool complete = out[1].toInt() == files;
        const bool withinTarget = files > 1000 || ms < 2000;
        state.SetLabel(std::string(complete ? "every row" : "ROWS MISSING")
            + (withinTarget ? ", within target" : ", OVER TARGET"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kMeasure)
        return bench::RunAndPrintPeak(argv + 2, false);
    if (argc > 2 && std::string(argv[1]) == kList)
        return listChild(QString::fromLocal8Bit(argv[2]));
    selfPath = QString::fromLocal8Bit(argv[0]);
    for (const int files : {1000, 10'000})
        benchmark::RegisterBenchmark(("List/" + std::to_string(files) + " files").c_str(), BM_List, files)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
