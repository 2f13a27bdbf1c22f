// The popularity method: which colours become the palette, in which order,
// where the others go, and how the masks narrow when colours overflow.
#include "gif/colortally.h"
#include "gif/qimagebitmap.h"

#include <QTest>

#include <random>

using namespace gif;

namespace {

constexpr Rgb kGrey{128, 128, 128};

Rgb rgb(QRgb c)
{
    return {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))};
}

// A picture one pixel high whose pixels are the given colours, left to right.
QImage row(const std::vector<QRgb>& colours)
{
    QImage image(int(colours.size()), 1, QImage::Format_RGB32);
    for (std::size_t i = 0; i < colours.size(); ++i)
        image.setPixel(int(i), 0, colours[i]);
    return image;
}

// n distinct colours, well apart so that nearest matches are unambiguous
// where the test relies on them.
QRgb distinct(int i)
{
    return qRgb((i * 37) % 256, (i * 11) % 256, i / 4 % 256);
}

int squared(Rgb a, Rgb b)
{
    const int dr = a.red - b.red;
    const int dg = a.green - b.green;
    const int db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

struct Masks {
    int red, green, blue;
};

Masks masksAfterTally(const QImage& picture)
{
    auto tally = std::make_unique<TColorTally>();
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    RgbPixels px{reinterpret_cast<const std::uint32_t*>(rgb32.constBits()), rgb32.width(), rgb32.height(),
        rgb32.bytesPerLine() / 4};
    std::vector<std::uint16_t> entries(std::size_t(rgb32.width()) * rgb32.height());
    while (!TallyColors(*tally, px, entries.data()))
        tally->narrowMask();
    return {tally->redMask, tally->greenMask, tally->blueMask};
}

// A picture whose runs of colour (run pixels each, in tally order: bottom row
// first, left to right) take colours 0 to 255 in turn, and from run firstNew
// on every other run one of newColours more. So the 257th colour is first met
// at pixel firstNew * run of that order.
QImage scanOrderPicture(int width, int height, int firstNew, int newColours, int run)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int s = 0; s < width * height; ++s) {
        const int k = s / run;
        int colour = k % 256;
        if (k >= firstNew && newColours > 0 && (k - firstNew) % 2 == 0)
            colour = 256 + (k - firstNew) / 2 % newColours;
        // Odd multipliers are one-to-one modulo 2^24: every number its own colour.
        image.setPixel(s % width, height - 1 - s / width, (std::uint32_t(colour) * 2654435761u) & 0xFFFFFFu);
    }
    return image;
}

} // namespace

class TestColorReduction : public QObject {
    Q_OBJECT

private slots:
    void oneColour();
    void twoByTwoCountsBottomRowFirst();
    void mostFrequentFirstThenFirstMet();
    void nearestForTheRest();
    void exactly2049NeedsNoNarrowing();
    void the2050thNarrowsBlue();
    void maskNarrowingOrder();
    void samePixelsSameResult();
    void oneReadMatchesTallyThenMap_data();
    void oneReadMatchesTallyThenMap();
};

void TestColorReduction::oneColour()
{
    QImage image(13, 7, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    const TPaletteImage p = ToPaletteImage(image);
    QCOMPARE(p.bitsPerPixel, 8);
    QCOMPARE(p.palette.size(), std::size_t{256});
    QCOMPARE(p.palette[0], (Rgb{10, 200, 30}));
    for (std::size_t i = 1; i < 256; ++i)
        QCOMPARE(p.palette[i], kGrey);
    QCOMPARE(p.pixels, std::vector<std::uint8_t>(std::size_t{13} * 7, 0));
}

void TestColorReduction::twoByTwoCountsBottomRowFirst()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 0));
    image.setPixel(1, 1, qRgb(255, 0, 0));
    const TPaletteImage p = ToPaletteImage(image);
    QCOMPARE(p.palette[0], (Rgb{0, 0, 0}));
    QCOMPARE(p.palette[1], (Rgb{255, 0, 0}));
    QCOMPARE(p.palette[2], (Rgb{255, 255, 255}));
    QCOMPARE(p.palette[3], kGrey);
    QCOMPARE(p.pixels, (std::vector<std::uint8_t>{2, 0, 0, 1}));
}

void TestColorReduction::mostFrequentFirstThenFirstMet()
{
    // 256 colours: colour i appears 1 + (i % 3) times, all in one row.
    std::vector<QRgb> pixels;
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k <= i % 3; ++k)
            pixels.push_back(distinct(i));
    const TPaletteImage p = ToPaletteImage(row(pixels));
    int slot = 0;
    for (int count = 3; count >= 1; --count)
        for (int i = 0; i < 256; ++i)
            if (1 + i % 3 == count)
                QCOMPARE(p.palette[slot++], rgb(distinct(i)));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        QCOMPARE(p.palette[p.pixels[i]], rgb(pixels[i]));
}

void TestColorReduction::nearestForTheRest()
{
    // 256 frequent colours, then 44 rare ones: the rare take the nearest
    // palette colour, the lowest index among equal distances.
    std::vector<QRgb> pixels;
    for (int i = 0; i < 256; ++i)
        pixels.insert(pixels.end(), 2, qRgb(i, 0, 0));
    std::vector<QRgb> rare;
    for (int i = 0; i < 44; ++i)
        rare.push_back(qRgb((i * 6) % 256, 3 + i % 5, 1));
    pixels.insert(pixels.end(), rare.begin(), rare.end());
    const TPaletteImage p = ToPaletteImage(row(pixels));
    for (int i = 0; i < 256; ++i)
        QCOMPARE(p.palette[i], (Rgb{std::uint8_t(i), 0, 0}));
    for (std::size_t k = 0; k < rare.size(); ++k) {
        const Rgb colour = rgb(rare[k]);
        int best = 0;
        for (int i = 1; i < 256; ++i)
            if (squared(colour, p.palette[i]) < squared(colour, p.palette[best]))
                best = i;
        QCOMPARE(int(p.pixels[512 + k]), best);
    }
    // Equal distance to red 4 and red 6: the lower index wins.
    const TPaletteImage tie = ToPaletteImage(row([] {
        std::vector<QRgb> v;
        for (int i = 0; i < 256; ++i)
            v.insert(v.end(), 2, qRgb(2 * i % 256, i < 128 ? 0 : 9, 0));
        v.push_back(qRgb(5, 0, 0));
        return v;
    }()));
    QCOMPARE(int(tie.pixels.back()), 2);
}

void TestColorReduction::exactly2049NeedsNoNarrowing()
{
    std::vector<QRgb> pixels;
    for (int i = 0; i < 2049; ++i)
        pixels.push_back(qRgb(i % 256, i / 256, 7));
    const Masks m = masksAfterTally(row(pixels));
    QCOMPARE(m.red, 0xFF);
    QCOMPARE(m.green, 0xFF);
    QCOMPARE(m.blue, 0xFF);
}

void TestColorReduction::the2050thNarrowsBlue()
{
    // White is the most frequent colour; 2049 other colours differ only in
    // blue by pairs, so that dropping one blue bit is enough.
    std::vector<QRgb> pixels(10, qRgb(255, 255, 255));
    for (int i = 0; i < 2049; ++i)
        pixels.push_back(qRgb(i / 2 % 256, i / 512, i % 2));
    const QImage picture = row(pixels);
    const Masks m = masksAfterTally(picture);
    QCOMPARE(m.blue, 0xFE);
    QCOMPARE(m.red, 0xFF);
    QCOMPARE(m.green, 0xFF);
    const TPaletteImage p = ToPaletteImage(picture);
    QCOMPARE(p.palette[0], (Rgb{255, 255, 254}));
    QCOMPARE(int(p.pixels[0]), 0);
}

void TestColorReduction::maskNarrowingOrder()
{
    TColorTally tally;
    QString order;
    for (int step = 0; step < 24; ++step) {
        const Masks before{tally.redMask, tally.greenMask, tally.blueMask};
        tally.narrowMask();
        order += tally.redMask != before.red ? 'r' : tally.greenMask != before.green ? 'g' : 'b';
    }
    QCOMPARE(order, QStringLiteral("brgbrgbrgbrgbrgbrgbrgbrg"));
    QCOMPARE(int(tally.redMask), 0);
    QCOMPARE(int(tally.greenMask), 0);
    QCOMPARE(int(tally.blueMask), 0);

    // Full 24-bit noise narrows until it fits; every pixel still maps to
    // the palette entry of its masked colour.
    QImage noise(256, 256, QImage::Format_RGB32);
    std::mt19937 rng(5);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            noise.setPixel(x, y, std::uint32_t(rng()) | 0xFF000000u);
    const Masks m = masksAfterTally(noise);
    QVERIFY(m.blue <= m.red && m.red <= m.green);
    QVERIFY(m.blue < 0xFF);
}

void TestColorReduction::samePixelsSameResult()
{
    QImage a(50, 40, QImage::Format_RGB32);
    std::mt19937 rng(9);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            a.setPixel(x, y, distinct(int(rng() % 600)));
    const QImage b = a.convertToFormat(QImage::Format_RGB888);
    const TPaletteImage pa = ToPaletteImage(a);
    const TPaletteImage pb = ToPaletteImage(b);
    QCOMPARE(pa.palette, pb.palette);
    QCOMPARE(pa.pixels, pb.pixels);
}

void TestColorReduction::oneReadMatchesTallyThenMap_data()
{
    // The reduction switches to two-byte entry numbers at the 257th colour
    // and goes on from there; the result must be that of a tally into
    // two-byte numbers from the start, then the palette, then the mapping.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("firstNew");
    QTest::addColumn<int>("newColours");
    QTest::addColumn<int>("run");
    QTest::newRow("exactly 256 colours") << 40 << 30 << 0 << 0 << 3;
    QTest::newRow("257th colour starts a row") << 32 << 20 << 256 << 100 << 1;
    QTest::newRow("257th colour mid-row") << 30 << 20 << 256 << 100 << 1;
    QTest::newRow("257th colour ends the bottom row") << 257 << 3 << 256 << 50 << 1;
    QTest::newRow("257th colour is the last pixel") << 32 << 9 << 287 << 1 << 1;
    QTest::newRow("runs across rows and the switch") << 30 << 90 << 300 << 200 << 7;
    QTest::newRow("a 2050th colour after the switch") << 100 << 100 << 256 << 3000 << 1;
    QTest::newRow("one column") << 1 << 900 << 256 << 300 << 2;
}

void TestColorReduction::oneReadMatchesTallyThenMap()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, firstNew);
    QFETCH(int, newColours);
    QFETCH(int, run);
    const QImage image = scanOrderPicture(width, height, firstNew, newColours, run);
    const RgbPixels px{
        reinterpret_cast<const std::uint32_t*>(image.constBits()), width, height, image.bytesPerLine() / 4};

    auto tally = std::make_unique<TColorTally>();
    std::vector<std::uint16_t> entries(std::size_t(width) * height);
    while (!TallyColors(*tally, px, entries.data()))
        tally->narrowMask();
    std::array<Rgb, 256> palette;
    ChoosePopularPalette(*tally, palette);
    TPaletteImage expected;
    expected.width = width;
    expected.height = height;
    MapToPalette(*tally, entries.data(), expected);

    TPaletteImage reduced;
    ReducePopular(px, reduced);
    QCOMPARE(reduced.palette, std::vector<Rgb>(palette.begin(), palette.end()));
    QCOMPARE(reduced.pixels, expected.pixels);
}

QTEST_GUILESS_MAIN(TestColorReduction)
#include "tst_colorreduction.moc"
