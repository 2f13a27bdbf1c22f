/*
 * Shows a set of result files as a filterable table and runs exports and summaries over the chosen
 * rows. Paths go to the loader, which fills the model; the table sees the model through the filter
 * proxy, so a view index must be mapped back before it is used on the model. Long work goes
 * through runInBackground, one run at a time, and worker_ being non-null is what marks the window
 * as busy. The worker gets copies or shared objects and leaves the widgets to the user-interface
 * thread. Closing or destroying the window waits for the worker.
 */
#include "groupwindow.h"

#include "busycursor.h"
#include "droppedpaths.h"
#include "errorbox.h"
#include "files/usertext.h"

#include "export/batchexport.h"
#include "export/batchoutputs.h"
#include "export/exporterrors.h"
#include "export/outputnames.h"
#include "export/summarydocument.h"
#include "files/atomicwriter.h"
#include "group/groupfilterproxy.h"
#include "group/grouploader.h"
#include "group/grouptablemodel.h"
#include "resultfile/errors.h"
#include "resultfile/workfolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QUrl>

namespace app {
namespace {

constexpr QSize kDefaultSize(1280, 720);

/// "PATH: MESSAGE" a failure, as the error box would show the message, and
/// the cause, when known, on the line below.
QStringList failureLines(const std::vector<exporting::BatchFailure>& failures)
{
    // The export's "already there" names the command line's --force; here
    // the user has just answered the question about replacing.
    const QString exists = QString::fromUtf8(exporting::msg::kOutputExists).section(QStringLiteral("%1"), 1);
    QStringList lines;
    for (const exporting::BatchFailure& f : failures) {
        QString message = f.message;
        // The tail is whatever the template holds after its %1, so chopping it leaves the path
        // part, ready for the window's own wording.
        if (message.endsWith(exists))
            message = QDir::toNativeSeparators(message.chopped(exists.size()))
                + QString::fromUtf16(kKeptExisting);
        // Both arguments go into one arg call, so a "%2" inside a file name is not taken for a
        // placeholder.
        QString line
            = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(f.path), files::ErrorBoxText(message));
        // One entry a failure, so that the list's count is of files.
        if (!f.cause.isEmpty())
            line += u'\n' + f.cause;
        lines << line;
    }
    return lines;
}

std::unique_ptr<QSettings> settings()
{
    // A file of its own: the key's INI file is the administrator's.
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vesk-zrt"), QStringLiteral("group"));
}

} // namespace

GroupWindow::GroupWindow(resultfile::ScrambleKey key, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , key_(std::move(key))
    , dialogs_(std::make_unique<QtGroupDialogs>())
{
    setObjectName(QStringLiteral("groupWindow"));
    setWindowTitle(QString::fromUtf16(kGroupCaption));
    setWindowIconText(QString::fromUtf16(kApplicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/vesk/appicon.png")));
    setAcceptDrops(true);
    // The slash at the end matters: folder names such as "Data" are appended by plain
    // concatenation.
    workFolder_ = resultfile::WorkFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/');

    // The order of construction counts. The table needs the proxy, buildCommands adds an action to
    // the table and puts it in the tab order, and updateStatus needs the loader, the model, the
    // table and the status label.
    model = new group::GroupTableModel(this);
    proxy = new group::GroupFilterProxy(this);
    proxy->setSourceModel(model);
    loader = new group::GroupLoader(model, key_, this);

    buildTable();
    buildCommands();
    buildStatus();

    const std::unique_ptr<QSettings> s = settings();
    lastFolder_ = s->value(QStringLiteral("folder"), workFolder_ + QStringLiteral("Data")).toString();
    {
        // Restoring the stored choice is not a user's toggle, so the toggled handler stays silent
        // here.
        const QSignalBlocker quiet(actSubfolders);
        actSubfolders->setChecked(s->value(QStringLiteral("subfolders"), false).toBool());
    }
    // The default size comes first and stands when no geometry is stored, because restoreGeometry
    // leaves the window alone on empty data.
    resize(kDefaultSize);
    restoreGeometry(s->value(QStringLiteral("geometry")).toByteArray());

    connect(loader, &group::GroupLoader::listed, this, [this](int toRead, int total) {
        emptyFolder_ = total == 0;
        // A range of 0 to 0 would turn the bar into an endless busy indicator. With nothing to
        // read the range becomes 0 to 1 and the bar stays hidden.
        listProgress->setRange(0, std::max(1, toRead));
        listProgress->setValue(0);
        listProgress->setVisible(toRead > 0);
        updateStatus();
    });
    connect(loader, &group::GroupLoader::progress, this, [this](int done, int) {
        listProgress->setValue(done);
        updateStatus();
    });
    connect(loader, &group::GroupLoader::finished, this, [this] {
        listProgress->hide();
        updateStatus();
    });
    // The status line counts the rows shown, so it follows the proxy, which changes with the
    // filter as well as with the model.
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &GroupWindow::updateStatus);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &GroupWindow::updateStatus);
    connect(proxy, &QAbstractItemModel::modelReset, this, &GroupWindow::updateStatus);
    // The selection model belongs to the model set in buildTable; another setModel on the table
    // would replace it and leave this connection behind.
    connect(
        table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GroupWindow::updateStatus);
    updateCommands();
    updateStatus();
}

GroupWindow::~GroupWindow()
{
    // Deleting the window directly, as the launcher's destructor does, sends no close event, so
    // the stop and the wait are needed here too. The worker reports progress to this object and
    // must end before it goes.
    if (stop_)
        *stop_ = true;
    if (worker_)
        worker_->wait();
}

void GroupWindow::buildTable()
{
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(QStringLiteral("Результаты группы"));
    table->setAccessibleDescription(
        QStringLiteral("Одна строка на файл результатов; N+ вне полосы среднее ± 2 SD отмечено словами "
                       "«ниже полосы» или «выше полосы»; строка с ошибкой называет её"));
    table->setModel(proxy);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Switching sorting on sorts at once by the header's current column, so the call that clears
    // the sort column has to follow it.
    table->setSortingEnabled(true);
    table->sortByColumn(-1, Qt::AscendingOrder); // listing order until the user sorts
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setStretchLastSection(false);
    // Columns without a width of their own below get this one. The single widths take effect for
    // columns the header already has, which is why the model is set earlier.
    table->horizontalHeader()->setDefaultSectionSize(52);
    table->setColumnWidth(group::kColFile, 130);
    table->setColumnWidth(group::kColResultName, 190);
    table->setColumnWidth(group::kColSubject, 190);
    table->setColumnWidth(group::kColDate, 85);
    table->setColumnWidth(group::kColNorm, 100);
    table->setColumnWidth(group::kColMean, 64);
    table->setColumnWidth(group::kColBelow, 95);
    table->setColumnWidth(group::kColAbove, 95);
    // Tab then moves on to the next widget instead of walking through the cells.
    table->setTabKeyNavigation(false);
    setCentralWidget(table);
    // This serves the double click. Enter normally goes to the shortcut of actOpen before the
    // table sees the key, so one press opens the row once.
    connect(table, &QAbstractItemView::activated, this, [this] { RunHandler([this] { openCurrent(); }); });
}

// Wraps the handler in RunHandler, so a command may throw. Adding the action to the window makes
// its shortcut work across the whole window; the caller still places it in menus and bars. An
// empty key leaves the action without a shortcut.
QAction* GroupWindow::addCommand(const QString& text, const QKeySequence& key, std::function<void()> handler)
{
    auto* action = new QAction(text, this);
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { RunHandler(handler); });
    addAction(action);
    return action;
}

void GroupWindow::buildCommands()
{
    actFolder = addCommand(QStringLiteral("&Папка..."), QKeySequence::Open, [this] { chooseFolder(); });
    actFolder->setObjectName(QStringLiteral("actFolder"));
    // Built without addCommand because its handler needs the checked state, which toggled passes
    // along.
    actSubfolders = new QAction(QStringLiteral("Включая &подпапки"), this);
    actSubfolders->setObjectName(QStringLiteral("actSubfolders"));
    actSubfolders->setCheckable(true);
    connect(actSubfolders, &QAction::toggled, this, [this](bool on) {
        RunHandler([this, on] {
            // With nothing listed there is nothing to reload; the next showPaths reads the state
            // from the action.
            if (!loader->paths().isEmpty())
                loader->load(loader->paths(), on);
        });
    });
    actRefresh
        = addCommand(QStringLiteral("&Обновить"), QKeySequence::Refresh, [this] { loader->refresh(); });
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actOpen = addCommand(
        QStringLiteral("О&ткрыть в главном окне"), QKeySequence(Qt::Key_Return), [this] { openCurrent(); });
    actOpen->setObjectName(QStringLiteral("actOpen"));
    // Enter opens the row only where the table has the focus; the filter box
    // and the buttons keep their own Enter.
    removeAction(actOpen);
    // A widget shortcut fires when a widget holding the action has the focus, so the table must
    // hold it itself.
    table->addAction(actOpen);
    // Return is the main key and Enter the one on the number pad; Qt treats them as two keys.
    actOpen->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actOpen->setShortcutContext(Qt::WidgetShortcut);
    actSelectAll = addCommand(QStringLiteral("Выделить &все"), QKeySequence::SelectAll, [this] {
        table->setFocus();
        table->selectAll();
    });
    actSelectAll->setObjectName(QStringLiteral("actSelectAll"));
    actExport = addCommand(
        QStringLiteral("&Экспорт..."), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportSelection(); });
    actExport->setObjectName(QStringLiteral("actExport"));
    actSummary = addCommand(
        QStringLiteral("&Сводная таблица..."), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveSummary(); });
    actSummary->setObjectName(QStringLiteral("actSummary"));
    actClose
        = addCommand(QStringLiteral("&Закрыть"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    actClose->setObjectName(QStringLiteral("actClose"));
    // The filter box does not exist yet at this point. The handler reads the member when
    // triggered, by which time the tool bar code below has created it.
    auto* findAction = addCommand(QStringLiteral("Фильтр"), QKeySequence::Find, [this] {
        filterBox->setFocus();
        filterBox->selectAll();
    });
    findAction->setObjectName(QStringLiteral("actFind"));

    // Menu and tool bar share the same action objects, so enabling or checking one shows in both
    // places.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Группа"));
    menu->setObjectName(QStringLiteral("groupMenu"));
    menu->addAction(actFolder);
    menu->addAction(actSubfolders);
    menu->addAction(actRefresh);
    menu->addSeparator();
    menu->addAction(actOpen);
    menu->addAction(actSelectAll);
    menu->addAction(findAction);
    menu->addSeparator();
    menu->addAction(actExport);
    menu->addAction(actSummary);
    menu->addSeparator();
    menu->addAction(actClose);

    QToolBar* bar = addToolBar(QStringLiteral("Команды"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setAccessibleName(QStringLiteral("Команды группы"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(actFolder);
    bar->addAction(actSubfolders);
    bar->addSeparator();
    bar->addAction(actExport);
    bar->addAction(actSummary);
    bar->addSeparator();
    auto* filterLabel = new QLabel(QStringLiteral(" &Фильтр: "), bar);
    filterBox = new QLineEdit(bar);
    filterBox->setObjectName(QStringLiteral("filterBox"));
    filterBox->setAccessibleName(QStringLiteral("Фильтр по испытуемому или результату"));
    filterBox->setPlaceholderText(QStringLiteral("испытуемый или результат"));
    filterBox->setClearButtonEnabled(true);
    filterBox->setMaximumWidth(320);
    // The buddy makes the label's mnemonic move the focus into the filter box.
    filterLabel->setBuddy(filterBox);
    bar->addWidget(filterLabel);
    bar->addWidget(filterBox);
    connect(filterBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy->setFilterText(text);
        updateStatus();
    });
    setTabOrder(filterBox, table);
}

void GroupWindow::buildStatus()
{
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // Ordinary status bar widgets are covered while a temporary message shows. The progress bars
    // and the button are permanent widgets and stay visible.
    statusBar()->addWidget(status_, 1);
    listProgress = new QProgressBar(this);
    listProgress->setObjectName(QStringLiteral("listProgress"));
    listProgress->setAccessibleName(QStringLiteral("Чтение файлов"));
    listProgress->setFormat(QStringLiteral("Чтение: %v из %m"));
    listProgress->setMaximumWidth(220);
    listProgress->hide();
    statusBar()->addPermanentWidget(listProgress);
    exportProgress = new QProgressBar(this);
    exportProgress->setObjectName(QStringLiteral("exportProgress"));
    exportProgress->setAccessibleName(QStringLiteral("Ход экспорта"));
    exportProgress->setFormat(QStringLiteral("Экспорт: %v из %m"));
    exportProgress->setMaximumWidth(220);
    exportProgress->hide();
    statusBar()->addPermanentWidget(exportProgress);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAccessibleName(QStringLiteral("Остановить экспорт"));
    cancelButton->hide();
    statusBar()->addPermanentWidget(cancelButton);
    connect(cancelButton, &QPushButton::clicked, this, [this] { RunHandler([this] { cancelExport(); }); });
}

void GroupWindow::setDialogs(std::unique_ptr<GroupDialogs> dialogs)
{
    // The old dialogs are destroyed here, so none of them may be open. The new pointer must not be
    // null, since the commands use it unchecked.
    dialogs_ = std::move(dialogs);
}

// Has to be called whenever worker_ or the listed paths change. Opening a row, selecting,
// filtering and closing stay enabled during a run, as they do not start another.
void GroupWindow::updateCommands()
{
    const bool idle = !working();
    const bool listed = !loader->paths().isEmpty();
    actFolder->setEnabled(idle);
    actSubfolders->setEnabled(idle);
    actRefresh->setEnabled(idle && listed);
    actExport->setEnabled(idle && listed);
    actSummary->setEnabled(idle && listed);
}

QString GroupWindow::statusText() const
{
    return status_->text();
}

void GroupWindow::updateStatus()
{
    if (loader->paths().isEmpty()) {
        status_->setText(QStringLiteral(
            "Выберите папку с результатами: Группа > Папка... (Ctrl+O) или перетащите её сюда"));
        return;
    }
    // The flag is what the loader last reported; the row count is checked too, so the message does
    // not appear over a filled table.
    if (emptyFolder_ && model->rowCount() == 0) {
        status_->setText(QStringLiteral("Здесь нет файлов результатов (*.txt, *.cry)"));
        return;
    }
    // Failures are counted in the model, including rows the filter hides. With 10 files, 2 of them
    // failed, a filter that leaves 4 and 1 row selected, the line gives 10, 2, 4 and 1. The last
    // two parts are left out when the filter hides nothing or no row is selected.
    int failed = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        failed += model->row(r).failed() ? 1 : 0;
    QString text = QStringLiteral("Файлов: %1, с ошибкой: %2").arg(model->rowCount()).arg(failed);
    if (proxy->rowCount() != model->rowCount())
        text += QStringLiteral(", показано: %1").arg(proxy->rowCount());
    const int selected = static_cast<int>(table->selectionModel()->selectedRows().size());
    if (selected > 0)
        text += QStringLiteral(", выделено: %1").arg(selected);
    status_->setText(text);
}

void GroupWindow::showPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList absolute;
    for (const QString& p : paths)
        absolute << QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    // Each path overwrites the one before, so the last wins, and a file counts as its parent
    // folder. After the folder C:/a and the file D:/b/x.txt, D:/b is remembered.
    for (const QString& p : absolute)
        lastFolder_ = QFileInfo(p).isDir() ? p : QFileInfo(p).absolutePath();
    // Cleared until the loader reports on the new paths, so the last listing's "no files" message
    // does not carry over.
    emptyFolder_ = false;
    const QString shown = absolute.size() == 1 ? QDir::toNativeSeparators(absolute.front())
                                               : QStringLiteral("%1 файлов и папок").arg(absolute.size());
    setWindowTitle(QString::fromUtf16(kGroupCaption) + QStringLiteral(" — ") + shown);
    // Loading comes before the two updates because both look at the loader's paths.
    loader->load(absolute, actSubfolders->isChecked());
    updateCommands();
    updateStatus();
}

void GroupWindow::chooseFolder()
{
    if (const std::optional<QString> folder = dialogs_->chooseFolder(this, lastFolder_))
        showPaths({*folder});
}

void GroupWindow::openCurrent()
{
    // The current row counts here, not the selection: with five rows selected, one file opens. The
    // index belongs to the proxy and is mapped to the model's row.
    const QModelIndex current = table->currentIndex();
    if (!current.isValid() || !opener_)
        return;
    const QString path = model->row(proxy->mapToSource(current).row()).path;
    opener_(path);
}

QStringList GroupWindow::selectedPaths() const
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << proxy->mapToSource(index).row();
    // Without a selection the rows are taken from the proxy, so those hidden by the filter stay
    // out: 4 shown of 10 give 4 paths. When the filter hides everything the list is empty, and
    // export and summary then return without doing anything.
    if (rows.isEmpty())
        for (int r = 0; r < proxy->rowCount(); ++r)
            rows << proxy->mapToSource(proxy->index(r, 0)).row();
    return model->pathsInListOrder(rows);
}

// Callers check working() first, since a second call would overwrite worker_. `work` must not
// touch widgets and must not throw, because an exception leaving the thread's function ends the
// program. `then` may throw, as it goes through RunHandler.
void GroupWindow::runInBackground(std::function<void()> work, std::function<void()> then)
{
    worker_ = QThread::create(std::move(work));
    worker_->setObjectName(QStringLiteral("group worker"));
    // The thread emits finished from its own side; with this window as the context, Qt queues the
    // handler to the user-interface thread.
    connect(worker_, &QThread::finished, this, [this, then = std::move(then)] {
        worker_->deleteLater();
        // Cleared before `then` runs, so the commands are enabled again while a result dialog is
        // open and a new run may start from there.
        worker_ = nullptr;
        updateCommands();
        RunHandler(then);
        emit workFinished();
    });
    worker_->start();
    // worker_ is set by now, so this disables the commands that would change the list or start
    // another run.
    updateCommands();
}

void GroupWindow::exportSelection()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || working())
        return;
    ExportChoice choice;
    {
        // The stored values are offered as defaults and written back once the dialog is accepted.
        // The block ends the QSettings object's life, which saves the values, before the export
        // starts.
        const std::unique_ptr<QSettings> s = settings();
        choice.folder
            = s->value(QStringLiteral("export/folder"), exporting::ResultsDir(workFolder_)).toString();
        choice.report = s->value(QStringLiteral("export/report"), true).toBool();
        choice.chart = s->value(QStringLiteral("export/chart"), true).toBool();
        choice.pdf = s->value(QStringLiteral("export/pdf"), false).toBool();
        if (!dialogs_->chooseExport(this, choice))
            return;
        s->setValue(QStringLiteral("export/folder"), choice.folder);
        s->setValue(QStringLiteral("export/report"), choice.report);
        s->setValue(QStringLiteral("export/chart"), choice.chart);
        s->setValue(QStringLiteral("export/pdf"), choice.pdf);
    }

    const QFileInfo outDir(choice.folder);
    // An existing folder is used as it is, a file of that name is an error, and a missing folder
    // is created along with its parents.
    if (!outDir.isDir()) {
        if (outDir.exists())
            throw resultfile::Error(QString::fromUtf8(exporting::msg::kOutDirNotFolder).arg(choice.folder));
        // The user named it in the dialog: that is the command line's --mkdir.
        if (!QDir().mkpath(choice.folder))
            throw resultfile::Error(QString::fromUtf8(exporting::msg::kOutDirNotCreated).arg(choice.folder));
    }

    exporting::BatchOptions options;
    options.paths = paths;
    options.outDir = choice.folder;
    options.jobs = QThread::idealThreadCount();
    options.outputs = exporting::ChosenOutputs(choice.report, choice.chart, choice.pdf);
    // With none of the three outputs chosen there is nothing to export.
    if (options.outputs->empty())
        return;

    // One question for every output that is there already; the export
    // itself checks again, and a file that appears meanwhile is never
    // replaced.
    QSet<QString> existing;
    for (const QString& path : paths) {
        // The list may have changed while the dialog was open, so a path can be gone from it. Such
        // files and failed ones are left out of the question alone; they remain in options.paths.
        const int r = model->rowOf(path);
        if (r < 0 || model->row(r).failed())
            continue;
        for (const exporting::OutputKind& kind : *options.outputs) {
            const QString target = QDir(choice.folder).filePath(kind.fileName(model->row(r).resultName));
            // A set counts each target once. Three files with two kinds give up to 6 targets, but
            // if two of the files share a result name there are at most 4.
            if (files::EntryExists(target))
                existing.insert(target);
        }
    }
    if (!existing.isEmpty()) {
        switch (dialogs_->askReplace(this, static_cast<int>(existing.size()))) {
        case ReplaceAnswer::Replace:
            options.force = true;
            break;
        // Without force the export leaves existing outputs alone and reports them as failures,
        // which failureLines words as the user's own answer.
        case ReplaceAnswer::Keep:
            break;
        case ReplaceAnswer::Cancel:
            return;
        }
    }

    // Each export gets a fresh flag, so an earlier cancel does not stop it. The worker's callback
    // holds its own share of it.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    options.stopRequested = [stop = stop_] { return stop->load(); };
    exportProgress->setRange(0, static_cast<int>(paths.size()));
    exportProgress->setValue(0);
    exportProgress->show();
    cancelButton->show();
    // A cancelled export leaves the button disabled.
    cancelButton->setEnabled(true);
    // The worker fills the summary and `then` reads it after the thread has finished, so the two
    // never use it at once and no lock is needed.
    auto summary = std::make_shared<exporting::BatchSummary>();
    QPointer<GroupWindow> self(this);
    // Called during the export, away from the user-interface thread, so it just posts the update.
    // The pointer is checked again on arrival, as the window may be gone by then.
    const auto progress = [self](int index, int total, const QString&, bool) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, index, total] {
                if (self) {
                    // The maximum is set first because a progress bar ignores a value outside its
                    // range. The index counts from 0: the last of 5 files comes as 4 and shows as
                    // 5.
                    self->exportProgress->setMaximum(total);
                    self->exportProgress->setValue(index + 1);
                }
            },
            Qt::QueuedConnection);
    };
    runInBackground([options, key = key_, summary,
                        progress] { *summary = exporting::RunBatchExport(options, key, progress); },
        [this, summary, folder = choice.folder] {
            exportProgress->hide();
            cancelButton->hide();
            QString text = QStringLiteral("%1 exported, %2 failed")
                               .arg(summary->exported)
                               .arg(summary->failures.size());
            if (summary->stopped)
                text = QStringLiteral("Экспорт остановлен.\n") + text;
            dialogs_->showExportResult(this, text, failureLines(summary->failures), folder);
        });
}

void GroupWindow::cancelExport()
{
    // This only asks for a stop. The window stays busy until the thread ends, and then the usual
    // result dialog appears with the counts reached so far.
    if (stop_)
        *stop_ = true;
    cancelButton->setEnabled(false);
}

void GroupWindow::saveSummary()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || working())
        return;
    const std::unique_ptr<QSettings> s = settings();
    const QString folder
        = s->value(QStringLiteral("summary/folder"), exporting::ResultsDir(workFolder_)).toString();
    const std::optional<QString> file
        = dialogs_->chooseSummaryFile(this, QDir(folder).filePath(QStringLiteral("Сводная таблица.xlsx")));
    if (!file)
        return;
    // The folder is remembered as soon as it is chosen, whether or not the table gets written
    // later.
    s->setValue(QStringLiteral("summary/folder"), QFileInfo(*file).absolutePath());
    auto result = std::make_shared<exporting::SummaryTable>();
    // Restored when the table is written, or when the window goes first.
    auto busy = std::make_shared<BusyCursor>();
    // Building the table gets no stop flag, so closing the window waits until it is complete. The
    // rows are computed on the worker; the file is written afterwards in `then`.
    runInBackground([paths, key = key_, result] { *result = exporting::BuildSummary(paths, key); },
        [this, busy, result, path = *file] {
            // The cursor is restored before writing, so an error box raised by a failed write does
            // not appear under a busy cursor.
            busy->restore();
            // The name chosen decides the format, and a name that yields none is written as Csv.
            exporting::WriteSummary(path, *result,
                {.format = exporting::SummaryFormatOfName(path).value_or(exporting::SummaryFormat::Csv)});
            const int rows = static_cast<int>(result->rows.size());
            // The message gives way to the usual status text after 10 seconds.
            statusBar()->showMessage(
                QStringLiteral("Сводная таблица записана: %1").arg(QDir::toNativeSeparators(path)), 10000);
            if (result->failures.empty())
                return;
            dialogs_->showInformation(this,
                QStringLiteral("Сводная таблица записана: строк %1. Не вошли файлы с ошибками (%2):")
                    .arg(rows)
                    .arg(result->failures.size()),
                failureLines(result->failures));
        });
}

// Called from closeEvent, while the widgets still hold their state. A window deleted without being
// closed stores nothing.
void GroupWindow::saveSettings() const
{
    const std::unique_ptr<QSettings> s = settings();
    s->setValue(QStringLiteral("geometry"), saveGeometry());
    s->setValue(QStringLiteral("folder"), lastFolder_);
    s->setValue(QStringLiteral("subfolders"), actSubfolders->isChecked());
}

void GroupWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    // A run under way stops at its next file, cleanly; nothing is shown
    // for it once the window is gone.
    if (worker_) {
        // The flag is null until the first export. If the run is a summary, the flag at hand
        // belongs to an earlier export and setting it has no effect.
        if (stop_)
            *stop_ = true;
        // Disconnecting comes before the wait, since the thread emits finished as it ends and the
        // handler would show a result for a closed window. That handler also frees the thread, so
        // it is deleted here instead.
        worker_->disconnect(this);
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
        // The run's `then` would have hidden these. The object can outlive its close when
        // WA_DeleteOnClose is not set, and must be ready to be shown again.
        exportProgress->hide();
        cancelButton->hide();
        updateCommands();
    }
    QMainWindow::closeEvent(event);
}

void GroupWindow::showLastFolder()
{
    // If the remembered folder is gone, the window stays empty and the status line asks for one.
    if (QFileInfo(lastFolder_).isDir())
        showPaths({lastFolder_});
}

void GroupWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag has been accepted, so drags during a run are turned
    // away here.
    if (!DroppedPaths(event->mimeData()).isEmpty() && !working())
        event->acceptProposedAction();
}

void GroupWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = DroppedPaths(event->mimeData());
    // Checked again because a run may have started or ended since the drag entered.
    if (paths.isEmpty() || working())
        return;
    event->acceptProposedAction();
    RunHandler([this, paths] { showPaths(paths); });
}

} // namespace app
