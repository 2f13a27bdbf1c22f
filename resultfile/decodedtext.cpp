#include "decodedtext.h"

#include <cstring>
#include <utility>

namespace resultfile {

DecodedText::DecodedText(QByteArray bytes)
    : bytes_(std::move(bytes))
{
    const char* const begin = bytes_.constData();
    const char* const end = begin + bytes_.size();
    starts_.push_back(0);
    // Only CR LF ends a line; memchr keeps the scan at memory speed.
    for (const char* p = begin; p < end;) {
        const void* hit = std::memchr(p, '\r', static_cast<size_t>(end - p));
        if (!hit)
            break;
        const char* cr = static_cast<const char*>(hit);
        if (cr + 1 < end && cr[1] == '\n') {
            starts_.push_back(cr + 2 - begin);
            p = cr + 2;
        } else {
            p = cr + 1;
        }
    }
    starts_.push_back(bytes_.size() + 2); // as if one more CR LF closed the text
    const auto pieces = static_cast<qsizetype>(starts_.size()) - 1;
    const bool lastEmpty = starts_[pieces - 1] == bytes_.size();
    lineCount_ = lastEmpty ? pieces - 1 : pieces;
}

QByteArrayView DecodedText::line(qsizetype i) const
{
    const auto pieces = static_cast<qsizetype>(starts_.size()) - 1;
    if (i < 0 || i >= pieces)
        return {};
    const qsizetype start = starts_[i];
    const qsizetype length = std::min(starts_[i + 1] - 2 - start, kMaxLineLength);
    return QByteArrayView(bytes_.constData() + start, length);
}

} // namespace resultfile
