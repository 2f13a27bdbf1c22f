/*
 * Drives the main window TForm1 through its actions, keys and commands, and compares what it
 * shows, keeps and reports. Before each test, init builds a temporary folder, a form, its About
 * window and a chooser that answers in place of the file dialogs, and sends error messages to a
 * list. Most file tests then go one way: write puts a result file in the folder, open has the
 * chooser name it and triggers the Open action, and the test reads the form's state and the
 * recorded errors. Snapshot serves the tests that compare this state before and after a command.
 */
#include "app/altkeyfilter.h"
#include "app/errorbox.h"
#include "app/taboutbox.h"
#include "app/tform1.h"

#include "chart/chartwidget.h"
#include "export/outputnames.h"
#include "files/usertext.h"
#include "fixtures.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <new>
#include <optional>

using namespace app;
using chart::SeriesIndex;

namespace {

// Answers the open dialog as the test says and remembers what it was shown.
class FakeChooser : public FileChooser {
public:
    std::optional<QString> answer; // nullopt: the user cancels
    // Copies of the dialog state as the form handed it over, one for each time the dialog was
    // asked, so a test can check what the form proposed.
    QList<FileDialogState> shown;
    bool outOfMemory = false; // the dialog's allocation fails

    // The failed allocation comes first and leaves no entry in shown. A cancel is recorded but
    // leaves dialog.fileName as the form set it.
    bool chooseOpen(QWidget*, FileDialogState& dialog) override
    {
        if (outOfMemory)
            throw std::bad_alloc();
        // Must stand before the answer is stored: openShowsReportAndChart expects the recorded
        // fileName to be empty, and after the assignment it would hold the chosen path.
        shown << dialog;
        if (!answer)
            return false;
        dialog.fileName = *answer;
        return true;
    }
    // A refusal stands for a cancelled dialog. namesStayWithTheirReport needs this: the form has
    // proposed a name by then, and the test reads it from the form's SaveDialog.
    bool chooseSave(QWidget*, exporting::SaveDialogState&) override { return false; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    SaveEditsAnswer askSaveEdits(QWidget*) override
    {
        // Discard lets an Open go on over an edited report, and the count shows that the question
        // was really put.
        ++editsAsked;
        return SaveEditsAnswer::Discard;
    }
    bool askCreateFolder(QWidget*, const QString&) override { return false; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    int editsAsked = 0;
};

// The INI name given here comes back in the messages that failureTable and wrongKeySaysWhy compare
// word for word, so a change here needs the same change there.
resultfile::ScrambleKey testKey()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, QStringLiteral("test.ini"));
}

// What an Open may change, taken at one moment.
struct Snapshot {
    QByteArray decoded, resultName, subjectInfo;
    QString memo;
    // Held beside memo because the two can differ: a lone CR within a line stays in the report's
    // bytes but not in the text widget.
    QByteArray report;
    // Number of points of each series in the model's order; the valid file with its five tasks
    // gives 5, 5, 5, 5, 5.
    QList<int> seriesCounts;
    QStringList chartTitle, chartFoot;
    bool saveEnabled = false, panelShown = false;

    static Snapshot of(const TForm1& form)
    {
        Snapshot s;
        s.decoded = form.DecodeMemo().bytes();
        s.resultName = form.ResultName();
        s.subjectInfo = form.SubjectInfo();
        s.memo = form.memoText();
        s.report = form.reportBytes();
        for (const chart::Series& series : form.ChartTime->model().series())
            s.seriesCounts << int(series.count());
        s.chartTitle = form.ChartTime->titleLines();
        s.chartFoot = form.ChartTime->footLines();
        s.saveEnabled = form.mmSave->menuAction()->isEnabled();
        // isVisible is true only while the parents are shown too, so the form has to be on screen
        // when the snapshot is taken; init and the tests that replace the form both call show().
        s.panelShown = form.paTest->isVisible();
        return s;
    }
};

// The expected memo text comes from the program's own BuildReport. Tests that use it check that
// the form shows the right report whole, not that the report is worded correctly.
QString reportText(const QByteArray& decoded)
{
    return resultfile::fromCp1251(resultfile::BuildReport(resultfile::DecodedText(decoded)));
}

// The list comes by value, so the caller's lines stay as they were. The index counts from 0 and
// must lie within the list: withLine(good, 10, "17.5x") replaces the eleventh line.
QByteArray withLine(QList<QByteArray> lines, int i, const QByteArray& line)
{
    lines[i] = line;
    return fixtures::joinLines(lines);
}

// The valid text grown with short lines to `count` lines in all.
QByteArray linesInAll(qsizetype count)
{
    QByteArray text = fixtures::joinLines(fixtures::validLines());
    const qsizetype more = count - fixtures::validLines().size();
    // Each added line takes four bytes, two letters and the CR LF. The count asked for should not
    // be below that of the valid lines, for the loop only adds and cannot shorten the text.
    text.reserve(text.size() + 4 * more);
    for (qsizetype i = 0; i < more; ++i)
        text += "ab\r\n";
    return text;
}

// Cuts a file off after so many lines: firstLines(12) keeps the lines with index 0 to 11, which
// leaves the mean (10) and the SD (11) in place but no task row.
QByteArray firstLines(int count)
{
    return fixtures::joinLines(fixtures::validLines().mid(0, count));
}

// Lines 1 and 2 differ from those of another file, so that names show
// where they came from.
QByteArray otherFile()
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[1] = "Subject B";
    lines[2] = "Result B";
    lines[9] = "Title B";
    return fixtures::joinLines(lines);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a test that has
// a _data function, so no row sees the form of the one before it.
class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void designedLayout();
    void aboutFromTheWindowMenu();
    void aboutItemBringsBackAMinimisedAbout();
    void keyboardChoiceInTheMenuBarIsHighlighted_data();
    void keyboardChoiceInTheMenuBarIsHighlighted();
    void dialogsAreTransientWithoutMinimise_data();
    void dialogsAreTransientWithoutMinimise();
    void errorBoxBelongsToTheActiveWindow();
    void openShowsReportAndChart();
    void cancelChangesNothing();
    void failureTable_data();
    void failureTable();
    void reopeningDiscardsEditsAndDoesNotDoublePoints();
    void openAtTheLineLimit();
    void outOfMemoryReachesTheErrorBox();
    void namesStayWithTheirReport_data();
    void namesStayWithTheirReport();
    void openResetsTheHoverLabel();
    void memoKeepsWhatItShowsExactly();
    void caretStaysInViewAfterTheLastLine();
    void closingTheMainWindowEndsTheProgram();
    void wrongKeySaysWhy();
    void unreadableFileSaysWhy();
    void windowMenuByKeyboard_data();
    void windowMenuByKeyboard();
    void aboutIsAPlainWindowOnX11();
    void altPrintable_data();
    void altPrintable();
    void altLettersDoNotTypeIntoTheReport();
    void openLeavesTheFocusInTheReport();

private:
    QString write(const QString& name, const QByteArray& decoded);
    void open(const QString& path);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    // A child of form_, so it has to be destroyed first. Were the form to go first, Qt would
    // delete the child with it and this pointer would delete it a second time. Being declared
    // after form_ also gives the right order when the members are destroyed.
    std::unique_ptr<TAboutBox> about_;
    // Not owned: the form holds the chooser. A test that makes a new form has to give it a new
    // chooser and set this pointer again before it calls open.
    FakeChooser* chooser_ = nullptr;
    QStringList errors_;
    // Gets one entry with each recorded message: true if no override cursor was set at that
    // moment, so that the user would not read the message under a wait cursor.
    QList<bool> cursorRestoredAtError_;
};

// The recording error box goes in before the form is built, so a failure in the constructor would
// land in errors_ rather than open a modal box that waits for a click.
void TestForm1::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    errors_.clear();
    cursorRestoredAtError_.clear();
    SetErrorBox([this](const QString& text) {
        errors_ << text;
        // Has to be read inside the handler. Once the command has returned, a cursor restored too
        // late would look the same as one restored in time.
        cursorRestoredAtError_ << (QApplication::overrideCursor() == nullptr);
    });
    form_ = std::make_unique<TForm1>(testKey());
    about_ = std::make_unique<TAboutBox>(form_.get()); // as start-up makes it
    form_->setAboutBox(about_.get());
    auto chooser = std::make_unique<FakeChooser>();
    // The plain pointer is taken before the move below, which leaves the unique_ptr empty.
    chooser_ = chooser.get();
    form_->setFileChooser(std::move(chooser));
    form_->show();
}

// The About window goes before its parent. The recording box stays until both windows are gone,
// and is then taken out because its lambda refers to this test object.
void TestForm1::cleanup()
{
    about_.reset();
    form_.reset();
    SetErrorBox({});
    // The override cursor belongs to the whole application. One left set by a test fails that test
    // here instead of disturbing the next.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QString TestForm1::write(const QString& name, const QByteArray& decoded)
{
    QString path = dir_->filePath(name);
    // The QVERIFY macro returns without a value and so does not fit a function that returns a
    // path. A file that cannot be written therefore ends the whole run.
    if (!fixtures::writeResultFile(path, decoded))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// trigger() runs the command before it returns, so the caller can look at errors_ and the form at
// once. The answer stays set for later triggers; a test of cancelling has to reset it.
void TestForm1::open(const QString& path)
{
    chooser_->answer = path;
    form_->mmOpen->trigger();
}

void TestForm1::startState()
{
    TForm1& form = *form_;
    // Form1 is a global pointer to the main window. Nothing in this test sets it, so the
    // comparison shows that making the form did.
    QCOMPARE(Form1, &form);
    QVERIFY(form.isMaximized());
    QCOMPARE(form.windowTitle(), QString::fromUtf16(kMainCaption));
    QCOMPARE(form.windowIconText(), QStringLiteral("VESK.ZRTan"));
    QVERIFY(form.mmOpen->isEnabled());
    QVERIFY(!form.mmSave->menuAction()->isEnabled());
    QVERIFY(form.mmAnalysis->isEnabled());
    QVERIFY(form.mmChart->isEnabled());
    // isHidden tells that the panel itself is hidden. A plain !isVisible() would also hold if
    // merely a parent were not shown.
    QVERIFY(form.paTest->isHidden());
    QVERIFY(form.meAnalysis->document()->isEmpty());
    QVERIFY(form.DecodeMemo().bytes().isEmpty());
    QVERIFY(form.ResultName().isEmpty());
    QVERIFY(form.SubjectInfo().isEmpty());
    QCOMPARE(form.ExeDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The build folder holds Data: the portable layout, everything beside the program.
    QCOMPARE(form.workFolder(), form.ExeDir());
    QCOMPARE(form.OpenDialog1.filter.text, QStringLiteral("Data files (*.txt;*.cry)"));
    // The second pattern has no dot, unlike the text shown to the user, so a name such as
    // RESULTCRY matches it as well.
    QCOMPARE(form.OpenDialog1.filter.patterns, (QStringList{"*.TXT", "*CRY"}));
    QVERIFY(errors_.isEmpty());

    // Captions without accelerators, no shortcut keys anywhere.
    QStringList captions;
    for (QAction* a : form.menuBar()->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"Open", "Save"}));
    QCOMPARE(form.mmAnalysis->text(), QStringLiteral("Analysis"));
    QCOMPARE(form.mmChart->text(), QStringLiteral("Chart"));
    QCOMPARE(
        form.mmSave->actions(), (QList<QAction*>{form.mmAnalysis, form.mmChart, form.mmPdf, form.mmPrint}));
    QCOMPARE(form.mmPrint->text(), QStringLiteral("Print..."));
    QCOMPARE(form.mmPdf->text(), QStringLiteral("PDF"));
    // findChildren searches all levels below the form, so actions inside the menus are covered
    // too, not just those on the bar.
    for (QAction* a : form.findChildren<QAction*>())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));

    // The window menu sits in the menu bar's corner and ends with the About
    // item and, below it, the group window's.
    QCOMPARE(form.menuBar()->cornerWidget(Qt::TopRightCorner), form.windowMenuButton);
    QCOMPARE(form.windowMenuButton->menu(), form.windowMenu);
    const QList<QAction*> items = form.windowMenu->actions();
    // Guards the indexes below: with fewer than three items, size() - 3 would be negative.
    QVERIFY(items.size() >= 3);
    QVERIFY(items[items.size() - 3]->isSeparator());
    QCOMPARE(items[items.size() - 2]->text(), QStringLiteral("О программе"));
    QCOMPARE(items[items.size() - 2]->data().toInt(), IDM_ABOUT);
    QCOMPARE(items.back()->text(), QStringLiteral("Группа результатов..."));
    QCOMPARE(items.back()->data().toInt(), IDM_GROUP);
}

void TestForm1::designedLayout()
{
    TForm1& form = *form_;
    form.showNormal();
    // The window system may carry out showNormal later, hence the wait for the size before any
    // geometry is compared.
    QTRY_COMPARE(form.centralWidget()->size(), QSize(1014, 692));
    QCOMPARE(form.ChartTime->parentWidget(), form.paTest);
    // The chart starts at 1 and is 369 high, so it ends where the memo begins, at 370. Changing
    // one of these numbers means changing the other.
    QCOMPARE(form.ChartTime->geometry(), QRect(1, 1, 1023, 369));
    QCOMPARE(form.meAnalysis->geometry(), QRect(1, 370, 1023, 360));
    // pixelSize gives -1 for a font set in points, so the comparison also proves that the size was
    // set in pixels and does not change with the screen's resolution.
    QCOMPARE(form.centralWidget()->font().pixelSize(), 11);

    const QPlainTextEdit& memo = *form.meAnalysis;
    QCOMPARE(memo.font().pixelSize(), 16);
    // QFontInfo describes the font really in use. If the wanted family is missing and a
    // proportional one takes its place, the report's columns would no longer line up, and this
    // check fails.
    QVERIFY(QFontInfo(memo.font()).fixedPitch());
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!memo.isReadOnly());

    // The window menu's maximise brings the opening state back.
    form.WMSysCommand(kScMaximize);
    QVERIFY(form.isMaximized());

    // Its commands follow the window's state each time it opens.
    const auto enabled = [&form](int command) {
        for (QAction* a : form.windowMenu->actions())
            if (a->data().toInt() == command)
                return a->isEnabled();
        qFatal("no window command %d", command);
    };
    // Sending the signal by hand makes the form update the items without opening a popup that
    // would then have to be closed.
    emit form.windowMenu->aboutToShow();
    QVERIFY(enabled(kScRestore) && !enabled(kScMaximize) && enabled(kScMinimize) && enabled(kScClose));
    form.showNormal();
    QTRY_VERIFY(!form.isMaximized());
    emit form.windowMenu->aboutToShow();
    QVERIFY(!enabled(kScRestore) && enabled(kScMaximize) && enabled(kScMinimize));
}

void TestForm1::aboutFromTheWindowMenu()
{
    // The item is found by its object name, which other tests here use too, so renaming it breaks
    // them together.
    auto* item = form_->findChild<QAction*>(QStringLiteral("aboutItem"));
    item->trigger();
    QVERIFY(about_->isVisible());
    about_->move(40, 50);
    // Choosing it again while the window shows changes nothing.
    item->trigger();
    QVERIFY(about_->isVisible());
    QCOMPARE(about_->pos(), QPoint(40, 50));
    QTest::mouseClick(about_->OKButton, Qt::LeftButton);
    QVERIFY(about_->isHidden());
    // After OK has hidden the window, choosing the item shows it where it was left, at 40, 50, and
    // not at a newly worked out place.
    item->trigger();
    QCOMPARE(about_->pos(), QPoint(40, 50));
    QVERIFY(!form_->mmSave->menuAction()->isEnabled());
    QVERIFY(errors_.isEmpty());
}

void TestForm1::aboutItemBringsBackAMinimisedAbout()
{
    auto* item = form_->findChild<QAction*>(QStringLiteral("aboutItem"));
    item->trigger();
    // The position is read only after the window is exposed, because a window manager may still
    // move it while it is being shown.
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    const QPoint where = about_->pos();
    about_->showMinimized();
    QTRY_VERIFY(about_->isMinimized());
    item->trigger();
    QTRY_VERIFY(!about_->isMinimized());
    QVERIFY(about_->isVisible());
    QCOMPARE(about_->pos(), where);
    QVERIFY(errors_.isEmpty());
}

void TestForm1::keyboardChoiceInTheMenuBarIsHighlighted_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("regression: Fusion") << QStringLiteral("Fusion");
    QTest::newRow("Windows") << QStringLiteral("Windows");
}

// Alt, then the arrow keys: the item chosen must be seen.
void TestForm1::keyboardChoiceInTheMenuBarIsHighlighted()
{
    QFETCH(QString, style);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard puts the style
    // back on that way out too; otherwise later tests would run in the wrong style.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
    // The form is about to be replaced, and the About window is its child. This test does not open
    // it, so no new one is made.
    about_.reset();
    form_ = std::make_unique<TForm1>(testKey()); // its menu bar takes the style now in force
    auto chooser = std::make_unique<FakeChooser>();
    chooser_ = chooser.get();
    form_->setFileChooser(std::move(chooser));
    form_->show();
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(fixtures::validLines()))); // Save enabled
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QMenuBar* bar = form_->menuBar();
    const QRect openItem = bar->actionGeometry(form_->mmOpen);
    const QRect saveItem = bar->actionGeometry(form_->mmSave->menuAction());
    // Taken after the Open, so that Save is already drawn enabled. Otherwise its change from grey
    // would be mistaken for a highlight in the comparisons below.
    const QImage idle = bar->grab().toImage();

    // The menu bar takes the keyboard when Alt is pressed and released with no other key between,
    // so both halves are sent.
    QTest::keyPress(form_.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(form_.get(), Qt::Key_Alt);
    QTRY_COMPARE(bar->activeAction(), form_->mmOpen);
    QImage now = bar->grab().toImage();
    QVERIFY(now.copy(openItem) != idle.copy(openItem));
    QVERIFY(now.copy(saveItem) == idle.copy(saveItem));

    QTest::keyClick(bar, Qt::Key_Right);
    QTRY_COMPARE(bar->activeAction(), form_->mmSave->menuAction());
    now = bar->grab().toImage();
    QVERIFY(now.copy(saveItem) != idle.copy(saveItem));
    QVERIFY(now.copy(openItem) == idle.copy(openItem));
    if (style == QLatin1String("Fusion")) { // drawn in the highlight colour
        const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
        // A point near the item's left edge at mid height, clear of the caption. For an item 40
        // wide starting at x = 100 the centre is 119, and 119 - (20 - 2) gives 101.
        const QPoint inside = saveItem.center() - QPoint(saveItem.width() / 2 - 2, 0);
        QCOMPARE(QColor(now.pixel(inside)).rgb(), highlight);
    }
    QTest::keyClick(bar, Qt::Key_Escape);
}

namespace {
enum class Dialog { About, ErrorBox, ReplaceQuestion, OpenDialog, SaveDialog };
}

void TestForm1::dialogsAreTransientWithoutMinimise_data()
{
    QTest::addColumn<int>("dialog");
    QTest::newRow("About window") << int(Dialog::About);
    QTest::newRow("error box") << int(Dialog::ErrorBox);
    QTest::newRow("replace question") << int(Dialog::ReplaceQuestion);
    QTest::newRow("open dialog") << int(Dialog::OpenDialog);
    QTest::newRow("save dialog") << int(Dialog::SaveDialog);
}

// A dialog minimised on its own left the program blocked behind nothing
// visible: each is transient for its owner and has no minimise or maximise box.
void TestForm1::dialogsAreTransientWithoutMinimise()
{
    QFETCH(int, dialog);
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Owns the dialogs built for this test, while the About window stays with about_. Declared
    // inside the function, it is destroyed before the form that is its parent.
    std::unique_ptr<QWidget> made;
    QWidget* w = nullptr;
    switch (Dialog(dialog)) {
    case Dialog::About:
        w = about_.get();
        break;
    case Dialog::ErrorBox:
        made = MakeErrorBox(QStringLiteral("x"), form_.get());
        break;
    case Dialog::ReplaceQuestion:
        made = QtFileChooser::makeReplaceQuestion(form_.get(), QStringLiteral("/tmp/x.gif"));
        break;
    case Dialog::OpenDialog:
        made = QtFileChooser::makeOpenDialog(form_.get(), form_->OpenDialog1);
        break;
    case Dialog::SaveDialog:
        made = QtFileChooser::makeSaveDialog(form_.get(), form_->SaveDialog);
        break;
    }
    if (made)
        w = made.get();
    QCOMPARE(w->parentWidget(), form_.get());
    QVERIFY(w->isWindow());
    const Qt::WindowFlags flags = w->windowFlags();
    // The type bits are compared whole, since Qt::Dialog includes the bit of Qt::Window and a
    // simple bit test could not tell the two apart.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::CustomizeWindowHint); // only the hints named here
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // show() returns at once, whereas exec() would wait for the user. The native window behind
    // windowHandle() is there once the dialog has been shown.
    w->show(); // without its own event loop
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowHandle()->transientParent(), form_->windowHandle());
    w->hide();
}

void TestForm1::errorBoxBelongsToTheActiveWindow()
{
    SetErrorBox({}); // the real box, closed as soon as it shows
    QWidget* owner = nullptr;
    // Has to be called before ShowErrorBox, which does not return until the box is closed. The
    // timer fires inside the box's own event loop, notes its parent while the box still exists,
    // and closes it.
    const auto closeTheBox = [&owner] {
        QTimer::singleShot(0, [&owner] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(qobject_cast<QMessageBox*>(box));
            owner = box->parentWidget();
            box->close();
        });
    };
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    closeTheBox();
    ShowErrorBox(QStringLiteral("from the main window"));
    QCOMPARE(owner, form_.get());

    // A failure of the About window's own handler is that window's.
    form_->WMSysCommand(IDM_ABOUT);
    about_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about_.get()));
    closeTheBox();
    ShowErrorBox(QStringLiteral("from the About window"));
    QCOMPARE(owner, about_.get());
}

void TestForm1::openShowsReportAndChart()
{
    const QByteArray decoded = fixtures::joinLines(fixtures::validLines());
    const QString path = write(QStringLiteral("a.cry"), decoded);
    open(path);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

    QCOMPARE(chooser_->shown.size(), 1);
    const FileDialogState& asked = chooser_->shown.front();
    QCOMPARE(asked.title, QStringLiteral("Данные по методике ZRT"));
    QCOMPARE(asked.fileName, QString());
    QCOMPARE(asked.initialDir, form_->ExeDir() + QStringLiteral("Data"));
    QCOMPARE(asked.filter.patterns, (QStringList{"*.TXT", "*CRY"}));

    const TForm1& form = *form_;
    QCOMPARE(form.DecodeMemo().bytes(), decoded);
    QCOMPARE(form.ResultName(), fixtures::validLines()[2]);
    QCOMPARE(form.SubjectInfo(), fixtures::validLines()[1]);
    QCOMPARE(form.reportBytes(), resultfile::BuildReport(resultfile::DecodedText(decoded)));
    QCOMPARE(form.memoText(), reportText(decoded));
    QVERIFY(!form.reportEdited());
    // Painting of the memo must be on again after it has been filled; left off, the new report
    // would be there but not seen.
    QVERIFY(form.meAnalysis->updatesEnabled());
    QVERIFY(form.mmSave->menuAction()->isEnabled());
    QVERIFY(form.paTest->isVisible());

    for (const chart::Series& series : form.ChartTime->model().series())
        QCOMPARE(series.count(), size_t(5));
    // The third task of the valid file, N+ 21. openResetsTheHoverLabel reads the same number from
    // the hover label.
    QCOMPARE(form.ChartTime->seriesPoints(chart::SeriesTData)[2].y, 21.0);
    QCOMPARE(form.ChartTime->titleLines(),
        (QStringList{"График выполнения заданий теста ZRT", "Вторая строка заголовка"}));
    QCOMPARE(form.ChartTime->footLines(), QStringList{"Испытуемый: Сидоров П. П."});
}

void TestForm1::cancelChangesNothing()
{
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(fixtures::validLines())));
    const Snapshot before = Snapshot::of(*form_);
    // Stray values planted on purpose: the next dialog must not show them, which proves that the
    // form sets both fields again and does not rely on what the last one left.
    form_->OpenDialog1.fileName = QStringLiteral("/elsewhere/x.cry");
    form_->OpenDialog1.initialDir = QStringLiteral("/elsewhere");

    chooser_->answer.reset();
    form_->mmOpen->trigger();
    const Snapshot after = Snapshot::of(*form_);
    QCOMPARE(after.decoded, before.decoded);
    QCOMPARE(after.memo, before.memo);
    QCOMPARE(after.seriesCounts, before.seriesCounts);
    QVERIFY(after.saveEnabled && after.panelShown);
    QVERIFY(errors_.isEmpty());
    // The dialog is set up afresh every time.
    QCOMPARE(chooser_->shown.back().fileName, QString());
    QCOMPARE(chooser_->shown.back().initialDir, form_->ExeDir() + QStringLiteral("Data"));
}

namespace {
// Listed in the order an Open passes through, and the order counts: failureTable compares with >=,
// so Reported includes Decoded.
enum class Reached { Nothing, Decoded, Reported };
}

void TestForm1::failureTable_data()
{
    QTest::addColumn<bool>("afterSuccess");
    QTest::addColumn<QByteArray>("decoded"); // empty: the file does not exist
    QTest::addColumn<bool>("badKey");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reached");
    QTest::addColumn<QList<int>>("counts"); // per series in drawing order; empty: as before

    const QList<QByteArray> good = fixtures::validLines();
    // The second line: the cause and what to do. A wrong key reads as a
    // file of another kind, so both are named, with the INI file.
    const QString notResult
        = QStringLiteral("\nФайл не является результатом теста ZRT, или ключ ScrambleKey в файле настроек "
                         "test.ini не подходит "
                         "к нему: откройте файл, записанный программой тестирования, или проверьте ключ.");
    const QString taskRows = QStringLiteral(
        "\nСтроки заданий в файле неполны или повреждены: это не полный результат теста ZRT. Откройте другой "
        "файл результата.");
    // Each failure runs twice, once on an empty window and once over a loaded file. The second
    // pass shows that the old report survives where it should.
    for (bool afterSuccess : {false, true}) {
        const char* when = afterSuccess ? "after a success" : "first open";
        // Fills the name and the first column; the row itself must then supply the other five in
        // order: decoded, badKey, message, reached, counts.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", when, name) << afterSuccess;
        };

        // The path is known only when the test runs, so %1 stays in the message and failureTable
        // puts the path in.
        row("file missing") << QByteArray() << false
                            << "Cannot open file %1.\n" + files::ReadErrorCause(ENOENT)
                            << int(Reached::Nothing) << QList<int>{};
        // One line over the limit is refused before anything changes. openAtTheLineLimit checks
        // the other side, that exactly kMaxMemoLines lines are taken.
        row("more lines than the memo takes")
            << linesInAll(kMaxMemoLines + 1) << false << "Text exceeds memo capacity."
            << int(Reached::Nothing) << QList<int>{};
        // The key is the form's for the whole run: there is no earlier success.
        if (!afterSuccess)
            row("key invalid") << fixtures::joinLines(good) << true << "bad key." << int(Reached::Nothing)
                               << QList<int>{};
        // A bad mean leaves the old report in the memo, yet the series are already empty: five
        // zeros rather than the empty list, which would mean unchanged.
        row("mean not a number") << withLine(good, 10, "17.5x") << false
                                 << "'17.5x' is not a valid floating point value." + notResult
                                 << int(Reached::Decoded) << QList<int>{0, 0, 0, 0, 0};
        row("SD empty") << withLine(good, 11, "") << false
                        << "'' is not a valid floating point value." + notResult << int(Reached::Decoded)
                        << QList<int>{0, 0, 0, 0, 0};
        // Ten lines are those with index 0 to 9, so the mean at index 10 is missing and reads as
        // empty text.
        row("text too short for the mean")
            << firstLines(10) << false << "'' is not a valid floating point value." + notResult
            << int(Reached::Decoded) << QList<int>{0, 0, 0, 0, 0};
        // Twelve lines: the whole report, then the first task row is missing.
        row("twelve lines") << firstLines(12) << false << "'' is not a valid floating point value." + taskRows
                            << int(Reached::Reported) << QList<int>{0, 0, 0, 0, 0};
        // N+ fails before task 3 has given a point to any series, so each holds the points of
        // tasks 1 and 2. The blanks in the message belong to the field as it stands in the row.
        row("N+ of task 3") << withLine(good, 17, fixtures::taskRow(3, "2x", "0", "2")) << false
                            << "'   2x' is not a valid floating point value." + taskRows
                            << int(Reached::Reported) << QList<int>{2, 2, 2, 2, 2};
        // Here N+ of task 3 was good, and four series have their third point before N- fails; the
        // first in drawing order is still at two. The blanks in front are accepted, the one behind
        // is not.
        row("N- of task 3 with a trailing blank")
            << withLine(good, 17, fixtures::taskRow(3, "21", "0 ", "2")) << false
            << "'   0 ' is not a valid integer value." + taskRows << int(Reached::Reported)
            << QList<int>{2, 3, 3, 3, 3};
    }
}

void TestForm1::failureTable()
{
    QFETCH(bool, afterSuccess);
    QFETCH(QByteArray, decoded);
    QFETCH(bool, badKey);
    QFETCH(QString, message);
    QFETCH(int, reached);
    QFETCH(QList<int>, counts);

    if (afterSuccess)
        open(write(QStringLiteral("first.cry"), otherFile()));
    if (badKey) {
        // A form whose key is unusable: every Open fails with the key's message.
        about_.reset(); // the old form's child
        form_ = std::make_unique<TForm1>(resultfile::ScrambleKey::failing(QStringLiteral("bad key")));
        about_ = std::make_unique<TAboutBox>(form_.get());
        form_->setAboutBox(about_.get());
        auto chooser = std::make_unique<FakeChooser>();
        chooser_ = chooser.get();
        form_->setFileChooser(std::move(chooser));
        form_->show();
    }
    QVERIFY(errors_.isEmpty());
    // Taken after the form may have been replaced and the first file opened, so it holds the state
    // that the failing Open starts from.
    const Snapshot before = Snapshot::of(*form_);

    // Empty text stands for a missing file: nothing is written, and the path names a file that is
    // not there.
    const QString path = decoded.isEmpty() ? dir_->filePath(QStringLiteral("missing.cry"))
                                           : write(QStringLiteral("second.cry"), decoded);
    open(path);
    QCOMPARE(
        errors_, QStringList{QString(message).replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))});
    QCOMPARE(cursorRestoredAtError_, QList<bool>{true});
    QVERIFY(form_->meAnalysis->updatesEnabled());

    const Snapshot after = Snapshot::of(*form_);
    const bool decodedNew = reached >= int(Reached::Decoded);
    const bool reportNew = reached >= int(Reached::Reported);
    const resultfile::DecodedText text(decoded);
    QCOMPARE(after.decoded, decodedNew ? decoded : before.decoded);
    // The names change only together with the report they belong to.
    QCOMPARE(after.resultName, reportNew ? text.line(2).toByteArray() : before.resultName);
    QCOMPARE(after.subjectInfo, reportNew ? text.line(1).toByteArray() : before.subjectInfo);
    QCOMPARE(after.memo, reportNew ? reportText(decoded) : before.memo);
    QCOMPARE(after.report, reportNew ? resultfile::BuildReport(text) : before.report);
    QCOMPARE(after.seriesCounts, counts.isEmpty() ? before.seriesCounts : counts);
    // The titles stay those of the earlier file even in rows where the memo already holds the new
    // report, for example when N+ of task 3 is bad.
    QCOMPARE(after.chartTitle, before.chartTitle);
    QCOMPARE(after.chartFoot, before.chartFoot);
    QCOMPARE(after.saveEnabled, afterSuccess);
    QCOMPARE(after.panelShown, afterSuccess);
}

void TestForm1::namesStayWithTheirReport_data()
{
    QTest::addColumn<QByteArray>("second"); // decoded text of the failing Open
    QTest::addColumn<bool>("reportNew");
    QTest::newRow("regression: mean not a number") << withLine(fixtures::validLines(), 10, "x") << false;
    // Here the empty text is really written as an empty file, unlike in failureTable, where it
    // means that no file exists.
    QTest::newRow("regression: empty file") << QByteArray() << false;
    QTest::newRow("task row bad: the new report, the new names")
        << withLine(fixtures::validLines(), 17, fixtures::taskRow(3, "2x", "0", "2")) << true;
}

// Save > Analysis offers the name of the subject whose report the memo holds.
void TestForm1::namesStayWithTheirReport()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, reportNew);
    open(write(QStringLiteral("first.cry"), otherFile()));
    open(write(QStringLiteral("second.cry"), second));
    QCOMPARE(errors_.size(), 1);
    // The file whose report the memo should now hold. Both names, the report and the proposed file
    // name are all checked against this one text.
    const resultfile::DecodedText text(reportNew ? second : otherFile());
    QCOMPARE(form_->ResultName(), text.line(2).toByteArray());
    QCOMPARE(form_->SubjectInfo(), text.line(1).toByteArray());
    QCOMPARE(form_->reportBytes(), resultfile::BuildReport(text));
    form_->mmAnalysis->trigger(); // the fake dialog cancels
    QCOMPARE(form_->SaveDialog.fileName,
        exporting::AnalysisDefaultName(
            form_->workFolder(), resultfile::fromCp1251(text.line(2).toByteArray())));
}

void TestForm1::openResetsTheHoverLabel()
{
    open(write(QStringLiteral("first.cry"), fixtures::joinLines(fixtures::validLines())));
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // The points' places on screen are known only once the chart has been laid out, hence the wait
    // before one of them is used.
    QTRY_VERIFY(!form_->ChartTime->lastLayout().dataPoints.empty());
    form_->ChartTime->ChartTimeMouseMove(form_->ChartTime->lastLayout().dataPoints.at(2));
    QCOMPARE(form_->ChartTime->bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));
    // The second file fails at its mean, and the label must be reset all the same: the series are
    // empty by then, and the old numbers would belong to no point.
    for (const QByteArray& next : {otherFile(), withLine(fixtures::validLines(), 10, "x")}) {
        open(write(QStringLiteral("next.cry"), next));
        // The saved picture is drawn from this title: no numbers of the previous file.
        QCOMPARE(form_->ChartTime->bottomAxisTitle(), QStringLiteral("Номер задания"));
    }
}

void TestForm1::openAtTheLineLimit()
{
    open(write(QStringLiteral("limit.cry"), linesInAll(kMaxMemoLines)));
    QVERIFY(errors_.isEmpty());
    // The report has one line end for each line of the file, so the limit can be counted here
    // directly.
    QCOMPARE(form_->reportBytes().count("\r\n"), kMaxMemoLines);
    QCOMPARE(form_->meAnalysis->document()->blockCount(), kMaxMemoLines + 1); // and the empty last one
}

// A failed allocation is reported like any failure, and the command changes nothing.
void TestForm1::outOfMemoryReachesTheErrorBox()
{
    open(write(QStringLiteral("a.cry"), otherFile()));
    const Snapshot before = Snapshot::of(*form_);
    // The exception is thrown inside the chooser, in the middle of the Open command. It has to be
    // caught there and turned into a message; otherwise it would come out of trigger() and fail
    // the test.
    chooser_->outOfMemory = true;
    form_->mmOpen->trigger();
    QCOMPARE(errors_, QStringList{QStringLiteral("Out of memory.")});
    const Snapshot after = Snapshot::of(*form_);
    QCOMPARE(after.decoded, before.decoded);
    QCOMPARE(after.resultName, before.resultName);
    QCOMPARE(after.memo, before.memo);
    QCOMPARE(after.seriesCounts, before.seriesCounts);
    QVERIFY(after.saveEnabled && after.panelShown);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestForm1::reopeningDiscardsEditsAndDoesNotDoublePoints()
{
    const QByteArray decoded = fixtures::joinLines(fixtures::validLines());
    const QString path = write(QStringLiteral("a.cry"), decoded);
    open(path);
    form_->meAnalysis->setFocus();
    QTest::keyClicks(form_->meAnalysis, QStringLiteral("edit"));
    QVERIFY(form_->reportEdited());
    QVERIFY(form_->memoText().contains(QStringLiteral("edit")));

    open(path);
    QCOMPARE(chooser_->editsAsked, 1); // "Нет": the edits are dropped
    QVERIFY(!form_->reportEdited());
    QCOMPARE(form_->memoText(), reportText(decoded));
    // Points added without clearing the series first would give 10 here, five from each Open.
    for (const chart::Series& series : form_->ChartTime->model().series())
        QCOMPARE(series.count(), size_t(5));
    // Filling is not an edit the user can undo.
    form_->meAnalysis->undo();
    QCOMPARE(form_->memoText(), reportText(decoded));
}

void TestForm1::memoKeepsWhatItShowsExactly()
{
    // A no-break space (0xA0) stays itself; a lone CR inside a line cannot
    // live in the memo, so the report's bytes are kept beside it.
    QList<QByteArray> lines = fixtures::validLines();
    // Written as two literals because a hex escape takes in all hex digits that follow: in one
    // piece, the b would be read as part of the number.
    lines[3] = "a\xA0"
               "b";
    lines[4] = "c\rd";
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(lines)));
    QVERIFY(errors_.isEmpty());
    QVERIFY(form_->memoText().contains(QStringLiteral("a\u00A0b\r\n")));
    // The line with index 4 in the file has index 5 in the report. The CR is still inside it,
    // since only CR LF ends a line.
    QCOMPARE(resultfile::DecodedText(form_->reportBytes()).line(5).toByteArray(), QByteArray("c\rd"));
    QVERIFY(!form_->reportEdited());
}

void TestForm1::caretStaysInViewAfterTheLastLine()
{
    QList<QByteArray> lines = fixtures::validLines();
    for (int i = 0; i < 200; ++i)
        lines << "more " + QByteArray::number(i);
    open(write(QStringLiteral("long.cry"), fixtures::joinLines(lines)));
    QVERIFY(errors_.isEmpty());
    const QPlainTextEdit& memo = *form_->meAnalysis;
    QVERIFY(memo.textCursor().atEnd());
    // Waits until the text is longer than the view. Without anything to scroll, the check of the
    // caret below would hold by itself and prove nothing.
    QTRY_VERIFY(memo.verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(memo.viewport()->rect().contains(memo.cursorRect()));
}

void TestForm1::closingTheMainWindowEndsTheProgram()
{
    // Run the real loop: closing the main window must end it although the
    // About window still shows; a timer ends it with 1 otherwise.
    about_->show();
    // A zero timer puts the close off until exec() runs below, so that it is the running loop that
    // has to end.
    QTimer::singleShot(0, form_.get(), [this] { form_->close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(form_->isHidden());
    QVERIFY(form_->DecodeMemo().bytes().isEmpty());
}

void TestForm1::windowMenuByKeyboard_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Alt, Left past Open") << "left";
    QTest::newRow("Alt, Right, Right past Save") << "right";
    QTest::newRow("Alt+Space") << "alt+space";
}

// The About item, at the window menu's end, is reached without a mouse.
void TestForm1::windowMenuByKeyboard()
{
    QFETCH(QString, way);
    // Save has to be enabled because the arrow keys pass over disabled items, and the "right" way
    // expects to stop on it.
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(fixtures::validLines()))); // Save enabled
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QMenuBar* bar = form_->menuBar();
    QVERIFY(form_->windowMenuButton->focusPolicy() & Qt::TabFocus);
    QVERIFY(!form_->windowMenuButton->accessibleName().isEmpty());
    if (way == QLatin1String("alt+space")) {
        // Sent to the memo, where the focus usually is: the key must open the window menu from
        // there too.
        QTest::keyClick(form_->meAnalysis, Qt::Key_Space, Qt::AltModifier);
    } else {
        QTest::keyPress(form_.get(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(form_.get(), Qt::Key_Alt);
        QTRY_COMPARE(bar->activeAction(), form_->mmOpen);
        if (way == QLatin1String("right")) {
            QTest::keyClick(bar, Qt::Key_Right);
            QTRY_COMPARE(bar->activeAction(), form_->mmSave->menuAction());
            QTest::keyClick(bar, Qt::Key_Right);
        } else {
            QTest::keyClick(bar, Qt::Key_Left);
        }
    }
    QTRY_COMPARE(QApplication::activePopupWidget(), form_->windowMenu);
    // Up from the top: the last items, "Группа результатов..." and "О программе".
    QAction* about = form_->findChild<QAction*>(QStringLiteral("aboutItem"));
    QVERIFY(about);
    // The item is made active directly instead of by counting arrow keys, so the test does not
    // depend on how many items the menu has.
    form_->windowMenu->setActiveAction(about);
    QTest::keyClick(form_->windowMenu, Qt::Key_Return);
    QTRY_VERIFY(about_->isVisible());
    QVERIFY(errors_.isEmpty());
}

void TestForm1::aboutIsAPlainWindowOnX11()
{
    // The platform's name is a parameter, so the answers for X11 and for Windows can both be
    // checked on any machine.
    const Qt::WindowFlags x11 = TAboutBox::windowFlagsFor(QStringLiteral("xcb"));
    QCOMPARE(x11 & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(x11 & Qt::WindowCloseButtonHint);
    QVERIFY(!(x11 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(TAboutBox::windowFlagsFor(QStringLiteral("windows")) & Qt::WindowType_Mask, Qt::Dialog);
}

// A file of another key: the message the conversion gives, and below it
// the two things that can be wrong, with the INI file that holds the key.
void TestForm1::wrongKeySaysWhy()
{
    const QString file = dir_->filePath(QStringLiteral("other.cry"));
    // The last argument scrambles the file with a key other than the form's, so the form decodes
    // it into nonsense.
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(fixtures::validLines()), "otherkeyz"));
    open(file);
    QCOMPARE(errors_.size(), 1);
    const QStringList lines = errors_.front().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // The start of the line quotes whatever the wrong key made of the mean, so just its fixed
    // ending is compared.
    QVERIFY2(
        lines[0].endsWith(QStringLiteral("' is not a valid floating point value.")), qPrintable(lines[0]));
    QCOMPARE(lines[1],
        QStringLiteral(
            "Файл не является результатом теста ZRT, или ключ ScrambleKey в файле настроек test.ini "
            "не подходит к нему: откройте файл, записанный программой тестирования, или проверьте "
            "ключ."));
}

// A file that cannot be read at all: the message, and below it why, as the
// system told it.
void TestForm1::unreadableFileSaysWhy()
{
    const QString folder = dir_->filePath(QStringLiteral("folder.cry"));
    // A folder with the name of a result file: it exists, but cannot be read as a file.
    QVERIFY(QDir().mkdir(folder));
    QList<std::pair<QString, int>> cases{{folder, EISDIR}};
#if defined(_WIN32)
    // Held open by another program that shares it with nobody.
    const QString held = write(QStringLiteral("held.cry"), fixtures::joinLines(fixtures::validLines()));
    // The share mode 0 keeps others from opening the file while this handle is open. The guard
    // below closes it however the test ends, so that the temporary folder can be removed.
    const HANDLE holder = CreateFileW(QDir::toNativeSeparators(held).toStdWString().c_str(), GENERIC_READ, 0,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    const auto release = qScopeGuard([holder] { CloseHandle(holder); });
    cases.append({held, EBUSY});
#else
    if (geteuid() != 0) { // root reads everything; tst_badinput runs that as nobody
        const QString locked
            = write(QStringLiteral("locked.cry"), fixtures::joinLines(fixtures::validLines()));
        // Leaves the owner the right to write and nobody the right to read, so opening the file
        // for reading fails with EACCES.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        cases.append({locked, EACCES});
    }
#endif
    for (const auto& [path, error] : cases) {
        errors_.clear();
        open(path);
        // Both values go in with one call of arg(), so a percent sign and digit in the path would
        // not be taken for a place to fill.
        QCOMPARE(errors_,
            QStringList{QStringLiteral("Cannot open file %1.\n%2")
                            .arg(QDir::toNativeSeparators(path), files::ReadErrorCause(error))});
        // An unknown error with an empty cause would make both sides of the comparison above
        // equal; this keeps such a case from passing.
        QVERIFY(!files::ReadErrorCause(error).isEmpty());
    }
}

void TestForm1::altPrintable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << "o" << true;
    QTest::newRow("Alt+Shift+S") << int(Qt::Key_S) << int(Qt::AltModifier | Qt::ShiftModifier) << "S" << true;
    // The key is F but the text is Cyrillic: the answer must not depend on the letter being Latin.
    QTest::newRow("Alt+F on a Russian layout") << int(Qt::Key_F) << int(Qt::AltModifier) << "а" << true;
    QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << "1" << true;
    QTest::newRow("O") << int(Qt::Key_O) << int(Qt::NoModifier) << "o" << false;
    // AltGr on Windows: characters of Polish, German ... layouts.
    QTest::newRow("AltGr (Ctrl+Alt)+E")
        << int(Qt::Key_E) << int(Qt::ControlModifier | Qt::AltModifier) << "ę" << false;
    // Windows' Alt+0171 for «.
    QTest::newRow("Alt+keypad 0") << int(Qt::Key_0) << int(Qt::AltModifier | Qt::KeypadModifier) << "0"
                                  << false;
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << "" << false;
    // Tab does carry a text, but a control character and not a printable one, so it must get
    // through.
    QTest::newRow("Alt+Tab") << int(Qt::Key_Tab) << int(Qt::AltModifier) << "\t" << false;
}

void TestForm1::altPrintable()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, swallowed);
    // The event is never sent to a widget; the filter's decision is tested on its own, while
    // altLettersDoNotTypeIntoTheReport tests its effect.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(IsAltPrintable(event), swallowed);
}

// Alt+O, Alt+F, Alt+S out of a Windows habit: nothing typed, nothing edited.
void TestForm1::altLettersDoNotTypeIntoTheReport()
{
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(fixtures::validLines())));
    const QString before = form_->memoText();
    form_->meAnalysis->setFocus();
    for (const char c : {'o', 'f', 's'})
        QTest::keyClick(form_->meAnalysis, c, Qt::AltModifier);
    QCOMPARE(form_->memoText(), before);
    QVERIFY(!form_->reportEdited());
    QVERIFY(!form_->reportHasUnsavedEdits());
    // The same letter without Alt must be typed. This shows that the memo does take keys, so the
    // checks above did not pass merely because no key arrived.
    QTest::keyClick(form_->meAnalysis, 'o');
    QVERIFY(form_->reportEdited());
}

// Chosen from the keyboard or not, Open leaves the keys to the report.
void TestForm1::openLeavesTheFocusInTheReport()
{
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    open(write(QStringLiteral("a.cry"), fixtures::joinLines(fixtures::validLines())));
    QTRY_COMPARE(QApplication::focusWidget(), form_->meAnalysis);
    // Goes to whichever widget has the focus, not to the memo by name. An Open leaves the caret at
    // the end, so the letter must be the memo's last character.
    QTest::keyClick(QApplication::focusWidget(), 'x');
    QVERIFY(form_->memoText().endsWith(QStringLiteral("x")));
}

// One QApplication serves all the tests, which is why the style and the override cursor have to be
// put back after each.
QTEST_MAIN(TestForm1)
#include "tst_tform1.moc"
