#pragma once
// vesk-zrt's GIF writer.
//
// The stream we emit for one picture of W x H pixels (16-bit values are
// little-endian):
//
//   offset  size  content
//        0     6  "GIF87a" (47 49 46 38 37 61)
//        6     2  screen width W
//        8     2  screen height H
//       10     1  0xF7: global colour table present (bit 7), colour resolution
//                 7 (bits 6-4), not sorted (bit 3), table of 2^(7+1) entries
//       11     1  background colour index 0
//       12     1  pixel aspect ratio 0 (not given)
//       13   768  global colour table: 256 x (red, green, blue), the palette of
//                 the colour reduction: the picture's colours, most frequent
//                 first, then grey 80 80 80 up to entry 255
//      781     1  image separator 0x2C
//      782     8  left 0, top 0, width W, height H
//      790     1  0x00: no local colour table, not interlaced
//      791     1  LZW minimum code size 8
//      792     n  LZW codes in data sub-blocks: a length byte (255 for every
//                 block but the last, which holds 1 to 255) and that many
//                 bytes; codes packed least significant bit first
//    792+n     1  block terminator 0x00
//    793+n     1  trailer 0x3B
//
// The codes: clear code 256, end code 257, first free code 258. Codes start at
// 9 bits; the width rises by one right after code 512, 1024 or 2048 has been
// assigned (the code written before that assignment keeps the old width), up
// to 12 bits. When code 4094 has been assigned, the pixel just read goes out
// as its own code followed by a clear code, and the next pixel starts a fresh
// table at 9 bits; 4095 is never assigned. The stream opens with a clear code
// and closes with the end code.
//
// A 1 x 1 white picture is therefore 799 bytes ending in
//   2C 00 00 00 00 01 00 01 00 00 | 08 04 00 01 04 04 00 | 3B.
//
// The image object also holds several frames, local colour tables, graphic
// control extensions (delay, transparency, disposal), comments and the
// NETSCAPE2.0 looping extension; any of these except a local table makes the
// stream "GIF89a". The general packed bytes: screen descriptor 0x80 +
// (c - 1) * 16 + (p - 1) for a global table of 2^c entries and p bits per
// pixel (0 without a table); image descriptor 0x80 + (bits - 1) with a local
// table, + 0x40 when interlaced.
//
// The system calls one entry point, encodeGif in qimagebitmap.h: the stream
// in memory, which the window's Save > Chart, the export and the chart and
// gif commands hand to the one file writer, so that a picture that cannot be
// encoded never touches a file. ToPaletteImage there is the colour reduction
// alone. The classes below keep the general multi-frame rules, which the
// tests pin.

#include "bitmap.h"
#include "errors.h"
#include "gifframe.h"
#include "rgbtable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gif {

enum class GifVersion { None, GIF87a, GIF89a };

/// Image-wide data, shared between holders of the same image data.
struct TGIFData {
    std::vector<std::string> comments; ///< written as one comment extension, a line a sub-block
    std::uint8_t aspect = 0; ///< the pixel aspect ratio byte
    int bitsPerPixel = 1; ///< of the global colour table, 1 to 8
    TRgbTable colorTable; ///< the global colour table; count 0 for none
};

/// Where SaveToStream puts the bytes.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    /// Takes up to size bytes; returns how many were taken.
    virtual std::size_t write(const std::uint8_t* data, std::size_t size) = 0;
};

/// Number of bits c with 2^c == count, for a colour table of 2 to 256
/// entries; any other count throws EInvalidGraphicOperation (61096).
int BitsForColorCount(int count);

/// A GIF image of one or more frames, written on demand. Not copyable; the
/// image owns its frames.
class TGIFImage final {
public:
    TGIFImage();
    ~TGIFImage();
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    /// Makes the image a one-frame image of source (nothing is encoded yet);
    /// a null source only empties the image. Then notifies onChange.
    void Assign(std::shared_ptr<const TBitmap> source);

    /// Appends a frame for bitmap and makes it the current frame; an empty
    /// bitmap gives a frame without picture. Sets the version to 87a, or 89a
    /// from the second frame on.
    void AppendBitmapFrame(std::shared_ptr<const TBitmap> bitmap);

    /// Screen size := the largest left + width and top + height over the frames.
    void FitScreenToFrames();

    /// The whole GIF stream in memory. Encodes the frames not encoded yet.
    /// Throws EInvalidGraphicOperation (61098 without frames or picture,
    /// 61093 for a picture the writer cannot store, 61096 for a bad global
    /// table), EInvalidGraphic from the picture, std::bad_alloc.
    std::vector<std::uint8_t> saveToBytes();

    /// Writes the stream to stream in one write; throws as saveToBytes, and
    /// StreamWriteError when the stream takes fewer bytes.
    void SaveToStream(OutputStream& stream);

    /// Size of the current frame's picture, 0 without one.
    int width() const noexcept;
    int height() const noexcept;
    /// A GIF image's size follows its frames: always throws
    /// EInvalidGraphicOperation (61099).
    [[noreturn]] void setWidth(int width);
    [[noreturn]] void setHeight(int height);

    GifVersion version() const noexcept { return version_; }
    /// Frame i, in the order they were appended; std::out_of_range beyond the last.
    TGIFFrame& frame(std::size_t i) { return *frames_.at(i); }
    int currentFrame() const noexcept { return currentFrame_; }
    std::uint16_t screenWidth() const noexcept { return screenWidth_; }
    std::uint16_t screenHeight() const noexcept { return screenHeight_; }

    /// The image-wide data (comments, aspect byte, global table).
    TGIFData& data() noexcept { return *data_; }

    /// Written as the background index when it occurs in the global table.
    void setBackgroundColor(std::optional<Rgb> colour) noexcept { backgroundColor_ = colour; }
    /// Looping writes the NETSCAPE2.0 extension, for more than one frame only.
    void setLooping(bool on) noexcept { looping_ = on; }
    void setRepeatCount(std::uint16_t count) noexcept { repeatCount_ = count; }

    /// Called after Assign changed the image.
    std::function<void()> onChange;

private:
    // The steps of Assign and of a save, in the order they run.

    /// Empties the image: fresh shared data, no frames, looping off,
    /// background none, repeat count 1, version none. The screen size stays.
    void ResetImage();

    /// Encodes every frame whose encoded data is empty and brings every
    /// frame's extensions in line with its settings.
    void EncodePendingFrames();
    /// Palettises the frame's picture and builds its data; 61098 when the
    /// frame has no picture or an empty one, 61093 when it reaches beyond
    /// 65535 pixels (counting the frame's position).
    void EncodeFrameBitmap(TGIFFrame& frame);
    /// The frame's colour table and LZW data from a palettised picture; the
    /// first frame's table becomes the global table, later frames get a
    /// local one. 61093 for a depth other than 1, 4 or 8 bits or sides
    /// beyond 65535 (also counting the frame's position).
    void BuildFrameData(TGIFFrame& frame, const TPaletteImage& picture);
    /// Creates or updates the frame's graphic control extension from delay,
    /// transparent colour and disposal; drops comments without text; any
    /// extension left makes the image 89a.
    void SyncFrameExtensions(TGIFFrame& frame);

    void writeScreenDescriptor(std::vector<std::uint8_t>& out) const;
    void writeFrame(const TGIFFrame& frame, std::vector<std::uint8_t>& out) const;

    GifVersion version_ = GifVersion::None;
    std::vector<std::unique_ptr<TGIFFrame>> frames_;
    int currentFrame_ = -1;
    std::uint16_t screenWidth_ = 0;
    std::uint16_t screenHeight_ = 0;
    std::optional<Rgb> backgroundColor_;
    bool looping_ = false;
    std::uint16_t repeatCount_ = 1;
    std::shared_ptr<TGIFData> data_;
};

} // namespace gif
