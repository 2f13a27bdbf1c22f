#pragma once
// Every output file is written whole or not at all.

#include <QByteArray>
#include <QString>

namespace exporting {

/// Writes bytes to path through a temporary file renamed over the target, so
/// a failure leaves an existing file as it was and no partial file behind.
/// Throws WriteError: "Cannot create file PATH" when the file cannot be made
/// (missing or read-only folder, a folder of that name, a read-only file),
/// "Stream write error" when the data cannot be stored (a full disk).
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace exporting
