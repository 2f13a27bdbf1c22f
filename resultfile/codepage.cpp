#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace resultfile {

namespace {
constexpr char kCodec[] = "windows-1251";
}

QString fromCp1251(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodec);
    return decoder.decode(bytes);
}

std::optional<QByteArray> toCp1251(const QString& text)
{
    QStringEncoder encoder(kCodec);
    QByteArray bytes = encoder.encode(text);
    // The converter substitutes what it cannot map; a round trip shows it.
    if (encoder.hasError() || fromCp1251(bytes) != text)
        return std::nullopt;
    return bytes;
}

} // namespace resultfile
