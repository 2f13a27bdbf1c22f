#pragma once
// What a frame is made from, seen from the standard-library core: a picture
// that can give its size and its palettised form. The Qt side implements it
// for a QImage (qimagebitmap.h).

#include "paletteimage.h"
#include "rgbtable.h"

#include <optional>

namespace gif {

/// A frame's source picture. Implementations share their pixels with the
/// source they wrap and are never changed once handed to a frame.
class TBitmap {
public:
    virtual ~TBitmap() = default;

    /// Size in pixels; 0 for an empty picture.
    virtual int width() const = 0;
    virtual int height() const = 0;

    /// The colour marked transparent, when the picture carries such a mark.
    virtual std::optional<Rgb> transparentColor() const { return std::nullopt; }

    /// The picture as palette indices, top row first: an indexed picture of
    /// 1, 4 or 8 bits gives its own indices and palette, any other picture is
    /// reduced to 256 colours. Throws EInvalidGraphic for a picture that has
    /// no pixels to read, std::bad_alloc when memory runs out.
    virtual TPaletteImage palettise() const = 0;
};

} // namespace gif
