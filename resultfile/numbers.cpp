/*
 * Reads number fields as a double or a 32-bit int, taking the whole field or throwing
 * ConversionError with its text. ParseDecimal rewrites the field into one plain form for
 * std::from_chars, which ignores the locale; ParseInteger adds up digits itself under a range
 * check. The regional separator is shared by the whole process, so it must be set before the
 * fields that use it are parsed.
 */
#include "numbers.h"

#include "codepage.h"
#include "errors.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace resultfile {

namespace {

// Kept as a Windows-1251 byte, so it compares directly with the bytes of a field. Relaxed access
// is enough, as no other data depends on it.
std::atomic<char> regionalSeparator{'.'};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void failDecimal(QByteArrayView text)
{
    throw ConversionError(QString::fromUtf8(msg::kNotFloat).arg(fromCp1251(text)));
}

[[noreturn]] void failInteger(QByteArrayView text)
{
    throw ConversionError(QString::fromUtf8(msg::kNotInteger).arg(fromCp1251(text)));
}

// Power of ten of the leading non-zero digit of "int.frac" times 10^exponent;
// only its side of zero matters, so the exponent saturates.
long long decimalPower(const std::string& mantissa, const std::string& exponent, bool expNegative)
{
    const size_t point = mantissa.find('.');
    const size_t lead = mantissa.find_first_not_of("0.");
    // A mantissa of zeros has no leading digit; the minimum puts it on the too-small side whatever
    // the exponent.
    if (lead == std::string::npos)
        return std::numeric_limits<long long>::min();
    // "123.4" gives 2 (point at 3, lead at 0) and "0.05" gives -2 (point at 1, lead at 3).
    long long power
        = lead < point ? static_cast<long long>(point - lead) - 1 : -static_cast<long long>(lead - point);
    long long exp = 0;
    for (char c : exponent)
        exp = std::min(exp * 10 + (c - '0'), 1'000'000'000'000LL);
    return power + (expNegative ? -exp : exp);
}

bool isSeparator(char c)
{
    return c == '.' || c == ',' || c == regionalSeparator.load(std::memory_order_relaxed);
}

} // namespace

void SetRegionalDecimalSeparator(char separator)
{
    regionalSeparator.store(separator, std::memory_order_relaxed);
}

char TakeRegionalDecimalSeparator(const QString& separator)
{
    const std::optional<QByteArray> byte = separator.size() == 1 ? toCp1251(separator) : std::nullopt;
    // The fallback '.' is a separator that isSeparator accepts anyway, so it adds nothing.
    const char taken = byte && byte->size() == 1 ? byte->front() : '.';
    SetRegionalDecimalSeparator(taken);
    return taken;
}

char TakeRegionalDecimalSeparator()
{
    return TakeRegionalDecimalSeparator(QLocale().decimalPoint());
}

double ParseDecimal(QByteArrayView text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    // The number goes to from_chars in one fixed form: digits '.' digits 'e' exponent.
    std::string normal;
    normal.reserve(static_cast<size_t>(end - p) + 4);
    const char* const mantissaStart = p;
    while (p < end && isDigit(*p))
        normal.push_back(*p++);
    // A field such as ",5" has no integer digits and becomes "0.5".
    if (normal.empty())
        normal.push_back('0');
    // Added even without a fraction, since decimalPower measures from the point.
    normal.push_back('.');
    if (p < end && isSeparator(*p)) {
        ++p;
        while (p < end && isDigit(*p))
            normal.push_back(*p++);
    }
    // A lone separator moves p and passes, reading as 0; an empty or blank field, or a bare sign,
    // fails here.
    if (p == mantissaStart)
        failDecimal(text);

    bool expNegative = false;
    std::string exponent;
    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            expNegative = *p++ == '-';
        while (p < end && isDigit(*p))
            exponent.push_back(*p++);
    }
    while (p < end && *p == ' ')
        ++p;
    if (p != end)
        failDecimal(text);

    // Remembered so that decimalPower can get the mantissa without the exponent appended below.
    const size_t mantissaLength = normal.size();
    // "1E" has no exponent digits, so the 'e' is left out and the number reads as 1.
    if (!exponent.empty()) {
        normal.push_back('e');
        if (expNegative)
            normal.push_back('-');
        normal += exponent;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Overflow and underflow share this error code, so the power of ten tells them apart: 1e400
    // gives 400 and fails, 1e-400 gives -400 and reads as 0.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is no value at all.
        if (decimalPower(normal.substr(0, mantissaLength), exponent, expNegative) > 0)
            failDecimal(text);
        value = 0;
    } else if (ec != std::errc()) {
        failDecimal(text);
    }
    return negative ? -value : value;
}

int ParseInteger(QByteArrayView text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    if (p == end)
        failInteger(text);

    bool hex = false;
    bool negative = false;
    // A prefix and a sign exclude each other: "-$5" and "$-5" both fail for want of digits.
    if (*p == '$' || *p == 'x' || *p == 'X') {
        hex = true;
        ++p;
    } else if (*p == '0' && end - p >= 3 && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) {
        // Without a hex digit after it, "0x" is read as decimal 0 followed by a stray 'x', and
        // fails.
        hex = true;
        p += 2;
    } else if (*p == '+' || *p == '-') {
        negative = *p++ == '-';
    }

    const char* const digits = p;
    std::uint64_t value = 0;
    if (hex) {
        for (; p < end && hexValue(*p) >= 0; ++p) {
            value = value * 16 + static_cast<std::uint64_t>(hexValue(*p));
            // Checked after each digit, so the 64-bit value cannot wrap, however long the field
            // is.
            if (value > 0xFFFFFFFFull)
                failInteger(text);
        }
    } else {
        // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
        const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        for (; p < end && isDigit(*p); ++p) {
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            if (value > limit)
                failInteger(text);
        }
    }
    // Unlike ParseDecimal, this refuses trailing blanks: " 12" reads as 12, "12 " fails.
    if (p == digits || p != end)
        failInteger(text);
    if (hex) // eight hex digits cover the 32 bits, the top one being the sign
        return static_cast<int>(static_cast<std::uint32_t>(value));
    // Negated in 64 bits, because 2147483648 does not fit an int before its sign is applied.
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}

} // namespace resultfile
