#include "colortally.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace gif {
namespace {

constexpr std::uint32_t kNoColour = 0xFFFFFFFFu; // never a masked colour: the top byte is 0
constexpr Rgb kGreyFill{128, 128, 128};

Rgb toRgb(std::uint32_t colour) noexcept
{
    return {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
        static_cast<std::uint8_t>(colour)};
}

std::uint32_t indexSlot(std::uint32_t colour) noexcept
{
    const std::uint32_t r = (colour >> 16) & 0xFF;
    const std::uint32_t g = (colour >> 8) & 0xFF;
    const std::uint32_t b = colour & 0xFF;
    return ((r + g) * (g + b) * (b + r)) % TColorTally::kIndexSlots;
}

int squaredDistance(const Rgb& a, const Rgb& b) noexcept
{
    const int dr = a.red - b.red;
    const int dg = a.green - b.green;
    const int db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

} // namespace

void TColorTally::restart() noexcept
{
    index.fill(kEmptySlot);
    used = 0;
}

void TColorTally::narrowMask() noexcept
{
    auto narrow = [](std::uint8_t& mask) { mask = static_cast<std::uint8_t>(mask << 1); };
    if (redMask < greenMask)
        narrow(greenMask);
    else if (redMask > blueMask)
        narrow(redMask);
    else
        narrow(blueMask);
}

std::uint32_t TColorTally::mask() const noexcept
{
    return (std::uint32_t{redMask} << 16) | (std::uint32_t{greenMask} << 8) | blueMask;
}

int TColorTally::find(std::uint32_t colour) const noexcept
{
    for (std::uint32_t slot = indexSlot(colour);;) {
        const std::uint16_t e = index[slot];
        if (e == kEmptySlot)
            return -1;
        if (entries[e].colour == colour)
            return e;
        slot = slot + 1 == kIndexSlots ? 0 : slot + 1;
    }
}

int TColorTally::findOrAdd(std::uint32_t colour) noexcept
{
    std::uint32_t slot = indexSlot(colour);
    for (;;) {
        const std::uint16_t e = index[slot];
        if (e == kEmptySlot)
            break;
        if (entries[e].colour == colour)
            return e;
        slot = slot + 1 == kIndexSlots ? 0 : slot + 1;
    }
    if (used == kMaxEntries)
        return -1;
    entries[used] = Entry{colour, 0, 0};
    index[slot] = static_cast<std::uint16_t>(used);
    return used++;
}

namespace {

enum class TallyOutcome { Done, TooManyColours, TooManyForBytes };

// Where a tally stands: the next pixel in scan order (rows bottom-up, each
// left to right) and the run of one colour that reaches it.
struct TallyState {
    int y = 0, x = 0;
    std::uint32_t runColour = kNoColour;
    std::uint32_t runLength = 0;
    int runEntry = -1;
};

// Tallies from state on, writing entry numbers as Out (indexed top row first).
// With bytes it stops at the first pixel whose number is above 255, state
// then standing on it with its run begun, so a tally into wider numbers can
// go on from there: the picture is read once however many colours it has.
template <typename Out>
TallyOutcome tallyFrom(
    TColorTally& tally, const RgbPixels& picture, Out* entryOfPixel, TallyState& state) noexcept
{
    constexpr int kLargestNumber = sizeof(Out) == 1 ? 255 : TColorTally::kMaxEntries - 1;
    const std::uint32_t mask = tally.mask();
    // Locals, not state's fields: the byte stores could alias those.
    // Screen pictures are long runs of one colour: a run costs one lookup.
    std::uint32_t runColour = state.runColour;
    std::uint32_t runLength = state.runLength;
    int runEntry = state.runEntry;
    int x = state.x;
    for (int y = state.y; y >= 0; --y, x = 0) {
        const std::uint32_t* row = picture.bits + y * picture.stride;
        Out* entries = entryOfPixel + static_cast<std::ptrdiff_t>(y) * picture.width;
        for (; x < picture.width; ++x) {
            const std::uint32_t colour = row[x] & mask;
            if (colour != runColour) [[unlikely]] {
                if (runEntry >= 0)
                    tally.entries[runEntry].count += runLength;
                runEntry = tally.findOrAdd(colour);
                if (runEntry < 0)
                    return TallyOutcome::TooManyColours;
                runColour = colour;
                runLength = 0;
                if (runEntry > kLargestNumber) {
                    state = {y, x, runColour, runLength, runEntry};
                    return TallyOutcome::TooManyForBytes;
                }
            }
            ++runLength;
            entries[x] = static_cast<Out>(runEntry);
        }
    }
    if (runEntry >= 0)
        tally.entries[runEntry].count += runLength;
    return TallyOutcome::Done;
}

std::array<std::uint8_t, TColorTally::kMaxEntries> paletteIndexOfEntries(const TColorTally& tally)
{
    std::array<std::uint8_t, TColorTally::kMaxEntries> index{};
    for (int e = 0; e < tally.used; ++e)
        index[e] = tally.entries[e].paletteIndex;
    return index;
}

} // namespace

bool TallyColors(TColorTally& tally, const RgbPixels& picture, std::uint16_t* entryOfPixel) noexcept
{
    tally.restart();
    TallyState state;
    state.y = picture.height - 1;
    return tallyFrom(tally, picture, entryOfPixel, state) == TallyOutcome::Done;
}

void ChoosePopularPalette(TColorTally& tally, std::array<Rgb, 256>& palette) noexcept
{
    // Taking the largest count 256 times, the first-met colour among equals,
    // is a partial sort by (count descending, entry number ascending).
    std::array<std::uint16_t, TColorTally::kMaxEntries> order;
    std::iota(order.begin(), order.begin() + tally.used, std::uint16_t{0});
    const int taken = std::min(tally.used, 256);
    std::partial_sort(order.begin(), order.begin() + taken, order.begin() + tally.used,
        [&tally](std::uint16_t a, std::uint16_t b) {
            const std::uint32_t ca = tally.entries[a].count;
            const std::uint32_t cb = tally.entries[b].count;
            return ca != cb ? ca > cb : a < b;
        });
    for (int i = 0; i < taken; ++i) {
        TColorTally::Entry& e = tally.entries[order[i]];
        palette[i] = toRgb(e.colour);
        e.paletteIndex = static_cast<std::uint8_t>(i);
        e.count = 0;
    }
    std::fill(palette.begin() + taken, palette.end(), kGreyFill);
    for (int k = taken; k < tally.used; ++k) {
        TColorTally::Entry& e = tally.entries[order[k]];
        const Rgb colour = toRgb(e.colour);
        int best = 0;
        int bestDistance = squaredDistance(colour, palette[0]);
        for (int i = 1; i < 256 && bestDistance > 0; ++i) {
            const int d = squaredDistance(colour, palette[i]);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        e.paletteIndex = static_cast<std::uint8_t>(best);
    }
}

void MapToPalette(const TColorTally& tally, const std::uint16_t* entryOfPixel, TPaletteImage& out)
{
    const auto indexOfEntry = paletteIndexOfEntries(tally);
    const std::size_t n = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.pixels.resize(n);
    std::uint8_t* dst = out.pixels.data();
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = indexOfEntry[entryOfPixel[i]];
}

void ReducePopular(const RgbPixels& picture, TPaletteImage& out)
{
    auto tally = std::make_unique<TColorTally>();
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t n = width * static_cast<std::size_t>(picture.height);
    out.width = picture.width;
    out.height = picture.height;
    out.bitsPerPixel = 8;
    out.pixels.resize(n);
    std::array<Rgb, 256> palette;

    // Entry numbers go into the output bytes while they fit (most pictures
    // have at most 256 colours); from the first pixel numbered above 255 on,
    // into two-byte numbers that cover only the rows from there up (the rows
    // above it come first in memory). Those start at the pixel wideFrom.
    std::unique_ptr<std::uint16_t[]> wide;
    std::size_t wideSize = 0;
    std::size_t wideFrom = n; // first wide pixel, in memory order; n: none
    for (;;) {
        tally->restart();
        TallyState state;
        state.y = picture.height - 1;
        TallyOutcome outcome = tallyFrom(*tally, picture, out.pixels.data(), state);
        wideFrom = n;
        if (outcome == TallyOutcome::TooManyForBytes) {
            const std::size_t rows = static_cast<std::size_t>(state.y) + 1;
            if (wideSize < rows * width) {
                wideSize = rows * width;
                wide = std::make_unique_for_overwrite<std::uint16_t[]>(wideSize);
            }
            wideFrom = static_cast<std::size_t>(state.y) * width + static_cast<std::size_t>(state.x);
            outcome = tallyFrom(*tally, picture, wide.get(), state);
        }
        if (outcome == TallyOutcome::Done)
            break;
        tally->narrowMask(); // a 2050th colour: drop a bit and count again
    }
    ChoosePopularPalette(*tally, palette);

    const auto indexOfEntry = paletteIndexOfEntries(*tally);
    // Plain pointers held in locals: a byte store may alias anything, so
    // members would be reloaded for every pixel.
    const std::uint8_t* const lookup = indexOfEntry.data();
    const std::uint16_t* const numbers = wide.get();
    std::uint8_t* const pixels = out.pixels.data();
    const auto fromBytes = [lookup, pixels](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            pixels[i] = lookup[pixels[i]];
    };
    const auto fromWide = [lookup, numbers, pixels](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            pixels[i] = lookup[numbers[i]];
    };
    if (wideFrom == n) {
        fromBytes(0, n);
    } else {
        // The row of the first wide pixel is bytes left of it, wide from it on.
        const std::size_t rowStart = wideFrom - wideFrom % width;
        fromWide(0, rowStart);
        fromBytes(rowStart, wideFrom);
        fromWide(wideFrom, rowStart + width);
        fromBytes(rowStart + width, n);
    }
    out.palette.assign(palette.begin(), palette.end());
}

} // namespace gif
