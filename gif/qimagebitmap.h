#pragma once
// The Qt side of the GIF writer: a QImage as a frame's picture, the colour
// reduction of any QImage, and encodeGif, the one call the rest of the
// system uses.

#include "bitmap.h"
#include "gifimage.h"
#include "paletteimage.h"

#include <QByteArray>
#include <QImage>

namespace gif {

/// A QImage as a frame's picture. Holds a shallow copy, so the pixels are
/// shared with the caller's image until either side changes them.
class QImageBitmap : public TBitmap {
public:
    explicit QImageBitmap(QImage image)
        : image_(std::move(image))
    { }

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    /// Format_Indexed8 gives its own indices (8 bits), Format_Mono and
    /// Format_MonoLSB their bits (1 bit), each with its colour table filled up
    /// with black to 2^bits entries; every other format goes through
    /// ToPaletteImage. Throws EInvalidGraphic for a null image.
    TPaletteImage palettise() const override;

    const QImage& image() const noexcept { return image_; }

private:
    QImage image_;
};

/// Reduces any picture to 8 bits and 256 colours by popularity. The colour of
/// a pixel is what Qt's conversion to Format_RGB32 makes of it: alpha is
/// dropped, and a premultiplied pixel counts as its unpremultiplied colour. Throws
/// EInvalidGraphic for a null image.
TPaletteImage ToPaletteImage(const QImage& picture);

/// The GIF stream of a one-frame image of picture, as described in
/// gifimage.h. Throws EInvalidGraphicOperation (61098 for an empty picture),
/// std::bad_alloc.
QByteArray encodeGif(const QImage& picture);

} // namespace gif
