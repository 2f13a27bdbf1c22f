#pragma once
// GroupLoader: fills a GroupTableModel from folders and files, off the
// user-interface thread, and keeps it up to date while they change.
//
// A load lists the paths (as the export lists them) and reads every file on
// a worker thread of its own; the rows reach the model on the thread the
// loader lives on, in batches, so the window stays responsive. A change in a
// listed folder (a file added, replaced or removed), or in a file that
// failed, starts a new listing after a short quiet time; only new and
// changed files are read again.

#include "resultfile/scramblekey.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <vector>

class QFileSystemWatcher;
class QThread;

namespace group {

class GroupTableModel;
struct GroupRow;
struct ListedFile;

class GroupLoader : public QObject {
    Q_OBJECT
public:
    /// Fills `model` (not owned; it must outlive the loader) with the files
    /// read with `key`.
    GroupLoader(GroupTableModel* model, resultfile::ScrambleKey key, QObject* parent = nullptr);
    /// Stops the worker; rows not delivered yet are dropped.
    ~GroupLoader() override;

    /// A new group: empties the model and lists `paths` (folders and files);
    /// with `subfolders` every folder's subfolders too (links to folders are
    /// not followed).
    void load(const QStringList& paths, bool subfolders);
    /// Lists the same paths again and reads what is new or changed.
    void refresh();
    /// Drops what is on its way and leaves the model as it is.
    void stop();

    const QStringList& paths() const { return paths_; }
    bool subfolders() const { return subfolders_; }
    /// Whether a listing or a read is under way.
    bool busy() const { return busy_; }
    /// The folders and files the loader watches.
    QStringList watched() const;
    /// The quiet time after a change before the listing starts again, in ms.
    void setSettleTime(int ms) { settle_.setInterval(ms); }

    /// The folders a load lists for `paths`: every path that is a folder,
    /// and with `subfolders` every folder below it, depth first in
    /// code-point order; links to folders are not followed.
    static QStringList FoldersOf(const QStringList& paths, bool subfolders);
    /// The listing of `paths` with stamps: CollectInputs() over FoldersOf()
    /// and the files among `paths`, less the "no result files" entry of a
    /// folder that holds none.
    static std::vector<ListedFile> List(const QStringList& paths, bool subfolders);

signals:
    /// The listing is done: `total` files, of which `toRead` are being read.
    void listed(int toRead, int total);
    /// Rows delivered so far out of `total` to read.
    void progress(int done, int total);
    /// Everything listed has its row.
    void finished();

private:
    void start();
    void onListed(quint64 generation, const std::vector<ListedFile>& listing, const QStringList& folders);
    void onRows(quint64 generation, std::vector<GroupRow> rows, bool last);
    void watch(const QStringList& folders);

    GroupTableModel* model_;
    resultfile::ScrambleKey key_;
    QThread* thread_;
    QObject* worker_; // lives in thread_
    std::atomic<quint64> generation_{0};
    QStringList paths_;
    bool subfolders_ = false;
    bool busy_ = false;
    int toRead_ = 0;
    int done_ = 0;
    QFileSystemWatcher* watcher_;
    QTimer settle_;
};

} // namespace group
