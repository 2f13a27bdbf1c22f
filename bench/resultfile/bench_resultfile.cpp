// Decoding speed. Targets: descrambling at least 1 GB/s on a 64 MiB text;
// a typical result file decoded and reported in under 50 us.
#include "resultfile/resultfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace resultfile;

namespace {

const ScrambleKey& key()
{
    static const ScrambleKey k = ScrambleKey::fromText("benchkeyz", QStringLiteral("bench"));
    return k;
}

// A result text of about 1 KB, shaped like a real one: it opens whole, task
// rows included.
QByteArray typicalText()
{
    QByteArray text;
    for (int i = 0; i < 10; ++i)
        text += "Report line " + QByteArray::number(i) + " with some words of text in it\r\n";
    text += "17,4\r\n3,1\r\nline 12\r\n\r\nheader\r\n";
    for (int t = 1; t <= 5; ++t)
        text += ("Task " + QByteArray::number(t)).leftJustified(10) + "   15    2    1  60 s\r\n";
    for (int i = 0; i < 4; ++i)
        text += "Conclusion text line of moderate length " + QByteArray::number(i) + "\r\n";
    Descramble(text, key());
    return text;
}

QByteArray bigText()
{
    QByteArray text;
    text.reserve(kMaxTextBytes);
    const QByteArray line = "0123456789 abcdefghij ABCDEFGHIJ the quick brown fox jumps over it\r\n";
    while (text.size() + line.size() <= kMaxTextBytes)
        text += line;
    return text;
}

void BM_Descramble64MiB(benchmark::State& state)
{
    QByteArray text = bigText();
    for (auto _ : state) {
        Descramble(text, key());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel("target >= 1 GB/s");
}
BENCHMARK(BM_Descramble64MiB)->Unit(benchmark::kMillisecond);

void BM_DescrambleAndSplit64MiB(benchmark::State& state)
{
    const QByteArray source = bigText();
    for (auto _ : state) {
        const DecodedText decoded(DecodeStoredText(source, key()));
        benchmark::DoNotOptimize(decoded.lineCount());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_DescrambleAndSplit64MiB)->Unit(benchmark::kMillisecond);

// Open's own steps after the file is read, so that the measure follows them.
void BM_TypicalDecodeAndReport(benchmark::State& state)
{
    const QByteArray scrambled = typicalText();
    for (auto _ : state) {
        const OpenOutcome out = OpenDecodedText(DecodeStoredText(scrambled, key()));
        if (out.error) {
            state.SkipWithError(out.error->toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(out.report.data());
        benchmark::DoNotOptimize(out.points.data());
    }
    state.SetLabel("target < 50 us");
}
BENCHMARK(BM_TypicalDecodeAndReport)->Unit(benchmark::kMicrosecond);

// The same from a file on disk, as Open does it.
void BM_TypicalOpenFromFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.cry"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(typicalText()) < 0) {
        state.SkipWithError("cannot write the fixture");
        return;
    }
    file.close();
    for (auto _ : state) {
        OpenOutcome out = OpenResultFile(path, key());
        benchmark::DoNotOptimize(out.report.data());
    }
}
BENCHMARK(BM_TypicalOpenFromFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
