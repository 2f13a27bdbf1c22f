// Batch export of 1,000 generated result files, into a folder on the disk
// and into one on tmpfs (/dev/shm), at -j 1 and -j N (N = the cores, at most 8).
// Targets: on the disk within 1.3 x the tmpfs time at every -j (safety costs
// almost nothing); on tmpfs -j N at least 0.6 x N times -j 1.
// VESK_BENCH_DISK_DIR chooses the disk folder (default: the current folder).
#include "export/batchexport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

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
    explicit Fixture(const QString& base)
        : dir(base + "/bench-batchexport-XXXXXX")
    {
        QDir(dir.path()).mkdir("in");
        for (int i = 0; i < kFiles; ++i) {
            QFile f(dir.filePath(QString("in/%1.cry").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(resultText(i));
        }
    }
};

QString diskBase()
{
    const QString chosen = qEnvironmentVariable("VESK_BENCH_DISK_DIR");
    return chosen.isEmpty() ? QDir::currentPath() : chosen;
}

// range(0): jobs; range(1): 0 the disk, 1 tmpfs.
void BM_BatchExport(benchmark::State& state)
{
    static Fixture disk(diskBase());
    static Fixture tmpfs(QStringLiteral("/dev/shm"));
    Fixture& fixture = state.range(1) == 0 ? disk : tmpfs;
    if (!fixture.dir.isValid()) {
        state.SkipWithError("no folder for the files");
        return;
    }
    const auto key = resultfile::ScrambleKey::fromText(kKey, "bench");
    exporting::BatchOptions options;
    options.paths = QStringList{fixture.dir.filePath("in")};
    options.outDir = fixture.dir.filePath("out");
    options.jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(fixture.dir.filePath("out")).removeRecursively();
        QDir(fixture.dir.path()).mkdir("out");
        state.ResumeTiming();
        const auto summary = exporting::RunBatchExport(options, key);
        if (summary.exported != kFiles)
            state.SkipWithError("not every file was exported");
    }
    state.counters["files/s"]
        = benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(1) == 0 ? "disk" : "tmpfs");
}

const int kJobs = std::min(8, QThread::idealThreadCount());
BENCHMARK(BM_BatchExport)
    ->ArgNames({"j", "tmpfs"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kJobs, 0})
    ->Args({kJobs, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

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
