#pragma once
// GroupLauncher: the one group window of the run, and the ways to it from
// the main window: "Группа результатов..." in its system menu, a folder (or
// several files) dropped on it, and a folder on the command line.

#include "resultfile/scramblekey.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace app {

class GroupWindow;
class TForm1;

class GroupLauncher : public QObject {
    Q_OBJECT
public:
    /// Serves `main` (not owned): becomes its group shower, takes the drops
    /// on it, and closes the group window when the main window closes, so
    /// that closing the main window still ends the program.
    GroupLauncher(TForm1* main, resultfile::ScrambleKey key);
    ~GroupLauncher() override;

    /// Shows the group window, created on first use, and brings it to the
    /// front; lists `paths` when there are any, else a new window lists the
    /// folder of last time.
    void show(const QStringList& paths);
    /// The window, while it exists.
    GroupWindow* window() const;

    /// What a drop of `paths` on the main window does: a single file opens
    /// there as Open would; folders, or several files, go to the group window.
    void dropOnMain(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1* main_;
    resultfile::ScrambleKey key_;
    QPointer<GroupWindow> window_;
};

} // namespace app
