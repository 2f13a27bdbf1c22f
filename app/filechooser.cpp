/*
 * Runs the modal file dialogs and questions, with the path and filter rules they rest on. The
 * choose functions build a dialog through the matching make function, run it modally and write the
 * chosen path back into the caller's state on acceptance alone. Both Qt file dialogs get their
 * common setup in makeDialog; the save one also refuses folders whose name matches its filter.
 * Saving goes to the native dialog instead where the platform has one. The path helpers work on
 * strings and do not look at whether a path exists.
 */
#include "filechooser.h"

#include "dialogflags.h"

#include "errorbox.h"
#include "nativesavedialog.h"
#include "questionbox.h"

#include "files/fileerrors.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>
#include <cerrno>

namespace app {

FileFilter FileFilter::parse(const QString& entry)
{
    // The first bar splits: "Results|*.a;*.b" gives the text "Results" and the patterns "*.a" and
    // "*.b". An entry without a bar becomes text with no patterns, so matches() is false for every
    // name.
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {entry, {}};
    return {entry.left(bar), entry.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)};
}

bool FileFilter::matches(const QString& fileName) const
{
    for (const QString& pattern : patterns) {
        // The converted expression is anchored, so a pattern must cover the whole name: "*CRY"
        // takes "oneCRY" and "onecry" but not "oneCRY.txt".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
            QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString FileFilter::qtNameFilter() const
{
    // Passing both arguments in one arg() call keeps a "%2" inside the shown text from being
    // replaced. Patterns "*.a" and "*.b" become "(*.a *.b)".
    return QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
}

FileFilter SaveFilter(const exporting::SaveDialogState& dialog)
{
    return {dialog.filter, dialog.filterPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)};
}

QString TypedSavePath(const QString& folder, const QString& typed)
{
    QString name = typed.trimmed();
    // The length test leaves a lone quote mark alone, since that one character is both the start
    // and the end.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    name = QDir::fromNativeSeparators(name);
    // Tested after unquoting, so a pair of quotes with nothing between them counts as empty too.
    if (name.isEmpty() || folder.isEmpty())
        return {};
    // An absolute name replaces the folder, a relative one is joined to it: folder "/r" with
    // "sub/../a.txt" gives "/r/a.txt". Cleaning also drops a trailing "/", so a caller that cares
    // about one must look at the typed text.
    return QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(name));
}

bool WalksIntoTypedFileName(const QString& folder, const QString& typed, const QString& target,
    const FileFilter& filter, Qt::CaseSensitivity names)
{
    const QString meant = TypedSavePath(folder, typed);
    // "NAME/" names the folder itself: that is walked into.
    if (meant.isEmpty() || QDir::fromNativeSeparators(typed.trimmed()).endsWith(QLatin1Char('/'))
        || !filter.matches(QFileInfo(meant).fileName()))
        return false;
    // The target is normalised the same way as the typed path, so a trailing separator makes no
    // difference: folder "/r", typed "aCRY" and target "/r/aCRY/" are equal, and true is returned
    // if the filter has "*CRY".
    return QString::compare(meant, QDir::cleanPath(QDir::fromNativeSeparators(target)), names) == 0;
}

QString NameAsTyped(const QString& result, const QString& typed, bool resultExists, Qt::CaseSensitivity names)
{
    // The size test also guarantees that at least one character follows the typed part below.
    if (typed.isEmpty() || resultExists || result.size() <= typed.size() || !result.startsWith(typed, names))
        return result;
    const QStringView added = QStringView(result).sliced(typed.size());
    // With "/r/a" typed, "/r/a.txt" adds ".txt" and gives back "/r/a". "/r/ab" adds no dot and
    // "/r/a.d/x" lies in another folder, so both stay as reported.
    const bool extension = added.startsWith(u'.') && !added.contains(u'/') && !added.contains(u'\\');
    return extension ? typed : result;
}

namespace {

// Qt's save dialog walks into a folder whose name is typed, and a second
// Save then writes inside it without a word. A name the filter lists as a
// result file is meant as the file: a folder there is refused, with the
// command's own message; any other folder name is still walked into.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const QString& title, const QString& dir, FileFilter filter)
        : QFileDialog(parent, title, dir)
        , filter_(std::move(filter))
    { }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo info(chosen.constFirst());
            if (info.isDir() && filter_.matches(info.fileName())) {
                // The error is built for its texts and shown, not thrown: this runs inside the
                // dialog's event loop, which no exception may cross.
                const files::WriteError refusal = files::CannotCreate(chosen.constFirst(), EISDIR);
                ShowErrorBox(QString::fromUtf8(refusal.what()), refusal.cause());
                // The folder stays selected in the list otherwise, and the
                // dialog takes a selection before the name typed next.
                for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
                    view->clearSelection();
                // Returning without the base call keeps the dialog open for another name.
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    FileFilter filter_;
};

std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const QString& title, const QString& fileName,
    const QString& initialDir, const FileFilter& filter, bool save)
{
    auto d = save ? std::make_unique<SaveFileDialog>(parent, title, initialDir, filter)
                  : std::make_unique<QFileDialog>(parent, title, initialDir);
    // The flags include Qt::Dialog, which keeps a widget with a parent a window of its own instead
    // of embedding it.
    d->setWindowFlags(kDialogFlags);
#if !defined(_WIN32)
    // GTK's dialog matches the patterns case-sensitively; Windows' own
    // ignores case as ours does, and "*CRY" is a suffix there too.
    d->setOption(QFileDialog::DontUseNativeDialog);
#endif
    d->setOption(QFileDialog::HideNameFilterDetails);
    // The size, type and date columns were cut to "85…ты", "Тек…ент": each
    // takes the width of what it shows, the name the rest, in a dialog wide
    // enough for them.
    if (auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        // Otherwise the last column would stretch as well and compete with the name column for the
        // spare width.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    d->resize(std::max(d->width(), 860), std::max(d->height(), 480));
    d->setNameFilter(filter.qtNameFilter());
    // Any name may be typed: the command says what is wrong with it.
    d->setFileMode(QFileDialog::AnyFile);
    // A full path here also moves the dialog to that file's folder, ahead of initialDir.
    if (!fileName.isEmpty())
        d->selectFile(fileName);
    return d;
}

bool runDialog(QFileDialog& d, QString& fileName)
{
    // fileName is untouched on every false return, which is how a cancelled dialog leaves the
    // caller's state unchanged.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    fileName = d.selectedFiles().constFirst();
    return true;
}

} // namespace

std::unique_ptr<QFileDialog> QtFileChooser::makeOpenDialog(QWidget* parent, const FileDialogState& dialog)
{
    auto d = makeDialog(parent, dialog.title, dialog.fileName, dialog.initialDir, dialog.filter, false);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    return d;
}

std::unique_ptr<QFileDialog> QtFileChooser::makeSaveDialog(
    QWidget* parent, const exporting::SaveDialogState& dialog)
{
    auto d = makeDialog(parent, dialog.title, dialog.fileName, dialog.initialDir, SaveFilter(dialog), true);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setOption(QFileDialog::DontConfirmOverwrite, true);
    return d;
}

bool QtFileChooser::chooseOpen(QWidget* parent, FileDialogState& dialog)
{
    // The temporary dialog lives until the end of the full expression, so it outlasts its modal
    // run.
    return runDialog(*makeOpenDialog(parent, dialog), dialog.fileName);
}

bool QtFileChooser::chooseSave(QWidget* parent, exporting::SaveDialogState& dialog)
{
    if (HasNativeSaveDialog()) {
        const std::optional<QString> chosen = RunNativeSaveDialog(parent, dialog);
        if (chosen)
            dialog.fileName = *chosen;
        // An empty result is a cancel, not a failure to fall back from, so Qt's dialog is not
        // shown after it.
        return chosen.has_value();
    }
    return runDialog(*makeSaveDialog(parent, dialog), dialog.fileName);
}

std::unique_ptr<QMessageBox> QtFileChooser::makeReplaceQuestion(QWidget* parent, const QString& path)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QString::fromUtf16(kApplicationTitle),
        QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
        QMessageBox::Yes | QMessageBox::No, parent);
    box->setWindowFlags(kDialogFlags | Qt::MSWindowsFixedSizeDialogHint);
    // A file name may contain text that looks like markup, and automatic detection could render
    // it.
    box->setTextFormat(Qt::PlainText);
    // Enter on the untouched box keeps the file, and Escape picks No as well.
    box->setDefaultButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> QtFileChooser::makeSaveEditsQuestion(QWidget* parent)
{
    return MakeQuestionBox(parent, QString::fromUtf16(kSaveEditsQuestion),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

std::unique_ptr<QMessageBox> QtFileChooser::makeCreateFolderQuestion(QWidget* parent, const QString& path)
{
    // dirName() is the last part of the path: "/r/Results" asks about "Results", with the full
    // path shown beneath.
    auto box = MakeQuestionBox(parent, QString::fromUtf16(kCreateFolderQuestion).arg(QDir(path).dirName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    box->setInformativeText(QDir::toNativeSeparators(path));
    return box;
}

bool FileChooser::askCreateFolder(QWidget* parent, const QString& path)
{
    // A chooser that does not override this still shows the real box.
    return QtFileChooser::makeCreateFolderQuestion(parent, path)->exec() == QMessageBox::Yes;
}

bool FileChooser::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowFlags(kDialogFlags);
    return dialog.exec() == QDialog::Accepted;
}

SaveEditsAnswer FileChooser::askSaveEdits(QWidget* parent)
{
    switch (QtFileChooser::makeSaveEditsQuestion(parent)->exec()) {
    case QMessageBox::Yes:
        return SaveEditsAnswer::Save;
    case QMessageBox::No:
        return SaveEditsAnswer::Discard;
    // Covers Отмена, Escape and the close box, so dismissing the question never discards the
    // edits.
    default:
        return SaveEditsAnswer::Cancel;
    }
}

bool QtFileChooser::confirmReplace(QWidget* parent, const QString& path)
{
    return makeReplaceQuestion(parent, path)->exec() == QMessageBox::Yes;
}

} // namespace app
