#pragma once
// The writer's failures. Every one is a std::runtime_error whose what() is the
// user's message in UTF-8, so one catch point can show any of them.

#include <stdexcept>
#include <string>

namespace gif {

/// The numbered messages of the GIF writer; the numbers are part of the
/// message identity that users and support quote.
enum class GifMessage : int {
    NoData = 61098, ///< nothing to write: no frame, or a frame without picture
    EncodeFailed = 61093, ///< the palettised picture has an unsupported depth
    BadColorCount = 61096, ///< the global table's size is not a power of two
    SizeLocked = 61099, ///< width or height of the image were to be set
};

/// The text of a numbered message, UTF-8. Unknown numbers give an empty text.
const char* MessageText(GifMessage id) noexcept;

/// Texts of the platform failures the writer reports (stream and bitmap side).
inline constexpr const char* kBitmapNotValidText = "Bitmap image is not valid";

/// A failure of the writer itself; carries its message number.
class EInvalidGraphicOperation : public std::runtime_error {
public:
    explicit EInvalidGraphicOperation(GifMessage id);
    /// The number the message was raised with.
    GifMessage id() const noexcept { return id_; }

private:
    GifMessage id_;
};

/// A picture that cannot be described as pixels: "Bitmap image is not valid".
class EInvalidGraphic : public std::runtime_error {
public:
    EInvalidGraphic();
};

/// The stream took fewer bytes than written: "Stream write error" (the file
/// writer's text).
class StreamWriteError : public std::runtime_error {
public:
    StreamWriteError();
};

} // namespace gif
