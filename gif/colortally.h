#pragma once
// Colour reduction by popularity: the most frequent colours of a picture become
// a 256-entry palette and every other colour takes the nearest of them. When a
// picture has more than 2049 distinct colours, low-order channel bits are
// dropped one channel at a time until the count fits. The result depends only
// on the pixel values, their counts and the order in which colours are first
// met (bottom row first, each row left to right).

#include "paletteimage.h"
#include "rgbtable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace gif {

/// A 24-bit picture seen as 32-bit words 0x??RRGGBB (the top byte is
/// ignored), rows top row first, stride words from one row to the next.
/// Borrowed: the caller keeps the pixels alive.
struct RgbPixels {
    const std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

/// Working table of the popularity method: the channel masks, up to 2049
/// distinct masked colours with their counts, and a hashed index over them.
/// Allocate once per reduction; every narrowing pass reuses it.
struct TColorTally {
    static constexpr int kMaxEntries = 2049;
    static constexpr int kIndexSlots = 5191;
    static constexpr std::uint16_t kEmptySlot = 0xFFFF;

    struct Entry {
        std::uint32_t colour; ///< masked colour 0x00RRGGBB
        std::uint32_t count; ///< pixels of that colour; 0 once taken into the palette
        std::uint8_t paletteIndex;
    };

    std::uint8_t redMask = 0xFF;
    std::uint8_t greenMask = 0xFF;
    std::uint8_t blueMask = 0xFF;
    int used = 0; ///< entries in use, numbered in order of first appearance
    std::array<Entry, kMaxEntries> entries;
    std::array<std::uint16_t, kIndexSlots> index;

    /// Empties the entries and the index; the masks stay.
    void restart() noexcept;
    /// Drops one more low-order bit of one channel: green when the red mask
    /// is below the green one, else red when it is above the blue one, else
    /// blue (so blue, red, green, blue, ... from the start).
    void narrowMask() noexcept;
    /// The three masks as one word 0x00RRGGBB.
    std::uint32_t mask() const noexcept;
    /// The entry of a masked colour, or -1 when there is none.
    int find(std::uint32_t colour) const noexcept;
    /// The entry of a masked colour, appended with count 0 when new; -1 when
    /// the colour is new and all 2049 entries are taken.
    int findOrAdd(std::uint32_t colour) noexcept;
};

/// Counts the picture's masked colours into tally, from an empty table, and
/// writes each pixel's entry number to entryOfPixel (width * height values,
/// top row first). Returns false when a 2050th distinct colour turns up (the
/// tally is then incomplete and must be narrowed and redone).
bool TallyColors(TColorTally& tally, const RgbPixels& picture, std::uint16_t* entryOfPixel) noexcept;

/// Fills palette with the up to 256 most frequent entries (the colour met
/// first among equal counts), the rest with grey (128, 128, 128), and gives
/// every entry its palette index: its own slot, or the nearest palette
/// colour by squared distance (lowest index among equal distances).
void ChoosePopularPalette(TColorTally& tally, std::array<Rgb, 256>& palette) noexcept;

/// Writes each pixel's palette index into out.pixels (top row first), from
/// the entry numbers TallyColors wrote; out.width and out.height must be set.
void MapToPalette(const TColorTally& tally, const std::uint16_t* entryOfPixel, TPaletteImage& out);

/// The whole popularity method: out becomes an 8-bit picture of the same size
/// with a 256-entry palette. The picture must have width and height >= 1.
/// Reads the picture once (again only after a narrowing). Needs no memory a
/// pixel besides out for up to 256 colours; for more, two bytes a pixel for
/// the rows from where the 257th colour is first met up to the top row.
/// Throws std::bad_alloc when memory runs out.
void ReducePopular(const RgbPixels& picture, TPaletteImage& out);

} // namespace gif
