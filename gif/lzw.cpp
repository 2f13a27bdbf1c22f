#include "lzw.h"

#include "codedictionary.h"
#include "codepacker.h"

#include <memory>

namespace gif {
namespace {

constexpr std::uint32_t kLastCode = 4094; // 4095 is never assigned: a clear code follows 4094

} // namespace

void LzwEncodeRows(const TPaletteImage& picture, std::vector<std::uint8_t>& out)
{
    const int bits = picture.bitsPerPixel;
    const int startWidth = bits == 1 ? 3 : bits + 1;
    out.push_back(static_cast<std::uint8_t>(startWidth - 1));

    const std::uint32_t clearCode = 1u << (startWidth - 1);
    const std::uint32_t endCode = clearCode + 1;
    const std::uint32_t pixelMask = (1u << bits) - 1;
    std::uint32_t lastCode = endCode;
    std::uint32_t limit = 1u << startWidth;

    auto dictionary = std::make_unique<TCodeDictionary>();
    dictionary->Clear();
    TCodePacker packer(out);
    packer.SetWidth(startWidth);
    packer.PutCode(clearCode);

    const std::uint8_t* pixel = picture.pixels.data();
    const std::uint8_t* const end = pixel + picture.pixels.size();
    if (pixel != end) {
        std::uint32_t prefix = *pixel++ & pixelMask; // the pending string's code
        std::uint32_t hash = TCodeDictionary::StartHash(prefix);
        bool pending = true;
        while (pixel != end) {
            const std::uint32_t c = *pixel++ & pixelMask;
            const std::uint32_t nextHash = TCodeDictionary::NextHash(hash, c);
            const std::uint32_t slot = dictionary->Probe(TCodeDictionary::Slot(nextHash), prefix, c);
            const std::uint16_t found = dictionary->CodeAt(slot);
            if (found != TCodeDictionary::kEmpty) {
                prefix = found;
                hash = nextHash;
                continue;
            }
            packer.PutCode(prefix);
            dictionary->Insert(slot, prefix, c, ++lastCode);
            prefix = c;
            hash = TCodeDictionary::StartHash(c);
            if (lastCode >= limit) {
                limit *= 2;
                packer.SetWidth(packer.Width() + 1);
            } else if (lastCode >= kLastCode) {
                packer.PutCode(prefix);
                packer.PutCode(clearCode);
                lastCode = endCode;
                limit = 1u << startWidth;
                packer.SetWidth(startWidth);
                dictionary->Clear();
                // Nothing is pending now: the next pixel starts a string afresh.
                pending = pixel != end;
                if (pending) {
                    prefix = *pixel++ & pixelMask;
                    hash = TCodeDictionary::StartHash(prefix);
                }
            }
        }
        if (pending)
            packer.PutCode(prefix);
    }
    packer.PutCode(endCode);
    packer.EndCodes();
}

} // namespace gif
