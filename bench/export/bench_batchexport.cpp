// Batch export of 1,000 generated result files. Targets: -j 1 at least 300
// files/s; -j N at least 0.7 x N times -j 1 on N cores.
#include "export/batchexport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

constexpr char kKey[] = "benchkeyz";
constexpr int kFiles = 1000;

QByteArray resultText(int i)
{
    QByteArray text = "Report of subject " + QByteArray::number(i) + "\r\nSubject " + QByteArray::number(i)
        + "\r\nName " + QByteArray::number(i) + "\r\n";
    for (int l = 3; l <= 9; ++l)
        text += "Report text line " + QByteArray::number(l) + "\r\n";
    text += "17,4\r\n3,1\r\nline 12\r\n\r\nheader\r\n";
    for (int t = 1; t <= 5; ++t) {
        const QByteArray nplus = QByteArray::number(10 + (i * 7 + t * 3) % 15).rightJustified(5, ' ');
        const QByteArray nminus = QByteArray::number((i + t) % 4).rightJustified(5, ' ');
        text += "Task " + QByteArray::number(t) + "    " + nplus + nminus + "    1  60 s\r\n";
    }
    text += "Conclusion\r\n";
    for (qsizetype k = 0; k < text.size(); ++k)
        text[k] = static_cast<char>(text[k] ^ kKey[k % 9]);
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        QDir(dir.path()).mkdir("in");
        for (int i = 0; i < kFiles; ++i) {
            QFile f(dir.filePath(QString("in/%1.cry").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(resultText(i));
        }
    }
};

void BM_BatchExport(benchmark::State& state)
{
    static Fixture fixture;
    const auto key = resultfile::ScrambleKey::fromText(kKey, "bench");
    const int jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(fixture.dir.filePath("out")).removeRecursively();
        QDir(fixture.dir.path()).mkdir("out");
        state.ResumeTiming();
        const auto summary = exporting::RunBatchExport(
            {{fixture.dir.filePath("in")}, fixture.dir.filePath("out"), jobs, false}, key);
        if (summary.exported != kFiles)
            state.SkipWithError("not every file was exported");
    }
    state.counters["files/s"]
        = benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(jobs == 1 ? "target >= 300 files/s" : "target >= 0.7 x jobs x (-j 1)");
}
BENCHMARK(BM_BatchExport)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
