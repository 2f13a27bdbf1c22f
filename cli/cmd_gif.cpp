// vesk-zrt-cli gif IMAGE -o OUT.gif: any picture Qt reads, through the
// system's own GIF writer. OUT is replaced only by a complete file.
#include "command.h"

#include "gif/errors.h"
#include "gif/qimagebitmap.h"

#include <QImage>
#include <QImageReader>

namespace cli {
namespace {

constexpr const char* kName = "gif";

// The writer takes sides up to 65535 pixels. Qt's readers refuse pictures of
// more than 128 MiB decoded unless told otherwise (a 5793 x 5793 one already);
// allow what the widest pixels Qt decodes into (16 bytes) take at that size.
constexpr qint64 kMaxSide = 65535;
constexpr qint64 kWidestPixelBytes = 16;
constexpr int kAllocationLimitMiB
    = static_cast<int>(kMaxSide * kMaxSide * kWidestPixelBytes / (qint64{1024} * 1024)) + 1;

int runGif(const GlobalOptions&, const QCommandLineParser& parser)
{
    const QString input = parser.positionalArguments().front();
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    QImageReader reader(input);
    // A side the writer cannot store fails as the writer would, before
    // gigabytes are decoded for nothing.
    const QSize size = reader.size();
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        throw gif::EInvalidGraphicOperation(gif::GifMessage::EncodeFailed);
    const QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read %1: %2").arg(input, reader.errorString()));
    // Encoded whole first; the writer's failures leave OUT as it was, and
    // main() reports them.
    writeOutput(parser.value(QStringLiteral("output")), gif::encodeGif(image));
    return kExitOk;
}

const bool registered = registerCommand({
    .name = kName,
    .summary = "any picture Qt reads (PNG, BMP, JPEG, PPM ...) converted to GIF by our own writer",
    .arguments = {{.name = "IMAGE", .help = "the picture to convert"}},
    .options = {{.shortName = "o",
        .longName = "output",
        .valueName = "OUT.gif",
        .help = "write the GIF picture to OUT.gif (- for standard output)",
        .required = true}},
    .writes
    = "One GIF picture of IMAGE's size, reduced to at most 256 colours. OUT.gif is replaced only by a "
      "complete file; on a failure an existing one is left as it was.",
    .run = &runGif,
});

} // namespace
} // namespace cli
