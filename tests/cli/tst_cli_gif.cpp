// vesk-zrt-cli gif: the command as users run it, in a child process.
#include "clirun.h"
#include "giflibdecode.h"

#include "gif/errors.h"
#include "gif/qimagebitmap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using fixtures::readFile;
using fixtures::runCli;

// Runs the program's gif command in a child process on images the tests save to a temporary
// folder. Successful output is compared with the encoder called in this process and decoded again
// with giflib, so both the command's wiring and the pixels are checked. Failures are judged by
// exit code, message and the state of the output file: 2 for a wrong command line, 1 for work that
// failed.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    // On failure this returns from the helper only; the calling test carries on, already marked as
    // failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f goes out of scope, so the child process started
    // afterwards reads the full content.
    f.write(bytes);
}

// A white picture with a diagonal in 40 different colours, from (200, 0, 0) at x = 0 to (200, 0,
// 234) at x = 39, y = 29. With white that makes 41 colours, few enough for a GIF palette to hold
// exactly, so the decoded picture can be compared for equality.
QImage picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        image.setPixel(x, x * 3 / 4, qRgb(200, 0, x * 6));
    return image;
}

} // namespace

class TestCliGif : public QObject {
    Q_OBJECT

private slots:
    void writesWhatTheWriterMakes_data();
    void writesWhatTheWriterMakes();
    void usageErrors_data();
    void usageErrors();
    void failuresLeaveOutUntouched();
    void largePictures_data();
    void largePictures();
};

void TestCliGif::writesWhatTheWriterMakes_data()
{
    // All three formats are lossless; a lossy one would change the colours and break the final
    // comparison with picture().
    QTest::addColumn<QString>("format");
    QTest::newRow("PNG") << "png";
    QTest::newRow("BMP") << "bmp";
    QTest::newRow("PPM") << "ppm";
}

void TestCliGif::writesWhatTheWriterMakes()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString in = dir.filePath("in." + format);
    QVERIFY(picture().save(in, qPrintable(format)));
    const QString out = dir.filePath("out.gif");
    const fixtures::CliRun r = runCli({"gif", in, "-o", out});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    const QByteArray bytes = readFile(out);
    // The expected bytes come from the same saved file, so reading the format is part of both
    // sides.
    QCOMPARE(bytes, gif::encodeGif(QImage(in)));
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.image(), picture());
}

void TestCliGif::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no image") << QStringList{"gif", "-o", "x.gif"} << "gif takes one IMAGE";
    QTest::newRow("no output") << QStringList{"gif", "in.png"} << "gif needs -o OUT.gif";
    QTest::newRow("two images") << QStringList{"gif", "a.png", "b.png", "-o", "x.gif"}
                                << "gif takes one IMAGE";
    QTest::newRow("unknown option") << QStringList{"gif", "a.png", "--colours", "5"}
                                    << "Unknown option 'colours'.";
}

void TestCliGif::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const fixtures::CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    // The line break after the message pins the whole first line, not just its beginning.
    QVERIFY2(QString::fromUtf8(r.err).startsWith("vesk-zrt-cli: " + message + "\n"), r.err.constData());
    QVERIFY(r.err.contains("Usage: vesk-zrt-cli [--config FILE] gif IMAGE -o OUT.gif"));
}

// The cases run in turn against one output file: an input that is no picture, an input that
// doesn't exist, then a good input with an output folder that doesn't exist.
void TestCliGif::failuresLeaveOutUntouched()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.gif");
    writeFile(out, "previous");

    const QString notAPicture = dir.filePath("broken.png");
    writeFile(notAPicture, "not a png at all");
    fixtures::CliRun r = runCli({"gif", notAPicture, "-o", out});
    QCOMPARE(r.exitCode, 1);
    // The reason after the colon is left open; only the file name and the wording before it are
    // fixed.
    QVERIFY2(QString::fromUtf8(r.err).startsWith("vesk-zrt-cli: cannot read " + notAPicture + ": "),
        r.err.constData());
    QCOMPARE(readFile(out), QByteArray("previous"));

    r = runCli({"gif", dir.filePath("missing.png"), "-o", out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readFile(out), QByteArray("previous"));

    const QString in = dir.filePath("in.png");
    QVERIFY(picture().save(in));
    const QString unwritable = dir.filePath("no/such/folder/out.gif");
    r = runCli({"gif", in, "-o", unwritable});
    QCOMPARE(r.exitCode, 1);
    // The message as the error box shows it, with its closing full stop, and its cause.
    QCOMPARE(QString::fromUtf8(r.err),
        "vesk-zrt-cli: Cannot create file " + unwritable
            + ".\nvesk-zrt-cli: Такой папки нет: выберите существующую папку.\n");
    QVERIFY(!QFile::exists(unwritable));
}

void TestCliGif::largePictures_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("encodes");
    // 128 MiB decoded is where Qt's readers stop by default.
    QTest::newRow("regression: 5793 x 5793, just over 128 MiB") << 5793 << 5793 << true;
    QTest::newRow("65535 x 1, the widest side") << 65535 << 1 << true;
    QTest::newRow("65536 x 1 refused as the writer refuses it") << 65536 << 1 << false;
    QTest::newRow("1 x 65536 likewise") << 1 << 65536 << false;
}

void TestCliGif::largePictures()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, encodes);
    QTemporaryDir dir;
    const QString in = dir.filePath("big.png");
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(250, 250, 250));
        image.setPixel(width - 1, height - 1, qRgb(200, 0, 0)); // the last pixel must arrive too
        QVERIFY(image.save(in));
    }
    const QString out = dir.filePath("big.gif");
    const fixtures::CliRun r = runCli({"gif", in, "-o", out});
    if (!encodes) {
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err),
            "vesk-zrt-cli: " + QString::fromUtf8(gif::MessageText(gif::GifMessage::EncodeFailed)) + ".\n");
        // No output existed beforehand, so a refused picture must not leave even an empty file.
        QVERIFY(!QFile::exists(out));
        return;
    }
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray gifBytes = readFile(out);
    QVERIFY(gifBytes.startsWith("GIF87a"));
    // Reads a two-byte number, low byte first, as the GIF header holds width at byte 6 and height
    // at byte 8. For 5793 the bytes are 0xA1 and 0x16: 161 + 22 * 256. The quint8 casts keep bytes
    // from 0x80 up from turning negative where char is signed.
    const auto side = [&gifBytes](int at) { return quint8(gifBytes[at]) | quint8(gifBytes[at + 1]) << 8; };
    QCOMPARE(side(6), width);
    QCOMPARE(side(8), height);
    const DecodedGif back = decodeWithGiflib(gifBytes);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.frames.size(), std::size_t(1));
    const DecodedFrame& frame = back.frames.front();
    QCOMPARE(QSize(frame.width, frame.height), QSize(width, height));
    // Looks the colour up through the palette, so the test doesn't depend on the order in which
    // the encoder lists its colours.
    QCOMPARE(back.globalMap[frame.indices.back()], qRgb(200, 0, 0));
    QCOMPARE(back.globalMap[frame.indices.front()], qRgb(250, 250, 250));
}

QTEST_GUILESS_MAIN(TestCliGif)
#include "tst_cli_gif.moc"
