#pragma once
// The file dialogs of the window behind a small seam: the window keeps each
// dialog's settings as a plain value, and a FileChooser shows it. Tests put in
// a chooser of their own that answers without a dialog.

#include "export/savedialogstate.h"

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QPrinter;
class QMessageBox;
class QWidget;

namespace app {

/// One filter entry: the text shown and the wildcard patterns it matches.
struct FileFilter {
    QString text;
    QStringList patterns;

    /// From "TEXT|PATTERN;PATTERN": the shown text, "|", then the patterns.
    static FileFilter parse(const QString& entry);

    /// Whether a file name (no folder) matches one of the patterns; letter
    /// case is ignored, as the dialogs ignore it.
    bool matches(const QString& fileName) const;

    /// The entry as Qt's dialog takes it: Qt reads the patterns from the last
    /// parentheses, split at blanks, so they are appended there and hidden
    /// again from the shown text (QFileDialog::HideNameFilterDetails).
    QString qtNameFilter() const;
};

/// What the open dialog is told before it shows, and what it reports back:
/// the chosen full path is left in `fileName` when the user confirms.
struct FileDialogState {
    QString title;
    QString fileName;
    QString initialDir; ///< empty: the dialog's own choice
    FileFilter filter;
};

/// The filter entry the save dialog's state carries (the shared one unless a
/// command set its own).
FileFilter SaveFilter(const exporting::SaveDialogState& dialog = {});

/// The full path a save dialog's name box means, seen from `folder`: `typed`
/// as the box holds it (a name, or a relative or absolute path, perhaps in
/// quotes), exactly so, with no extension added; "/" separated. Empty when
/// either is empty.
QString TypedSavePath(const QString& folder, const QString& typed);

/// How the platform's file names compare.
inline constexpr Qt::CaseSensitivity kFileNameCase =
#if defined(_WIN32)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

/// Whether a save dialog about to go from `folder` into the folder `target`
/// is walking into TypedSavePath(folder, typed), where that name is one the
/// filter lists as a result file. Such a name is meant as the file, so the
/// dialog refuses to go in; any other folder is walked into as usual. Paths
/// compare as the platform's file names do.
bool WalksIntoTypedFileName(const QString& folder, const QString& typed, const QString& target,
    const FileFilter& filter, Qt::CaseSensitivity names = kFileNameCase);

/// The path a save dialog gives back: the one it reports (`result`), unless
/// that is the name typed (`typed`, a TypedSavePath) with an extension added
/// to a file that does not exist (`resultExists` false), as some dialogs do
/// of their own (wine's); then the name as typed. A dialog that shows names
/// without their extensions reports a file chosen from its list in full,
/// and that file exists.
QString NameAsTyped(const QString& result, const QString& typed, bool resultExists,
    Qt::CaseSensitivity names = kFileNameCase);

/// The answers to the question before an edited report is replaced or dropped.
enum class SaveEditsAnswer { Save, Discard, Cancel };

/// The question before a save into the missing default folder; %1 is its
/// name (Results).
inline constexpr char16_t kCreateFolderQuestion[] = u"Папка %1 не существует. Создать?";

/// The question "Сохранить изменения отчёта?" (Да / Нет / Отмена).
inline constexpr char16_t kSaveEditsQuestion[] = u"Сохранить изменения отчёта?";

/// Shows file dialogs and the window's questions. The dialog functions are
/// modal; they return false when the user cancels, leaving `dialog`
/// unchanged; on confirmation `fileName` holds the chosen full path.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual bool chooseOpen(QWidget* parent, FileDialogState& dialog) = 0;
    virtual bool chooseSave(QWidget* parent, exporting::SaveDialogState& dialog) = 0;
    /// Asks whether the existing file at `path` may be replaced; modal.
    virtual bool confirmReplace(QWidget* parent, const QString& path) = 0;
    /// Asks whether the edited report is saved first (kSaveEditsQuestion);
    /// modal. The real question unless a chooser answers it itself.
    virtual SaveEditsAnswer askSaveEdits(QWidget* parent);
    /// Asks whether the missing folder at `path` is to be created
    /// (kCreateFolderQuestion, Да / Нет); modal.
    virtual bool askCreateFolder(QWidget* parent, const QString& path);
    /// Shows the system's print dialog for `printer`; false on Cancel. On
    /// confirmation `printer` is set up as the user chose (a printer, or a
    /// file to print into).
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer);
};

/// The real dialogs: the system's own on Windows; elsewhere Qt's, never the
/// desktop's (GTK's matches the patterns case-sensitively). The open dialog takes a name that does not
/// exist, so that the Open command reports it.
class QtFileChooser : public FileChooser {
public:
    bool chooseOpen(QWidget* parent, FileDialogState& dialog) override;
    /// The save dialog never asks about replacing a file itself: the
    /// command asks once, about the name it will really write.
    bool chooseSave(QWidget* parent, exporting::SaveDialogState& dialog) override;
    bool confirmReplace(QWidget* parent, const QString& path) override;

    /// The question askSaveEdits shows, set up but not shown; Escape and the
    /// close box answer Отмена.
    static std::unique_ptr<QMessageBox> makeSaveEditsQuestion(QWidget* parent);
    /// The question askCreateFolder shows, set up but not shown.
    static std::unique_ptr<QMessageBox> makeCreateFolderQuestion(QWidget* parent, const QString& path);
    /// The question confirmReplace shows, set up but not shown.
    static std::unique_ptr<QMessageBox> makeReplaceQuestion(QWidget* parent, const QString& path);

    /// The dialogs the two functions show, set up but not shown.
    static std::unique_ptr<QFileDialog> makeOpenDialog(QWidget* parent, const FileDialogState& dialog);
    static std::unique_ptr<QFileDialog> makeSaveDialog(
        QWidget* parent, const exporting::SaveDialogState& dialog);
};

} // namespace app
