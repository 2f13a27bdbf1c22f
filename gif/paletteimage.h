#pragma once
// The palettised picture handed to the LZW encoder for one frame.

#include "rgbtable.h"

#include <cstdint>
#include <vector>

namespace gif {

/// A picture of palette indices. Unlike a bottom-up device-independent
/// bitmap, rows are stored top row first, one index byte per pixel and no
/// row padding: the encoder visits the top row first and so reads the
/// buffer straight through.
struct TPaletteImage {
    int width = 0;
    int height = 0;
    /// 1, 4 or 8 for a picture the writer can store; any other depth is
    /// refused when the frame is built.
    int bitsPerPixel = 8;
    /// 2^bitsPerPixel entries (256 from the colour reduction).
    std::vector<Rgb> palette;
    /// width * height indices, row after row from the top; each below
    /// 2^bitsPerPixel.
    std::vector<std::uint8_t> pixels;
};

} // namespace gif
