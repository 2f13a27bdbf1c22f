/*
 * Keeps at most one group window beside the main window and decides which of the two gets the
 * paths a user supplies. Paths arrive through the group shower callback or through drops caught by
 * an event filter on the main window. In the other direction, the group window's opener hands a
 * chosen file back to the main window.
 */
#include "grouplauncher.h"

#include "droppedpaths.h"
#include "errorbox.h"
#include "groupwindow.h"
#include "tform1.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace app {
GroupLauncher::GroupLauncher(TForm1* main, resultfile::ScrambleKey key)
    : QObject(main)
    , main_(main)
    , key_(std::move(key))
{
    main_->setGroupShower([this](const QStringList& paths) { show(paths); });
    main_->setAcceptDrops(true);
    main_->installEventFilter(this);
}

GroupLauncher::~GroupLauncher()
{
    // The window is created without a parent, so no QObject tree deletes it. After an earlier
    // close the QPointer is null and this does nothing.
    delete window_.data();
}

GroupWindow* GroupLauncher::window() const
{
    return window_;
}

void GroupLauncher::show(const QStringList& paths)
{
    // WA_DeleteOnClose empties the QPointer after a close, so the next call builds a fresh window.
    const bool created = !window_;
    if (created) {
        window_ = new GroupWindow(key_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setAcceptDrops(true);
        window_->setOpener([this](const QString& path) {
            main_->openChosenFile(path);
            if (main_->isMinimized())
                main_->showMaximized();
            main_->raise();
            main_->activateWindow();
        });
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!paths.isEmpty())
        window_->showPaths(paths);
    else if (created)
        window_->showLastFolder();
}

void GroupLauncher::dropOnMain(const QStringList& paths)
{
    // A single path that is no folder goes to the main window, even if nothing exists there.
    if (paths.size() == 1 && !QFileInfo(paths.front()).isDir())
        main_->openChosenFile(QFileInfo(paths.front()).absoluteFilePath());
    else if (!paths.isEmpty())
        show(paths);
}

bool GroupLauncher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != main_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!DroppedPaths(e->mimeData()).isEmpty())
            e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList paths = DroppedPaths(e->mimeData());
        e->acceptProposedAction();
        RunHandler([this, paths] { dropOnMain(paths); });
        return true;
    }
    case QEvent::Close:
        // The main window's close ends the program: the group window goes too.
        if (window_)
            window_->close();
        // Returning false lets the main window handle its own close.
        return false;
    default:
        return false;
    }
}

} // namespace app
