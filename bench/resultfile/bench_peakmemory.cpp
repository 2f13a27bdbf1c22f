// Peak memory of vesk-zrt-cli on the largest result file it takes (64 MiB),
// for every shape of line. Target: report, chart and pdf at most 3 x the
// input plus 60 MB; export (also with --pdf) at most that per worker. The pdf
// of the shapes with the most lines takes minutes (half a million pages):
// --benchmark_filter=pdf picks those alone. The command runs as the child of a
// small copy of this program (--measure), which reads its peak resident size
// with wait4: a process started straight from this one would count this
// one's own peak (the fixtures) as its own, since exec keeps the larger.
#include "childpeak.h"
#include "resultfile/resultfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kKey[] = "benchkeyz";
constexpr double kFixedAllowance = 60e6; // the program, Qt and its fonts

struct Shape {
    const char* name;
    QByteArray line; // repeated after the header until the size limit; empty: one long line
};

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> list{
        {"empty lines", "\r\n"},
        {"1-char lines", "a\r\n"},
        {"80-char lines", QByteArray(78, 'b') + "\r\n"},
        {"5000-char lines", QByteArray(4998, 'c') + "\r\n"},
        {"one line", QByteArray()},
    };
    return list;
}

// A valid result text (every step of Open succeeds) grown to exactly the limit.
QByteArray resultText(const Shape& shape, int copy)
{
    QByteArray text
        = "Report\r\nSubject " + QByteArray::number(copy) + "\r\nName " + QByteArray::number(copy) + "\r\n";
    for (int l = 3; l <= 9; ++l)
        text += "Report text line " + QByteArray::number(l) + "\r\n";
    text += "17,4\r\n3,1\r\nline 12\r\n\r\nheader\r\n";
    for (int t = 1; t <= 5; ++t)
        text += "Task " + QByteArray::number(t) + "       1" + QByteArray::number(t) + "    2    1  60 s\r\n";
    const qsizetype room = resultfile::kMaxTextBytes - text.size();
    if (shape.line.isEmpty()) {
        text += QByteArray(room, 'x');
    } else {
        text.reserve(resultfile::kMaxTextBytes);
        for (qsizetype n = room / shape.line.size(); n > 0; --n)
            text += shape.line;
        text += QByteArray(resultfile::kMaxTextBytes - text.size(), 'x');
    }
    for (qsizetype k = 0; k < text.size(); ++k)
        text[k] = static_cast<char>(text[k] ^ kKey[k % 9]);
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString ini;
    std::map<std::string, QStringList> files; // shape -> result files, each a different subject

    Fixture()
        : ini(dir.filePath(QStringLiteral("bench.ini")))
    {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("[General]\nScrambleKey=") + kKey + "\n");
    }

    QStringList inputs(const Shape& shape, int count)
    {
        QStringList& have = files[shape.name];
        while (have.size() < count) {
            const QString path = dir.filePath(
                QStringLiteral("%1-%2.cry").arg(QString::fromLatin1(shape.name)).arg(have.size()));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)
                || f.write(resultText(shape, int(have.size()))) != resultfile::kMaxTextBytes)
                return {};
            have << path;
        }
        return have.mid(0, count);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

constexpr char kMeasure[] = "--measure";
QString selfPath;

/// Runs the command line with args, output discarded; its peak resident size
/// in bytes, or -1 when it did not run or did not succeed.
double runPeak(const QStringList& args)
{
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(selfPath, QStringList{kMeasure} + args);
    if (!runner.waitForFinished(-1) || runner.exitStatus() != QProcess::NormalExit || runner.exitCode() != 0)
        return -1;
    bool ok = false;
    const double kilobytes = runner.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? kilobytes * 1024 : -1;
}

/// The --measure mode: runs the command line with argv, prints its peak
/// resident size in kilobytes; exit 0 only when it ran and succeeded.
int measureChild(char** args)
{
    std::vector<char*> argv{const_cast<char*>(VESK_CLI_PATH)};
    for (; *args; ++args)
        argv.push_back(*args);
    argv.push_back(nullptr);
    return bench::RunAndPrintPeak(argv.data(), true);
}

void report(benchmark::State& state, double peak, double inputBytes, int workers)
{
    if (peak < 0) {
        state.SkipWithError("the command failed (or this platform cannot measure a child's peak)");
        return;
    }
    const double limit = workers * (3 * inputBytes + kFixedAllowance);
    state.counters["input_MB"] = inputBytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["limit_MB"] = limit / 1e6;
    state.SetLabel(peak <= limit ? "within target" : "OVER TARGET");
}

void BM_Command(benchmark::State& state, const Shape& shape, const QString& command)
{
    Fixture& fx = fixture();
    const QStringList inputs = fx.inputs(shape, 1);
    if (inputs.isEmpty()) {
        state.SkipWithError("cannot write the fixture");
        return;
    }
    const QString out = fx.dir.filePath(command == QLatin1String("chart") ? "out.gif"
            : command == QLatin1String("pdf")                             ? "out.pdf"
                                                                          : "out.txt");
    double peak = -1;
    for (auto _ : state)
        peak = runPeak({"--config", fx.ini, command, inputs.front(), "-o", out});
    QFile::remove(out);
    report(state, peak, resultfile::kMaxTextBytes, 1);
}

void BM_Export(benchmark::State& state, const Shape& shape, int jobs, bool pdf)
{
    Fixture& fx = fixture();
    const QStringList inputs = fx.inputs(shape, 2 * jobs);
    if (inputs.isEmpty()) {
        state.SkipWithError("cannot write the fixture");
        return;
    }
    const QString outDir = fx.dir.filePath(QStringLiteral("out"));
    double peak = -1;
    for (auto _ : state) {
        QDir(outDir).removeRecursively();
        peak = runPeak(QStringList{"--config", fx.ini, "export"} + inputs
            + QStringList{"-d", outDir, "--mkdir", "-j", QString::number(jobs)}
            + (pdf ? QStringList{"--pdf"} : QStringList{}));
    }
    QDir(outDir).removeRecursively();
    report(state, peak, resultfile::kMaxTextBytes, jobs);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kMeasure)
        return measureChild(argv + 2);
    selfPath = QString::fromLocal8Bit(argv[0]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const Shape& shape : shapes())
        for (const char* command : {"report", "chart", "pdf"})
            benchmark::RegisterBenchmark((std::string(command) + "/" + shape.name).c_str(), BM_Command, shape,
                QString::fromLatin1(command))
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    for (const Shape& shape : shapes())
        if (shape.line.size() <= 3) // the shapes with the most lines
            for (int jobs : {1, 2})
                for (bool pdf : {false, true})
                    benchmark::RegisterBenchmark((std::string("export") + (pdf ? " --pdf" : "") + " -j "
                                                     + std::to_string(jobs) + "/" + shape.name)
                                                     .c_str(),
                        BM_Export, shape, jobs, pdf)
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
