#include "batchinputs.h"

#include "exporterrors.h"

#include "files/fs.h"
#include "files/usertext.h"
#include "platform/console.h"
#include "resultfile/errors.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

namespace exporting {

namespace fs = files::fs;
using fs::Kind;

namespace {

bool isResultFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".cry"), Qt::CaseInsensitive);
}

BatchInput cannotOpen(const QString& path, int error)
{
    return {path, QString::fromUtf8(resultfile::msg::kCannotOpenFile).arg(QDir::toNativeSeparators(path)),
        files::ReadErrorCause(error)};
}

} // namespace

std::vector<BatchInput> CollectInputs(const QStringList& paths)
{
    std::vector<BatchInput> inputs;
    for (const QString& path : paths) {
        if (fs::lookUpTarget(path).kind != Kind::Directory) {
            inputs.push_back({path, QString(), QString()}); // opening it tells what is wrong, if anything
            continue;
        }
        const QDir dir(path);
        std::vector<BatchInput> found;
        for (const fs::FolderEntry& e : fs::listFolder(path).value_or(std::vector<fs::FolderEntry>{})) {
            const QString name = e.decodable ? e.name : platform::shownBytes(e.raw);
            if (!isResultFileName(name))
                continue;
            const QString filePath = dir.filePath(name);
            Kind kind = e.kind;
            if (kind == Kind::Symlink && e.decodable)
                kind = fs::lookUpTarget(filePath).kind;
            if (kind == Kind::Directory)
                continue;
            // Never left out silently: a name Qt cannot pass on, or a FIFO or
            // device that would keep a worker waiting, fails here by name.
            if (!e.decodable)
                found.push_back(cannotOpen(filePath, EILSEQ));
            else if (kind == Kind::Missing)
                found.push_back(cannotOpen(filePath, ENOENT));
            else if (kind != Kind::Regular)
                found.push_back(cannotOpen(filePath, ENODEV));
            else
                found.push_back({filePath, QString(), QString()});
        }
        // Plain code-point order: which of two same-named files wins must not
        // depend on the user's locale.
        std::sort(found.begin(), found.end(),
            [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
        if (found.empty())
            inputs.push_back(
                {path, QString::fromUtf8(msg::kNoInputs).arg(QDir::toNativeSeparators(path)), QString()});
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

} // namespace exporting
