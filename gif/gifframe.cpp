/*
 * Writes a frame's extension blocks as stream bytes and returns a frame to its starting state.
 * Blocks are held without framing; the length bytes and the terminator are added only on writing,
 * so other code edits the plain data bytes.
 */
#include "gifframe.h"

#include <algorithm>

namespace gif {

bool TExtension::isEmpty() const noexcept
{
    return std::all_of(blocks.begin(), blocks.end(), [](const auto& b) { return b.empty(); });
}

void TExtension::writeTo(std::vector<std::uint8_t>& out) const
{
    out.push_back(0x21);
    out.push_back(label);
    for (const std::vector<std::uint8_t>& block : blocks) {
        // A zero length would end the extension early, so empty blocks are left out.
        if (block.empty())
            continue;
        // The length is one byte: a 300-byte block goes out as 0xFF and its first 255 bytes.
        const std::size_t n = std::min<std::size_t>(block.size(), 255);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    out.push_back(0x00);
}

void TGIFFrame::ResetFrame()
{
    picture.reset();
    // Replaced, not cleared, so another holder of the old item keeps its encoded data.
    data = std::make_shared<TGIFItem>();
    extensions.clear();
    left = 0;
    top = 0;
    interlaced = false;
    transparentColor.reset();
    delay = 0;
    disposal = 0;
    localTable = false;
}

TExtension* TGIFFrame::graphicControl() noexcept
{
    // The result points into the vector, so adding or erasing extensions can invalidate it.
    for (TExtension& e : extensions)
        if (e.label == TExtension::kGraphicControl)
            return &e;
    return nullptr;
}

} // namespace gif
