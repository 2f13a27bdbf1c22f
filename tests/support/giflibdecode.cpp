/*
 * Decodes a GIF held in memory and copies what giflib reports into Qt and standard types, so the
 * result outlives giflib's own structures. decodeWithGiflib() gives giflib a callback that walks
 * the byte array, has it parse the whole stream at once, then copies the screen data, colour
 * tables and frames before closing the handle. DecodedGif::image() works from those copies alone.
 */
#include "giflibdecode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// Only points at the caller's array, which must stay alive while giflib reads.
struct Reader {
    const QByteArray* bytes;
    qsizetype at = 0;
};

int readBytes(GifFileType* gif, GifByteType* buffer, int size)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    // Clamped to what is left: asked for 256 with 10 remaining, it copies and returns 10.
    const qsizetype n = std::min<qsizetype>(size, reader->bytes->size() - reader->at);
    std::memcpy(buffer, reader->bytes->constData() + reader->at, static_cast<std::size_t>(n));
    reader->at += n;
    return static_cast<int>(n);
}

std::vector<QRgb> toMap(const ColorMapObject* map)
{
    std::vector<QRgb> out;
    if (!map)
        return out;
    for (int i = 0; i < map->ColorCount; ++i)
        out.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return out;
}

} // namespace

QImage DecodedGif::image(std::size_t i) const
{
    // at() throws for a missing frame, as after a failed decode.
    const DecodedFrame& f = frames.at(i);
    const std::vector<QRgb>& map = f.localMap.empty() ? globalMap : f.localMap;
    QImage out(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const std::uint8_t index = f.indices[static_cast<std::size_t>(y) * f.width + x];
            // An index past the table, such as 5 with 4 entries, gets a fixed colour instead of an
            // out-of-range read.
            out.setPixel(x, y, index < map.size() ? map[index] : qRgb(1, 2, 3));
        }
    return out;
}

DecodedGif decodeWithGiflib(const QByteArray& bytes)
{
    DecodedGif result;
    Reader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &error);
    if (!gif) {
        result.error = QString::fromLatin1(GifErrorString(error));
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // Taken before closing, which frees gif.
        result.error = QString::fromLatin1(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return result;
    }
    result.ok = true;
    result.version = QString::fromLatin1(DGifGetGifVersion(gif));
    result.screenWidth = gif->SWidth;
    result.screenHeight = gif->SHeight;
    result.background = gif->SBackGroundColor;
    result.globalMap = toMap(gif->SColorMap);
    result.extensionBlocks = gif->ExtensionBlockCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        DecodedFrame f;
        f.left = s.ImageDesc.Left;
        f.top = s.ImageDesc.Top;
        f.width = s.ImageDesc.Width;
        f.height = s.ImageDesc.Height;
        f.interlaced = s.ImageDesc.Interlace;
        f.localMap = toMap(s.ImageDesc.ColorMap);
        f.indices.assign(s.RasterBits, s.RasterBits + static_cast<std::size_t>(f.width) * f.height);
        // Adds the blocks stored with each frame to those after the last one.
        result.extensionBlocks += s.ExtensionBlockCount;
        result.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return result;
}
