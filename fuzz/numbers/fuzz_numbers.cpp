// ParseDecimal and ParseInteger against a reference written straight from the
// field grammar: a regular expression decides what is a number, the C
// library's strtod (correctly rounded) and plain arithmetic give its value.
//
// Input: byte 0 picks the regional separator (itself when it is a printable
// ASCII character that the grammar does not use, else '.'); the rest is the
// field's text. Both readers see every text; they must agree with the
// reference on success, on the value (bit for bit) and on the failure message.
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/numbers.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace {

[[noreturn]] void fault(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "fuzz_numbers: %s for '%s'\n", what, text.toPercentEncoding(" +-.,$").constData());
    std::abort();
}

char regionalSeparator(std::uint8_t byte)
{
    const char c = static_cast<char>(byte);
    if (byte < 0x21 || byte > 0x7E || std::strchr("0123456789+-eE", c))
        return '.';
    return c;
}

// Decimal: blanks, sign, digits, [separator digits], [E sign digits], blanks;
// the digits before the exponent, or the separator, must be there.
std::optional<double> referenceDecimal(const QByteArray& text, char separator)
{
    static std::array<std::optional<QRegularExpression>, 128> grammars; // one a separator
    auto& grammar = grammars[static_cast<unsigned char>(separator) & 0x7F];
    if (!grammar)
        grammar.emplace(
            QStringLiteral("\\A *([+-]?)([0-9]*)(?:[\\.,%1]([0-9]*))?(?:[eE]([+-]?)([0-9]*))? *\\z")
                .arg(QRegularExpression::escape(QString(QLatin1Char(separator)))));
    if (!grammar->isValid())
        fault("bad reference grammar", grammar->pattern().toLatin1());
    const QRegularExpressionMatch m = grammar->match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return std::nullopt;
    const bool separated = m.capturedStart(3) >= 0;
    if (m.capturedLength(2) == 0 && !separated)
        return std::nullopt;
    std::string normal = m.captured(1).toStdString();
    normal += m.capturedLength(2) ? m.captured(2).toStdString() : std::string("0");
    normal += '.' + m.captured(3).toStdString();
    if (m.capturedLength(5))
        normal += 'e' + m.captured(4).toStdString() + m.captured(5).toStdString();
    const double value = std::strtod(normal.c_str(), nullptr); // the "C" locale: '.' separates
    if (std::isinf(value))
        return std::nullopt; // too large for a double is no value
    return value;
}

// Integer: blanks, then [sign] decimal digits, or $, x, X, 0x, 0X and hex
// digits, and nothing after. Decimal in the signed 32-bit range; hex up to 32
// bits, the top bit being the sign.
std::optional<std::int32_t> referenceInteger(const QByteArray& text)
{
    static const QRegularExpression grammar(
        QStringLiteral("\\A *(?:([+-]?)([0-9]+)|(?:\\$|0[xX]|[xX])([0-9A-Fa-f]+))\\z"));
    if (!grammar.isValid())
        fault("bad reference grammar", grammar.pattern().toLatin1());
    const QRegularExpressionMatch m = grammar.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return std::nullopt;
    const bool hex = m.capturedStart(3) >= 0;
    QString digits = m.captured(hex ? 3 : 2);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    if (digits.size() > (hex ? 8 : 10))
        return std::nullopt;
    const unsigned long long magnitude = std::stoull(digits.toStdString(), nullptr, hex ? 16 : 10);
    if (hex)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    const bool negative = m.captured(1) == QLatin1String("-");
    if (magnitude > (negative ? 2147483648ULL : 2147483647ULL))
        return std::nullopt;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return static_cast<std::int32_t>(value);
}

// Values compare bit for bit, so that -0 and 0 differ.
template <typename T> using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <typename T, typename Reader>
void compare(Reader reader, const QByteArray& text, const std::optional<T>& expected, const char* kind)
{
    // The message quotes the whole text; a NUL in it shows as U+FFFD.
    const QString quoted = resultfile::fromCp1251(text).replace(QChar(0), QChar(0xFFFD));
    const QString message = QStringLiteral("'%1' is not a valid %2 value").arg(quoted, QLatin1String(kind));
    try {
        const T value = reader(text);
        if (!expected)
            fault("accepted", text);
        if (std::bit_cast<Bits<T>>(value) != std::bit_cast<Bits<T>>(*expected))
            fault("wrong value", text);
    } catch (const resultfile::ConversionError& e) {
        if (expected)
            fault("refused", text);
        if (e.message() != message)
            fault("wrong message", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char separator = regionalSeparator(data[0]);
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    resultfile::SetRegionalDecimalSeparator(separator);
    compare<double>(resultfile::ParseDecimal, text, referenceDecimal(text, separator), "floating point");
    compare<int>(resultfile::ParseInteger, text, referenceInteger(text), "integer");
    return 0;
}
