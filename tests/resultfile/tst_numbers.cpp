/*
 * Checks how ParseDecimal and ParseInteger read number fields, and the exact text of the
 * ConversionError thrown for a field they refuse. The two differ on blanks: a decimal may have
 * them on both sides, an integer only in front. Decimals accept full stop and comma plus one
 * regional separator, which is state shared by the whole process. Tests that change it rely on
 * cleanup() to set it back to a full stop.
 */
#include "resultfile/errors.h"
#include "resultfile/numbers.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using resultfile::ParseDecimal;
using resultfile::ParseInteger;

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this after each test function and each data row. If ';' stayed in force, "1;5"
    // would parse and its row in decimalFailures would fail.
    void cleanup() { resultfile::SetRegionalDecimalSeparator('.'); }
    void decimal_data();
    void decimal();
    void decimalFailures_data();
    void decimalFailures();
    void regionalSeparator();
    void takeRegionalSeparator_data();
    void takeRegionalSeparator();
    void takeFromLocale();
    void integer_data();
    void integer();
    void integerFailures_data();
    void integerFailures();
    void regressionNulInMessage();
};

void TestNumbers::decimal_data()
{
    QTest::addColumn<QByteArray>("text");
    // QCOMPARE compares doubles by relative difference, so an expected 0.0 matches nothing but
    // zero.
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << QByteArray("17") << 17.0;
    QTest::newRow("blanks both sides") << QByteArray("   15  ") << 15.0;
    QTest::newRow("full stop") << QByteArray("17.5") << 17.5;
    QTest::newRow("comma") << QByteArray("2,25") << 2.25;
    QTest::newRow("plus sign") << QByteArray("+3") << 3.0;
    QTest::newRow("minus sign") << QByteArray(" -3.5") << -3.5;
    // Digits may be missing on either side of the separator, or on both, which gives 0.
    QTest::newRow("lone separator is 0") << QByteArray(".") << 0.0;
    QTest::newRow("separator then digits") << QByteArray(",5") << 0.5;
    QTest::newRow("digits then separator") << QByteArray("5.") << 5.0;
    // An exponent mark without digits is accepted and changes nothing, so "1E" is 1.
    QTest::newRow("E without digits") << QByteArray("1E") << 1.0;
    QTest::newRow("e with sign") << QByteArray("1.5e-2") << 0.015;
    QTest::newRow("E plus") << QByteArray("2E+3") << 2000.0;
    QTest::newRow("correct rounding") << QByteArray("0.1") << 0.1;
    QTest::newRow("many digits") << QByteArray("3.14159265358979323846264338327950288") << 3.141592653589793;
    // Too small for a double gives 0 without an error, unlike "1e400", which is too large and
    // fails.
    QTest::newRow("underflow is zero") << QByteArray("1e-400") << 0.0;
    QTest::newRow("leading zeros") << QByteArray("0007") << 7.0;
}

void TestNumbers::decimal()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    QCOMPARE(ParseDecimal(text), value);
}

void TestNumbers::decimalFailures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks only") << QByteArray("   ");
    QTest::newRow("lone sign") << QByteArray("-");
    // Blanks around a number are skipped but tabs are not, neither before nor after it.
    QTest::newRow("tab before") << QByteArray("\t5");
    QTest::newRow("tab after") << QByteArray("5\t");
    QTest::newRow("thousands group") << QByteArray("1 000");
    QTest::newRow("two separators") << QByteArray("1.2.3");
    QTest::newRow("hex") << QByteArray("0x10");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("E alone") << QByteArray("E5");
    QTest::newRow("sign after blank") << QByteArray("- 5");
    QTest::newRow("overflow") << QByteArray("1e400");
    // The exponent has 20 digits, more than a 64-bit integer holds, so it must be refused as it
    // stands and not wrap round to a small value.
    QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999");
    // Fails just because the regional separator is a full stop here; regionalSeparator() shows the
    // same text parsing as 1.5.
    QTest::newRow("semicolon separator") << QByteArray("1;5");
}

void TestNumbers::decimalFailures()
{
    QFETCH(QByteArray, text);
    // QFAIL is reached only when nothing was thrown. The message quotes the field as given, blanks
    // included, so "   " appears as '   '.
    try {
        ParseDecimal(text);
        QFAIL("parsed");
    } catch (const resultfile::ConversionError& e) {
        QCOMPARE(
            e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(QLatin1String(text)));
    }
}

void TestNumbers::regionalSeparator()
{
    QVERIFY_THROWS_EXCEPTION(resultfile::ConversionError, ParseDecimal("1;5"));
    // The regional separator is added to the two fixed ones: full stop and comma go on working
    // beside ';'.
    resultfile::SetRegionalDecimalSeparator(';');
    QCOMPARE(ParseDecimal("1;5"), 1.5);
    QCOMPARE(ParseDecimal("1.5"), 1.5);
    QCOMPARE(ParseDecimal("1,5"), 1.5);
}

void TestNumbers::takeRegionalSeparator_data()
{
    QTest::addColumn<QString>("separator"); // as the regional settings give it
    // The character the call returns, which is also the one in force afterwards.
    QTest::addColumn<char>("taken");
    // Left empty where the separator cannot be used and a full stop is taken, so there is no
    // special field to parse.
    QTest::addColumn<QByteArray>("field"); // a field written with that separator
    QTest::newRow("full stop") << QStringLiteral(".") << '.' << QByteArray("1.5");
    QTest::newRow("comma, accepted anyway") << QStringLiteral(",") << ',' << QByteArray("1,5");
    QTest::newRow("custom ';'") << QStringLiteral(";") << ';' << QByteArray("1;5");
    // Fields are bytes in Windows-1251, where this letter is 0xE6. The literal is split before the
    // 5 because a hex escape would otherwise read on and take the digit in.
    QTest::newRow("Cyrillic letter, one Windows-1251 byte") << QStringLiteral("ж") << '\xE6'
                                                            << QByteArray("1\xE6"
                                                                          "5");
    QTest::newRow("Arabic separator has no Windows-1251 code")
        << QStringLiteral("\u066B") << '.' << QByteArray();
    // Anything but exactly one character falls back to the full stop, the empty string below
    // included.
    QTest::newRow("two characters") << QStringLiteral("::") << '.' << QByteArray();
    QTest::newRow("none") << QString() << '.' << QByteArray();
}

// Both front ends take the separator through this one function at start-up.
void TestNumbers::takeRegionalSeparator()
{
    QFETCH(QString, separator);
    QFETCH(char, taken);
    QFETCH(QByteArray, field);
    // Starts from ';' so that each row shows the old separator being replaced, even where the new
    // one is just the fall-back.
    resultfile::SetRegionalDecimalSeparator(';');
    QCOMPARE(resultfile::TakeRegionalDecimalSeparator(separator), taken);
    if (!field.isEmpty())
        QCOMPARE(ParseDecimal(field), 1.5);
    QCOMPARE(ParseDecimal("1.5"), 1.5);
    QCOMPARE(ParseDecimal("1,5"), 1.5);
    // In the row that takes ';' itself, "1;5" is a good number, so the check is left out there.
    if (taken != ';') // what was in force before is gone
        QVERIFY_THROWS_EXCEPTION(resultfile::ConversionError, ParseDecimal("1;5"));
}

void TestNumbers::takeFromLocale()
{
    // The default locale belongs to the whole process, so it is remembered here and put back at
    // the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Without an argument the separator comes from the default QLocale, a comma for German.
    QCOMPARE(resultfile::TakeRegionalDecimalSeparator(), ',');
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    // The Arabic locale ends in the same fall-back as the U+066B row above.
    QCOMPARE(resultfile::TakeRegionalDecimalSeparator(), '.');
    QLocale::setDefault(saved);
}

void TestNumbers::integer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("3") << 3;
    // Blanks in front are skipped, as a right-aligned column needs; blanks behind are refused, see
    // integerFailures_data().
    QTest::newRow("right-aligned field") << QByteArray("    2") << 2;
    QTest::newRow("signed") << QByteArray("-12") << -12;
    QTest::newRow("plus") << QByteArray("+12") << 12;
    // A '$', 'x', 'X', '0x' or '0X' prefix switches to hexadecimal, and digits of either case
    // count: "0XaB" is 10 * 16 + 11 = 171.
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("x hex") << QByteArray("xff") << 255;
    QTest::newRow("X hex") << QByteArray("XA") << 10;
    QTest::newRow("0x hex") << QByteArray("0x10") << 16;
    QTest::newRow("0X hex") << QByteArray("0XaB") << 171;
    // Hex digits give the 32 bits of the int directly, so eight Fs are -1 and not an overflow. A
    // ninth digit, as in "$100000000", is refused.
    QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("max") << QByteArray("2147483647") << std::numeric_limits<int>::max();
    QTest::newRow("min") << QByteArray("-2147483648") << std::numeric_limits<int>::min();
    QTest::newRow("leading zeros") << QByteArray("000000000000042") << 42;
    QTest::newRow("zero") << QByteArray("0") << 0;
}

void TestNumbers::integer()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(ParseInteger(text), value);
}

void TestNumbers::integerFailures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks only") << QByteArray("     ");
    QTest::newRow("trailing blank") << QByteArray("   2 ");
    QTest::newRow("left-aligned field") << QByteArray("2    ");
    QTest::newRow("lone sign") << QByteArray("-");
    // A sign goes with decimal digits only, not in front of a hex prefix.
    QTest::newRow("sign then hex") << QByteArray("-$10");
    QTest::newRow("dollar alone") << QByteArray("$");
    QTest::newRow("0x alone") << QByteArray("0x");
    QTest::newRow("decimal point") << QByteArray("1.0");
    QTest::newRow("tab before") << QByteArray("\t1");
    // One past each end of the int range, next to the max and min rows that must parse.
    QTest::newRow("too large") << QByteArray("2147483648");
    QTest::newRow("too small") << QByteArray("-2147483649");
    QTest::newRow("hex too large") << QByteArray("$100000000");
    QTest::newRow("bad hex digit") << QByteArray("$1G");
}

void TestNumbers::integerFailures()
{
    QFETCH(QByteArray, text);
    // As with decimals, the error quotes the whole field, so "2    " keeps its trailing blanks in
    // the message.
    try {
        ParseInteger(text);
        QFAIL("parsed");
    } catch (const resultfile::ConversionError& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(text)));
    }
}

// A field can hold a NUL; the message once ended at it, quote and all.
void TestNumbers::regressionNulInMessage()
{
    // The literal is split because "\02" would be read as one octal escape. The length 3 keeps
    // QByteArray from stopping at the NUL.
    const QByteArray text("1\0"
                          "2",
        3);
    // The NUL is shown as the replacement character U+FFFD, so the digit after it and the closing
    // quote still appear.
    const QString shown = QStringLiteral("1\uFFFD2");
    try {
        ParseDecimal(text);
        QFAIL("parsed");
    } catch (const resultfile::ConversionError& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(shown));
    }
    // The integer parser builds its own wording, so the same field is tried there too.
    try {
        ParseInteger(text);
        QFAIL("parsed");
    } catch (const resultfile::ConversionError& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(shown));
    }
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
