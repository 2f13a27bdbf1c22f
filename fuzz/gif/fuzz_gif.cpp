// A random picture through the GIF writer, read back by giflib and compared
// pixel for pixel.
//
// Input: byte 0 picks the format (Indexed8, Mono, MonoLSB, RGB32, ARGB32,
// RGB888, RGB16, Grayscale8, ARGB32_Premultiplied), bytes 1-2 the width - 1
// (little-endian, modulo 1024), byte 3 the height - 1 (modulo 64), byte 4 the
// length of an indexed picture's colour table; the rest fills the colour
// table, then the pixel rows byte by byte, repeated as often as needed (all
// zero when there is no rest).
//
// What must hold: the stream is one GIF87a frame of the picture's size that
// giflib reads without complaint; an indexed picture keeps its indices, with
// its colour table filled up with black; any other picture of at most 256
// colours keeps every colour; one of more colours decodes to the indices and
// palette of its colour reduction, whose palette holds the most frequent
// colours first. Anything else aborts.
#include "giflibdecode.h"

#include "gif/qimagebitmap.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_gif: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        fault(what);
}

const QImage::Format kFormats[] = {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_MonoLSB,
    QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGB16,
    QImage::Format_Grayscale8, QImage::Format_ARGB32_Premultiplied};

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t next()
    {
        if (size == 0)
            return 0;
        const std::uint8_t b = data[at];
        at = at + 1 == size ? 0 : at + 1;
        return b;
    }
};

QImage makePicture(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t head[5] = {};
    std::memcpy(head, data, std::min<std::size_t>(size, 5));
    const QImage::Format format = kFormats[head[0] % std::size(kFormats)];
    const int width = 1 + ((head[1] | (head[2] << 8)) % 1024);
    const int height = 1 + head[3] % 64;
    Source rest{data + std::min<std::size_t>(size, 5), size - std::min<std::size_t>(size, 5)};
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono
        || format == QImage::Format_MonoLSB) {
        QList<QRgb> table;
        const int entries = format == QImage::Format_Indexed8 ? head[4] : head[4] % 3;
        for (int i = 0; i < entries; ++i)
            table << qRgb(rest.next(), rest.next(), rest.next());
        image.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = rest.next();
    }
    return image;
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<QRgb> map;
    std::vector<std::uint8_t> indices;
};

Decoded decode(const QByteArray& bytes)
{
    const DecodedGif gif = decodeWithGiflib(bytes);
    check(gif.ok, "giflib cannot read the stream");
    check(gif.version == QLatin1String("GIF87a"), "not GIF87a");
    check(gif.frames.size() == 1 && gif.extensionBlocks == 0, "not one frame without extensions");
    const DecodedFrame& f = gif.frames.front();
    check(f.localMap.empty() && !f.interlaced, "local table or interlace");
    check(gif.screenWidth == f.width && gif.screenHeight == f.height, "screen size");
    return {f.width, f.height, gif.globalMap, f.indices};
}

void checkIndexed(const QImage& image, const Decoded& d)
{
    const bool mono = image.format() != QImage::Format_Indexed8;
    check(d.map.size() == (mono ? 2u : 256u), "colour table size");
    const QList<QRgb> table = image.colorTable();
    for (std::size_t i = 0; i < d.map.size(); ++i) {
        const QRgb expected
            = qsizetype(i) < table.size() ? (table[qsizetype(i)] | 0xFF000000u) : qRgb(0, 0, 0);
        check(d.map[i] == expected, "colour table entry");
    }
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            int index = 0;
            if (image.format() == QImage::Format_Mono)
                index = (row[x >> 3] >> (7 - (x & 7))) & 1;
            else if (image.format() == QImage::Format_MonoLSB)
                index = (row[x >> 3] >> (x & 7)) & 1;
            else
                index = row[x];
            check(d.indices[std::size_t(y) * image.width() + x] == index, "index changed");
        }
    }
}

void checkReduced(const QImage& image, const Decoded& d)
{
    check(d.map.size() == 256, "colour table size");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y));
    if (colours.size() <= 256) {
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                check(
                    d.map[d.indices[std::size_t(y) * rgb.width() + x]] == rgb.pixel(x, y), "colour changed");
        for (std::size_t i = colours.size(); i < 256; ++i)
            check(d.map[i] == qRgb(128, 128, 128), "grey fill");
        return;
    }
    const gif::TPaletteImage p = gif::ToPaletteImage(image);
    check(p.pixels == d.indices, "indices differ from the reduction");
    for (std::size_t i = 0; i < 256; ++i)
        check(d.map[i] == qRgb(p.palette[i].red, p.palette[i].green, p.palette[i].blue), "palette differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QImage image = makePicture(data, size);
    QByteArray bytes;
    try {
        bytes = gif::encodeGif(image);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_gif: %s\n", e.what());
        std::abort();
    }
    const Decoded d = decode(bytes);
    check(d.width == image.width() && d.height == image.height(), "size changed");
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        checkIndexed(image, d);
    else
        checkReduced(image, d);
    return 0;
}
