#pragma once
// The main window: the menu, the panel with the task chart and the report,
// the window menu with the About item, and the command handlers.
//
// Every handler may throw; the window connects each of them through the one
// catch point (RunHandler), so no exception reaches Qt's event loop. Tests
// trigger the menu actions, or call the handlers inside RunHandler.

#include "filechooser.h"

#include "export/savedialogstate.h"
#include "resultfile/decodedtext.h"
#include "resultfile/scramblekey.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

namespace chart {
class ChartWidget;
}

namespace app {

class TAboutBox;

/// Command value of the About item in the window menu.
inline constexpr int IDM_ABOUT = 1025;
/// Command value of "Группа результатов...", right below the About item.
inline constexpr int IDM_GROUP = 1026;

/// The window commands of the window menu: Windows' own WM_SYSCOMMAND values
/// (SC_MINIMIZE ...). Linux gives a program no system menu, so the window
/// carries its own with these values, and WMSysCommand reads one number the
/// same way whichever menu sent it.
enum SysCommand : int {
    kScMinimize = 0xF020,
    kScMaximize = 0xF030,
    kScClose = 0xF060,
    kScRestore = 0xF120,
};

/// The main window's caption; nothing changes it during the run.
inline constexpr char16_t kMainCaption[]
    = u"VESK.ZRT - Методика диагностики внимания, скорости восприятия и оперативной памяти";

/// The most lines a decoded result text may have for the window to show it;
/// Open refuses a text of more with "Text exceeds memo capacity", leaving
/// everything as it was. At the limit an Open blocks the window for about a
/// second and peaks at some 550 MB with the longest lines the 64 MiB allow
/// (bench/app); a real result file has a few dozen lines.
inline constexpr qsizetype kMaxMemoLines = 200'000;

/// Save > Chart's and Save > PDF's refusal while the chart holds no complete
/// result: after a failed Open it is empty or part of a subject, under the
/// previous subject's title, and would pass for a real chart.
inline constexpr char16_t kChartIncomplete[]
    = u"График не записан: последний файл открыт с ошибкой, и на графике нет его результата. "
      u"Откройте этот файл ещё раз или другой файл результата";

/// Save > Print...'s failure when the printer refuses the job; %1 is its name.
inline constexpr char16_t kPrintFailed[]
    = u"Не удалось напечатать на принтере «%1»: проверьте, что он включён и подключён, или выберите другой";

/// The open dialog's filter, "shown text|patterns".
inline constexpr char16_t kOpenFilter[] = u"Data files (*.txt;*.cry)|*.TXT;*CRY";

/// The main window. Sets the global Form1 to itself first thing; its
/// start-up settings (FormCreate) run inside the construction, and a failure
/// there is shown in the error box while start-up goes on. Opens every
/// result file with `key`; an invalid key makes every Open fail with its
/// message.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(resultfile::ScrambleKey key, QWidget* parent = nullptr);
    ~TForm1() override;

    // Command handlers. They throw on failure (see the file comment).

    /// Open: asks for a result file and shows its report and chart. When the
    /// report holds unsaved edits, first asks whether to save them
    /// (mayDiscardReport).
    void mmOpenClick();
    /// Save > Analysis: writes the report as a text file (tform1_save.cpp).
    void mmAnalysisClick();
    /// Save > Chart: writes the chart as a GIF picture (tform1_save.cpp).
    /// Refused (kChartIncomplete) while the chart is not complete.
    void mmChartClick();
    /// Save > PDF: writes the report as the memo holds it and the chart as
    /// shown on A4 pages of a PDF document (tform1_save.cpp). Refused as
    /// Save > Chart is.
    void mmPdfClick();
    /// Save > Print...: prints what Save > PDF writes, the same pages, through
    /// the system's print dialog (tform1_print.cpp). Refused as Save > Chart is.
    void mmPrintClick();
    /// A command of the window menu: IDM_ABOUT shows the About window,
    /// IDM_GROUP the group window; the window commands (kSc*) restore,
    /// minimise, maximise or close.
    void WMSysCommand(int command);

    /// Open for `path` as if the user had chosen it in the dialog: the
    /// question about unsaved edits, then Open's work from the busy cursor on.
    /// The command line's file, a dropped file and a row of the group window
    /// come in here.
    void openChosenFile(const QString& path);

    /// Whether the report may be replaced or dropped: true at once when it
    /// holds no unsaved edits; else asks "Сохранить изменения отчёта?": Да
    /// runs Save > Analysis and gives whether it saved, Нет gives true, Отмена
    /// false. Throws what Save > Analysis throws.
    bool mayDiscardReport();
    /// Whether the chart shows one whole result: false from the moment an
    /// Open empties it until an Open fills it completely.
    bool chartComplete() const { return chartComplete_; }
    /// Whether the user has typed into the report since it was filled or
    /// last saved by Save > Analysis.
    bool reportHasUnsavedEdits() const { return unsavedEdits_; }

    /// The About window that IDM_ABOUT shows; the window does not own it, and
    /// forgets it when it is destroyed. Without one the About item does nothing.
    void setAboutBox(TAboutBox* box);

    /// Shows the group window with the given paths (none: as it is); what
    /// IDM_GROUP calls. Without one the item does nothing.
    using GroupShower = std::function<void(const QStringList& paths)>;
    void setGroupShower(GroupShower shower) { groupShower_ = std::move(shower); }

    /// Replaces the dialogs (tests); the window owns the chooser.
    void setFileChooser(std::unique_ptr<FileChooser> chooser);
    FileChooser& fileChooser() const { return *fileChooser_; }

    /// The program's folder, ending in a separator.
    const QString& ExeDir() const { return exeDir_; }
    /// The folder of Data and Results (resultfile::WorkFolder), ending in a
    /// separator: ExeDir in the portable layout.
    const QString& workFolder() const { return workFolder_; }
    /// Points the Data and Results folders elsewhere (tests).
    void setWorkFolder(const QString& folder) { workFolder_ = folder; }
    /// Lines 2 and 1 (Windows-1251) of the decoded text that the report was
    /// last built from; empty at start.
    const QByteArray& ResultName() const { return resultName_; }
    const QByteArray& SubjectInfo() const { return subjectInfo_; }
    /// The last decoded result text.
    const resultfile::DecodedText& DecodeMemo() const { return decodeMemo_; }

    /// The report the memo was last filled with, as BuildReport() gives it
    /// (Windows-1251, every line ended by CR LF). A lone CR or LF inside a line
    /// cannot stay itself in the memo, so these bytes, not the memo, are the
    /// report as built.
    const QByteArray& reportBytes() const { return report_; }
    /// Whether the user has changed the memo since the report was put in.
    bool reportEdited() const;
    /// The memo's text as it stands, every line break as CR LF (exact: no
    /// character is replaced on the way, the no-break space included): the
    /// report file's text before exporting::ReportFileBytes codes it.
    QString memoText() const;

    // The components, under their design names. The window owns them.
    /// Holds paTest; scrolls it when the client area is smaller.
    QScrollArea* panelScroller = nullptr;
    QWidget* paTest = nullptr;
    chart::ChartWidget* ChartTime = nullptr;
    QPlainTextEdit* meAnalysis = nullptr;
    QAction* mmOpen = nullptr;
    QMenu* mmSave = nullptr;
    QAction* mmAnalysis = nullptr;
    QAction* mmChart = nullptr;
    QAction* mmPdf = nullptr;
    QAction* mmPrint = nullptr;
    /// The window menu: the system menu's place, at the menu bar's right end.
    /// Both null where the window's real system menu is used (Windows).
    QToolButton* windowMenuButton = nullptr;
    QMenu* windowMenu = nullptr;
    FileDialogState OpenDialog1;
    /// Shared by the Save commands; what one sets stays for the others. Each
    /// command sets the filter it shows.
    exporting::SaveDialogState SaveDialog;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// While paTest is hidden its scroll area shows no scroll bars.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// On Windows, the system menu's commands arrive here as WM_SYSCOMMAND.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FormCreate();
    void FormClose();
    /// The client area: paTest with the chart and the report.
    void buildPanel();
    /// The menu bar and the window menu, every command through addCommand.
    void buildCommands();
    /// Appends a command to `menu` (a QMenuBar or a QMenu) whose handler runs
    /// through the one catch point.
    QAction* addCommand(QWidget* menu, const QString& text, std::function<void()> handler);
    /// Sets every command's state: Save from whether an Open has succeeded,
    /// the window commands from the window's state.
    void updateCommands();
    /// Open's work after the dialog, from the busy cursor on.
    void openFile(const QString& path);
    /// Before a save dialog: when the dialog's folder is the missing Results
    /// folder, asks to create it; declined (or not made), the dialog starts
    /// in the user's documents folder instead, for the rest of the run.
    void ensureOutputFolder();
    /// Throws kChartIncomplete unless the chart is complete.
    void requireCompleteChart() const;
    /// Save > Analysis; whether a file was written (false on Cancel).
    bool saveAnalysis();
    /// The report as the memo takes it: one paragraph per report line.
    static QString memoTextOf(const QByteArray& report);
    /// Puts `text` (memoTextOf(report)) into the memo and keeps `report`.
    void fillReport(const QString& text, const QByteArray& report);
    /// Shows the save dialog until the user picks a name that may be
    /// written, and returns the path to write: finalName of the choice.
    /// beforeQuestion runs on each choice before the replace question (it may
    /// throw). "Нет" to that question shows the dialog again with the chosen
    /// name; Cancel returns nothing.
    std::optional<QString> chooseOutput(const std::function<QString(const QString&)>& finalName,
        const std::function<void()>& beforeQuestion = {});

    resultfile::ScrambleKey key_;
    QPointer<TAboutBox> aboutBox_;
    GroupShower groupShower_;
    bool opened_ = false; // an Open has succeeded; Save stays on from then
    std::unique_ptr<FileChooser> fileChooser_;
    QString exeDir_;
    QString workFolder_;
    QByteArray resultName_;
    QByteArray subjectInfo_;
    resultfile::DecodedText decodeMemo_;
    QByteArray report_;
    bool unsavedEdits_ = false; // typed since the fill or the last Save > Analysis
    bool chartComplete_ = false; // the chart holds every point of one file
    bool resultsDeclined_ = false; // the user would not have Results created
};

/// The main window; null before it is created and after it is destroyed.
extern TForm1* Form1;

} // namespace app
