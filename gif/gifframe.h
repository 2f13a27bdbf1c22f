#pragma once
// One image of a GIF stream and the blocks that belong to it.

#include "bitmap.h"
#include "rgbtable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace gif {

/// One extension block: 0x21, its label, its data sub-blocks (each written
/// with its length byte, empty ones skipped, longer ones cut to 255 bytes),
/// then the terminator 0x00.
struct TExtension {
    static constexpr std::uint8_t kGraphicControl = 0xF9; ///< one block: packed, delay (2), transparent index
    static constexpr std::uint8_t kComment = 0xFE; ///< one block per text line
    static constexpr std::uint8_t kApplication = 0xFF;

    std::uint8_t label = kComment;
    std::vector<std::vector<std::uint8_t>> blocks;

    /// True when no block holds a byte (a comment without text).
    bool isEmpty() const noexcept;
    /// Appends the block as it goes into the stream.
    void writeTo(std::vector<std::uint8_t>& out) const;
};

/// A frame's encoded form, shared between holders of the same frame data.
struct TGIFItem {
    /// LZW minimum code size byte, data sub-blocks, block terminator.
    std::vector<std::uint8_t> encoded;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1; ///< 1 to 8
    TRgbTable colorTable;
};

/// One image of the stream, owned by its TGIFImage. The fields are plain
/// settings; a frame is encoded at the first save that finds its encoded data
/// empty and written unchanged by later saves.
class TGIFFrame {
public:
    /// Back to the state of a fresh frame: no picture, fresh data, no
    /// extensions, position 0, 0, all flags off.
    void ResetFrame();

    /// The graphic control extension among extensions, or nullptr.
    TExtension* graphicControl() noexcept;

    std::shared_ptr<const TBitmap> picture;
    std::shared_ptr<TGIFItem> data = std::make_shared<TGIFItem>();
    std::vector<TExtension> extensions;
    int left = 0;
    int top = 0;
    bool interlaced = false;
    std::optional<Rgb> transparentColor;
    std::uint16_t delay = 0; ///< milliseconds; written in hundredths
    int disposal = 0; ///< 0 to 7
    bool localTable = false; ///< write the frame's own colour table
};

} // namespace gif
