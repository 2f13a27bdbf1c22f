#pragma once
// GroupWindow: a folder's result files (or files dropped on it) as one
// table: who is out of band at a glance, a row opened in the main window,
// the selected rows exported or summed up in a table file.
//
// The rows come from group::GroupLoader (read off the user-interface thread
// and kept up to date as the folder changes); the export is the batch
// export and the table file the summary, both on a worker thread, so the
// window answers meanwhile. Every command runs through the one catch point.

#include "groupdialogs.h"

#include "resultfile/scramblekey.h"

#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;

namespace group {
class GroupFilterProxy;
class GroupLoader;
class GroupTableModel;
} // namespace group

namespace app {

/// What follows an output's name when the export kept it because the user
/// answered "Нет" to the replace question (the export's own text names the
/// command line's --force).
inline constexpr char16_t kKeptExisting[] = u" уже существует; не заменён (ответ «Нет» на вопрос о замене)";

/// The window's caption before a folder is listed; then " — " and the folder.
inline constexpr char16_t kGroupCaption[] = u"Группа результатов";

class GroupWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Reads every file with `key`. A top-level window of its own (even with
    /// a parent, which only owns it); its size and last folder come from the
    /// settings, and go back there when it closes.
    explicit GroupWindow(resultfile::ScrambleKey key, QWidget* parent = nullptr);
    /// Stops an export or summary under way and waits for it.
    ~GroupWindow() override;

    /// Opens a row's file in the main window, as Open would (the main window
    /// hands in its own entry).
    using Opener = std::function<void(const QString& path)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }
    /// Replaces the dialogs (tests); the window owns them.
    void setDialogs(std::unique_ptr<GroupDialogs> dialogs);

    /// Lists `paths` (folders and result files); the last folder among them
    /// is remembered.
    void showPaths(const QStringList& paths);
    /// Lists the folder listed last time (the settings keep it), when it is there.
    void showLastFolder();

    // Command handlers. They throw on failure.

    /// "Папка...": asks for a folder and lists it.
    void chooseFolder();
    /// Enter or a double click: the current row in the main window.
    void openCurrent();
    /// "Экспорт...": the selected rows (all when none is) into a folder.
    void exportSelection();
    /// "Сводная таблица...": the summary of the selected rows (all when none is).
    void saveSummary();
    /// Stops the export at the next file; its summary so far is shown.
    void cancelExport();

    /// The selected rows' paths (every row's when none is selected), in the
    /// listing's order, whatever the sorting.
    QStringList selectedPaths() const;
    /// Whether an export or a summary is under way.
    bool working() const { return worker_ != nullptr; }
    /// The text of the status line.
    QString statusText() const;

    // The components. The window owns them.
    QTableView* table = nullptr;
    QLineEdit* filterBox = nullptr;
    QProgressBar* listProgress = nullptr;
    QProgressBar* exportProgress = nullptr;
    QPushButton* cancelButton = nullptr;
    QAction* actFolder = nullptr;
    QAction* actSubfolders = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actExport = nullptr;
    QAction* actSummary = nullptr;
    QAction* actClose = nullptr;
    group::GroupTableModel* model = nullptr;
    group::GroupFilterProxy* proxy = nullptr;
    group::GroupLoader* loader = nullptr;

signals:
    /// An export or a summary has ended and its result was shown.
    void workFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildCommands();
    void buildTable();
    void buildStatus();
    QAction* addCommand(const QString& text, const QKeySequence& key, std::function<void()> handler);
    void updateCommands();
    void updateStatus();
    /// Runs `work` on a worker thread; `then` runs here once it has ended.
    void runInBackground(std::function<void()> work, std::function<void()> then);
    void saveSettings() const;

    resultfile::ScrambleKey key_;
    std::unique_ptr<GroupDialogs> dialogs_;
    Opener opener_;
    QString workFolder_;
    QString lastFolder_;
    QLabel* status_ = nullptr;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
    bool emptyFolder_ = false;
};

} // namespace app
