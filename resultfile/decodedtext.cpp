/*
 * Splits a text at its CR LF pairs once, on construction, keeping only sparse marks of where
 * pieces start. A line is then found from the last mark at or before it, by walking the remaining
 * pairs.
 */
#include "decodedtext.h"

#include <utility>

namespace resultfile {

DecodedText::DecodedText(QByteArray bytes)
    : bytes_(std::move(bytes))
{
    const char* const begin = bytes_.constData();
    const char* const end = begin + bytes_.size();
    marks_.push_back({0, 0});
    qsizetype piece = 0, start = 0, marked = 0;
    for (const char* p = begin;;) {
        const char* const cr = findCrLf(p, end);
        if (cr == end)
            break;
        p = cr + 2;
        ++piece;
        start = p - begin;
        if (piece % kMarkLines == 0 || start - marked >= kMarkBytes) {
            marks_.push_back({piece, start});
            marked = start;
        }
    }
    pieces_ = piece + 1;
    // "a\r\nb\r\n" has three pieces but two lines; an empty text has one piece and no lines.
    lineCount_ = start == bytes_.size() ? pieces_ - 1 : pieces_;
}

const char* DecodedText::pieceStart(qsizetype i) const
{
    const char* const begin = bytes_.constData();
    const char* const end = begin + bytes_.size();
    // A default-constructed text has no marks, yet line(0) still gets here because pieces_ starts
    // at 1.
    if (marks_.empty())
        return begin;
    const auto after = std::upper_bound(
        marks_.begin(), marks_.end(), i, [](qsizetype piece, const Mark& m) { return piece < m.piece; });
    const Mark& mark = *(after - 1);
    const char* p = begin + mark.start;
    for (qsizetype k = mark.piece; k < i; ++k)
        p = findCrLf(p, end) + 2;
    return p;
}

QByteArrayView DecodedText::line(qsizetype i) const
{
    if (i < 0 || i >= pieces_)
        return {};
    const char* const p = pieceStart(i);
    const char* const end = bytes_.constData() + bytes_.size();
    // Only the first kMaxLineLength characters matter, so look no further for the CR LF.
    const char* const limit = end - p > kMaxLineLength + 2 ? p + kMaxLineLength + 2 : end;
    // With no pair in the window findCrLf returns limit, 4098 characters on, and the minimum cuts
    // that to 4096.
    return QByteArrayView(p, std::min<qsizetype>(findCrLf(p, limit) - p, kMaxLineLength));
}

} // namespace resultfile
