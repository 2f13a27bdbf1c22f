/*
 * Builds the dialogs of the group commands and turns what the user did in them into plain values.
 * The static make functions only set a dialog up; the choose, ask and show functions run it
 * modally, and a dismissed choice comes back as nullopt, false or Cancel. The export dialog's
 * widgets are tied to their reader by object name alone: makeExportDialog sets the names and
 * chooseExport looks them up. Both message boxes that carry a list of lines share fillList, and
 * the folder and file dialogs share dialogOptions.
 */
#include "groupdialogs.h"

#include "dialogflags.h"
#include "errorbox.h"
#include "questionbox.h"

#include "export/summarydocument.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {
namespace {

// A box lists this many failures; the rest are behind "Show Details".
constexpr int kListedFailures = 12;

QFileDialog::Options dialogOptions()
{
#if defined(_WIN32)
    return {};
#else
    // As the main window's: Qt's own dialog, never GTK's.
    return QFileDialog::DontUseNativeDialog;
#endif
}

// Puts a shortened list in the box and the full one behind its details button. With 15 lines the
// box shows the first 12 and "… и ещё 3"; with exactly 12 there is no closing line. An empty list
// leaves the box without a details button.
void fillList(QMessageBox& box, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QStringList shown = lines.mid(0, kListedFailures);
    if (lines.size() > kListedFailures)
        shown << QStringLiteral("… и ещё %1").arg(lines.size() - kListedFailures);
    box.setInformativeText(shown.join(u'\n'));
    box.setDetailedText(lines.join(u'\n'));
}

} // namespace

QString ReplaceQuestionText(int count)
{
    return QStringLiteral("Заменить %1 существующих файлов?").arg(count);
}

std::optional<QString> QtGroupDialogs::chooseFolder(QWidget* parent, const QString& start)
{
    // Options passed here replace the call's default, which is ShowDirsOnly, so that flag has to
    // be added again.
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Папка с результатами"), start, dialogOptions() | QFileDialog::ShowDirsOnly);
    // The static call reports Cancel as an empty string.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::unique_ptr<QDialog> QtGroupDialogs::makeExportDialog(QWidget* parent, const ExportChoice& choice)
{
    auto d = std::make_unique<QDialog>(parent, kDialogFlags);
    d->setObjectName(QStringLiteral("exportDialog"));
    d->setWindowTitle(QStringLiteral("Экспорт"));
    auto* layout = new QVBoxLayout(d.get());
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* folderRow = new QHBoxLayout;
    auto* folder = new QLineEdit(QDir::toNativeSeparators(choice.folder), d.get());
    // This name and those of the three check boxes are the keys chooseExport searches by; renaming
    // one here alone would make its findChild return null.
    folder->setObjectName(QStringLiteral("folder"));
    folder->setAccessibleName(QStringLiteral("Папка для файлов"));
    folder->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("Обзор..."), d.get());
    browse->setObjectName(QStringLiteral("browse"));
    browse->setAccessibleName(QStringLiteral("Выбрать папку для файлов"));
    folderRow->addWidget(folder);
    folderRow->addWidget(browse);
    auto* folderLabel = new QLabel(QStringLiteral("&Папка:"), d.get());
    // The field of this row is a layout, which cannot take focus, so the label's Alt+П has to be
    // pointed at the edit line by hand.
    folderLabel->setBuddy(folder);
    form->addRow(folderLabel, folderRow);

    const auto addBox = [&](const char* name, const QString& text, bool checked) {
        auto* box = new QCheckBox(text, d.get());
        box->setObjectName(QLatin1String(name));
        box->setChecked(checked);
        layout->addWidget(box);
        return box;
    };
    QCheckBox* report = addBox("report", QStringLiteral("&Отчёт (NAME ZRT.txt)"), choice.report);
    QCheckBox* chart = addBox("chart", QStringLiteral("&Диаграмма (NAME ZRT.gif)"), choice.chart);
    QCheckBox* pdf = addBox("pdf", QStringLiteral("P&DF (NAME ZRT.pdf)"), choice.pdf);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d.get());
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Экспорт"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    // The lambdas below outlive this function, and `d` is moved out to the caller, so they copy
    // plain pointers. The dialog owns the widgets they point to, and as the connections' context
    // it ends them when it is destroyed.
    QDialog* dialog = d.get();
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Nothing to write, or nowhere to write it: the button waits.
    const auto update = [=] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(!folder->text().trimmed().isEmpty()
                && (report->isChecked() || chart->isChecked() || pdf->isChecked()));
    };
    for (QCheckBox* box : {report, chart, pdf})
        QObject::connect(box, &QCheckBox::toggled, dialog, update);
    QObject::connect(folder, &QLineEdit::textChanged, dialog, update);
    QObject::connect(browse, &QPushButton::clicked, dialog, [=] {
        const QString chosen = QFileDialog::getExistingDirectory(dialog, QStringLiteral("Папка для файлов"),
            QDir::fromNativeSeparators(folder->text()), dialogOptions() | QFileDialog::ShowDirsOnly);
        // Cancel returns an empty string, which must not wipe the folder already typed.
        if (!chosen.isEmpty())
            folder->setText(QDir::toNativeSeparators(chosen));
    });
    // The initial values were set before the connections existed, so no signal has judged them
    // yet: an empty starting folder must disable the button from the outset.
    update();
    return d;
}

// `choice` is written only after acceptance, so Cancel leaves the caller's values as they were.
// The button's rule in makeExportDialog means an accepted folder is not blank and at least one
// output is ticked.
bool QtGroupDialogs::chooseExport(QWidget* parent, ExportChoice& choice)
{
    const std::unique_ptr<QDialog> d = makeExportDialog(parent, choice);
    if (d->exec() != QDialog::Accepted)
        return false;
    choice.folder
        = QDir::fromNativeSeparators(d->findChild<QLineEdit*>(QStringLiteral("folder"))->text().trimmed());
    choice.report = d->findChild<QCheckBox*>(QStringLiteral("report"))->isChecked();
    choice.chart = d->findChild<QCheckBox*>(QStringLiteral("chart"))->isChecked();
    choice.pdf = d->findChild<QCheckBox*>(QStringLiteral("pdf"))->isChecked();
    return true;
}

std::optional<QString> QtGroupDialogs::chooseSummaryFile(QWidget* parent, const QString& start)
{
    // The filter picks the format: a name without .xlsx or .csv gets the
    // extension of the filter chosen.
    const QString xlsx = QStringLiteral("Книга Excel (*.xlsx)"), csv = QStringLiteral("Таблица CSV (*.csv)");
    QFileDialog d(parent, QStringLiteral("Сводная таблица"), start);
    d.setWindowFlags(kDialogFlags);
    d.setOptions(dialogOptions());
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilters({xlsx, csv});
    // The ending of `start` decides the first filter, in any letter case: "a.CSV" opens on the CSV
    // filter, a name without an extension on the Excel one.
    const bool startsCsv = start.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    d.selectNameFilter(startsCsv ? csv : xlsx);
    // filterSelected reports the user's choices, so the suffix for the first filter is set here
    // and the connection below keeps it in step afterwards.
    d.setDefaultSuffix(startsCsv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d, csv](const QString& filter) {
        d.setDefaultSuffix(filter == csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    });
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    QString chosen = d.selectedFiles().constFirst();
    // The default suffix is added only to a name that has none. A name such as "group.old" already
    // has one, so it arrives unchanged and becomes "group.old.xlsx" or "group.old.csv" here.
    if (!exporting::SummaryFormatOfName(chosen))
        chosen += d.selectedNameFilter() == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    return chosen;
}

std::unique_ptr<QMessageBox> QtGroupDialogs::makeReplaceQuestion(QWidget* parent, int count)
{
    return MakeQuestionBox(parent, ReplaceQuestionText(count),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
}

ReplaceAnswer QtGroupDialogs::askReplace(QWidget* parent, int count)
{
    switch (makeReplaceQuestion(parent, count)->exec()) {
    case QMessageBox::Yes:
        return ReplaceAnswer::Replace;
    case QMessageBox::No:
        return ReplaceAnswer::Keep;
    // Escape and the close box also land here, since QMessageBox treats them as its Cancel button.
    default:
        return ReplaceAnswer::Cancel;
    }
}

std::unique_ptr<QMessageBox> QtGroupDialogs::makeExportResult(
    QWidget* parent, const QString& text, const QStringList& failures, const QString& folder)
{
    auto box
        = std::make_unique<QMessageBox>(failures.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
            QString::fromUtf16(kApplicationTitle), text, QMessageBox::Ok, parent);
    box->setWindowFlags(kDialogFlags);
    fillList(*box, failures);
    QPushButton* open = box->addButton(QStringLiteral("Открыть папку"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("openFolder"));
    // The folder is captured by copy because the box may be shown after the caller's string is
    // gone. A click on this button also closes the box, as with any QMessageBox button.
    QObject::connect(open, &QPushButton::clicked, box.get(),
        [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    // Enter then just closes the box instead of opening the file manager.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void QtGroupDialogs::showExportResult(
    QWidget* parent, const QString& text, const QStringList& failures, const QString& folder)
{
    makeExportResult(parent, text, failures, folder)->exec();
}

void QtGroupDialogs::showInformation(QWidget* parent, const QString& text, const QStringList& details)
{
    QMessageBox box(
        QMessageBox::Information, QString::fromUtf16(kApplicationTitle), text, QMessageBox::Ok, parent);
    box.setWindowFlags(kDialogFlags);
    fillList(box, details);
    box.exec();
}

} // namespace app
