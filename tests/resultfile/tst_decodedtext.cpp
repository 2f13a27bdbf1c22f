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
};

void TestDecodedText::lines_data()
{
    QTest::addColumn<QByteArray>("text");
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
    QCOMPARE(DecodedText(QByteArray(4096, 'y')).line(0).size(), 4096);
}

void TestDecodedText::lineOutOfRangeIsEmpty()
{
    const DecodedText decoded("a\r\nb\r\n");
    QVERIFY(decoded.line(2).isEmpty());
    QVERIFY(decoded.line(100).isEmpty());
    QVERIFY(decoded.line(-1).isEmpty());
    QVERIFY(DecodedText().line(0).isEmpty());
}

QTEST_GUILESS_MAIN(TestDecodedText)
#include "tst_decodedtext.moc"
