// Any report through the PDF document's page layout.
//
// Input: bit 0 of byte 0 picks the source of the lines, 0 the rest as Open's
// report bytes (Windows-1251, CR LF / CR / LF breaks), 1 the rest as UTF-8
// text as the window's memo holds it (any code point, the text document's
// separators too); bit 1 asks for a stop after byte 1 times 16 polls.
//
// What must hold: the page count found without drawing is the count drawn;
// a stop request ends the render with RenderStopped (or it finished before);
// the process's peak memory stays within 3 x the largest input plus 60 MB
// above what it held before the first input (not checked under ASan, whose
// own memory would count). Anything else aborts.
#include "chart/chartmodel.h"
#include "export/reportpdf.h"
#include "platform/fonts.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

// Takes the document and keeps nothing.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_pdf: %s\n", what);
    std::abort();
}

double peakBytes()
{
#if defined(Q_OS_UNIX)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024; // kilobytes on Linux
#else
    return 0;
#endif
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckMemory = false;
#else
constexpr bool kCheckMemory = true;
#endif
#else
constexpr bool kCheckMemory = true;
#endif

// Never destroyed: Qt's own statics are gone by the time a static would be.
QGuiApplication* app = nullptr;
double baseline = 0;
std::size_t largest = 0;

void setUpPage(QPdfWriter& writer)
{
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(exporting::kPdfMarginMm, exporting::kPdfMarginMm, exporting::kPdfMarginMm,
            exporting::kPdfMarginMm),
        QPageLayout::Millimeter));
}

void run(const std::uint8_t* data, std::size_t size)
{
    const bool text = size > 0 && (data[0] & 1) != 0;
    const bool stop = size > 1 && (data[0] & 2) != 0;
    const int stopAfter = size > 1 ? data[1] * 16 : 0;
    const std::size_t skip = std::min<std::size_t>(size, 2);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + skip, static_cast<qsizetype>(size - skip));
    const QString memo = QString::fromUtf8(bytes);
    exporting::ReportLines lines
        = text ? exporting::ReportLines::fromText(memo) : exporting::ReportLines::fromCp1251(bytes);

    Discard out;
    QPdfWriter writer(&out);
    setUpPage(writer);
    const int counted = exporting::CountReportPages(writer, lines);
    int polls = 0;
    const exporting::StopRequested stopRequested = [&] { return stop && polls++ >= stopAfter; };
    QPainter painter(&writer);
    try {
        const int drawn
            = exporting::PaintReportPages(painter, writer, lines, chart::ChartModel(), stopRequested);
        if (drawn != counted)
            fail("the pages drawn are not the pages counted");
        if (stop && polls > stopAfter)
            fail("a stop request did not stop the render");
    } catch (const exporting::RenderStopped&) {
        if (!stop)
            fail("stopped without a request");
    }
    painter.end();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    platform::loadDrawingFonts();
    const std::uint8_t warm[] = {0, 0, 'a'};
    run(warm, sizeof warm); // Qt's fonts and the PDF engine, before the baseline
    baseline = peakBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    run(data, size);
    largest = std::max(largest, size);
    if (kCheckMemory && peakBytes() > baseline + 3.0 * double(largest) + 60e6)
        fail("peak memory beyond 3 x the input + 60 MB");
    return 0;
}
