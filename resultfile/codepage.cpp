/*
 * Converts text between Windows-1251 bytes and Unicode. ASCII passes through unchanged both ways.
 * For the upper half, fromCp1251 indexes a 128-entry table by byte, and toCp1251 binary-searches a
 * reverse table built from the first at compile time, so the two directions cannot disagree.
 */
#include "codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace resultfile {

namespace {

// Bytes 0x80..0xFF as Unicode; 0x00..0x7F are ASCII. 0x98 has no character in
// Windows-1251 and stands for the C1 control U+0098, as Windows itself reads
// it, so that every byte survives a round trip.
// Eight bytes a row.
// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    u'\x0402', u'\x0403', u'\x201A', u'\x0453', u'\x201E', u'\x2026', u'\x2020', u'\x2021',
    u'\x20AC', u'\x2030', u'\x0409', u'\x2039', u'\x040A', u'\x040C', u'\x040B', u'\x040F',
    u'\x0452', u'\x2018', u'\x2019', u'\x201C', u'\x201D', u'\x2022', u'\x2013', u'\x2014',
    u'\x0098', u'\x2122', u'\x0459', u'\x203A', u'\x045A', u'\x045C', u'\x045B', u'\x045F',
    u'\x00A0', u'\x040E', u'\x045E', u'\x0408', u'\x00A4', u'\x0490', u'\x00A6', u'\x00A7',
    u'\x0401', u'\x00A9', u'\x0404', u'\x00AB', u'\x00AC', u'\x00AD', u'\x00AE', u'\x0407',
    u'\x00B0', u'\x00B1', u'\x0406', u'\x0456', u'\x0491', u'\x00B5', u'\x00B6', u'\x00B7',
    u'\x0451', u'\x2116', u'\x0454', u'\x00BB', u'\x0458', u'\x0405', u'\x0455', u'\x0457',
    u'\x0410', u'\x0411', u'\x0412', u'\x0413', u'\x0414', u'\x0415', u'\x0416', u'\x0417',
    u'\x0418', u'\x0419', u'\x041A', u'\x041B', u'\x041C', u'\x041D', u'\x041E', u'\x041F',
    u'\x0420', u'\x0421', u'\x0422', u'\x0423', u'\x0424', u'\x0425', u'\x0426', u'\x0427',
    u'\x0428', u'\x0429', u'\x042A', u'\x042B', u'\x042C', u'\x042D', u'\x042E', u'\x042F',
    u'\x0430', u'\x0431', u'\x0432', u'\x0433', u'\x0434', u'\x0435', u'\x0436', u'\x0437',
    u'\x0438', u'\x0439', u'\x043A', u'\x043B', u'\x043C', u'\x043D', u'\x043E', u'\x043F',
    u'\x0440', u'\x0441', u'\x0442', u'\x0443', u'\x0444', u'\x0445', u'\x0446', u'\x0447',
    u'\x0448', u'\x0449', u'\x044A', u'\x044B', u'\x044C', u'\x044D', u'\x044E', u'\x044F',
};
// clang-format on

// Unicode -> byte for the upper half, sorted by code point for the search.
constexpr std::array<std::pair<char16_t, unsigned char>, 128> MakeReverse()
{
    // Entry i of kHigh belongs to byte 0x80 + i: U+0410 stands at index 0x40 and so gets byte
    // 0xC0.
    std::array<std::pair<char16_t, unsigned char>, 128> r{};
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        r[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs compare by code point first, the order that the binary search in toCp1251 depends on.
    std::sort(r.begin(), r.end());
    return r;
}
constexpr auto kReverse = MakeReverse();

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    // One byte gives exactly one character, so the loop fills every uninitialized position.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        // Where char is signed, 0xC0 would be negative, pass the ASCII test and never reach the
        // table.
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b < 0x80 ? char16_t(b) : kHigh[b - 0x80]);
    }
    return text;
}

std::optional<QByteArray> toCp1251(const QString& text)
{
    // One UTF-16 unit gives one byte. A character outside the basic plane is two surrogates,
    // neither of them in the table, so it ends in nullopt.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
            continue;
        }
        const auto* it = std::lower_bound(kReverse.begin(), kReverse.end(), u,
            [](const std::pair<char16_t, unsigned char>& e, char16_t key) { return e.first < key; });
        // lower_bound only finds the first entry not below u, so the match must be checked: U+00C0
        // lands on U+0401 and is refused. One such character discards the whole result.
        if (it == kReverse.end() || it->first != u)
            return std::nullopt;
        *out++ = static_cast<char>(it->second);
    }
    return bytes;
}

} // namespace resultfile
