#include "lzw.h"

#include "codedictionary.h"
#include "codepacker.h"

#include <memory>

namespace gif {
namespace {

constexpr std::uint32_t kLastCode = 4094; // 4095 is never assigned: a clear code follows 4094

// Everything the encoder does when a string ends: writing codes, growing the
// width, starting a fresh table. Kept out of line so that the string walk,
// which runs for nearly every pixel, holds its few values in registers.
class CodeWriter {
public:
    CodeWriter(int bits, std::vector<std::uint8_t>& out)
        : startWidth_(bits == 1 ? 3 : bits + 1)
        , clearCode_(1u << (startWidth_ - 1))
        , endCode_(clearCode_ + 1)
        , lastCode_(endCode_)
        , limit_(1u << startWidth_)
        , dictionary_(std::make_unique<TCodeDictionary>())
        , packer_(out)
    {
        out.push_back(static_cast<std::uint8_t>(startWidth_ - 1));
        dictionary_->clear();
        packer_.setWidth(startWidth_);
        packer_.PutCode(clearCode_);
    }

    const TCodeDictionary& Dictionary() const noexcept { return *dictionary_; }

    /// Writes prefix and gives (prefix, pixel) the next code at slot. Returns
    /// true when that was code 4094: pixel has then gone out on its own with
    /// a clear code, and the next pixel starts a string afresh.
    [[gnu::noinline]] bool EndString(std::uint32_t slot, std::uint32_t prefix, std::uint32_t pixel)
    {
        packer_.PutCode(prefix);
        dictionary_->insert(slot, prefix, pixel, ++lastCode_);
        if (lastCode_ >= limit_) {
            limit_ *= 2;
            packer_.setWidth(packer_.width() + 1);
            return false;
        }
        if (lastCode_ < kLastCode)
            return false;
        packer_.PutCode(pixel);
        packer_.PutCode(clearCode_);
        lastCode_ = endCode_;
        limit_ = 1u << startWidth_;
        packer_.setWidth(startWidth_);
        dictionary_->clear();
        return true;
    }

    /// Writes the pending string, if any, the end code and the last sub-block.
    void Finish(bool pending, std::uint32_t prefix)
    {
        if (pending)
            packer_.PutCode(prefix);
        packer_.PutCode(endCode_);
        packer_.EndCodes();
    }

private:
    const int startWidth_;
    const std::uint32_t clearCode_;
    const std::uint32_t endCode_;
    std::uint32_t lastCode_;
    std::uint32_t limit_;
    std::unique_ptr<TCodeDictionary> dictionary_;
    TCodePacker packer_;
};

// The walk along the pixels. Mask is known at compile time for 8-bit
// pictures, where it costs nothing.
template <std::uint32_t kFixedMask>
void walk(
    const std::uint8_t* pixel, const std::uint8_t* const end, std::uint32_t runtimeMask, CodeWriter& writer)
{
    const std::uint32_t mask = kFixedMask ? kFixedMask : runtimeMask;
    const TCodeDictionary& dictionary = writer.Dictionary();
    bool pending = pixel != end;
    std::uint32_t prefix = 0; // the pending string's code
    std::uint32_t hash = 0;
    if (pending) {
        prefix = *pixel++ & mask;
        hash = TCodeDictionary::startHash(prefix);
    }
    while (pixel != end) {
        const std::uint32_t c = *pixel++ & mask;
        const std::uint32_t nextHash = TCodeDictionary::nextHash(hash, c);
        const std::uint32_t slot = dictionary.probe(TCodeDictionary::firstSlot(nextHash), prefix, c);
        const std::uint16_t found = dictionary.codeAt(slot);
        if (found != TCodeDictionary::kEmpty) [[likely]] {
            prefix = found;
            hash = nextHash;
            continue;
        }
        const bool cleared = writer.EndString(slot, prefix, c);
        prefix = c;
        hash = TCodeDictionary::startHash(c);
        if (cleared) {
            // Nothing is pending now: the next pixel starts a string afresh.
            pending = pixel != end;
            if (pending) {
                prefix = *pixel++ & mask;
                hash = TCodeDictionary::startHash(prefix);
            }
        }
    }
    writer.Finish(pending, prefix);
}

} // namespace

void LzwEncodeRows(const TPaletteImage& picture, std::vector<std::uint8_t>& out)
{
    const int bits = picture.bitsPerPixel;
    CodeWriter writer(bits, out);
    const std::uint8_t* pixels = picture.pixels.data();
    const std::uint8_t* end = pixels + picture.pixels.size();
    if (bits == 8)
        walk<0xFF>(pixels, end, 0xFF, writer);
    else
        walk<0>(pixels, end, (1u << bits) - 1, writer);
}

} // namespace gif
