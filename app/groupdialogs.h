#pragma once
// The dialogs of the group window behind a small seam, as the main window's
// FileChooser: tests put in answers of their own.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace app {

/// What "Экспорт..." asks for: the folder and the outputs of each file.
struct ExportChoice {
    QString folder;
    bool report = true; ///< NAME ZRT.txt
    bool chart = true; ///< NAME ZRT.gif
    bool pdf = false; ///< NAME ZRT.pdf
};

/// The answer to "Заменить N существующих файлов?".
enum class ReplaceAnswer { Replace, Keep, Cancel };

/// The question's text for `count` existing files.
QString ReplaceQuestionText(int count);

class GroupDialogs {
public:
    virtual ~GroupDialogs() = default;
    /// A folder to list, starting in `start`; nullopt on Cancel.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& start) = 0;
    /// The export's folder and outputs, starting from `choice`; false on Cancel.
    virtual bool chooseExport(QWidget* parent, ExportChoice& choice) = 0;
    /// The summary's file, starting at `start`: .xlsx or .csv, the save
    /// dialog's filter picks. nullopt on Cancel.
    virtual std::optional<QString> chooseSummaryFile(QWidget* parent, const QString& start) = 0;
    /// "Заменить N существующих файлов?" with Да / Нет / Отмена.
    virtual ReplaceAnswer askReplace(QWidget* parent, int count) = 0;
    /// The end of an export: `text` ("N exported, M failed"), the failures
    /// one a line, and a button that opens `folder` in the file manager.
    virtual void showExportResult(
        QWidget* parent, const QString& text, const QStringList& failures, const QString& folder)
        = 0;
    /// An information box: `text` and, below it, `details` one a line.
    virtual void showInformation(QWidget* parent, const QString& text, const QStringList& details) = 0;
};

/// The real dialogs: the system's own on Windows, Qt's elsewhere (as the
/// main window's).
class QtGroupDialogs : public GroupDialogs {
public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& start) override;
    bool chooseExport(QWidget* parent, ExportChoice& choice) override;
    std::optional<QString> chooseSummaryFile(QWidget* parent, const QString& start) override;
    ReplaceAnswer askReplace(QWidget* parent, int count) override;
    void showExportResult(
        QWidget* parent, const QString& text, const QStringList& failures, const QString& folder) override;
    void showInformation(QWidget* parent, const QString& text, const QStringList& details) override;

    /// The dialogs, set up but not shown (tests look at them).
    static std::unique_ptr<QDialog> makeExportDialog(QWidget* parent, const ExportChoice& choice);
    static std::unique_ptr<QMessageBox> makeReplaceQuestion(QWidget* parent, int count);
    static std::unique_ptr<QMessageBox> makeExportResult(
        QWidget* parent, const QString& text, const QStringList& failures, const QString& folder);
};

} // namespace app
