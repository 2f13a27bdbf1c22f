/*
 * Lists folders and reads their files on a worker thread, then hands the rows to the model on the
 * loader's own thread. load and refresh call stop and then start; start posts the listing,
 * onListed asks the model what needs reading and posts the reads, and onRows adds each batch.
 * Every posted step carries the generation it began under. stop raises generation_, so steps of an
 * older run drop out at their next check. Watcher signals restart settle_, whose timeout calls
 * refresh.
 */
#include "grouploader.h"

#include "grouprow.h"
#include "grouptablemodel.h"

#include "files/fs.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace group {
namespace {

// Rows go to the model at least this often, and in batches of at most this
// many, so the table fills visibly without a signal per file.
constexpr qint64 kBatchMs = 100;
constexpr std::size_t kBatchRows = 500;
// A writer usually finishes a file within this time after creating it.
constexpr int kSettleMs = 400;

bool isFolder(const QString& path)
{
    return files::fs::lookUpTarget(path).kind == files::fs::Kind::Directory;
}

} // namespace

GroupLoader::GroupLoader(GroupTableModel* model, resultfile::ScrambleKey key, QObject* parent)
    : QObject(parent)
    , model_(model)
    , key_(std::move(key))
    , thread_(new QThread(this))
    , worker_(new QObject)
    , watcher_(new QFileSystemWatcher(this))
{
    thread_->setObjectName(QStringLiteral("group reader"));
    // worker_ has no parent because Qt refuses to move an object that has one; the thread's
    // finished signal deletes it instead.
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &GroupLoader::refresh);
    // Each signal restarts the single-shot timer, so a burst of changes leads to one refresh,
    // after the last of them has settled.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
}

GroupLoader::~GroupLoader()
{
    // Raised first so that a running read loop returns before its next file; otherwise wait()
    // would last until all of them are read. The wait itself is needed because the worker's
    // lambdas use this object.
    ++generation_;
    thread_->quit();
    thread_->wait();
}

QStringList GroupLoader::watched() const
{
    return watcher_->directories() + watcher_->files();
}

QStringList GroupLoader::FoldersOf(const QStringList& paths, bool subfolders)
{
    QStringList folders;
    for (const QString& path : paths) {
        if (!isFolder(path))
            continue;
        folders << path;
        if (!subfolders)
            continue;
        QStringList below;
        QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            below << it.next();
        // Depth first in code-point order, as a folder's files are ordered:
        // "a/b" right after "a", before "a b".
        std::sort(below.begin(), below.end(),
            [](const QString& a, const QString& b) { return a.split(u'/') < b.split(u'/'); });
        folders << below;
    }
    return folders;
}

std::vector<ListedFile> GroupLoader::List(const QStringList& paths, bool subfolders)
{
    const QStringList folders = FoldersOf(paths, subfolders);
    const QSet<QString> folderSet(folders.begin(), folders.end());
    QStringList inputs;
    // With subfolders, "a" already brings in "a/b", so a later "a/b" among the paths adds nothing.
    QSet<QString> taken;
    for (const QString& path : paths) {
        if (!isFolder(path)) {
            inputs << path;
        } else if (!taken.contains(path)) {
            // A folder and its subfolders, each once.
            for (const QString& f : FoldersOf({path}, subfolders))
                if (!taken.contains(f)) {
                    taken.insert(f);
                    inputs << f;
                }
        }
    }
    std::vector<ListedFile> listing;
    for (exporting::BatchInput& input : exporting::CollectInputs(inputs)) {
        // A folder without result files has nothing to show; the window says so.
        if (folderSet.contains(input.path))
            continue;
        // Taken before input is moved from, as it needs the path.
        const FileStamp stamp = FileStamp::of(input.path);
        listing.push_back({std::move(input), stamp});
    }
    return listing;
}

void GroupLoader::load(const QStringList& paths, bool subfolders)
{
    // Must precede clear(): batches of the previous group still in the queue then carry an old
    // generation and cannot land in the emptied model.
    stop();
    model_->clear();
    paths_ = paths;
    subfolders_ = subfolders;
    start();
}

void GroupLoader::refresh()
{
    if (paths_.isEmpty())
        return;
    stop();
    start();
}

void GroupLoader::stop()
{
    // Does not interrupt a file being read; the worker notices before the next one. A stopped run
    // never emits finished().
    ++generation_;
    settle_.stop();
    busy_ = false;
}

void GroupLoader::start()
{
    // The worker gets copies of the generation, paths and flag, since the members may change on
    // the loader's thread meanwhile. Only generation_ is read from both threads, hence atomic.
    const quint64 generation = generation_;
    busy_ = true;
    toRead_ = 0;
    done_ = 0;
    QMetaObject::invokeMethod(
        worker_,
        [this, generation, sources = paths_, deep = subfolders_] {
            if (generation_ != generation)
                return;
            std::vector<ListedFile> listing = List(sources, deep);
            QStringList folders = FoldersOf(sources, deep);
            // A file given by itself has its parent folder watched, so that its replacement is
            // noticed.
            for (const QString& path : sources)
                if (!isFolder(path))
                    folders << QFileInfo(path).absolutePath();
            folders.removeDuplicates();
            QMetaObject::invokeMethod(
                this,
                [this, generation, listing = std::move(listing), folders = std::move(folders)] {
                    onListed(generation, listing, folders);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void GroupLoader::onListed(
    quint64 generation, const std::vector<ListedFile>& listing, const QStringList& folders)
{
    if (generation != generation_)
        return;
    watch(folders);
    const int total = static_cast<int>(listing.size());
    std::vector<ListedFile> toRead = model_->reconcile(listing);
    toRead_ = static_cast<int>(toRead.size());
    emit listed(toRead_, total);
    if (toRead.empty()) {
        // With nothing to read, an empty last batch still clears busy_ and emits progress() and
        // finished().
        onRows(generation, {}, true);
        return;
    }
    QMetaObject::invokeMethod(
        worker_,
        [this, generation, toRead = std::move(toRead)] {
            std::vector<GroupRow> batch;
            QElapsedTimer sinceSent;
            sinceSent.start();
            const auto send = [&](bool last) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, rows = std::move(batch), last]() mutable {
                        onRows(generation, std::move(rows), last);
                    },
                    Qt::QueuedConnection);
                // A moved-from vector has unspecified contents, so it is reset before more rows go
                // in.
                batch = {};
                sinceSent.restart();
            };
            for (const ListedFile& file : toRead) {
                if (generation_ != generation)
                    return;
                batch.push_back(ReadGroupRow(file, key_));
                // Time is checked only after a file is read: at 30 ms a file, a batch goes out
                // after the fourth.
                if (batch.size() >= kBatchRows || sinceSent.elapsed() >= kBatchMs)
                    send(false);
            }
            // Sent even when empty, since it carries the last flag: 500 quick files give one full
            // batch and then an empty one.
            send(true);
        },
        Qt::QueuedConnection);
}

void GroupLoader::onRows(quint64 generation, std::vector<GroupRow> rows, bool last)
{
    if (generation != generation_)
        return;
    done_ += static_cast<int>(rows.size());
    // Collected before the rows are moved into the model.
    QStringList failed;
    for (const GroupRow& r : rows)
        if (r.failed())
            failed << r.path;
    model_->addRows(std::move(rows));
    // A file that failed may be one still being written: its next change
    // is seen even where a folder tells of new names only.
    if (!failed.isEmpty())
        watcher_->addPaths(failed);
    emit progress(done_, toRead_);
    if (!last)
        return;
    // Cleared before the signal, so a slot connected to finished() sees busy() as false and may
    // start a new load.
    busy_ = false;
    emit finished();
}

void GroupLoader::watch(const QStringList& folders)
{
    const QStringList old = watcher_->directories();
    const QSet<QString> wanted(folders.begin(), folders.end());
    QStringList gone;
    for (const QString& f : old)
        if (!wanted.contains(f))
            gone << f;
    // Qt logs a warning for an empty list, hence this test and the ones below.
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    // Files that failed are watched until they read well or vanish.
    QStringList files;
    // onListed calls this before reconcile, so the rows judged here are those from before the new
    // listing.
    for (const QString& f : watcher_->files()) {
        const int r = model_->rowOf(f);
        if (r < 0 || !model_->row(r).failed())
            files << f;
    }
    if (!files.isEmpty())
        watcher_->removePaths(files);
    QStringList added;
    for (const QString& f : folders)
        if (!old.contains(f))
            added << f;
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

} // namespace group
