#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace resultfile {

/// A decoded result text: single-byte (Windows-1251) characters, read by line
/// number from 0. Lines are the pieces between CR LF pairs; a lone CR or LF is
/// an ordinary character, and so is a NUL.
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

private:
    QByteArray bytes_;
    std::vector<qsizetype> starts_; // start offset of every piece, plus one past the end
    qsizetype lineCount_ = 0;
};

} // namespace resultfile
