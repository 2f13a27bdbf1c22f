#include "batchexport.h"

#include "chartpicture.h"
#include "exporterrors.h"
#include "outputnames.h"

#include "files/atomicwriter.h"
#include "files/fileerrors.h"
#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace exporting {

namespace {

struct Prepared {
    QString error;
    QString txtName, gifName; // file names inside the output folder
    QByteArray report, picture;
};

Prepared prepare(const QString& path, const resultfile::ScrambleKey& key)
{
    Prepared out;
    try {
        const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(path, key);
        if (outcome.error) {
            out.error = *outcome.error;
            return out;
        }
        out.picture = gif::encodeGif(RenderChartPicture(outcome));
        out.report = outcome.report;
        const QString resultName = resultfile::fromCp1251(outcome.resultName);
        out.txtName = QFileInfo(AnalysisDefaultName(QString(), resultName)).fileName();
        out.gifName = QFileInfo(ChartDefaultName(QString(), resultName)).fileName();
    } catch (...) {
        out.error = files::UserMessage(std::current_exception());
    }
    return out;
}

bool isResultFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".cry"), Qt::CaseInsensitive);
}

} // namespace

std::vector<BatchInput> CollectInputs(const QStringList& paths)
{
    std::vector<BatchInput> inputs;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            inputs.push_back({path, QString()}); // opening it tells what is wrong, if anything
            continue;
        }
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        names.erase(
            std::remove_if(names.begin(), names.end(), [](const QString& n) { return !isResultFileName(n); }),
            names.end());
        // Plain code-point order: which of two same-named files wins must not
        // depend on the user's locale.
        std::sort(names.begin(), names.end());
        if (names.isEmpty())
            inputs.push_back({path, QString::fromUtf8(msg::kNoInputs).arg(path)});
        for (const QString& name : names)
            inputs.push_back({QDir(path).filePath(name), QString()});
    }
    return inputs;
}

BatchSummary RunBatchExport(
    const BatchOptions& options, const resultfile::ScrambleKey& key, const BatchProgress& progress)
{
    const std::vector<BatchInput> inputs = CollectInputs(options.paths);
    const int total = static_cast<int>(inputs.size());
    const QDir outDir(options.outDir);

    std::vector<QString> errors(inputs.size()); // each slot written by the one worker of that input
    std::atomic<size_t> next{0};
    // Names are claimed strictly in input order, so which of two files with the
    // same output name wins does not depend on the workers; the slow work
    // (drawing, encoding, writing with its flush to disk) stays parallel.
    std::mutex claimMutex;
    std::condition_variable claimTurn;
    size_t nextToClaim = 0;
    QHash<QString, QString> claimed; // output file name -> the input that took it
    std::mutex progressMutex;
    int done = 0;

    const auto claim = [&](size_t i, const Prepared& item) -> QString {
        for (const QString& name : {item.txtName, item.gifName}) {
            const auto it = claimed.constFind(name);
            if (it != claimed.cend())
                return QString::fromUtf8(msg::kDuplicateOutput).arg(name, *it);
        }
        claimed.insert(item.txtName, inputs[i].path);
        claimed.insert(item.gifName, inputs[i].path);
        if (!options.force)
            for (const QString& name : {item.txtName, item.gifName})
                if (QFileInfo::exists(outDir.filePath(name)))
                    return QString::fromUtf8(msg::kOutputExists).arg(outDir.filePath(name));
        return QString();
    };

    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < inputs.size();) {
            Prepared item;
            if (inputs[i].error.isEmpty())
                item = prepare(inputs[i].path, key);
            else
                item.error = inputs[i].error;
            QString error = item.error;
            {
                std::unique_lock lock(claimMutex);
                claimTurn.wait(lock, [&] { return nextToClaim == i; });
                if (error.isEmpty())
                    error = claim(i, item);
                ++nextToClaim;
            }
            claimTurn.notify_all();
            if (error.isEmpty()) {
                try {
                    files::WriteFileAtomically(outDir.filePath(item.txtName), item.report);
                    files::WriteFileAtomically(outDir.filePath(item.gifName), item.picture);
                } catch (...) {
                    error = files::UserMessage(std::current_exception());
                }
            }
            errors[i] = error;
            if (progress) {
                const std::lock_guard lock(progressMutex);
                progress(done++, total, inputs[i].path, error.isEmpty());
            }
        }
    };
    {
        const int workers = std::clamp(options.jobs, 1, std::max(1, total));
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<size_t>(workers));
        for (int w = 0; w < workers; ++w)
            pool.emplace_back(work);
    }

    BatchSummary summary;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (errors[i].isEmpty())
            ++summary.exported;
        else
            summary.failures.push_back({inputs[i].path, errors[i]});
    }
    return summary;
}

} // namespace exporting
