#include "filewriter.h"

#include "exporterrors.h"

#include <QFileInfo>
#include <QSaveFile>

namespace exporting {

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    const auto cannotCreate = [&] { return WriteError(QString::fromUtf8(msg::kCannotCreate).arg(path)); };
    // The rename would fail only after the data was written: refuse early.
    if (QFileInfo(path).isDir())
        throw cannotCreate();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        throw WriteError(QString::fromUtf8(msg::kWriteError));
    }
    // The data meets the disk for certain only here; a failed rename is a failed create.
    if (!file.commit())
        throw file.error() == QFileDevice::RenameError ? cannotCreate()
                                                       : WriteError(QString::fromUtf8(msg::kWriteError));
}

} // namespace exporting
