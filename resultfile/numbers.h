#pragma once
// The two number readers of the result file's fields.

#include <QByteArrayView>
#include <QString>

namespace resultfile {

/// Reads a decimal number: blanks, an optional sign, digits with an optional
/// decimal separator and fraction (at least one digit or separator), an
/// optional exponent (E or e, sign, digits; none means 0), blanks. The
/// separator is '.', ',' or the one of the regional settings. The value is the
/// double nearest to the decimal number. Throws ConversionError with
/// "'TEXT' is not a valid floating point value", TEXT being the whole field.
double ParseDecimal(QByteArrayView text);

/// Reads a 32-bit integer: blanks, then a signed decimal, a hexadecimal
/// number after $, x, X, 0x or 0X, or plain digits, and nothing after the last
/// digit. Throws ConversionError with "'TEXT' is not a valid integer value".
int ParseInteger(QByteArrayView text);

/// Sets the separator of the regional settings that ParseDecimal accepts
/// besides '.' and ','.
void SetRegionalDecimalSeparator(char separator);

/// The one rule of both front ends, applied once at start-up: the regional
/// decimal separator `separator` is accepted when it is one character with a
/// Windows-1251 code; anything else leaves '.' and ',' only. Returns the
/// separator now accepted besides those two ('.' when none).
char TakeRegionalDecimalSeparator(const QString& separator);

/// TakeRegionalDecimalSeparator with the decimal point of the default locale
/// (the system's, with the user's own settings where the system has them).
char TakeRegionalDecimalSeparator();

} // namespace resultfile
