#pragma once
// Packs LZW codes least significant bit first and frames them into data
// sub-blocks of 255 bytes, closed by a shorter last block and the block
// terminator 0x00.

#include <array>
#include <cstdint>
#include <vector>

namespace gif {

/// Bit packer and sub-block framer. Appends to a byte buffer owned by the
/// caller, which must outlive the packer.
class TCodePacker {
public:
    static constexpr int kBlockBytes = 255;
    static constexpr int kBlockBits = kBlockBytes * 8;

    explicit TCodePacker(std::vector<std::uint8_t>& out) noexcept
        : out_(out)
    { }

    /// The width in bits of the codes that follow (3 to 12).
    void setWidth(int bits) noexcept { width_ = bits; }
    int width() const noexcept { return width_; }

    /// Places code (below 2^width) at the current bit position; a full
    /// 255-byte sub-block goes out as soon as it is complete.
    void PutCode(std::uint32_t code)
    {
        const std::uint32_t shifted = code << (position_ & 7);
        std::uint8_t* at = buffer_.data() + (position_ >> 3);
        at[0] = static_cast<std::uint8_t>(at[0] | shifted);
        at[1] = static_cast<std::uint8_t>(at[1] | (shifted >> 8));
        at[2] = static_cast<std::uint8_t>(at[2] | (shifted >> 16));
        position_ += width_;
        if (position_ >= kBlockBits)
            emitFullBlock();
    }

    /// Writes the partly filled last sub-block, if any, and the terminator.
    void EndCodes();

private:
    void emitFullBlock();

    std::vector<std::uint8_t>& out_;
    int position_ = 0; ///< bits used in buffer_
    int width_ = 9;
    // A code starts below bit 2040 and has at most 12 bits: 257 bytes suffice.
    std::array<std::uint8_t, 260> buffer_{};
};

} // namespace gif
