#pragma once
// Colours as the stream stores them: three bytes, red, green, blue.

#include <array>
#include <cstdint>

namespace gif {

/// One colour of a colour table or palette.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A colour table of up to 256 entries; count 0 means no table. Only the
/// first count entries are written; a fresh table is all zero.
struct TRgbTable {
    int count = 0;
    std::array<Rgb, 256> entries{};

    /// The first entry equal to colour among the first count, or -1.
    int indexOf(const Rgb& colour) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (entries[i] == colour)
                return i;
        return -1;
    }
};

} // namespace gif
