#pragma once
// Result texts are Windows-1251 bytes; they become Unicode only to be shown.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace resultfile {

/// Windows-1251 bytes to Unicode for display: one character a byte (0x98,
/// which has no character, becomes U+0098). Our own table, so no ICU is needed.
QString fromCp1251(QByteArrayView bytes);

/// Unicode to Windows-1251; nullopt when a character has no Windows-1251 code.
std::optional<QByteArray> toCp1251(const QString& text);

} // namespace resultfile
