/*
 * Moves packed bytes from the buffer to the caller's vector, each block behind its length byte,
 * and leaves the buffer ready for further codes.
 */
#include "codepacker.h"

#include <algorithm>

namespace gif {

void TCodePacker::emitFullBlock()
{
    out_.push_back(kBlockBytes);
    out_.insert(out_.end(), buffer_.begin(), buffer_.begin() + kBlockBytes);
    // The bits past the block (at most 11) move to the front.
    buffer_[0] = buffer_[kBlockBytes];
    buffer_[1] = buffer_[kBlockBytes + 1];
    // PutCode only ORs bits in, so old ones left here would spoil later codes.
    std::fill(buffer_.begin() + 2, buffer_.end(), std::uint8_t{0});
    position_ -= kBlockBits;
}

void TCodePacker::EndCodes()
{
    const int n = (position_ + 7) / 8;
    if (n > 0) {
        out_.push_back(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), buffer_.begin(), buffer_.begin() + n);
    }
    out_.push_back(0);
    buffer_.fill(0);
    position_ = 0;
}

} // namespace gif
