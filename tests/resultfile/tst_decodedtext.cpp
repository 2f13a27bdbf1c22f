/*
 * Checks how DecodedText splits a text into lines at CR LF, and only there, since a lone CR or LF
 * stays in its line. A break at the very end, or an empty text, adds no line to lineCount(), yet
 * line() reads as empty at that index. line() and forEachLine() cut a long line at kMaxLineLength,
 * while bytes() gives the whole text back. Small texts have hand-written results; large ones are
 * checked against pieces(), a plain splitter.
 */
#include "resultfile/decodedtext.h"

#include <QTest>

using resultfile::DecodedText;

class TestDecodedText : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void longLineIsCut();
    void lineOutOfRangeIsEmpty();
    void manyLines_data();
    void manyLines();
};

namespace {

// Every piece of text, the last (possibly empty) one included: the plain rule.
QList<QByteArray> pieces(const QByteArray& text)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    // The search resumes just past each break, so in "a\r\r\nb" the match is at index 2 and the
    // first CR stays in the piece "a\r".
    for (qsizetype at; (at = text.indexOf("\r\n", from)) >= 0; from = at + 2)
        out << text.mid(from, at - from);
    // Added even when nothing is left, so the list has at least one piece: "" gives {""} and
    // "a\r\n" gives {"a", ""}.
    out << text.mid(from);
    return out;
}

} // namespace

void TestDecodedText::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    // One less than the size of expected when the text is empty or ends in CR LF, otherwise equal
    // to it.
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QList<QByteArray>>("expected"); // every piece, the last empty one too

    QTest::newRow("empty") << QByteArray() << qsizetype(0) << QList<QByteArray>{""};
    QTest::newRow("one line, no break") << QByteArray("abc") << qsizetype(1) << QList<QByteArray>{"abc"};
    QTest::newRow("trailing CR LF") << QByteArray("a\r\nb\r\n") << qsizetype(2)
                                    << QList<QByteArray>{"a", "b", ""};
    QTest::newRow("no trailing CR LF") << QByteArray("a\r\nb") << qsizetype(2) << QList<QByteArray>{"a", "b"};
    QTest::newRow("CR LF CR LF counts one empty line")
        << QByteArray("a\r\n\r\n") << qsizetype(2) << QList<QByteArray>{"a", "", ""};
    QTest::newRow("only CR LF") << QByteArray("\r\n") << qsizetype(1) << QList<QByteArray>{"", ""};
    QTest::newRow("lone CR and LF are characters")
        << QByteArray("a\rb\nc\r\nd") << qsizetype(2) << QList<QByteArray>{"a\rb\nc", "d"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << qsizetype(2) << QList<QByteArray>{"a\r", "b"};
    QTest::newRow("LF CR LF") << QByteArray("\n\r\n") << qsizetype(1) << QList<QByteArray>{"\n", ""};
    QTest::newRow("trailing lone CR") << QByteArray("a\r") << qsizetype(1) << QList<QByteArray>{"a\r"};
    // The explicit lengths 6 and 3 are needed because QByteArray would otherwise stop at the NUL
    // and hold just "a".
    QTest::newRow("NUL is a character")
        << QByteArray("a\0b\r\nc", 6) << qsizetype(2) << QList<QByteArray>{QByteArray("a\0b", 3), "c"};
}

void TestDecodedText::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, count);
    QFETCH(QList<QByteArray>, expected);
    const DecodedText decoded(text);
    QCOMPARE(decoded.lineCount(), count);
    // Runs over expected and not over count, so "a\r\nb\r\n" also reads line(2), one past its two
    // lines, and must get an empty line.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(decoded.line(i).toByteArray(), expected[i]);
    QCOMPARE(decoded.bytes(), text);
}

void TestDecodedText::longLineIsCut()
{
    const QByteArray longLine(5000, 'x');
    const DecodedText decoded("first\r\n" + longLine + "\r\nlast");
    QCOMPARE(decoded.line(1).size(), DecodedText::kMaxLineLength);
    QCOMPARE(decoded.line(2).toByteArray(), QByteArray("last"));
    // A line of exactly 4096 characters comes back whole, so the limit is inclusive.
    QCOMPARE(DecodedText(QByteArray(4096, 'y')).line(0).size(), 4096);
}

void TestDecodedText::lineOutOfRangeIsEmpty()
{
    const DecodedText decoded("a\r\nb\r\n");
    // Index 2 is the empty piece after the last break; 100 and -1 lie outside the text altogether.
    // None of them may fail.
    QVERIFY(decoded.line(2).isEmpty());
    QVERIFY(decoded.line(100).isEmpty());
    QVERIFY(decoded.line(-1).isEmpty());
    QVERIFY(DecodedText().line(0).isEmpty());
}

void TestDecodedText::manyLines_data()
{
    // Texts long enough that lines are found from marks kept every 64 lines
    // and every 64 KiB, with line ends falling on and around those places.
    QTest::addColumn<QByteArray>("text");
    QByteArray shortLines, mixed, longLines, breaks;
    // About 4.9 KB in all, below 64 KiB, so these lines exercise the marks kept by line number.
    for (int i = 0; i < 1000; ++i)
        shortLines += QByteArray::number(i) + "\r\n";
    // Every seventh line ends in "\r\r\n\n": the first CR stays at the end of that line, and the
    // last LF becomes the first character of the next.
    for (int i = 0; i < 300; ++i)
        mixed += QByteArray(i * 37 % 1500, char('a' + i % 26)) + (i % 7 ? "\r\n" : "\r\r\n\n");
    // Each line is longer than 65536 bytes, so finding the next one means crossing a 64 KiB place
    // in the middle of a line.
    for (int i = 0; i < 5; ++i)
        longLines += QByteArray(70000 + i, char('A' + i)) + "\r\n";
    longLines += "tail";
    breaks = QByteArray("\r\n").repeated(200) + QByteArray("\r").repeated(70000)
        + QByteArray("\n\r\n").repeated(65);
    QTest::newRow("1000 short lines") << shortLines;
    QTest::newRow("lengths 0 to 1500, lone CR and LF") << mixed;
    QTest::newRow("lines longer than 64 KiB") << longLines;
    QTest::newRow("empty lines and a run of CRs") << breaks;
}

void TestDecodedText::manyLines()
{
    QFETCH(QByteArray, text);
    const QList<QByteArray> expected = pieces(text);
    const DecodedText decoded(text);
    // pieces() keeps the empty piece after a final break, which lineCount() leaves out.
    QCOMPARE(decoded.lineCount(), expected.back().isEmpty() ? expected.size() - 1 : expected.size());
    for (qsizetype i = expected.size() - 1; i >= 0; --i) // backwards: no help from the last read
        QCOMPARE(decoded.line(i).toByteArray(), expected[i].left(DecodedText::kMaxLineLength));
    // A negative start counts as 0, 63 to 65 lie around a mark, and a start at lineCount() or
    // beyond visits nothing. The text with six long lines takes that last path for 63 to 65 as
    // well.
    for (const qsizetype first : {qsizetype(-5), qsizetype(0), qsizetype(63), qsizetype(64), qsizetype(65),
             decoded.lineCount() - 1, decoded.lineCount()}) {
        QList<QByteArray> walked;
        // The callback gets a view, which owns no bytes, so each line is copied before it is kept.
        decoded.forEachLine(first, [&walked](QByteArrayView line) { walked << line.toByteArray(); });
        QList<QByteArray> want;
        for (qsizetype i = std::max<qsizetype>(first, 0); i < decoded.lineCount(); ++i)
            want << expected[i].left(DecodedText::kMaxLineLength);
        QCOMPARE(walked, want);
    }
}

// Provides a main with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDecodedText)
#include "tst_decodedtext.moc"
