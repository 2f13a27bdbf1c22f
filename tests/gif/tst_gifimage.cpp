// The GIF writer end to end: exact bytes of small pictures, the general stream
// rules, the errors, the file writing, and a table of pictures decoded back by
// giflib.
#include "giflibdecode.h"
#include "gifwrite.h"

#include "gif/colortally.h"
#include "gif/errors.h"
#include "gif/gifimage.h"
#include "gif/qimagebitmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <functional>
#include <memory>
#include <random>

using namespace gif;
using fixtures::saveGif;
using fixtures::writeAll;

// Tests the GIF writer from picture to bytes and back. Small helpers build pictures and expected
// byte strings, and the tests encode through encodeGif or a TGIFImage, then compare raw bytes at
// fixed offsets or decode the stream with giflib. Error cases travel as std::function values in a
// data table, which is why that type is registered with Qt's meta-type system here, at global
// scope. The file tests also look at the target folder afterwards, so a leftover or damaged file
// shows up as well as a wrong message.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so the expected strings may be grouped
    // with spaces.
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray toBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// Everything up to and including the image descriptor of a one-frame 87a
// stream, with the palette colours first and grey after them.
QByteArray fixedPart(int w, int h, const QList<QRgb>& colours)
{
    // The length is fixed whatever the picture: 6 bytes of signature, 7 of screen descriptor, 768
    // of colour table and 10 of image descriptor, 791 in all. The code size byte of the image data
    // therefore follows at offset 791.
    QByteArray out = "GIF87a";
    auto put16 = [&out](int v) {
        // GIF stores 16-bit numbers low byte first: a width of 300 becomes 2C 01.
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    };
    put16(w);
    put16(h);
    // F7 says that a global table follows, with 7 in both three-bit size fields; a size of 7 means
    // 2^(7+1) = 256 entries. The two zero bytes are the background index and the aspect ratio.
    out.append(hex("F70000"));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(128, 128, 128);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(char(0x2C));
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    out.append('\0');
    return out;
}

QImage rgbPicture(int w, int h, const QList<QRgb>& pixelsTopDown)
{
    // pixelsTopDown must hold at least w * h colours, row by row from the top; there is no check
    // for a shorter list.
    QImage image(w, h, QImage::Format_RGB32);
    for (int i = 0; i < w * h; ++i)
        image.setPixel(i % w, i / w, pixelsTopDown[i]);
    return image;
}

QString errorOf(const std::function<void()>& action)
{
    // Returns an empty string when the action does not throw, so a missing error fails the
    // comparison with the expected text. Exceptions not derived from std::exception pass through
    // to the caller.
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QString message(GifMessage id)
{
    return QString::fromUtf8(MessageText(id));
}

// A picture that hands the writer a fixed palettised form.
class FixedBitmap : public TBitmap {
public:
    // Nothing is checked here, so a test can hand the writer a depth or width that a real picture
    // would not yield, such as 24 bits or 70000 pixels.
    explicit FixedBitmap(TPaletteImage p, std::optional<Rgb> transparent = std::nullopt)
        : picture_(std::move(p))
        , transparent_(transparent)
    { }
    int width() const override { return picture_.width; }
    int height() const override { return picture_.height; }
    std::optional<Rgb> transparentColor() const override { return transparent_; }
    TPaletteImage palettise() const override { return picture_; }

private:
    TPaletteImage picture_;
    std::optional<Rgb> transparent_;
};

std::shared_ptr<TBitmap> bitmap(const QImage& image)
{
    return std::make_shared<QImageBitmap>(image);
}

// Random pictures for the round trip; seeded, so every run sees the same.
QImage randomPicture(int w, int h, int colours, int runLength, unsigned seed)
{
    // The engine is seeded from the argument alone, so calling again with equal arguments rebuilds
    // the same picture. Tests use this to make the expected image afresh instead of keeping a
    // copy.
    std::mt19937 rng(seed);
    std::vector<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    QImage image(w, h, QImage::Format_RGB32);
    QRgb current = palette[0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A new colour is drawn with a chance of 1 in runLength per pixel: 1 draws at each
            // pixel, 500 gives long runs. runLength must not be 0, and the draw may pick the
            // current colour again.
            if (rng() % static_cast<unsigned>(runLength) == 0)
                current = palette[rng() % palette.size()];
            image.setPixel(x, y, current);
        }
    return image;
}

QImage chartLikePicture(int w, int h)
{
    // Imitates a chart with a white ground, grey grid lines, a red sine curve three pixels thick
    // and blue bars at the bottom. Later steps paint over earlier ones. At 1600 pixels wide the
    // bars take 8 shades (x / 200 is 0 to 7), so the picture has about a dozen colours and can be
    // expected back exactly.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x % 97 == 0 || y % 41 == 0)
                image.setPixel(x, y, qRgb(192, 192, 192));
            const int third = h / 3;
            const int curve = h / 2 + int(third * std::sin(x / 60.0));
            if (std::abs(y - curve) < 2)
                image.setPixel(x, y, qRgb(200, 0, std::abs(y - curve) * 60));
            if (x % 200 > 150 && y > h - 80)
                image.setPixel(x, y, qRgb(0, 0, 128 + (x / 200) * 10));
        }
    return image;
}

// What a picture of any colour count must decode to: its palettised form.
QImage expectedPixels(const QImage& source)
{
    // Runs the same reduction as the writer, so a comparison with this image tests the coding and
    // the stream but not the choice of palette. The roundTrip test covers the colours separately
    // for pictures with at most 256 of them.
    const TPaletteImage p = QImageBitmap(source).palettise();
    QImage out(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.palette[p.pixels[static_cast<std::size_t>(y) * p.width + x]];
            out.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    return out;
}

int countFiles(const QString& dir)
{
    // Hidden and system entries are counted too, so a temporary file left behind by a save is
    // noticed.
    return int(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

} // namespace

class TestGifImage : public QObject {
    Q_OBJECT

private slots:
    void exactBytes_data();
    void exactBytes();
    void errors_data();
    void errors();
    void roundTrip_data();
    void roundTrip();
    void indexedPicturesKeepTheirIndices_data();
    void indexedPicturesKeepTheirIndices();
    void severalFramesUseLocalTables();
    void loopingAndComments();
    void graphicControlExtension();
    void backgroundIndex();
    void encodedOnceAndWrittenAgainUnchanged();
    void emptyCommentExtensionIsDropped();
    void saveToFileWritesTheBytes();
    void saveToFileFailureLeavesExistingFile();
    void saveToFileCannotCreate();
    void shortWriteIsReported();
};

void TestGifImage::exactBytes_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QByteArray>("expected");

    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb red = qRgb(255, 0, 0);
    // The data bytes 00 01 04 04 hold 9-bit codes, lowest bit first: 256 (clear), 0 (the pixel),
    // 257 (end). Before them stand the code size 08 and the block length 04; the 00 after them
    // closes the blocks and 3B ends the stream.
    QTest::newRow("1 x 1 white") << rgbPicture(1, 1, {white})
                                 << fixedPart(1, 1, {white}) + hex("08040001040400") + hex("3B");
    // Codes 256, 0, 258, 257. Code 258 stands for two pixels of index 0 and is used while it is
    // still being defined, the special case of LZW where the decoder meets a code it has not yet
    // entered in its table.
    QTest::newRow("3 x 1 white") << rgbPicture(3, 1, {white, white, white})
                                 << fixedPart(3, 1, {white}) + hex("08 05 00 01 08 0C 08 00") + hex("3B");
    // Bottom row counted first: red is met before white.
    QTest::newRow("2 x 2 white black / black red")
        << rgbPicture(2, 2, {white, black, black, red})
        << fixedPart(2, 2, {black, red, white}) + hex("08070005000010202000") + hex("3B");
}

void TestGifImage::exactBytes()
{
    QFETCH(QImage, picture);
    QFETCH(QByteArray, expected);
    // Comparing the hex text first makes a failure readable. The giflib pass then confirms that
    // the expected bytes themselves describe the picture, so a mistake in the table above would
    // not go unnoticed.
    const QByteArray bytes = encodeGif(picture);
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    QCOMPARE(bytes.size(), expected.size());
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.image(), picture);
}

void TestGifImage::errors_data()
{
    QTest::addColumn<std::function<void()>>("action");
    QTest::addColumn<QString>("expected");

    // The actions are only stored here and run later, in errors(). Each lambda captures nothing
    // and builds its own image, so no reference to a local of this method outlives it.
    QTest::newRow("no frame") << std::function<void()>([] { TGIFImage().saveToBytes(); })
                              << message(GifMessage::NoData);
    QTest::newRow("null picture") << std::function<void()>([] { encodeGif(QImage()); })
                                  << message(GifMessage::NoData);
    QTest::newRow("zero height") << std::function<void()>([] {
        encodeGif(QImage(5, 0, QImage::Format_RGB32));
    }) << message(GifMessage::NoData);
    QTest::newRow("set width") << std::function<void()>([] {
        TGIFImage image;
        image.Assign(bitmap(rgbPicture(1, 1, {0})));
        image.setWidth(5);
    }) << message(GifMessage::SizeLocked);
    QTest::newRow("set height") << std::function<void()>([] { TGIFImage().setHeight(5); })
                                << message(GifMessage::SizeLocked);
    QTest::newRow("depth of 24 bits") << std::function<void()>([] {
        TPaletteImage p{2, 1, 24, std::vector<Rgb>(256), {0, 0}};
        TGIFImage image;
        image.Assign(std::make_shared<FixedBitmap>(p));
        image.saveToBytes();
    }) << message(GifMessage::EncodeFailed);
    // Widths and heights are 16-bit in the stream, so 65535 is the largest that fits. The data is
    // consistent with the stated width, leaving the width as the reason for the failure.
    QTest::newRow("wider than the stream can say") << std::function<void()>([] {
        TPaletteImage p{70000, 1, 8, std::vector<Rgb>(256), std::vector<std::uint8_t>(70000)};
        TGIFImage image;
        image.Assign(std::make_shared<FixedBitmap>(p));
        image.saveToBytes();
    }) << message(GifMessage::EncodeFailed);
    QTest::newRow("RGB picture wider than the stream can say")
        << std::function<void()>([] { encodeGif(QImage(65536, 1, QImage::Format_RGB32)); })
        << message(GifMessage::EncodeFailed);
    // Both numbers fit on their own, but left 65534 plus width 2 reaches 65536, one more than a
    // 16-bit screen width can hold.
    QTest::newRow("frame pushed beyond the screen limit") << std::function<void()>([] {
        TGIFImage image;
        image.Assign(bitmap(rgbPicture(2, 1, {0, 0})));
        image.frame(0).left = 65534;
        image.saveToBytes();
    }) << message(GifMessage::EncodeFailed);
    QTest::newRow("reduction of a null image") << std::function<void()>([] { ToPaletteImage(QImage()); })
                                               << QStringLiteral("Bitmap image is not valid");
    // The stream gives the table size as a power of two, so 3 entries cannot be expressed and
    // saving has to fail.
    QTest::newRow("global table of 3 colours") << std::function<void()>([] {
        TGIFImage image;
        image.Assign(bitmap(rgbPicture(1, 1, {0})));
        image.data().colorTable.count = 3;
        image.saveToBytes();
    }) << message(GifMessage::BadColorCount);
    QTest::newRow("BitsForColorCount(0)")
        << std::function<void()>([] { BitsForColorCount(0); }) << message(GifMessage::BadColorCount);

    // The texts themselves, as users see them.
    QCOMPARE(message(GifMessage::NoData), QStringLiteral("Нет данных для записи в формате GIF"));
    QCOMPARE(message(GifMessage::EncodeFailed), QStringLiteral("Ошибка кодировки данных в формат GIF"));
    QCOMPARE(message(GifMessage::BadColorCount),
        QStringLiteral("Неверное число цветов; должно быть степенью числа 2"));
    QCOMPARE(message(GifMessage::SizeLocked), QStringLiteral("Невозможно изменить размер изображения GIF"));
    // The numeric values of the identifiers are pinned as well, so reordering or renumbering the
    // enumeration fails here even if the texts still match.
    QCOMPARE(int(GifMessage::NoData), 61098);
    QCOMPARE(int(GifMessage::EncodeFailed), 61093);
    QCOMPARE(int(GifMessage::BadColorCount), 61096);
    QCOMPARE(int(GifMessage::SizeLocked), 61099);
}

void TestGifImage::errors()
{
    QFETCH(std::function<void()>, action);
    QFETCH(QString, expected);
    QCOMPARE(errorOf(action), expected);
}

void TestGifImage::roundTrip_data()
{
    // Rows marked true stay within 256 colours. The 300-colour and noise rows go beyond that, so
    // for them only agreement with the palettised form is expected.
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("exact"); // at most 256 colours: every pixel keeps its colour

    QTest::newRow("few colours") << randomPicture(200, 120, 5, 40, 1) << true;
    QTest::newRow("256 colours, many changes") << randomPicture(300, 300, 256, 1, 2) << true;
    QTest::newRow("two colours, long runs") << randomPicture(640, 480, 2, 500, 3) << true;
    QTest::newRow("1 x N") << randomPicture(1, 5000, 7, 3, 4) << true;
    QTest::newRow("N x 1") << randomPicture(5000, 1, 7, 3, 5) << true;
    QTest::newRow("300 colours, nearest mapping") << randomPicture(120, 80, 300, 1, 6) << false;
    QTest::newRow("24-bit noise, narrowed masks") << randomPicture(100, 100, 10000, 1, 7) << false;
    QTest::newRow("large chart-like") << chartLikePicture(1600, 900) << true;
    QImage rgb888 = randomPicture(77, 33, 20, 4, 8).convertToFormat(QImage::Format_RGB888);
    QTest::newRow("RGB888 source") << rgb888 << true;
    QImage argb = randomPicture(50, 20, 9, 3, 9).convertToFormat(QImage::Format_ARGB32);
    argb.setPixel(3, 3, qRgba(10, 20, 30, 0)); // alpha is dropped, the colour stays
    QTest::newRow("ARGB32 source") << argb << true;
    // Turning 30 colours into greys can only merge them, so the picture stays within the palette
    // and the grey values must come back unchanged.
    QTest::newRow("grayscale source")
        << randomPicture(64, 64, 30, 2, 10).convertToFormat(QImage::Format_Grayscale8) << true;
}

void TestGifImage::roundTrip()
{
    QFETCH(QImage, picture);
    QFETCH(bool, exact);
    const QByteArray bytes = encodeGif(picture);
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.version, QStringLiteral("GIF87a"));
    QCOMPARE(decoded.screenWidth, picture.width());
    QCOMPARE(decoded.screenHeight, picture.height());
    QCOMPARE(decoded.frames.size(), std::size_t{1});
    QCOMPARE(decoded.globalMap.size(), std::size_t{256});
    // A single plain frame must bring no extension blocks, in keeping with the 87a signature
    // checked above.
    QCOMPARE(decoded.extensionBlocks, 0);
    const QImage image = decoded.image();
    QCOMPARE(image, expectedPixels(picture));
    if (exact) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(qRgb(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))),
                    qRgb(qRed(picture.pixel(x, y)), qGreen(picture.pixel(x, y)), qBlue(picture.pixel(x, y))));
    }
}

void TestGifImage::indexedPicturesKeepTheirIndices_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("codeSize");
    QTest::addColumn<int>("tableEntries");

    QImage indexed(37, 11, QImage::Format_Indexed8);
    // Entries 0 and 2 are the same colour. The indices are compared later, so merging equal
    // colours or sorting the table would fail the test.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(1, 2, 3)}); // short, with a repeat
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, uint((x * 7 + y) % 3));
    // Written through scanLine because setPixel refuses an index outside the colour table. The
    // stored index 200 must survive, and its table entry must come out as black, like the other
    // padding.
    indexed.scanLine(0)[5] = 200; // beyond the table: black
    QTest::newRow("Indexed8, 3-colour table") << indexed << 8 << 256;

    // The two formats store the bits of a byte in opposite order, yet the same pixels must give
    // the same indices. One-bit pictures use a 2-entry table, but GIF's smallest LZW code size is
    // 2, hence 2 in both columns.
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        QImage mono(21, 5, format);
        mono.setColorTable({qRgb(255, 255, 0), qRgb(0, 0, 255)});
        for (int y = 0; y < mono.height(); ++y)
            for (int x = 0; x < mono.width(); ++x)
                mono.setPixel(x, y, uint((x / 3 + y) & 1));
        QTest::newRow(format == QImage::Format_Mono ? "Mono" : "MonoLSB") << mono << 2 << 2;
    }
    QImage noTable(9, 2, QImage::Format_Mono);
    noTable.setColorTable({});
    noTable.fill(1);
    QTest::newRow("Mono without colour table") << noTable << 2 << 2;
}

void TestGifImage::indexedPicturesKeepTheirIndices()
{
    QFETCH(QImage, picture);
    QFETCH(int, codeSize);
    QFETCH(int, tableEntries);
    const QByteArray bytes = encodeGif(picture);
    const int tableBytes = 3 * tableEntries;
    // Byte 10 is the packed field of the screen descriptor: 0xF7 for 256 entries, 0x80 for 2,
    // where size 0 means 2^(0+1).
    QCOMPARE(int(uchar(bytes[10])), 0x80 | ((codeSize == 2 ? 0 : 7) << 4) | (codeSize == 2 ? 0 : 7));
    // The code size follows 13 bytes of header, the table and a 10-byte image descriptor: offset
    // 791 for 256 entries and 29 for 2. This holds only while no extension stands between the
    // table and the frame.
    QCOMPARE(int(bytes[13 + tableBytes + 10]), codeSize);
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(int(decoded.globalMap.size()), tableEntries);
    const QList<QRgb> table = picture.colorTable();
    // Entries past the end of the picture's own table are expected to be black, also when that
    // table is empty.
    for (int i = 0; i < tableEntries; ++i)
        QCOMPARE(decoded.globalMap[i], i < table.size() ? table[i] | 0xFF000000 : qRgb(0, 0, 0));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(int(decoded.frames[0].indices[y * picture.width() + x]), picture.pixelIndex(x, y));
}

void TestGifImage::severalFramesUseLocalTables()
{
    TGIFImage image;
    image.Assign(bitmap(randomPicture(30, 20, 4, 2, 11)));
    QCOMPARE(image.version(), GifVersion::GIF87a);
    image.AppendBitmapFrame(bitmap(randomPicture(10, 40, 3, 2, 12)));
    QCOMPARE(image.version(), GifVersion::GIF89a);
    // Appending makes the new frame the current one, and width() then answers for that frame: 10,
    // not the 30 of the first.
    QCOMPARE(image.currentFrame(), 1);
    QCOMPARE(image.width(), 10);
    image.frame(1).left = 25;
    image.FitScreenToFrames();
    // The screen must cover the frames where they lie: the second ends at 25 + 10 = 35, beyond the
    // first one's 30, and the height is the larger of 20 and 40.
    QCOMPARE(image.screenWidth(), 35);
    QCOMPARE(image.screenHeight(), 40);

    const QByteArray bytes = toBytes(image.saveToBytes());
    QVERIFY(bytes.startsWith("GIF89a"));
    // The first frame relies on the global table, while the second has colours of its own and
    // needs a local one.
    QVERIFY(!image.frame(0).localTable);
    QVERIFY(image.frame(1).localTable);
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.frames.size(), std::size_t{2});
    QCOMPARE(decoded.frames[1].left, 25);
    QCOMPARE(decoded.frames[1].localMap.size(), std::size_t{256});
    QCOMPARE(decoded.image(0), expectedPixels(randomPicture(30, 20, 4, 2, 11)));
    QCOMPARE(decoded.image(1), expectedPixels(randomPicture(10, 40, 3, 2, 12)));
}

void TestGifImage::loopingAndComments()
{
    TGIFImage image;
    image.Assign(bitmap(rgbPicture(1, 1, {0})));
    image.setLooping(true); // one frame: no looping extension
    // The looping flag alone must leave the bytes as they were, including the 87a signature.
    QCOMPARE(toBytes(image.saveToBytes()), encodeGif(rgbPicture(1, 1, {0})));

    image.AppendBitmapFrame(bitmap(rgbPicture(1, 1, {0xFFFFFF})));
    image.setRepeatCount(0x1234);
    const std::string longLine(300, 'x');
    image.data().comments = {"hello", "", longLine};
    const QByteArray bytes = toBytes(image.saveToBytes());
    QVERIFY(bytes.startsWith("GIF89a"));
    // The repeat count 0x1234 appears low byte first as 34 12, after the sub-block length 03 and
    // the identifier 01. The block is expected directly behind the global table, at offset 13 +
    // 768.
    const QByteArray loop = hex("21FF0B") + "NETSCAPE2.0" + hex("0301341200");
    QCOMPARE(bytes.mid(13 + 768, loop.size()), loop);
    // The comment lines share one extension, each as a sub-block. The empty line has to be left
    // out, since a sub-block of length 0 would end the extension early. The 300-character line is
    // cut to 255, the most one length byte can state.
    const QByteArray comment = hex("21FE05") + "hello" + hex("FF") + QByteArray(255, 'x') + hex("00");
    QVERIFY(bytes.endsWith(comment + hex("3B")));
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.frames.size(), std::size_t{2});
}

void TestGifImage::graphicControlExtension()
{
    const QRgb colours[] = {qRgb(9, 9, 9), qRgb(50, 60, 70), qRgb(9, 9, 9)};
    TGIFImage image;
    image.Assign(bitmap(rgbPicture(3, 1, {colours[0], colours[1], colours[2]})));
    TGIFFrame& frame = image.frame(0);
    frame.delay = 1234; // written as 123 hundredths
    frame.disposal = 2;
    frame.transparentColor = Rgb{50, 60, 70}; // palette entry 1
    QByteArray bytes = toBytes(image.saveToBytes());
    QVERIFY(bytes.startsWith("GIF89a"));
    // The packed byte 09 is disposal 2 shifted left by two bits, plus 1 for the transparency flag.
    // The delay 123 is 7B 00 and the index is 01; the final 2C already belongs to the image
    // descriptor.
    QCOMPARE(bytes.mid(13 + 768, 9), hex("21F904097B0001002C"));

    // A colour not in the table clears the flag but keeps the block.
    image.frame(0).transparentColor = Rgb{1, 1, 1};
    bytes = toBytes(image.saveToBytes());
    // Only the flag bit changes, from 09 to 08. The index byte stays 01 from the earlier save,
    // which has no meaning once the flag is clear.
    QCOMPARE(bytes.mid(13 + 768, 9), hex("21F904087B0001002C"));

    // A picture marked transparent hands its colour to the frame.
    TPaletteImage p{1, 1, 8, std::vector<Rgb>(256, Rgb{7, 7, 7}), {0}};
    // Entry 0 differs, and entries 1 to 255 all equal the transparent colour. The expected index
    // 01 shows that the first match is taken.
    p.palette[0] = Rgb{1, 2, 3};
    TGIFImage marked;
    marked.Assign(std::make_shared<FixedBitmap>(p, Rgb{7, 7, 7}));
    bytes = toBytes(marked.saveToBytes());
    QCOMPARE(bytes.mid(13 + 768, 9), hex("21F90401000001002C"));
    const DecodedGif decoded = decodeWithGiflib(bytes);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.extensionBlocks, 1);
}

void TestGifImage::backgroundIndex()
{
    TGIFImage image;
    image.Assign(bitmap(rgbPicture(3, 1, {qRgb(1, 1, 1), qRgb(1, 1, 1), qRgb(2, 2, 2)})));
    image.setBackgroundColor(Rgb{2, 2, 2});
    // Byte 11 is the background index, after 6 bytes of signature, 4 of screen size and the packed
    // byte. The colour (1, 1, 1) occurs twice and takes entry 0, so (2, 2, 2) is entry 1.
    QCOMPARE(int(toBytes(image.saveToBytes())[11]), 1);
    image.setBackgroundColor(Rgb{3, 3, 3}); // not in the table
    // The index is worked out again at each save, so a colour set after the first one still
    // counts. A colour missing from the table gives 0.
    QCOMPARE(int(toBytes(image.saveToBytes())[11]), 0);
}

void TestGifImage::encodedOnceAndWrittenAgainUnchanged()
{
    // Declared before the image, so it outlives the bitmap that keeps a reference to it.
    int palettised = 0;
    class CountingBitmap : public QImageBitmap {
    public:
        CountingBitmap(QImage i, int& n)
            : QImageBitmap(std::move(i))
            , n_(n)
        { }
        TPaletteImage palettise() const override
        {
            // A const method may change the counter because the member is a reference, and its
            // constness does not reach the int it refers to.
            ++n_;
            return QImageBitmap::palettise();
        }

    private:
        int& n_;
    };
    TGIFImage image;
    int changes = 0;
    image.onChange = [&changes] { ++changes; };
    image.Assign(std::make_shared<CountingBitmap>(randomPicture(40, 40, 12, 3, 13), palettised));
    QCOMPARE(changes, 1);
    QCOMPARE(palettised, 0); // nothing is encoded by Assign
    const std::vector<std::uint8_t> first = image.saveToBytes();
    // The second save must reuse the encoded frame: equal bytes show that nothing was lost, and
    // the count of 1 shows that the picture was not reduced again.
    QCOMPARE(image.saveToBytes(), first);
    QCOMPARE(palettised, 1);
    QCOMPARE(image.version(), GifVersion::GIF87a);
}

void TestGifImage::emptyCommentExtensionIsDropped()
{
    TGIFImage image;
    image.Assign(bitmap(rgbPicture(1, 1, {0xFFFFFF})));
    // The extension has two sub-blocks, both without data, so testing only for an empty list of
    // blocks would not catch it. Kept, it would raise the version to 89a for nothing.
    image.frame(0).extensions.push_back(TExtension{TExtension::kComment, {{}, {}}});
    QCOMPARE(toBytes(image.saveToBytes()), encodeGif(rgbPicture(1, 1, {0xFFFFFF})));
    // Saving changes the image itself: the empty extension is taken out of the frame, not just
    // skipped while writing.
    QVERIFY(image.frame(0).extensions.empty());
    QCOMPARE(image.version(), GifVersion::GIF87a);

    image.frame(0).extensions.push_back(TExtension{TExtension::kComment, {{'h', 'i'}}});
    const QByteArray bytes = toBytes(image.saveToBytes());
    QVERIFY(bytes.startsWith("GIF89a"));
    QCOMPARE(bytes.mid(13 + 768, 7), hex("21FE02") + "hi" + hex("002C"));
}

void TestGifImage::saveToFileWritesTheBytes()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("chart.gif");
    const QImage picture = chartLikePicture(300, 200);
    saveGif(picture, name);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), encodeGif(picture));
    // The target must be the only file in the folder, so any file used on the way has to be gone
    // by now.
    QCOMPARE(countFiles(dir.path()), 1);
}

void TestGifImage::saveToFileFailureLeavesExistingFile()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.gif");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous content");
    }
    // A null picture fails for want of data, and by then the target must not have been opened for
    // writing, or its old content would be gone.
    QCOMPARE(errorOf([&] { saveGif(QImage(), existing); }), message(GifMessage::NoData));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("previous content"));

    const QString fresh = dir.filePath("new.gif");
    QCOMPARE(errorOf([&] { saveGif(QImage(), fresh); }), message(GifMessage::NoData));
    // A failed save to a new name must not leave an empty or partial file there, and the count
    // below still finds only old.gif.
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(countFiles(dir.path()), 1);
}

void TestGifImage::saveToFileCannotCreate()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("missing/chart.gif");
    QCOMPARE(
        errorOf([&] { saveGif(rgbPicture(1, 1, {0}), name); }), QStringLiteral("Cannot create file ") + name);
    // An existing folder given as the file name has to fail with the same message as a path whose
    // folder is missing.
    QCOMPARE(errorOf([&] { saveGif(rgbPicture(1, 1, {0}), dir.path()); }),
        QStringLiteral("Cannot create file ") + dir.path());
}

void TestGifImage::shortWriteIsReported()
{
    // A stream or device that takes fewer bytes than offered.
    class ShortStream : public OutputStream {
    public:
        // Reports one byte less than offered without raising an error itself, so the writer has to
        // compare the returned count with the size to notice.
        std::size_t write(const std::uint8_t*, std::size_t size) override { return size - 1; }
    };
    class ShortDevice : public QIODevice {
    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64 size) override { return size / 2; }
    };
    TGIFImage image;
    image.Assign(bitmap(rgbPicture(1, 1, {0})));
    ShortStream stream;
    QCOMPARE(errorOf([&] { image.SaveToStream(stream); }), QStringLiteral("Stream write error"));
    ShortDevice device;
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The same shortfall on a QIODevice, which takes only half of the bytes, must give the same
    // message as the stream.
    QCOMPARE(errorOf([&] { writeAll(device, image.saveToBytes()); }), QStringLiteral("Stream write error"));

#if defined(_WIN32)
    QSKIP("a full disk is played by a POSIX file size limit (RLIMIT_FSIZE)");
#else
    // A full disk, played by a file size limit below the stream's size.
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.gif");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous content");
    }
    // Two hundred colours changing at each pixel compress badly, so the stream is far longer than
    // the old 16-byte file and half its length is a limit reached in mid-write.
    const QImage picture = randomPicture(200, 200, 200, 1, 14);
    const QByteArray bytes = encodeGif(picture);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error code that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = static_cast<rlim_t>(bytes.size() / 2);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The results are kept in strings and compared only after the limit and the handler are
    // restored. A failing QCOMPARE returns at once, and the limit would then stay in force for the
    // rest of the run.
    const QString error = errorOf([&] { saveGif(picture, existing); });
    const QString freshError = errorOf([&] { saveGif(picture, dir.filePath("new.gif")); });
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(error, QStringLiteral("Stream write error"));
    QCOMPARE(freshError, QStringLiteral("Stream write error"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("previous content"));
    // Only old.gif may remain: neither new.gif nor a partly written temporary file.
    QCOMPARE(countFiles(dir.path()), 1);
#endif
}

QTEST_GUILESS_MAIN(TestGifImage)
#include "tst_gifimage.moc"
