#include "batchexport.h"

#include "chartpicture.h"
#include "exporterrors.h"
#include "filewriter.h"
#include "outputnames.h"

#include "gif/qimagebitmap.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <future>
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
        out.report = resultfile::ReportBytes(outcome.report);
        const QString resultName = resultfile::fromCp1251(outcome.resultName);
        out.txtName = QFileInfo(AnalysisDefaultName(QString(), resultName)).fileName();
        out.gifName = QFileInfo(ChartDefaultName(QString(), resultName)).fileName();
    } catch (const std::bad_alloc&) {
        out.error = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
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

    std::vector<std::promise<Prepared>> promises(inputs.size());
    std::vector<std::future<Prepared>> futures;
    futures.reserve(inputs.size());
    for (auto& p : promises)
        futures.push_back(p.get_future());

    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < inputs.size();) {
            if (!inputs[i].error.isEmpty()) {
                Prepared failed;
                failed.error = inputs[i].error;
                promises[i].set_value(std::move(failed));
            } else {
                promises[i].set_value(prepare(inputs[i].path, key));
            }
        }
    };
    const int workers = std::clamp(options.jobs, 1, std::max(1, total));
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<size_t>(workers));
    for (int w = 0; w < workers; ++w)
        pool.emplace_back(work);

    BatchSummary summary;
    QHash<QString, QString> claimed; // output file name -> the input that took it
    const QDir outDir(options.outDir);
    for (size_t i = 0; i < inputs.size(); ++i) {
        Prepared item = futures[i].get();
        const QString& path = inputs[i].path;
        QString error = item.error;
        if (error.isEmpty()) {
            for (const QString& name : {item.txtName, item.gifName}) {
                const auto it = claimed.constFind(name);
                if (it != claimed.cend()) {
                    error = QString::fromUtf8(msg::kDuplicateOutput).arg(name, *it);
                    break;
                }
            }
        }
        if (error.isEmpty()) {
            claimed.insert(item.txtName, path);
            claimed.insert(item.gifName, path);
            const QString txt = outDir.filePath(item.txtName), gif = outDir.filePath(item.gifName);
            if (!options.force) {
                for (const QString& target : {txt, gif})
                    if (QFileInfo::exists(target) && error.isEmpty())
                        error = QString::fromUtf8(msg::kOutputExists).arg(target);
            }
            if (error.isEmpty()) {
                try {
                    WriteFileAtomically(txt, item.report);
                    WriteFileAtomically(gif, item.picture);
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
            }
        }
        if (error.isEmpty())
            ++summary.exported;
        else
            summary.failures.push_back({path, resultfile::DisplayMessage(error)});
        if (progress)
            progress(static_cast<int>(i), total, path, error.isEmpty());
    }
    return summary;
}

} // namespace exporting
