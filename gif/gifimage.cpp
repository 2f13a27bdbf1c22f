/*
 * Collects pictures as frames and turns them into one GIF stream in memory. Appending only stores
 * a picture; a save first encodes the frames whose data is empty, then writes header, screen
 * descriptor, global table, frames, comments and trailer. Encoding has to finish before the first
 * byte is written, because it can still change the global table, the local-table flags, the
 * extensions, the screen size and the version.
 */
#include "gifimage.h"

#include "lzw.h"

#include <algorithm>

namespace gif {
namespace {

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr int kMaxSide = 65535; // sides and positions are 16-bit in the stream
constexpr std::uint8_t kTransparentFlag = 0x01;
constexpr std::uint8_t kDisposalBits = 0x1C;
constexpr int kDisposalShift = 2;

// Low byte first: 300 goes out as 2C 01.
void put16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putTable(std::vector<std::uint8_t>& out, const TRgbTable& table)
{
    for (int i = 0; i < table.count; ++i) {
        out.push_back(table.entries[i].red);
        out.push_back(table.entries[i].green);
        out.push_back(table.entries[i].blue);
    }
}

int colourCountForDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        throw EInvalidGraphicOperation(GifMessage::EncodeFailed);
    }
}

std::vector<std::uint8_t> textBlock(const std::string& line)
{
    return {line.begin(), line.end()};
}

} // namespace

int BitsForColorCount(int count)
{
    // Starting at 1 refuses a one-entry table: 256 gives 8, while 1 and 200 match no power and
    // throw.
    for (int c = 1; c <= 8; ++c)
        if (count == 1 << c)
            return c;
    throw EInvalidGraphicOperation(GifMessage::BadColorCount);
}

TGIFImage::TGIFImage()
    : data_(std::make_shared<TGIFData>())
{ }

TGIFImage::~TGIFImage() = default;

void TGIFImage::Assign(std::shared_ptr<const TBitmap> source)
{
    ResetImage();
    if (source)
        AppendBitmapFrame(std::move(source));
    if (onChange)
        onChange();
}

void TGIFImage::AppendBitmapFrame(std::shared_ptr<const TBitmap> bitmap)
{
    auto fresh = std::make_unique<TGIFFrame>();
    fresh->ResetFrame();
    frames_.push_back(std::move(fresh));
    currentFrame_ = static_cast<int>(frames_.size()) - 1;
    if (bitmap && bitmap->width() > 0 && bitmap->height() > 0) {
        TGIFFrame& added = *frames_.back();
        // Read before the move below, which leaves bitmap null.
        added.transparentColor = bitmap->transparentColor();
        added.picture = std::move(bitmap);
        FitScreenToFrames();
    }
    if (version_ == GifVersion::None)
        version_ = GifVersion::GIF87a;
    if (frames_.size() > 1)
        version_ = GifVersion::GIF89a;
}

void TGIFImage::FitScreenToFrames()
{
    // Computed from zero, so the size left over from an earlier image is replaced. A frame at left
    // 10 with width 20 gives a right edge of 30; a frame without picture counts as its position
    // alone.
    int right = 0;
    int bottom = 0;
    for (const auto& f : frames_) {
        const int w = f->picture ? f->picture->width() : 0;
        const int h = f->picture ? f->picture->height() : 0;
        right = std::max(right, f->left + w);
        bottom = std::max(bottom, f->top + h);
    }
    // The stream cannot say more; a larger frame is refused when it is built.
    screenWidth_ = static_cast<std::uint16_t>(std::min(right, kMaxSide));
    screenHeight_ = static_cast<std::uint16_t>(std::min(bottom, kMaxSide));
}

int TGIFImage::width() const noexcept
{
    // currentFrame_ is -1 while there are no frames, so it must be tested before it is used as an
    // index.
    if (currentFrame_ < 0 || !frames_[currentFrame_]->picture)
        return 0;
    return frames_[currentFrame_]->picture->width();
}

int TGIFImage::height() const noexcept
{
    if (currentFrame_ < 0 || !frames_[currentFrame_]->picture)
        return 0;
    return frames_[currentFrame_]->picture->height();
}

void TGIFImage::setWidth(int)
{
    throw EInvalidGraphicOperation(GifMessage::SizeLocked);
}

void TGIFImage::setHeight(int)
{
    throw EInvalidGraphicOperation(GifMessage::SizeLocked);
}

void TGIFImage::ResetImage()
{
    // A new object instead of clearing the old one: other holders keep their data, and the old
    // global table and comments no longer belong to this image.
    data_ = std::make_shared<TGIFData>();
    frames_.clear();
    looping_ = false;
    currentFrame_ = -1;
    backgroundColor_.reset();
    repeatCount_ = 1;
    version_ = GifVersion::None;
}

void TGIFImage::EncodePendingFrames()
{
    for (const auto& f : frames_) {
        // Non-empty encoded data marks a frame as done, so a picture exchanged later is not
        // encoded until data is emptied or replaced. The extensions are synced on every save, so
        // changes of delay, disposal and transparency still reach the stream.
        if (!f->data || f->data->encoded.empty())
            EncodeFrameBitmap(*f);
        SyncFrameExtensions(*f);
    }
}

void TGIFImage::EncodeFrameBitmap(TGIFFrame& frame)
{
    if (!frame.picture || frame.picture->width() <= 0 || frame.picture->height() <= 0)
        throw EInvalidGraphicOperation(GifMessage::NoData);
    // Refused before the picture is palettised: the stream could not hold it.
    if (frame.left + frame.picture->width() > kMaxSide || frame.top + frame.picture->height() > kMaxSide)
        throw EInvalidGraphicOperation(GifMessage::EncodeFailed);
    BuildFrameData(frame, frame.picture->palettise());
}

void TGIFImage::BuildFrameData(TGIFFrame& frame, const TPaletteImage& picture)
{
    const int colours = colourCountForDepth(picture.bitsPerPixel);
    // The sums matter as well as the sides: left 65000 with width 600 ends at 65600 and is
    // refused, though each value fits 16 bits. The sides are tested first, so the pixel product is
    // formed from positive values only.
    if (picture.width < 1 || picture.height < 1 || frame.left < 0 || frame.top < 0
        || frame.left + picture.width > kMaxSide || frame.top + picture.height > kMaxSide
        || picture.pixels.size()
            != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw EInvalidGraphicOperation(GifMessage::EncodeFailed);
    // writeFrame takes bit 0x40 from this flag, so encoding a frame discards whatever was set
    // before.
    frame.interlaced = false;

    // A fresh item, so that a holder sharing the old data keeps it unchanged.
    auto item = std::make_shared<TGIFItem>();
    // The count follows the depth, not the palette's length, because the stream states table sizes
    // as powers of two. A 4-bit picture with 10 palette colours gets a count of 16 and copies the
    // 10.
    item->colorTable.count = colours;
    std::copy_n(picture.palette.begin(), std::min<std::size_t>(picture.palette.size(), colours),
        item->colorTable.entries.begin());
    // A first guess only: the charts the system writes need far less than a
    // byte for four pixels, while noise at 12-bit codes needs more (up to 1.5
    // bytes a pixel), and then the buffer grows as usual.
    item->encoded.reserve(picture.pixels.size() / 4 + 64);
    LzwEncodeRows(picture, item->encoded);
    // Finds the smallest exponent that covers the table: 16 colours stop at 4, 256 at 8.
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    item->bitsPerPixel = bits;
    item->width = picture.width;
    item->height = picture.height;

    // The first table to arrive takes the global place. Later frames get a local table even when
    // their colours are the same, and so does the first frame if a global table was already set
    // through data().
    if (data_->colorTable.count == 0) {
        data_->colorTable = item->colorTable;
        data_->bitsPerPixel = item->bitsPerPixel;
        frame.localTable = false;
    } else {
        frame.localTable = true;
    }
    // Reached only when encoding did not throw; after a failure the frame keeps its old data and
    // the next save tries again.
    frame.data = std::move(item);
    // Only grows the screen, since a frame may have been moved after it was appended. The bounds
    // tested above keep both sums within 16 bits.
    screenWidth_ = static_cast<std::uint16_t>(std::max<int>(screenWidth_, frame.left + picture.width));
    screenHeight_ = static_cast<std::uint16_t>(std::max<int>(screenHeight_, frame.top + picture.height));
}

void TGIFImage::SyncFrameExtensions(TGIFFrame& frame)
{
    TExtension* control = frame.graphicControl();
    // A control extension is added only when a setting needs one; an existing one is updated even
    // when all settings are back to zero.
    if (!control && (frame.delay > 0 || frame.transparentColor || frame.disposal != 0)) {
        frame.extensions.push_back(TExtension{TExtension::kGraphicControl, {{0, 0, 0, 0}}});
        control = &frame.extensions.back();
    }
    if (control) {
        if (control->blocks.empty())
            control->blocks.emplace_back();
        std::vector<std::uint8_t>& fields = control->blocks.front();
        // Guarantees the four bytes indexed below. An existing block keeps the bits of byte 0 that
        // are neither the transparency flag nor disposal.
        fields.resize(4);
        // The remainder is dropped: 2565 ms becomes 256, written as 00 01, and a delay below 10 ms
        // becomes 0.
        const int hundredths = frame.delay / 10;
        fields[1] = static_cast<std::uint8_t>(hundredths & 0xFF);
        fields[2] = static_cast<std::uint8_t>(hundredths >> 8);
        // Looks in the frame's own table, which is why encoding comes first. This also serves the
        // frame whose table became the global one, as that is a copy with the same indices.
        const int transparent = frame.transparentColor && frame.data
            ? frame.data->colorTable.indexOf(*frame.transparentColor)
            : -1;
        if (transparent >= 0) {
            fields[3] = static_cast<std::uint8_t>(transparent);
            fields[0] |= kTransparentFlag;
        } else {
            fields[0] &= static_cast<std::uint8_t>(~kTransparentFlag);
        }
        // Disposal 2 gives 0x08, and 0x09 together with the transparency flag.
        fields[0] = static_cast<std::uint8_t>(
            (fields[0] & ~kDisposalBits) | ((frame.disposal & 7) << kDisposalShift));
    }
    // Must stay behind the last use of control, because erasing can move the elements it points
    // to.
    std::erase_if(
        frame.extensions, [](const TExtension& e) { return e.label == TExtension::kComment && e.isEmpty(); });
    if (!frame.extensions.empty())
        version_ = GifVersion::GIF89a;
}

void TGIFImage::writeScreenDescriptor(std::vector<std::uint8_t>& out) const
{
    put16(out, screenWidth_);
    put16(out, screenHeight_);
    const TRgbTable& table = data_->colorTable;
    std::uint8_t packed = 0;
    int background = 0;
    if (table.count > 0) {
        const int c = BitsForColorCount(table.count);
        // A table of 16 entries with 4 bits per pixel gives 0x80 + 0x30 + 3 = 0xB3.
        packed = static_cast<std::uint8_t>(0x80 + ((c - 1) << 4) + (data_->bitsPerPixel - 1));
        if (backgroundColor_)
            background = std::max(table.indexOf(*backgroundColor_), 0);
    }
    out.push_back(packed);
    out.push_back(static_cast<std::uint8_t>(background));
    out.push_back(data_->aspect);
}

void TGIFImage::writeFrame(const TGIFFrame& frame, std::vector<std::uint8_t>& out) const
{
    // Extensions go ahead of the separator because a graphic control extension applies to the
    // image that follows it.
    for (const TExtension& e : frame.extensions)
        e.writeTo(out);
    // Relies on EncodePendingFrames having given the frame its data.
    const TGIFItem& item = *frame.data;
    out.push_back(kImageSeparator);
    put16(out, frame.left);
    put16(out, frame.top);
    put16(out, item.width);
    put16(out, item.height);
    std::uint8_t packed = 0;
    if (frame.localTable)
        packed = static_cast<std::uint8_t>(0x80 + (item.bitsPerPixel - 1));
    if (frame.interlaced)
        packed |= 0x40;
    out.push_back(packed);
    if (frame.localTable)
        putTable(out, item.colorTable);
    out.insert(out.end(), item.encoded.begin(), item.encoded.end());
}

std::vector<std::uint8_t> TGIFImage::saveToBytes()
{
    if (frames_.empty())
        throw EInvalidGraphicOperation(GifMessage::NoData);
    EncodePendingFrames();
    if (!data_->comments.empty())
        version_ = GifVersion::GIF89a;

    // An estimate to limit reallocation: 13 bytes of header and screen descriptor, then for each
    // frame a 10-byte image descriptor, up to 768 bytes of local table and some room for
    // extensions. Long comments simply make the vector grow.
    std::size_t size = 13 + 3 * static_cast<std::size_t>(data_->colorTable.count) + 32;
    for (const auto& f : frames_)
        size += f->data->encoded.size() + 10 + 768 + 32;
    const char* header = version_ == GifVersion::GIF89a ? "GIF89a" : "GIF87a";
    std::vector<std::uint8_t> out(header, header + 6);
    out.reserve(size);
    writeScreenDescriptor(out);
    putTable(out, data_->colorTable);
    if (looping_ && frames_.size() > 1) {
        const std::string name = "NETSCAPE2.0";
        // Two sub-blocks: the 11-byte name, then 0x01 and the repeat count, low byte first.
        TExtension loop{TExtension::kApplication,
            {textBlock(name),
                {0x01, static_cast<std::uint8_t>(repeatCount_ & 0xFF),
                    static_cast<std::uint8_t>(repeatCount_ >> 8)}}};
        loop.writeTo(out);
    }
    for (const auto& f : frames_)
        writeFrame(*f, out);
    if (!data_->comments.empty()) {
        // Empty lines are left out by writeTo, and a line longer than 255 bytes is cut there.
        TExtension comment{TExtension::kComment, {}};
        for (const std::string& line : data_->comments)
            comment.blocks.push_back(textBlock(line));
        comment.writeTo(out);
    }
    out.push_back(kTrailer);
    return out;
}

void TGIFImage::SaveToStream(OutputStream& stream)
{
    // The stream is built completely first, so an encoding error is thrown before anything reaches
    // the output.
    const std::vector<std::uint8_t> bytes = saveToBytes();
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw StreamWriteError();
}

} // namespace gif
