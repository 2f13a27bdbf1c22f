#include "tform1.h"

#include "altkeyfilter.h"
#include "busycursor.h"
#include "errorbox.h"
#include "fonts.h"
#include "menubarstyle.h"
#include "systemmenu.h"
#include "taboutbox.h"
#include "updatebracket.h"
#include "windowmenukeys.h"

#include "chart/chartgeometry.h"
#include "chart/chartwidget.h"
#include "export/chartfill.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"
#include "resultfile/workfolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

TForm1* Form1 = nullptr;

namespace {

constexpr QSize kClientSize(1014, 692);
// The report lies right below the chart, as wide as it.
constexpr QRect kMemoRect(
    chart::kChartRect.left(), chart::kChartRect.bottom() + 1, chart::kChartRect.width(), 360);

} // namespace

TForm1::TForm1(resultfile::ScrambleKey key, QWidget* parent)
    : QMainWindow(parent)
    , key_(std::move(key))
    , fileChooser_(std::make_unique<QtFileChooser>())
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf16(kMainCaption));
    // The application title, for the task bar (the X11 icon name). Qt's
    // application display name would be appended to every caption instead.
    setWindowIconText(QString::fromUtf16(kApplicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/vesk/appicon.png")));

    buildPanel();
    buildCommands();

    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    setWindowState(Qt::WindowMaximized);
    // Where the platform can maximise a window that the user cannot resize,
    // the border is fixed. On X11 a window whose minimum and maximum sizes
    // are equal cannot be maximised, and opening maximised comes first.
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildPanel()
{
    // The client area carries the window's font; the menu bar keeps the
    // system's, as menus do on every desktop.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(FormFont());
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);

    // The panel fills the client area; where the client area is smaller than
    // the fixed layout (a high scale, a small screen), it scrolls instead of
    // cutting the report and the last tasks off.
    panelScroller = new QScrollArea(client);
    panelScroller->setObjectName(QStringLiteral("panelScroller"));
    panelScroller->setFrameShape(QFrame::NoFrame);
    panelScroller->setWidgetResizable(true);
    panelScroller->setFocusPolicy(Qt::NoFocus);
    panelScroller->setBackgroundRole(QPalette::Button);
    panelScroller->viewport()->setBackgroundRole(QPalette::Button);
    clientLayout->addWidget(panelScroller);
    paTest = new QWidget;
    paTest->setObjectName(QStringLiteral("paTest"));
    paTest->setMinimumSize(kMemoRect.right() + 1, kMemoRect.bottom() + 1);
    panelScroller->setWidget(paTest);
    paTest->installEventFilter(this);

    // The chart and the report keep their designed places and sizes whatever
    // the window's size.
    ChartTime = new chart::ChartWidget(paTest);
    ChartTime->setObjectName(QStringLiteral("ChartTime"));
    ChartTime->setGeometry(chart::kChartRect);
    ChartTime->setHandlerRunner(&RunHandler);

    meAnalysis = new QPlainTextEdit(paTest);
    meAnalysis->setObjectName(QStringLiteral("meAnalysis"));
    meAnalysis->setAccessibleName(QStringLiteral("Отчёт"));
    meAnalysis->setGeometry(kMemoRect);
    meAnalysis->setFont(ReportFont());
    meAnalysis->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    meAnalysis->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    meAnalysis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meAnalysis->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    meAnalysis->installEventFilter(new AltKeyFilter(meAnalysis));
    // fillReport clears the flag after its own change.
    connect(meAnalysis->document(), &QTextDocument::contentsChanged, this, [this] { unsavedEdits_ = true; });
}

QAction* TForm1::addCommand(QWidget* menu, const QString& text, std::function<void()> handler)
{
    auto* action = new QAction(text, menu);
    menu->addAction(action);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { RunHandler(handler); });
    return action;
}

void TForm1::buildCommands()
{
    QMenuBar* MainMenu1 = menuBar();
    // Based on the application's style as it stands; the menu bar owns it.
    auto* style = new MenuBarStyle(QApplication::style()->name());
    style->setParent(MainMenu1);
    MainMenu1->setStyle(style);
    mmOpen = addCommand(MainMenu1, QStringLiteral("Open"), [this] { mmOpenClick(); });
    mmOpen->setObjectName(QStringLiteral("mmOpen"));
    mmSave = MainMenu1->addMenu(QStringLiteral("Save"));
    mmSave->setObjectName(QStringLiteral("mmSave"));
    mmAnalysis = addCommand(mmSave, QStringLiteral("Analysis"), [this] { mmAnalysisClick(); });
    mmAnalysis->setObjectName(QStringLiteral("mmAnalysis"));
    mmChart = addCommand(mmSave, QStringLiteral("Chart"), [this] { mmChartClick(); });
    mmChart->setObjectName(QStringLiteral("mmChart"));
    mmPdf = addCommand(mmSave, QStringLiteral("PDF"), [this] { mmPdfClick(); });
    mmPdf->setObjectName(QStringLiteral("mmPdf"));
    mmPrint = addCommand(mmSave, QStringLiteral("Print..."), [this] { mmPrintClick(); });
    mmPrint->setObjectName(QStringLiteral("mmPrint"));
    // Windows lets us change the window's real system menu (FormCreate).
    if (HasNativeSystemMenu())
        return;

    // Linux desktops give a program no access to its window's system menu, so
    // the window carries its own in that place, with the same commands.
    windowMenu = new QMenu(this);
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    const auto addWindowCommand = [this](const QString& text, SysCommand command) {
        addCommand(windowMenu, text, [this, command] { WMSysCommand(command); })->setData(command);
    };
    addWindowCommand(QStringLiteral("Восстановить"), kScRestore);
    addWindowCommand(QStringLiteral("Свернуть"), kScMinimize);
    addWindowCommand(QStringLiteral("Развернуть"), kScMaximize);
    windowMenu->addSeparator();
    addWindowCommand(QStringLiteral("Закрыть"), kScClose);
    connect(windowMenu, &QMenu::aboutToShow, this, [this] { updateCommands(); });

    windowMenuButton = new QToolButton(MainMenu1);
    windowMenuButton->setObjectName(QStringLiteral("windowMenuButton"));
    windowMenuButton->setIcon(windowIcon());
    windowMenuButton->setAutoRaise(true);
    windowMenuButton->setPopupMode(QToolButton::InstantPopup);
    windowMenuButton->setMenu(windowMenu);
    windowMenuButton->setAccessibleName(QStringLiteral("Системное меню"));
    windowMenuButton->setToolTip(QStringLiteral("Системное меню (Alt+Пробел)"));
    MainMenu1->setCornerWidget(windowMenuButton, Qt::TopRightCorner);
    // Reached by the keyboard as the system menu is on Windows: Tab,
    // Alt+Space, and the menu bar's arrow keys past its ends.
    windowMenuButton->setFocusPolicy(Qt::TabFocus);
    new WindowMenuKeys(MainMenu1, windowMenuButton);
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(systemMenuKey, &QShortcut::activated, this, [this] { PopUpWindowMenu(*windowMenuButton); });
}

void TForm1::updateCommands()
{
    mmSave->menuAction()->setEnabled(opened_);
    if (!windowMenu)
        return;

    const bool maximised = isMaximized();
    const bool minimised = isMinimized();
    for (QAction* action : windowMenu->actions()) {
        switch (action->data().toInt()) {
        case kScRestore:
            action->setEnabled(maximised || minimised);
            break;
        case kScMaximize:
            action->setEnabled(!maximised);
            break;
        case kScMinimize:
            action->setEnabled(!minimised);
            break;
        default:
            break;
        }
    }
}

void TForm1::FormCreate()
{
    exeDir_ = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    workFolder_ = resultfile::WorkFolder(exeDir_);

    if (HasNativeSystemMenu()) {
        AppendToSystemMenu(*this, IDM_ABOUT, QStringLiteral("О программе"));
        AppendToSystemMenu(*this, IDM_GROUP, QStringLiteral("Группа результатов..."), false);
    } else {
        windowMenu->addSeparator();
        QAction* about
            = addCommand(windowMenu, QStringLiteral("О программе"), [this] { WMSysCommand(IDM_ABOUT); });
        about->setObjectName(QStringLiteral("aboutItem"));
        about->setData(IDM_ABOUT);
        QAction* group = addCommand(
            windowMenu, QStringLiteral("Группа результатов..."), [this] { WMSysCommand(IDM_GROUP); });
        group->setObjectName(QStringLiteral("groupItem"));
        group->setData(IDM_GROUP);
    }

    decodeMemo_ = {};
    meAnalysis->clear();
    unsavedEdits_ = false;
    ChartTime->raise();
    opened_ = false;
    updateCommands();
    paTest->hide();
    // The save dialog's filters are fixed in SaveDialogState.
    OpenDialog1.filter = FileFilter::parse(QString::fromUtf16(kOpenFilter));
}

void TForm1::FormClose()
{
    decodeMemo_ = {};
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paTest
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        const Qt::ScrollBarPolicy policy
            = event->type() == QEvent::ShowToParent ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        panelScroller->setHorizontalScrollBarPolicy(policy);
        panelScroller->setVerticalScrollBarPolicy(policy);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A conclusion typed into the report is the user's own work: closing
    // never drops it without a question.
    bool mayClose = false;
    RunHandler([this, &mayClose] { mayClose = mayDiscardReport(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    RunHandler([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // Only our item is ours; every command, ours included, then goes on to
    // the system's default handling, which carries out its own.
    if (const std::optional<int> command = SystemCommandOf(eventType, message);
        command == IDM_ABOUT || command == IDM_GROUP)
        RunHandler([this, command] { WMSysCommand(*command); });
    return QMainWindow::nativeEvent(eventType, message, result);
}

void TForm1::WMSysCommand(int command)
{
    switch (command) {
    case IDM_ABOUT:
        if (aboutBox_)
            aboutBox_->bringBack();
        break;
    case IDM_GROUP:
        if (groupShower_)
            groupShower_({});
        break;
    case kScRestore:
        showNormal();
        break;
    case kScMinimize:
        showMinimized();
        break;
    case kScMaximize:
        showMaximized();
        break;
    case kScClose:
        close();
        break;
    default:
        break;
    }
}

void TForm1::setAboutBox(TAboutBox* box)
{
    aboutBox_ = box;
}

void TForm1::setFileChooser(std::unique_ptr<FileChooser> chooser)
{
    fileChooser_ = std::move(chooser);
}

void TForm1::mmOpenClick()
{
    if (!mayDiscardReport())
        return;
    OpenDialog1.title = QStringLiteral("Данные по методике ZRT");
    OpenDialog1.fileName.clear();
    OpenDialog1.initialDir = workFolder_ + QStringLiteral("Data");
    if (!fileChooser_->chooseOpen(this, OpenDialog1))
        return;
    openFile(OpenDialog1.fileName);
}

void TForm1::openChosenFile(const QString& path)
{
    if (mayDiscardReport())
        openFile(path);
}

void TForm1::openFile(const QString& path)
{
    using Step = resultfile::OpenOutcome::Step;
    BusyCursor busy;
    // Loading, decoding and the parsing are pure; nothing has changed when
    // this throws (the file, its size or the key), and what it returns says
    // how far the steps below may go.
    const resultfile::OpenOutcome opened = resultfile::OpenResultFile(path, key_);
    // The memo's share of the time and memory grows with the line count, not
    // with the bytes: a text of more lines is refused as it stands.
    if (opened.text.lineCount() > kMaxMemoLines)
        throw resultfile::CapacityError(QString::fromUtf8(resultfile::msg::kTextTooLarge));
    // The memo's text is made before anything changes, so that a failed
    // allocation (reported as "Out of memory") leaves everything as it was.
    const QString memo = opened.reached == Step::Decoded ? QString() : memoTextOf(opened.report);
    decodeMemo_ = opened.text;
    ChartTime->ClearTaskChart();
    chartComplete_ = false;
    // The names belong to the report: while the old report stays, so do they,
    // and Save > Analysis never offers one subject's name for another's report.
    if (opened.reached == Step::Decoded)
        throw resultfile::ConversionError(opened.error.value_or(QString()), opened.cause);
    resultName_ = opened.resultName;
    subjectInfo_ = opened.subjectInfo;
    {
        const UpdateBracket bracket(meAnalysis);
        fillReport(memo, opened.report);
        // The points read before a failed field are shown too.
        ChartTime->FillTaskChart(exporting::ChartFillOf(opened));
        if (opened.error)
            throw resultfile::ConversionError(*opened.error, opened.cause);
    }
    chartComplete_ = true;
    opened_ = true;
    updateCommands();
    busy.restore();
    paTest->show();
    // Typing goes on in the report, however the command was chosen.
    meAnalysis->setFocus(Qt::OtherFocusReason);
}

QString TForm1::memoTextOf(const QByteArray& report)
{
    // No report line holds a CR LF, so every one is a line end. One pass in
    // place: QString::replace moves the rest of the text again and again, and
    // took seconds on a text of the largest size.
    QString text = resultfile::fromCp1251(report);
    QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    QChar* out = begin;
    for (const QChar* in = begin; in < end; ++in) {
        if (*in == u'\r' && in + 1 < end && in[1] == u'\n') {
            *out++ = QChar::ParagraphSeparator;
            ++in;
        } else {
            *out++ = *in;
        }
    }
    text.truncate(out - begin);
    return text;
}

void TForm1::fillReport(const QString& text, const QByteArray& report)
{
    meAnalysis->clear();
    QTextCursor(meAnalysis->document()).insertText(text);
    // Filling is no edit: it cannot be undone, and the memo counts as
    // unchanged until the user types.
    meAnalysis->document()->clearUndoRedoStacks();
    meAnalysis->document()->setModified(false);
    meAnalysis->moveCursor(QTextCursor::End);
    meAnalysis->ensureCursorVisible();
    report_ = report;
    unsavedEdits_ = false;
}

bool TForm1::reportEdited() const
{
    return meAnalysis->document()->isModified();
}

QString TForm1::memoText() const
{
    // toPlainText() would turn the no-break space into a blank.
    QString text = meAnalysis->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text;
}

} // namespace app
