#pragma once
// The local files and folders of a drag and drop.

#include <QDir>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace app {

/// The local paths among the dropped URLs, cleaned; empty when there are none.
inline QStringList DroppedPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << QDir::cleanPath(url.toLocalFile());
    return paths;
}

} // namespace app
