// vesk-zrt-cli gif IMAGE -o OUT.gif: any picture Qt reads, through the
// system's own GIF writer. OUT is replaced only by a complete file.
#include "command.h"

#include "qimagebitmap.h"

#include <QCommandLineParser>
#include <QImage>
#include <QImageReader>

namespace cli {
namespace {

constexpr const char* kName = "gif";

int runGif(const GlobalOptions&, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("the GIF file to write"), QStringLiteral("OUT.gif"));
    parser.addOption(output);
    if (!parser.parse(args))
        return usageError(parser.errorText(), kName);
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("no IMAGE given"), kName);
    if (positional.size() > 1)
        return usageError(
            QStringLiteral("one IMAGE only, got %1").arg(positional.mid(1).join(QLatin1Char(' '))), kName);
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return usageError(QStringLiteral("-o OUT.gif is required"), kName);

    QImageReader reader(positional.front());
    const QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read %1: %2").arg(positional.front(), reader.errorString()));
    // The writer's failures leave OUT as it was; main() reports them.
    gif::saveGif(image, parser.value(output));
    return kExitOk;
}

const bool registered = registerCommand({kName, "gif IMAGE -o OUT.gif", runGif, false});

} // namespace
} // namespace cli
