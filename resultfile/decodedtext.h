#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <vector>

namespace resultfile {

/// A decoded result text: single-byte (Windows-1251) characters, read by line
/// number from 0. Lines are the pieces between CR LF pairs; a lone CR or LF is
/// an ordinary character, and so is a NUL.
///
/// Lines are views into the one buffer. Only every kMarkLines-th piece, and any
/// piece starting kMarkBytes or more past the last marked one, keeps its start,
/// so a text of millions of short lines costs a few megabytes beside its bytes;
/// line(i) walks from the nearest mark (under kMarkBytes), forEachLine() walks
/// once from the first line asked for.
class DecodedText {
public:
    /// The longest line a reader gets; the rest of a longer line is dropped.
    static constexpr qsizetype kMaxLineLength = 4096;

    DecodedText() = default;
    explicit DecodedText(QByteArray bytes);

    /// The whole text, as decoded.
    const QByteArray& bytes() const { return bytes_; }

    /// Number of pieces, less one empty piece at the very end; 0 for an empty text.
    qsizetype lineCount() const { return lineCount_; }

    /// Line i without its CR LF, cut to kMaxLineLength; empty when i is out of range.
    QByteArrayView line(qsizetype i) const;

    /// Calls fn(QByteArrayView) with lines first to lineCount() - 1 in order,
    /// each as line() gives it; the views live as long as this text.
    template <typename Fn> void forEachLine(qsizetype first, Fn&& fn) const
    {
        first = std::max<qsizetype>(first, 0);
        if (first >= lineCount_)
            return;
        const char* const end = bytes_.constData() + bytes_.size();
        const char* p = pieceStart(first);
        for (qsizetype i = first; i < lineCount_; ++i) {
            const char* const stop = findCrLf(p, end);
            fn(QByteArrayView(p, std::min<qsizetype>(stop - p, kMaxLineLength)));
            p = stop + 2;
        }
    }

private:
    static constexpr qsizetype kMarkLines = 64;
    static constexpr qsizetype kMarkBytes = qsizetype{64} * 1024;

    struct Mark {
        qsizetype piece, start;
    };

    /// The CR of the first CR LF at or after p, or end when there is none.
    static const char* findCrLf(const char* p, const char* end)
    {
        while (p < end) {
            const void* hit = std::memchr(p, '\r', static_cast<size_t>(end - p));
            if (!hit)
                return end;
            const char* cr = static_cast<const char*>(hit);
            if (cr + 1 < end && cr[1] == '\n')
                return cr;
            p = cr + 1;
        }
        return end;
    }

    /// Where piece i (0 <= i < pieces_) starts.
    const char* pieceStart(qsizetype i) const;

    QByteArray bytes_;
    std::vector<Mark> marks_; // piece 0 first, ascending
    qsizetype pieces_ = 1;
    qsizetype lineCount_ = 0;
};

} // namespace resultfile
