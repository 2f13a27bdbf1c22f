#pragma once
// Writing a GIF straight to a file or a device, for the tests only: the system
// encodes into memory (gif::encodeGif) and hands the bytes to its one file
// writer itself.

#include "files/atomicwriter.h"
#include "gif/errors.h"
#include "gif/qimagebitmap.h"

#include <QIODevice>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace fixtures {

/// Encodes picture, then writes it to fileName as the system does: whole or
/// not at all, an encoding failure before the file is touched.
inline void saveGif(const QImage& picture, const QString& fileName)
{
    files::WriteFileAtomically(fileName, gif::encodeGif(picture));
}

/// Writes bytes to an open device in one write; gif::StreamWriteError when
/// the device takes fewer.
inline void writeAll(QIODevice& device, const std::vector<std::uint8_t>& bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    if (device.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        throw gif::StreamWriteError();
}

} // namespace fixtures
