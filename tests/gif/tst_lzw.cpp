// The LZW encoder's three parts: dictionary, bit packer with its sub-block
// framer, and the width and reset rule, read back with a plain GIF LZW
// decoder written here and with giflib.
#include "giflibdecode.h"

#include "gif/codedictionary.h"
#include "gif/codepacker.h"
#include "gif/lzw.h"
#include "gif/qimagebitmap.h"

#include <QTest>

#include <random>

using namespace gif;
using Bytes = std::vector<std::uint8_t>;

// Tests the encoder from the bottom up: the dictionary is probed directly, chosen codes go through
// the packer, and whole rows of pixels are then encoded and read back. decodeLzw keeps each code
// together with the width it was read at, so a test can check where widths step and where clear
// codes fall, not just the pixels. The bit readers here share no code with the packer. The two
// declarations register the vector types that the data tables hand to the tests through addColumn
// and QFETCH.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the blanks between bytes are
// only for reading: "04 00 01" gives three bytes.
Bytes hexBytes(const char* text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return Bytes(b.begin(), b.end());
}

struct Code {
    std::uint32_t value;
    int width;
};

// A textbook GIF LZW decoder: the width rises when the next free code
// reaches 2^width, up to 12 bits; a clear code starts afresh.
struct Decoded {
    QString problem; // empty when the data decoded cleanly up to the end code
    std::vector<Code> codes;
    Bytes pixels;
    // Lengths of the data sub-blocks in file order; the closing zero length is not among them.
    std::vector<int> blockSizes;
};

// Works in two passes: the sub-blocks are first joined into one stream, then codes are cut from it
// bit by bit. On a problem it returns with what was decoded up to there, so callers check
// `problem` before they use the other fields. Byte 0 of the data is the minimum code size, not a
// block length.
Decoded decodeLzw(const Bytes& data)
{
    Decoded d;
    const int minSize = data.at(0);
    Bytes stream;
    std::size_t at = 1;
    for (;;) {
        if (at >= data.size()) {
            d.problem = "no terminator";
            return d;
        }
        const int n = data[at++];
        if (n == 0)
            break;
        d.blockSizes.push_back(n);
        // Tested before the copy, because the iterators below must not pass the end. A block that
        // ends exactly at the end of the data gets through here and is reported as a missing
        // terminator on the next round.
        if (at + n > data.size()) {
            d.problem = "block runs past the data";
            return d;
        }
        stream.insert(stream.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    }
    if (at != data.size())
        d.problem = "bytes after the terminator";

    // With a minimum size of 8, clear is 256, end is 257, the first free code is 258 and reading
    // starts at 9 bits.
    const std::uint32_t clear = 1u << minSize;
    const std::uint32_t end = clear + 1;
    int width = minSize + 1;
    std::uint32_t next = clear + 2;
    std::vector<Bytes> strings(4096);
    for (std::uint32_t i = 0; i < clear; ++i)
        strings[i] = {std::uint8_t(i)};
    std::size_t bit = 0;
    // -1 means that no data code has been read since the last clear. The first code after a clear
    // therefore adds no table entry, which keeps the decoder one entry behind the encoder.
    int previous = -1;
    for (;;) {
        if (bit + width > stream.size() * 8) {
            d.problem = "data ends before the end code";
            return d;
        }
        std::uint32_t code = 0;
        // Bits are taken lowest first and a code may straddle bytes. 256 at 9 bits is stored as 00
        // 01: the first byte gives eight zero bits, and bit 0 of the second becomes bit 8 of the
        // code.
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((stream[bit / 8] >> (bit % 8)) & 1u) << i;
        d.codes.push_back({code, width});
        // Old strings stay in the table after a clear. They can't be reached, since only codes
        // below `next` are looked up and `next` starts again at clear + 2.
        if (code == clear) {
            width = minSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        Bytes entry;
        if (previous < 0) {
            if (code >= clear) {
                d.problem = "first code after clear is not a pixel";
                return d;
            }
            entry = strings[code];
        } else {
            // A code equal to `next` names the string that this very step defines, which must be
            // the previous string plus its own first pixel. For pixels 3 3 3 the data codes are 3
            // and 258: when 258 arrives, `next` is 258 and the entry becomes 3 3.
            if (code < next)
                entry = strings[code];
            else if (code == next)
                entry = strings[previous], entry.push_back(strings[previous][0]);
            else {
                d.problem = QString("code %1 not yet defined").arg(code);
                return d;
            }
            // The new string is the previous one plus the first pixel of the current one. Once all
            // 4096 codes are taken nothing more is added, and codes stay at 12 bits until a clear.
            if (next < 4096) {
                strings[next] = strings[previous];
                strings[next].push_back(entry[0]);
                ++next;
                if (next == (1u << width) && width < 12)
                    ++width;
            }
        }
        d.pixels.insert(d.pixels.end(), entry.begin(), entry.end());
        previous = int(code);
    }
    // Up to seven padding bits may follow the end code to fill its byte; eight or more mean that
    // the encoder wrote a byte too many.
    if ((stream.size() * 8 - bit) >= 8)
        d.problem = "whole bytes after the end code";
    return d;
}

// Puts all the pixels in a single row, with a palette of 2^bits entries. The pixel values are not
// masked, so a test can pass values that don't fit in `bits`.
TPaletteImage picture(int bits, const Bytes& pixels)
{
    TPaletteImage p;
    p.width = int(pixels.size());
    p.height = 1;
    p.bitsPerPixel = bits;
    p.palette.resize(std::size_t{1} << bits);
    p.pixels = pixels;
    return p;
}

// A fixed seed gives the same pixels on each run, because the output of mt19937 is set by the C++
// standard and no distribution class is used. `values` must be from 1 to 256 for the results to
// cover 0 to values - 1 in a byte.
Bytes randomPixels(std::size_t n, int values, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& v : out)
        v = std::uint8_t(rng() % unsigned(values));
    return out;
}

} // namespace

class TestLzw : public QObject {
    Q_OBJECT

private slots:
    void dictionaryFindsEveryString();
    void packerBytes_data();
    void packerBytes();
    void framer_data();
    void framer();
    void codesCrossBlockBoundaries();
    void widthStepsAndReset_data();
    void widthStepsAndReset();
    void decodesBack_data();
    void decodesBack();
};

// Inserts 3838 strings, codes 258 to 4095, under one hash, so each probe has to step past all the
// strings stored before it. The prefix, code - 1, differs for each string, which is why the first
// probe must end at an empty slot.
void TestLzw::dictionaryFindsEveryString()
{
    auto dict = std::make_unique<TCodeDictionary>();
    dict->clear();
    // Every string starts its probe at the last slot: the search must wrap.
    const std::uint32_t hash = TCodeDictionary::kSlots - 1;
    for (std::uint32_t code = 258; code < 4096; ++code) {
        const std::uint32_t slot = dict->probe(hash, code - 1, code & 0xFF);
        QCOMPARE(dict->codeAt(slot), TCodeDictionary::kEmpty);
        dict->insert(slot, code - 1, code & 0xFF, code);
    }
    for (std::uint32_t code = 258; code < 4096; ++code)
        QCOMPARE(dict->codeAt(dict->probe(hash, code - 1, code & 0xFF)), std::uint16_t(code));
    // Prefix 300 is in the table, but with pixel 45 (301 & 0xFF). The probe must compare the pixel
    // as well as the prefix, and must stop at a free slot after passing all the others.
    QCOMPARE(dict->codeAt(dict->probe(hash, 300, 7)), TCodeDictionary::kEmpty); // same hash, absent
    dict->clear();
    // Prefix 257 with pixel 2 was the string of code 258, the first one inserted, so finding it
    // gone shows that clear() emptied the table.
    QCOMPARE(dict->codeAt(dict->probe(hash, 257, 2)), TCodeDictionary::kEmpty);
}

void TestLzw::packerBytes_data()
{
    QTest::addColumn<std::vector<std::uint32_t>>("widthsAndCodes"); // width, code, width, code, ...
    QTest::addColumn<Bytes>("expected");

    // 27 bits make four bytes. 256 sets bit 8 of the stream, and 257, which starts at bit 18, sets
    // bits 18 and 26, giving 00 01 04 04. The leading 04 is the block length and the last 00 the
    // terminator.
    QTest::newRow("256 0 257 at 9 bits")
        << std::vector<std::uint32_t>{9, 256, 9, 0, 9, 257} << hexBytes("04 00 01 04 04 00");
    QTest::newRow("256 0 258 257 at 9 bits")
        << std::vector<std::uint32_t>{9, 256, 9, 0, 9, 258, 9, 257} << hexBytes("05 00 01 08 0C 08 00");
    // 4 + (1 << 3) + (5 << 6) is 332, or 0x14C, stored low byte first as 4C 01.
    QTest::newRow("3-bit codes 4 1 5")
        << std::vector<std::uint32_t>{3, 4, 3, 1, 3, 5} << hexBytes("02 4C 01 00");
    QTest::newRow("511 at 9 bits, 512 at 10")
        << std::vector<std::uint32_t>{9, 511, 10, 512} << hexBytes("03 FF 01 04 00");
    QTest::newRow("two 12-bit 4095") << std::vector<std::uint32_t>{12, 4095, 12, 4095}
                                     << hexBytes("03 FF FF FF 00");
    // Without codes there is no data block at all, only the terminator.
    QTest::newRow("nothing") << std::vector<std::uint32_t>{} << hexBytes("00");
}

void TestLzw::packerBytes()
{
    QFETCH(std::vector<std::uint32_t>, widthsAndCodes);
    QFETCH(Bytes, expected);
    Bytes out;
    TCodePacker packer(out);
    for (std::size_t i = 0; i < widthsAndCodes.size(); i += 2) {
        packer.setWidth(int(widthsAndCodes[i]));
        packer.PutCode(widthsAndCodes[i + 1]);
    }
    // The last partial byte, the length of the open block and the terminator are complete only
    // after EndCodes, so the output is compared after it.
    packer.EndCodes();
    QCOMPARE(out, expected);
}

void TestLzw::framer_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("codes");
    QTest::addColumn<std::vector<std::uint32_t>>("blocks"); // expected sub-block lengths

    // At 8 bits a code is a byte, so the number of codes is also the payload size. The 12-bit and
    // 9-bit rows reach the same 255-byte limit with codes that don't line up with bytes.
    QTest::newRow("0 bytes") << 8 << 0 << std::vector<std::uint32_t>{};
    QTest::newRow("1 byte") << 8 << 1 << std::vector<std::uint32_t>{1};
    QTest::newRow("254 bytes") << 8 << 254 << std::vector<std::uint32_t>{254};
    QTest::newRow("255 bytes: terminator right after") << 8 << 255 << std::vector<std::uint32_t>{255};
    QTest::newRow("256 bytes") << 8 << 256 << std::vector<std::uint32_t>{255, 1};
    QTest::newRow("510 bytes") << 8 << 510 << std::vector<std::uint32_t>{255, 255};
    QTest::newRow("170 12-bit codes end at 255 bytes") << 12 << 170 << std::vector<std::uint32_t>{255};
    // 171 * 12 is 2052 bits, which needs 257 bytes: a full block of 255 and one of 2.
    QTest::newRow("171 12-bit codes") << 12 << 171 << std::vector<std::uint32_t>{255, 2};
    QTest::newRow("227 9-bit codes: 2043 bits") << 9 << 227 << std::vector<std::uint32_t>{255, 1};
}

void TestLzw::framer()
{
    QFETCH(int, width);
    QFETCH(int, codes);
    QFETCH(std::vector<std::uint32_t>, blocks);
    std::mt19937 rng{static_cast<unsigned>(codes)};
    std::vector<std::uint32_t> values;
    Bytes out;
    TCodePacker packer(out);
    packer.setWidth(width);
    for (int i = 0; i < codes; ++i) {
        values.push_back(std::uint32_t(rng()) & ((1u << width) - 1));
        packer.PutCode(values.back());
    }
    packer.EndCodes();

    Bytes payload;
    std::vector<std::uint32_t> sizes;
    std::size_t at = 0;
    // Hops from length byte to length byte and stops on the zero one, leaving `at` on the
    // terminator. at() throws if the terminator is missing.
    while (out.at(at) != 0) {
        sizes.push_back(out[at]);
        payload.insert(payload.end(), out.begin() + at + 1, out.begin() + at + 1 + out[at]);
        at += 1 + out[at];
    }
    QCOMPARE(at + 1, out.size()); // the terminator is the last byte
    QCOMPARE(sizes, blocks);
    for (int i = 0; i < codes; ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < width; ++b) {
            // The width is constant here, so code i starts at bit i * width of the joined payload,
            // whatever blocks it was cut into.
            const std::size_t bit = std::size_t(i) * width + b;
            v |= ((payload[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        QCOMPARE(v, values[i]);
    }
}

void TestLzw::codesCrossBlockBoundaries()
{
    // Every width, and changes of width, around three block boundaries.
    std::mt19937 rng(42);
    for (int first = 3; first <= 12; ++first) {
        Bytes out;
        TCodePacker packer(out);
        std::vector<Code> written;
        for (int i = 0; i < 800; ++i) {
            // The width grows by one after 300 and after 600 codes, capped at 12: starting from 3
            // the codes are 3, 4 and then 5 bits wide. setWidth comes before PutCode because it
            // applies to the codes that follow.
            const int width = std::min(12, first + (i / 300));
            packer.setWidth(width);
            written.push_back({std::uint32_t(rng()) & ((1u << width) - 1), width});
            packer.PutCode(written.back().value);
        }
        packer.EndCodes();
        Bytes payload;
        for (std::size_t at = 0; out[at] != 0; at += 1 + out[at]) {
            // A block may be shorter than 255 bytes only if the length byte right after it is the
            // terminator, that is, if it is the last one.
            QVERIFY(out[at] == 255 || out[at + 1 + out[at]] == 0);
            payload.insert(payload.end(), out.begin() + at + 1, out.begin() + at + 1 + out[at]);
        }
        std::size_t bit = 0;
        for (const Code& c : written) {
            std::uint32_t v = 0;
            for (int b = 0; b < c.width; ++b, ++bit)
                v |= ((payload[bit / 8] >> (bit % 8)) & 1u) << b;
            QCOMPARE(v, c.value);
        }
        // The payload is the bit count rounded up to bytes. Starting from 3 bits, 900 + 1200 +
        // 1000 bits are 3100, so 388 bytes.
        QCOMPARE(payload.size(), (bit + 7) / 8);
    }
}

void TestLzw::widthStepsAndReset_data()
{
    QTest::addColumn<int>("bits");
    // Pixels that never repeat a pair until the table is full, so that every
    // data code assigns one new code.
    QTest::newRow("8 bits") << 8;
    QTest::newRow("4 bits") << 4;
    QTest::newRow("1 bit") << 1;
}

void TestLzw::widthStepsAndReset()
{
    QFETCH(int, bits);
    // With only two pixel values strings repeat sooner and grow longer, so one code covers more
    // pixels. The 1-bit case needs the larger picture to fill the table at least twice.
    const Bytes pixels = randomPixels(bits == 1 ? 200000 : 40000, 1 << bits, 7);
    Bytes out;
    LzwEncodeRows(picture(bits, pixels), out);
    const Decoded d = decodeLzw(out);
    QVERIFY2(d.problem.isEmpty(), qPrintable(d.problem));
    QCOMPARE(d.pixels, pixels);

    // GIF's minimum code size is 2 even for two colours, so 1-bit pictures start at 3 bits with
    // clear code 4.
    const int start = bits == 1 ? 3 : bits + 1;
    const std::uint32_t clear = 1u << (start - 1);
    QCOMPARE(int(out[0]), start - 1);
    QCOMPARE(d.codes.front().value, clear);
    QCOMPARE(d.codes.front().width, start);
    // Data code j is written before code clear + 2 + j is assigned; the width
    // rises once the assigned code reaches 2^width.
    std::size_t j = 0;
    std::size_t i = 1;
    int resets = 0;
    for (; i < d.codes.size() && d.codes[i].value != clear + 1; ++i, ++j) {
        const std::uint32_t assigned = clear + 2 + std::uint32_t(j);
        int width = start;
        // The comparison is strict because the width changes after the step that assigns 2^width.
        // At 8 bits, data code 254 goes with assigned code 512 and is still 9 bits wide; data code
        // 255 goes with 513 and takes 10.
        while (width < 12 && assigned > (1u << width))
            ++width;
        QCOMPARE(d.codes[i].width, width);
        if (assigned == 4094) {
            // The pixel just read goes out on its own, then a clear code, both
            // at 12 bits; the next code is back at the start width.
            QVERIFY(d.codes[i + 1].value < clear);
            QCOMPARE(d.codes[i + 1].width, 12);
            QCOMPARE(d.codes[i + 2].value, clear);
            QCOMPARE(d.codes[i + 2].width, 12);
            QCOMPARE(d.codes[i + 3].width, start);
            // Skips the lone pixel and the clear code; the loop's own step then lands on the first
            // data code after the clear. Setting `j` to the largest value makes ++j wrap to 0, so
            // the counting starts afresh with it.
            i += 2;
            j = std::size_t(-1);
            ++resets;
        }
    }
    QVERIFY(resets >= 2);
}

void TestLzw::decodesBack_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<Bytes>("pixels");

    QTest::newRow("one pixel") << 8 << Bytes{200};
    // A run of one colour makes the encoder use each string right after defining it: 3, 258, 259
    // and so on stand for 1, 2, 3 pixels. This drives the code == next case in decodeLzw.
    QTest::newRow("one colour, long") << 8 << Bytes(300000, 3);
    Bytes steps;
    // No pair repeats, so each pixel gets its own code. After 255 of them the decoder has added
    // 254 strings and `next` is 512, so the end code itself must already be 10 bits wide.
    for (int i = 0; i < 255; ++i)
        steps.push_back(std::uint8_t(i));
    // 255 distinct codes: the last data code completes the 9-bit range.
    QTest::newRow("ends right at a width step") << 8 << steps;
    steps.push_back(0);
    QTest::newRow("one past a width step") << 8 << steps;
    QTest::newRow("few values") << 8 << randomPixels(20000, 3, 1);
    QTest::newRow("4 bits") << 4 << randomPixels(20000, 16, 2);
    QTest::newRow("1 bit") << 1 << randomPixels(20000, 2, 3);
    QTest::newRow("1 bit, values above 1 are cut") << 1 << Bytes{0, 3, 2, 5, 1};
}

void TestLzw::decodesBack()
{
    QFETCH(int, bits);
    QFETCH(Bytes, pixels);
    Bytes out;
    LzwEncodeRows(picture(bits, pixels), out);
    const Decoded d = decodeLzw(out);
    QVERIFY2(d.problem.isEmpty(), qPrintable(d.problem));
    Bytes expected = pixels;
    // At 1 bit the pixels 0 3 2 5 1 come back as 0 1 0 1 1; at 8 bits the mask changes nothing.
    for (auto& p : expected)
        p = std::uint8_t(p & ((1 << bits) - 1));
    QCOMPARE(d.pixels, expected);
    for (std::size_t k = 0; k + 1 < d.blockSizes.size(); ++k)
        QCOMPARE(d.blockSizes[k], 255);

    // The same data inside a whole stream, read by giflib.
    // Rows of one picture follow each other in the same pixel order.
    const int w = pixels.size() <= 65535 ? int(pixels.size()) : 1000;
    // A GIF stores its width in 16 bits, so the 300000-pixel case becomes 1000 by 300 while the
    // others stay one row. The pixel count must be a multiple of `w`, or the division would drop
    // the last pixels.
    QImage image(w, int(pixels.size()) / w, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, i / 2);
    image.setColorTable(table);
    for (std::size_t k = 0; k < pixels.size(); ++k)
        image.setPixel(int(k) % w, int(k) / w, uint(pixels[k]));
    if (bits == 8) {
        const DecodedGif g = decodeWithGiflib(encodeGif(image));
        QVERIFY2(g.ok, qPrintable(g.error));
        QCOMPARE(g.frames.at(0).indices, pixels);
    }
}

QTEST_GUILESS_MAIN(TestLzw)
#include "tst_lzw.moc"
