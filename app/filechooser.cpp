#include "filechooser.h"

#include "dialogflags.h"

#include "errorbox.h"
#include "nativesavedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace app {

FileFilter FileFilter::parse(const QString& entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {entry, {}};
    return {entry.left(bar), entry.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)};
}

bool FileFilter::matches(const QString& fileName) const
{
    for (const QString& pattern : patterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
            QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString FileFilter::qtNameFilter() const
{
    return QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
}

FileFilter SaveFilter(const exporting::SaveDialogState& dialog)
{
    return {dialog.filter, dialog.filterPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)};
}

namespace {

std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const QString& title, const QString& fileName,
    const QString& initialDir, const FileFilter& filter)
{
    auto d = std::make_unique<QFileDialog>(parent, title, initialDir);
    d->setWindowFlags(kDialogFlags);
#if !defined(_WIN32)
    // GTK's dialog matches the patterns case-sensitively; Windows' own
    // ignores case as ours does, and "*CRY" is a suffix there too.
    d->setOption(QFileDialog::DontUseNativeDialog);
#endif
    d->setOption(QFileDialog::HideNameFilterDetails);
    d->setNameFilter(filter.qtNameFilter());
    // Any name may be typed: the command says what is wrong with it.
    d->setFileMode(QFileDialog::AnyFile);
    if (!fileName.isEmpty())
        d->selectFile(fileName);
    return d;
}

bool runDialog(QFileDialog& d, QString& fileName)
{
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    fileName = d.selectedFiles().constFirst();
    return true;
}

} // namespace

std::unique_ptr<QFileDialog> QtFileChooser::makeOpenDialog(QWidget* parent, const FileDialogState& dialog)
{
    auto d = makeDialog(parent, dialog.title, dialog.fileName, dialog.initialDir, dialog.filter);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    return d;
}

std::unique_ptr<QFileDialog> QtFileChooser::makeSaveDialog(
    QWidget* parent, const exporting::SaveDialogState& dialog)
{
    auto d = makeDialog(parent, dialog.title, dialog.fileName, dialog.initialDir, SaveFilter(dialog));
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setOption(QFileDialog::DontConfirmOverwrite, true);
    return d;
}

bool QtFileChooser::chooseOpen(QWidget* parent, FileDialogState& dialog)
{
    return runDialog(*makeOpenDialog(parent, dialog), dialog.fileName);
}

bool QtFileChooser::chooseSave(QWidget* parent, exporting::SaveDialogState& dialog)
{
    if (HasNativeSaveDialog()) {
        const std::optional<QString> chosen = RunNativeSaveDialog(parent, dialog);
        if (chosen)
            dialog.fileName = *chosen;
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
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> QtFileChooser::makeSaveEditsQuestion(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QString::fromUtf16(kApplicationTitle),
        QString::fromUtf16(kSaveEditsQuestion), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        parent);
    box->setWindowFlags(kDialogFlags | Qt::MSWindowsFixedSizeDialogHint);
    box->setTextFormat(Qt::PlainText);
    // The words of the question whether Qt's translations are installed or not.
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

SaveEditsAnswer FileChooser::askSaveEdits(QWidget* parent)
{
    switch (QtFileChooser::makeSaveEditsQuestion(parent)->exec()) {
    case QMessageBox::Yes:
        return SaveEditsAnswer::Save;
    case QMessageBox::No:
        return SaveEditsAnswer::Discard;
    default:
        return SaveEditsAnswer::Cancel;
    }
}

bool QtFileChooser::confirmReplace(QWidget* parent, const QString& path)
{
    return makeReplaceQuestion(parent, path)->exec() == QMessageBox::Yes;
}

} // namespace app
