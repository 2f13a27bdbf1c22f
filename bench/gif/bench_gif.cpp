// GIF writer speed, side by side with giflib on the same pictures.
//
// Targets (the 1023 x 369 chart of the demo result file): our LZW at least
// twice giflib's EGifPutLine throughput; the colour reduction under 1.5 ms;
// the whole path from a 24-bit picture to GIF bytes in memory under 3 ms;
// memory a small multiple of the picture, with no allocation per pixel. Each
// of our benchmarks times giflib's equivalent first and reports the
// throughput ratio as the counter "x_giflib".
//
//   build/bin/bench_gif                         all benchmarks
//   build/bin/bench_gif --write-picture F.png   the chart picture, for the
//                                               process comparison in README
#include "gif/colortally.h"
#include "gif/gifimage.h"
#include "gif/lzw.h"
#include "gif/qimagebitmap.h"

#include "chart/chartpainter.h"
#include "export/chartfill.h"
#include "resultfile/resultfile.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Counts allocations, to show what one encoding costs in memory.
namespace {
// Both counters only grow and are never reset, so a reader takes a value before and after its work
// and uses the difference, as runTimed does. Frees are not subtracted: the figures are the total
// requested, not the peak. They are atomic because operator new may be called from more than one
// thread.
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> allocationCount{0};
} // namespace

// Replaces the global operator new for the whole program, and the default array form comes through
// here too. Memory that C code takes with malloc directly is not counted.
void* operator new(std::size_t size)
{
    allocatedBytes += size;
    ++allocationCount;
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Has to stay paired with the malloc in operator new: both forms of delete release with free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// The real chart: the demo result file drawn as the window draws it, with
// antialiased lines and text (about 485 colours, so the reduction takes its
// path for more than 256).
QImage chartPicture(int w, int h)
{
    // VESK_DEMO_DIR must be defined as a string literal, since it is joined to the file name at
    // compile time.
    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(QStringLiteral(VESK_DEMO_DIR "/vesk-zrt-demo.ini"), QString());
    const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(
        QStringLiteral(VESK_DEMO_DIR "/demo.cry"), key, resultfile::ReportChoice::Skip);
    return chart::renderChart(exporting::ChartModelOf(outcome), QSize(w, h));
}

// Each picture is drawn once, on first request, and kept until the program ends, so callers may
// hold the reference. Any size other than 1023 x 369 gets the 4096 x 4096 picture, so a new size
// needs a branch of its own.
const QImage& picture(int w, int h)
{
    if (w == 1023 && h == 369) {
        static const QImage chart = chartPicture(1023, 369);
        return chart;
    }
    static const QImage big = chartPicture(4096, 4096);
    return big;
}

std::size_t distinctColours(const QImage& image)
{
    std::vector<QRgb> all;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            all.push_back(image.pixel(x, y));
    // Sorting puts equal colours side by side, which std::unique needs: A B A becomes A A B and
    // counts as 2.
    std::sort(all.begin(), all.end());
    return std::size_t(std::unique(all.begin(), all.end()) - all.begin());
}

// giflib's output goes to memory too, so both sides pay the same for it.
int toMemory(GifFileType* gif, const GifByteType* data, int size)
{
    // UserData is the pointer given to EGifOpen, here the output vector. Returning the full size
    // tells giflib that every byte was written.
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

void giflibEncode(const std::vector<std::uint8_t>& indices, int w, int h, const ColorMapObject* map,
    std::vector<std::uint8_t>& out)
{
    // Clearing keeps the vector's capacity, so repeated runs into the same vector seldom have to
    // grow it.
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, toMemory, &error);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    // No local colour map is passed, so the picture uses the global one from the screen
    // descriptor, which must be written first.
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y)
        EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + std::size_t(y) * w), w);
    // Closing writes the end of the GIF and frees the handle, so every run needs it.
    EGifCloseFile(gif, &error);
}

// giflib's whole path: split into planes, quantize, encode.
void giflibFullPath(const QImage& image, std::vector<std::uint8_t>& out)
{
    const int w = image.width();
    const int h = image.height();
    const std::size_t n = std::size_t(w) * h;
    // Four buffers of one byte per pixel are made anew in each run, which alone puts alloc_per_px
    // at 4 or more: 1,509,948 bytes for 1023 x 369.
    std::vector<GifByteType> r(n), g(n), b(n), indices(n);
    for (int y = 0; y < h; ++y) {
        // Reading a row as QRgb requires a picture with 32 bits per pixel.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            r[i] = GifByteType(qRed(row[x]));
            g[i] = GifByteType(qGreen(row[x]));
            b[i] = GifByteType(qBlue(row[x]));
        }
    }
    // Passed by pointer because giflib reads the room in the map from it and writes back the
    // number of colours used.
    int size = 256;
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    GifQuantizeBuffer(
        unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(), indices.data(), map->Colors);
    giflibEncode(indices, w, h, map, out);
    GifFreeMapObject(map);
}

// Seconds per run of f, the best of several rounds.
template <typename F> double secondsPerRun(F&& f)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        int runs = 0;
        // Each round runs f at least once and until 40 ms have passed, so that short runs are not
        // lost in the clock's resolution. An f of 3 ms runs 14 times (13 runs make only 39 ms),
        // one of 200 ms once.
        do {
            f();
            ++runs;
        } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(40));
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
        // The fastest round counts, as other load on the machine can only make a round slower.
        best = std::min(best, t.count() / runs);
    }
    return best;
}

template <typename F> void runTimed(benchmark::State& state, double pixels, F&& f)
{
    double total = 0;
    // Taken after the caller's setup, so that building pictures, palettes and giflib's comparison
    // run stays out of the allocation figures.
    std::size_t bytesBefore = allocatedBytes;
    std::size_t countBefore = allocationCount;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
        total += t.count();
    }
    const double iterations = double(state.iterations());
    // The library multiplies this by the iterations and divides by its own measured time, whereas
    // "ms" below comes from the steady clock around f. At 3 ms a run, the 377,487 pixels of the
    // chart make about 126 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["alloc_per_px"] = double(allocatedBytes - bytesBefore) / iterations / pixels;
    state.counters["allocs"] = double(allocationCount - countBefore) / iterations;
    state.counters["ms"] = total / iterations * 1e3;
}

gif::TPaletteImage indicesOf(const QImage& image)
{
    return gif::ToPaletteImage(image);
}

// The caller owns the map and must free it with GifFreeMapObject. One map serves all runs of a
// benchmark.
ColorMapObject* mapOf(const gif::TPaletteImage& p)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {p.palette[i].red, p.palette[i].green, p.palette[i].blue};
    return map;
}

void BM_Lzw_Giflib(benchmark::State& state)
{
    const QImage& image = picture(int(state.range(0)), int(state.range(1)));
    // The reduction to indices happens before the timing, and both LZW benchmarks encode the same
    // indices, so only the encoders differ.
    const gif::TPaletteImage p = indicesOf(image);
    ColorMapObject* map = mapOf(p);
    std::vector<std::uint8_t> out;
    runTimed(state, double(p.pixels.size()), [&] {
        giflibEncode(p.pixels, p.width, p.height, map, out);
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["bytes"] = double(out.size());
    GifFreeMapObject(map);
}

void BM_Lzw_Ours(benchmark::State& state)
{
    const QImage& image = picture(int(state.range(0)), int(state.range(1)));
    const gif::TPaletteImage p = indicesOf(image);
    ColorMapObject* map = mapOf(p);
    std::vector<std::uint8_t> theirs;
    const double giflib = secondsPerRun([&] { giflibEncode(p.pixels, p.width, p.height, map, theirs); });
    GifFreeMapObject(map);
    std::vector<std::uint8_t> out;
    double ours = 0;
    runTimed(state, double(p.pixels.size()), [&] {
        out.clear();
        gif::LzwEncodeRows(p, out);
        benchmark::DoNotOptimize(out.data());
    });
    // Timed again with secondsPerRun, so that both sides of the ratio are a best of five rounds
    // and not a best against the mean from runTimed.
    ours = secondsPerRun([&] {
        out.clear();
        gif::LzwEncodeRows(p, out);
    });
    state.counters["bytes"] = double(out.size());
    // Giflib's time over ours, so above 1 means ours is faster: 4 ms against 2 ms gives 2.
    state.counters["x_giflib"] = giflib / ours;
}

void BM_Reduce_Ours(benchmark::State& state)
{
    const QImage& image = picture(int(state.range(0)), int(state.range(1)));
    state.counters["colours"] = double(distinctColours(image));
    runTimed(state, double(image.width()) * image.height(), [&] {
        // The palette image is created and destroyed inside the run, so its allocations count in
        // every iteration.
        gif::TPaletteImage p = gif::ToPaletteImage(image);
        benchmark::DoNotOptimize(p.pixels.data());
    });
}

void BM_FullPath_Giflib(benchmark::State& state)
{
    const QImage& image = picture(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> out;
    runTimed(state, double(image.width()) * image.height(), [&] {
        giflibFullPath(image, out);
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["bytes"] = double(out.size());
}

void BM_FullPath_Ours(benchmark::State& state)
{
    const QImage& image = picture(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> theirs;
    const double giflib = secondsPerRun([&] { giflibFullPath(image, theirs); });
    QByteArray out;
    runTimed(state, double(image.width()) * image.height(), [&] {
        out = gif::encodeGif(image);
        benchmark::DoNotOptimize(out.data());
    });
    const double ours = secondsPerRun([&] { out = gif::encodeGif(image); });
    state.counters["bytes"] = double(out.size());
    state.counters["x_giflib"] = giflib / ours;
}

// Starts without an arrow because each use supplies it. The two Args reach the benchmarks as
// range(0), the width, and range(1), the height, and must be sizes that picture() tells apart.
#define PICTURES Args({1023, 369})->Args({4096, 4096})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Lzw_Giflib)->PICTURES;
BENCHMARK(BM_Lzw_Ours)->PICTURES;
BENCHMARK(BM_Reduce_Ours)->PICTURES;
BENCHMARK(BM_FullPath_Giflib)->PICTURES;
BENCHMARK(BM_FullPath_Ours)->PICTURES;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the first call of picture(). The BENCHMARK lines run before main but only
    // register functions and draw nothing.
    const QGuiApplication app(argc, argv); // the chart is drawn with fonts
    if (argc == 3 && std::strcmp(argv[1], "--write-picture") == 0)
        return picture(1023, 369).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so anything left over is an error, including
    // --write-picture without exactly one file name.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
