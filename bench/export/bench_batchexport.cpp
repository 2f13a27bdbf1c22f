// The batch export on tmpfs (/dev/shm), every figure a ratio to something
// measured in the same run, so that a loaded machine moves both sides:
//
// - files/s at -j 1, -j N/2 and -j N against the write floor: the same output
//   files written by a minimal writer with the same durability (staged,
//   synced in parallel, renamed, the folder synced; writefloor.h);
// - the scaling: files/s at -j N over N times files/s at -j 1, with and
//   without --pdf (target at least 0.6), beside the cores the run kept busy
//   (its CPU time over its wall time: on a loaded machine far below N);
// - CPU per file with and without --pdf, and what the PDF adds against a
//   QPdfWriter floor document with one line in each of the two fonts it
//   embeds (target at most 1.5);
// - a forced re-run into a folder that holds every output already: the time
//   to the first file against a fresh run (target at most 1.2).
//
// Sizes are parameters: VESK_BENCH_FILES (default 1000) files for the runs,
// VESK_BENCH_FORCE_FILES (default 5000) for the forced re-run, VESK_BENCH_JOBS
// the N (default: the cores). The labels say "within target" or "OVER TARGET"
// from the figure reported, the mean over every iteration.
#include "writefloor.h"

#include "chart/chartgeometry.h"
#include "export/batchexport.h"
#include "export/reportpdf.h"
#include "platform/allocator.h"
#include "platform/fonts.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

constexpr char kKey[] = "benchkeyz";

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

const int kFiles = envInt("VESK_BENCH_FILES", 1000);
const int kForceFiles = envInt("VESK_BENCH_FORCE_FILES", 5000);
const int kJobs = envInt("VESK_BENCH_JOBS", QThread::idealThreadCount());

// Figures of this run, by name, for the ratios of the ones after them.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> f;
    return f;
}

const char* verdict(bool within)
{
    return within ? "within target" : "OVER TARGET";
}

// This process's CPU time in seconds, all threads.
double cpuSeconds()
{
#if defined(Q_OS_UNIX)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#else
    return 0;
#endif
}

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
    explicit Fixture(int files)
        : dir(QStringLiteral("/dev/shm/bench-batchexport-XXXXXX"))
    {
        QDir(dir.path()).mkdir("in");
        for (int i = 0; i < files; ++i) {
            QFile f(dir.filePath(QString("in/%1.cry").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(resultText(i));
        }
    }
    QString in() const { return dir.filePath("in"); }
    QString out() const { return dir.filePath("out"); }
    void emptyOut() const
    {
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
    }
};

Fixture& fixture()
{
    static Fixture f(kFiles);
    return f;
}

const resultfile::ScrambleKey& key()
{
    static const auto k = resultfile::ScrambleKey::fromText(kKey, "bench");
    return k;
}

exporting::BatchSummary exportAll(const Fixture& fx, int jobs, bool pdf)
{
    exporting::BatchOptions options;
    options.paths = QStringList{fx.in()};
    options.outDir = fx.out();
    options.jobs = jobs;
    options.pdf = pdf;
    return exporting::RunBatchExport(options, key());
}

// The files an export writes, read back once: what the floor writes.
const std::vector<bench::FloorFile>& floorFiles()
{
    static const std::vector<bench::FloorFile> files = [] {
        const Fixture& fx = fixture();
        fx.emptyOut();
        exportAll(fx, kJobs, false);
        std::vector<bench::FloorFile> read;
        for (QDirIterator it(fx.out(), QDir::Files); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                read.push_back({it.fileName(), f.readAll()});
        }
        std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return read;
    }();
    return files;
}

void BM_WriteFloor(benchmark::State& state)
{
    const Fixture& fx = fixture();
    const std::vector<bench::FloorFile>& files = floorFiles();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.emptyOut();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (!bench::WriteLikeTheExport(fx.out(), files, kJobs, 2))
            state.SkipWithError("the floor could not write");
        seconds += double(t.nsecsElapsed()) / 1e9;
    }
    const double rate = double(kFiles) * double(state.iterations()) / seconds;
    figures()["floor"] = rate;
    state.counters["files/s"] = rate;
    state.SetLabel("the write floor, " + std::to_string(kJobs) + " threads");
}

// range(0): jobs; range(1): with --pdf.
void BM_Export(benchmark::State& state)
{
    const Fixture& fx = fixture();
    const int jobs = static_cast<int>(state.range(0));
    const bool pdf = state.range(1) != 0;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.emptyOut();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuSeconds();
        if (exportAll(fx, jobs, pdf).exported != kFiles)
            state.SkipWithError("not every file was exported");
        cpu += cpuSeconds() - cpuBefore;
        seconds += double(t.nsecsElapsed()) / 1e9;
    }
    const double runs = double(state.iterations());
    const double rate = double(kFiles) * runs / seconds;
    const std::string name = std::string(pdf ? "pdf" : "plain") + "-j" + std::to_string(jobs);
    figures()[name] = rate;
    figures()[name + "-cpu"] = cpu / runs / kFiles;
    state.counters["files/s"] = rate;
    state.counters["cpu_ms/file"] = cpu / runs / kFiles * 1e3;
    // The cores the run kept busy on average: near j where it scales; far
    // below it on a machine whose other work takes the cores.
    state.counters["cores_busy"] = cpu / seconds;
    if (const double floor = figures()["floor"]; floor > 0)
        state.counters["x_floor"] = floor / rate; // how many times slower than the floor
    const double one = figures()[std::string(pdf ? "pdf" : "plain") + "-j1"];
    if (jobs > 1 && one > 0) {
        const double scaling = rate / (jobs * one);
        state.counters["scaling"] = scaling;
        state.SetLabel(std::string(verdict(scaling >= 0.6)) + " (scaling >= 0.6)");
    }
}

// One A4 page with one line in each font the document embeds: what any PDF
// of ours costs at the least.
void BM_PdfFloor(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QPainter painter(&writer);
        painter.setFont(chart::titleFont());
        painter.drawText(QPointF(100, 1000), QStringLiteral("График 1234567890"));
        painter.setFont(QFont(exporting::PdfReportFont(), &writer));
        painter.drawText(QPointF(100, 2000), QStringLiteral("Отчёт 1234567890"));
        painter.end();
        benchmark::DoNotOptimize(bytes.size());
        cpu += cpuSeconds() - before;
    }
    const double floor = cpu / double(state.iterations());
    state.counters["cpu_ms/doc"] = floor * 1e3;
    const double with = figures()["pdf-j1-cpu"], without = figures()["plain-j1-cpu"];
    if (with > 0 && without > 0) {
        const double ratio = (with - without) / floor;
        state.counters["pdf_cpu_ms/file"] = (with - without) * 1e3;
        state.counters["pdf_x_floor"] = ratio;
        state.SetLabel(std::string(verdict(ratio <= 1.5)) + " (the PDF's CPU <= 1.5 x this floor)");
    }
}

// range(0): 1 forced over a full folder, 0 fresh. The time from the call to
// the first file on the disk; the run is then stopped.
void BM_FirstFile(benchmark::State& state)
{
    static Fixture fx(kForceFiles);
    const bool forced = state.range(0) != 0;
    static bool full = false;
    if (forced && !full) {
        exporting::BatchOptions all;
        all.paths = QStringList{fx.in()};
        all.outDir = fx.out();
        QDir().mkpath(fx.out());
        all.jobs = kJobs;
        exporting::RunBatchExport(all, key());
        full = true;
    }
    QTemporaryDir fresh(QStringLiteral("/dev/shm/bench-fresh-XXXXXX"));
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> first{false};
        exporting::BatchOptions options;
        options.paths = QStringList{fx.in()};
        options.outDir = forced ? fx.out() : fresh.path();
        options.jobs = kJobs;
        options.force = forced;
        options.stopRequested = [&] { return first.load(); };
        QElapsedTimer t;
        t.start();
        double at = 0;
        exporting::RunBatchExport(options, key(), [&](int, int, const QString&, bool) {
            if (!first.exchange(true))
                at = double(t.nsecsElapsed()) / 1e9;
        });
        seconds += at;
        state.PauseTiming();
        if (!forced) {
            QDir(fresh.path()).removeRecursively();
            QDir().mkpath(fresh.path());
        }
        state.ResumeTiming();
    }
    const double mean = seconds / double(state.iterations());
    state.counters["first_file_s"] = mean;
    state.counters["files"] = kForceFiles;
    figures()[forced ? "first-forced" : "first-fresh"] = mean;
    if (forced && figures()["first-fresh"] > 0) {
        const double ratio = mean / figures()["first-fresh"];
        state.counters["x_fresh"] = ratio;
        // The target is set at 100,000 inputs; a smaller run says so.
        state.SetLabel(std::string(verdict(ratio <= 1.2)) + " (forced <= 1.2 x fresh, at "
            + std::to_string(kForceFiles) + " inputs"
            + (kForceFiles < 100000 ? "; the target's size: 100000)" : ")"));
    }
}

void registerAll()
{
    benchmark::RegisterBenchmark("write floor", BM_WriteFloor)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    const int half = std::max(1, kJobs / 2);
    for (const int pdf : {0, 1}) {
        auto* b = benchmark::RegisterBenchmark(pdf ? "export --pdf" : "export", BM_Export);
        b->ArgNames({"j", "pdf"})->Args({1, pdf});
        if (half > 1)
            b->Args({half, pdf});
        if (kJobs > 1)
            b->Args({kJobs, pdf});
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("pdf floor", BM_PdfFloor)->Iterations(50)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first file", BM_FirstFile)
        ->ArgNames({"forced"})
        ->Arg(0)
        ->Arg(1)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepMemoryForReuse(); // as the programs do
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::loadDrawingFonts(); // the fonts the command line draws with
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
