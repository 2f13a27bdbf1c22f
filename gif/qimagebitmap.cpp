/*
 * Turns a QImage into the palettised picture the encoder reads, and into a finished GIF stream.
 * palettise keeps the indices and colour table of indexed and one-bit images, and sends other
 * formats to ToPaletteImage, which brings them to 32-bit pixels for ReducePopular. encodeGif wraps
 * the picture in a QImageBitmap, hands it to a TGIFImage and copies out the bytes.
 */
#include "qimagebitmap.h"

#include "colortally.h"
#include "errors.h"

#include <algorithm>
#include <memory>

namespace gif {
namespace {

Rgb toRgb(QRgb colour)
{
    return {static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(qGreen(colour)),
        static_cast<std::uint8_t>(qBlue(colour))};
}

// The picture's own colour table, cut or filled with black to 2^bits entries.
std::vector<Rgb> ownPalette(const QImage& image, int bits)
{
    // Entries start as zero, so an indexed image with 16 colours ends up with 240 black ones after
    // them.
    std::vector<Rgb> palette(std::size_t{1} << bits);
    const QList<QRgb> table = image.colorTable();
    const auto n = std::min<qsizetype>(table.size(), static_cast<qsizetype>(palette.size()));
    for (qsizetype i = 0; i < n; ++i)
        palette[static_cast<std::size_t>(i)] = toRgb(table[i]);
    return palette;
}

TPaletteImage ownIndices(const QImage& image)
{
    TPaletteImage out;
    out.width = image.width();
    out.height = image.height();
    // Any format but Indexed8 is read as single bits, so callers must pass only the three formats
    // palettise lets through.
    const bool mono = image.format() != QImage::Format_Indexed8;
    out.bitsPerPixel = mono ? 1 : 8;
    out.palette = ownPalette(image, out.bitsPerPixel);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    std::uint8_t* dst = out.pixels.data();
    const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
    for (int y = 0; y < out.height; ++y) {
        // Fetched per row because Qt pads scan lines to four bytes, while dst runs on without
        // gaps.
        const uchar* row = image.constScanLine(y);
        if (!mono) {
            dst = std::copy_n(row, out.width, dst);
            continue;
        }
        for (int x = 0; x < out.width; ++x) {
            // Pixel 10 lies in byte 1: bit 5 for Format_Mono, bit 2 for Format_MonoLSB.
            const int bit = lsbFirst ? (x & 7) : 7 - (x & 7);
            *dst++ = static_cast<std::uint8_t>((row[x >> 3] >> bit) & 1);
        }
    }
    return out;
}

} // namespace

TPaletteImage QImageBitmap::palettise() const
{
    if (image_.isNull())
        throw EInvalidGraphic();
    switch (image_.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return ownIndices(image_);
    default:
        return ToPaletteImage(image_);
    }
}

TPaletteImage ToPaletteImage(const QImage& picture)
{
    if (picture.isNull())
        throw EInvalidGraphic();
    // RGB32 and ARGB32 already hold the colour in the low 24 bits of each
    // word; everything else is brought there by Qt's own conversion.
    QImage converted;
    // RgbPixels holds a bare pointer, so converted is declared out here to outlive the reduction.
    const QImage* source = &picture;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) {
        converted = picture.convertToFormat(QImage::Format_RGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        source = &converted;
    }
    RgbPixels pixels;
    pixels.bits = reinterpret_cast<const std::uint32_t*>(source->constBits());
    pixels.width = source->width();
    pixels.height = source->height();
    // In 32-bit pixels, not bytes.
    pixels.stride = source->bytesPerLine() / 4;
    TPaletteImage out;
    ReducePopular(pixels, out);
    return out;
}

QByteArray encodeGif(const QImage& picture)
{
    TGIFImage image;
    image.Assign(std::make_shared<QImageBitmap>(picture));
    const std::vector<std::uint8_t> bytes = image.saveToBytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace gif
