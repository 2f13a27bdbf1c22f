#pragma once
// Variable-length-code LZW compression of a palettised picture into GIF image
// data: the minimum code size byte, the data sub-blocks and the terminator.

#include "paletteimage.h"

#include <cstdint>
#include <vector>

namespace gif {

/// Appends the LZW image data of picture to out. With b bits per pixel codes
/// start at b + 1 bits (3 for b = 1) and grow to 12: the width rises right
/// after the code equal to 2^width has been assigned; once code 4094 has been
/// assigned, the current pixel is written as its own code followed by a clear
/// code and the table starts afresh. Pixels are visited top row first; pixel
/// values are taken modulo 2^b. bitsPerPixel must be 1 to 8.
void LzwEncodeRows(const TPaletteImage& picture, std::vector<std::uint8_t>& out);

} // namespace gif
