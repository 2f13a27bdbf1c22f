/*
 * Checks the windows-1251 conversion in both directions. Decoding is compared byte by byte with
 * two independent converters, ICU through Qt and the C library's iconv, and a test whose converter
 * is missing is skipped. The round trip then ties encoding to the decoding checked that way, and a
 * table of texts shows that encoding refuses what the code page cannot hold.
 */
#include "resultfile/codepage.h"

#include <QStringDecoder>
#include <QTest>

#if !defined(_WIN32)
#include <iconv.h>
#endif

using resultfile::fromCp1251;
using resultfile::toCp1251;

namespace {

QByteArray everyByte()
{
    QByteArray bytes;
    // The counter is an int because an 8-bit one would wrap and never reach 256.
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

class TestCodepage : public QObject {
    Q_OBJECT
private slots:
    void sameAsIcu();
    void sameAsIconv();
    void everyByteRoundTrips();
    void unmappable_data();
    void unmappable();
};

// Our table is the whole conversion; ICU (Qt's codec on Linux) is the oracle.
void TestCodepage::sameAsIcu()
{
    QStringDecoder icu("windows-1251");
    if (!icu.isValid())
        QSKIP("this Qt has no windows-1251 codec (built without ICU)");
    const QByteArray bytes = everyByte();
    const QString ours = fromCp1251(bytes);
    const QString theirs = icu.decode(bytes);
    // Checked before the loop, which indexes both strings by byte value.
    QCOMPARE(ours.size(), 256);
    for (int b = 0; b < 256; ++b)
        QVERIFY2(ours[b] == theirs[b],
            qPrintable(QStringLiteral("byte 0x%1: ours U+%2, ICU U+%3")
                           .arg(b, 2, 16, QLatin1Char('0'))
                           .arg(ours[b].unicode(), 4, 16, QLatin1Char('0'))
                           .arg(theirs[b].unicode(), 4, 16, QLatin1Char('0'))));
}

// A second, independent oracle: the C library's converter. It knows no
// character for 0x98 at all, where we (like ICU and Windows) give U+0098.
void TestCodepage::sameAsIconv()
{
#if defined(_WIN32)
    QSKIP("iconv is a Linux oracle");
#else
    // Naming the byte order keeps iconv from writing a byte order mark, which would upset the
    // count of output bytes below.
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
    // iconv_open's documented failure value.
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
        QSKIP("the C library has no WINDOWS-1251 converter");
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        // iconv advances the pointers and lowers the counts, so they are set up afresh for each
        // byte.
        char* inp = &in;
        char* outp = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const bool converted = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1);
        if (b == 0x98) {
            QVERIFY(!converted);
            continue;
        }
        // Two of the four output bytes left means that exactly one UTF-16 unit was written.
        QVERIFY2(converted && outLeft == 2, qPrintable(QString::number(b, 16)));
        const auto theirs = static_cast<char16_t>(
            static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
        QCOMPARE(fromCp1251(QByteArray(1, in)).front().unicode(), theirs);
    }
    iconv_close(cd);
#endif
}

void TestCodepage::everyByteRoundTrips()
{
    const QByteArray bytes = everyByte();
    // The result is optional; an empty one would mean that some decoded character had no way back.
    const std::optional<QByteArray> back = toCp1251(fromCp1251(bytes));
    QVERIFY(back);
    QCOMPARE(*back, bytes);
    QCOMPARE(fromCp1251(QByteArray("\x98", 1)), QString(QChar(0x98)));
    QCOMPARE(fromCp1251({}), QString());
}

void TestCodepage::unmappable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin letter with diaeresis") << QStringLiteral("Sch\u00f6n");
    QTest::newRow("Greek") << QStringLiteral("\u03b1");
    QTest::newRow("replacement character") << QStringLiteral("a\ufffd");
    QTest::newRow("C1 control other than U+0098") << QStringLiteral("\u0081");
    QTest::newRow("character outside the BMP") << QStringLiteral("\U0001F600");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    // The euro sign exists in windows-1251 but U+0100 does not, so one bad character at the end
    // must void the whole result.
    QTest::newRow("after good Cyrillic") << QStringLiteral("Иванов \u20ac \u0100");
}

void TestCodepage::unmappable()
{
    QFETCH(QString, text);
    QVERIFY(!toCp1251(text));
}

QTEST_GUILESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
