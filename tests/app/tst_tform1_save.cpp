// Save > Analysis, Save > Chart and Save > PDF in the window, through the dialog seam.
#include "app/errorbox.h"
#include "app/tform1.h"
#include "clirun.h"

#include "chart/chartwidget.h"
#include "fixtures.h"
#include "gif/qimagebitmap.h"
#include "pdftools.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <deque>
#include <optional>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace app;

namespace {

// Answers the dialogs from scripts and remembers what each showed.
class ScriptedChooser : public FileChooser {
public:
    // Unlike the queues below, this answer is not used up: it serves each later Open until a test
    // replaces it. With nullopt chooseOpen reports Cancel.
    std::optional<QString> openAnswer;
    std::deque<std::optional<QString>> saveAnswers; // nullopt: Cancel
    // The queues are consumed from the front, one answer per question. A test has to script as
    // many answers as it expects questions, since a question that finds its queue empty ends the
    // whole run.
    std::deque<bool> replaceAnswers;
    std::deque<SaveEditsAnswer> editAnswers;
    std::deque<bool> createAnswers;
    std::optional<QString> printTo; // the file the print dialog prints into; nullopt: Cancel
    int printAsked = 0;
    QStringList createAsked;
    // Copies of the state as the form passed it in, taken before the scripted answer overwrites
    // fileName. So saveShown[i].fileName is the name offered, not the name chosen.
    QList<exporting::SaveDialogState> saveShown;
    QStringList replaceAsked;
    int editsAsked = 0;

    bool chooseOpen(QWidget*, FileDialogState& dialog) override
    {
        if (!openAnswer)
            return false;
        // Only the file name is changed; the rest of the dialog state goes back to the form as it
        // came.
        dialog.fileName = *openAnswer;
        return true;
    }
    bool chooseSave(QWidget*, exporting::SaveDialogState& dialog) override
    {
        // Recorded before the Cancel branch, so cancelled dialogs count too. Tests use a row of
        // nullopt answers just to collect what the form offers.
        saveShown << dialog;
        // qFatal aborts instead of returning false, because a silent Cancel would hide a dialog
        // the test did not expect.
        if (saveAnswers.empty())
            qFatal("unexpected save dialog");
        const std::optional<QString> answer = saveAnswers.front();
        saveAnswers.pop_front();
        if (!answer)
            return false;
        // Reached only when a name was chosen. After a Cancel the state is left untouched, so
        // whatever the form keeps from it is the form's own doing.
        dialog.fileName = *answer;
        return true;
    }
    bool confirmReplace(QWidget*, const QString& path) override
    {
        // The path is kept even when the answer is no, so a test can check which name was asked
        // about as well as how often.
        replaceAsked << path;
        if (replaceAnswers.empty())
            qFatal("unexpected replace question");
        const bool yes = replaceAnswers.front();
        replaceAnswers.pop_front();
        return yes;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        // Counts each time the dialog is reached, cancelled or not. A command refused before the
        // dialog leaves the number unchanged, which is how a test tells a refusal from a Cancel.
        ++printAsked;
        if (!printTo)
            return false;
        // With an output format and a file name set, QPrinter writes a PDF file and needs no real
        // printer on the machine running the test.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*printTo);
        return true;
    }
    bool askCreateFolder(QWidget*, const QString& path) override
    {
        createAsked << path;
        if (createAnswers.empty())
            qFatal("unexpected question about creating a folder");
        const bool yes = createAnswers.front();
        createAnswers.pop_front();
        return yes;
    }
    SaveEditsAnswer askSaveEdits(QWidget*) override
    {
        // There is no path to remember for this question, so a plain count is kept: 0 means the
        // form went on without asking.
        ++editsAsked;
        if (editAnswers.empty())
            qFatal("unexpected question about the report's edits");
        const SaveEditsAnswer answer = editAnswers.front();
        editAnswers.pop_front();
        return answer;
    }
};

// Plants known content at a path before a save. WriteOnly truncates an existing file, and a short
// write is fatal, so a test does not go on with a half-made precondition. The file is closed when
// f leaves scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Qt Test runs init and cleanup around every test function and around every data row, so each case
// gets its own folder, form and chooser and no row sees files or dialog state from another.
class TestForm1Save : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogStateAcrossCommands();
    void defaultNamesAreSafe();
    void unEditedReportIsTheReportByteForByte();
    void editedReportIsWhatTheMemoHolds();
    void reportOutsideTheCodePageFails();
    void chartIsTheWidgetsRenderingAsGif();
    void chartExtensionRule_data();
    void chartExtensionRule();
    void replacingAsksOnceAboutTheRealName();
    void cancelWritesNothing();
    void pdfItemAndItsDialog();
    void pdfIsTheMemoAndTheChartAsShown();
    void printIsWhatSavePdfWrites();
    void pdfExtensionRule_data();
    void pdfExtensionRule();
    void noBringsTheDialogBack_data();
    void noBringsTheDialogBack();
    void failuresKeepTheOldFile_data();
    void failuresKeepTheOldFile();
    void missingResultsFolder_data();
    void missingResultsFolder();
    void writeFailuresSayWhy_data();
    void writeFailuresSayWhy();
    void noChartAfterAFailedOpen_data();
    void noChartAfterAFailedOpen();
    void editQuestion_data();
    void editQuestion();
    void noQuestionWithoutUnsavedEdits();

private:
    // Only joins the name to the test folder; nothing is created or checked. Names such as
    // "missing/r.txt" therefore stay paths into a folder that does not exist.
    QString path(const QString& name) const { return dir_->filePath(name); }
    void open(const QByteArray& decoded);

    // Declared before the form, so if both are still alive at destruction the form goes first and
    // the folder is removed after it. Between tests, the next init replaces the folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    // A view of the chooser handed over to the form in init, not an owner. It must not be used
    // after cleanup has reset the form.
    ScriptedChooser* chooser_ = nullptr;
    // Collects, in order, the texts passed to the error box, which is replaced in init. Tests that
    // expect a message compare the whole list, so an extra message fails them as well.
    QStringList errors_;
};

void TestForm1Save::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    errors_.clear();
    // Installed before the form is built, so an error raised during construction is collected too.
    // The lambda holds this, which is why cleanup puts an empty handler back.
    SetErrorBox([this](const QString& text) { errors_ << text; });
    form_ = std::make_unique<TForm1>(
        resultfile::ScrambleKey::fromText(fixtures::kKey, QStringLiteral("t.ini")));
    auto chooser = std::make_unique<ScriptedChooser>();
    // The raw pointer has to be taken before the move below, which leaves the local unique_ptr
    // empty.
    chooser_ = chooser.get();
    form_->setFileChooser(std::move(chooser));
    form_->show();
    // Every test starts with a complete, valid result loaded in the memo and the chart. This also
    // sets openAnswer and leaves in.cry in the test folder, which the folder listings further down
    // take into account.
    open(fixtures::joinLines(fixtures::validLines()));
    QVERIFY(errors_.isEmpty());
}

void TestForm1Save::cleanup()
{
    // The form goes while the error handler is still in place, so a message from its destruction
    // lands in errors_ rather than in a handler already cleared.
    form_.reset();
    SetErrorBox({});
    // An override cursor is application-wide and outlives the form. Checking here catches a
    // command that set a busy cursor and returned by some path without restoring it, whichever
    // test ran it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Goes through the real Open command: writes the decoded bytes as a result file, scripts the
// dialog and triggers the menu action. The name is the same each time, so a second call overwrites
// the first in.cry. If the memo has unsaved edits, the caller must script editAnswers first.
void TestForm1Save::open(const QByteArray& decoded)
{
    const QString file = path(QStringLiteral("in.cry"));
    QVERIFY(fixtures::writeResultFile(file, decoded));
    chooser_->openAnswer = file;
    form_->mmOpen->trigger();
}

void TestForm1Save::dialogStateAcrossCommands()
{
    const QString exe = form_->ExeDir();
    // The result name from the file. The offered file name is this plus " ZRT" and the extension,
    // so here "ZRT" appears twice: "Сидоров ZRT ZRT.txt".
    const QString name = QStringLiteral("Сидоров ZRT");
    // Three cancelled dialogs in the order Analysis, Chart, Analysis show which parts of the state
    // carry over from one command to the next.
    chooser_->saveAnswers = {std::nullopt, std::nullopt, std::nullopt};
    form_->mmAnalysis->trigger();
    form_->mmChart->trigger();
    form_->mmAnalysis->trigger();
    QCOMPARE(chooser_->saveShown.size(), 3);
    const auto& first = chooser_->saveShown[0];
    QCOMPARE(first.title, QStringLiteral("Запись результатов анализа в txt.файл"));
    QCOMPARE(first.fileName, exe + "Results/" + name + " ZRT.txt");
    // Analysis does not set a starting folder of its own, so the first dialog of the run has none.
    // The Chart command sets it, and the third dialog below inherits it.
    QCOMPARE(first.initialDir, QString());
    const auto& second = chooser_->saveShown[1];
    QCOMPARE(second.title, QStringLiteral("Запись графика в gif-файл"));
    QCOMPARE(second.fileName, exe + "Results/" + name + " ZRT.gif");
    QCOMPARE(second.initialDir, exe + "Results");
    QVERIFY(second.overwritePrompt);
    // A cancelled Save > Chart still leaves its folder for the next command.
    const auto& third = chooser_->saveShown[2];
    QCOMPARE(third.title, first.title);
    QCOMPARE(third.fileName, first.fileName);
    QCOMPARE(third.initialDir, exe + "Results");
    QVERIFY(errors_.isEmpty());
}

// The result name comes out of the opened file and must not steer the path offered. Each slash
// becomes an underscore while the dots stay: "../../etc/x" gives ".._.._etc_x", a single name
// inside Results.
void TestForm1Save::defaultNamesAreSafe()
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[2] = "../../etc/x";
    open(fixtures::joinLines(lines));
    chooser_->saveAnswers = {std::nullopt};
    form_->mmAnalysis->trigger();
    QCOMPARE(chooser_->saveShown.back().fileName, form_->ExeDir() + "Results/.._.._etc_x ZRT.txt");
}

void TestForm1Save::unEditedReportIsTheReportByteForByte()
{
    // A lone CR and LF inside report lines cannot live in the memo as themselves.
    QList<QByteArray> lines = fixtures::validLines();
    lines[3] = "lone\rCR";
    lines[4] = "lone\nLF";
    // Byte A0 is the no-break space in Windows-1251. Qt's plain text of a document turns it into
    // an ordinary space, so this line too would come back changed if the report were taken from
    // the memo.
    lines[5] = "no-break\xa0space";
    const QByteArray decoded = fixtures::joinLines(lines);
    open(decoded);
    const QString out = path(QStringLiteral("report"));
    chooser_->saveAnswers = {out};
    form_->mmAnalysis->trigger();
    QVERIFY(errors_.isEmpty());
    // The expectation is built from the decoded bytes without passing through the form. The
    // comparison holds only if an unedited save writes the same report and not the memo's version
    // of it.
    const QByteArray expected = resultfile::BuildReport(resultfile::DecodedText(decoded));
    QCOMPARE(fixtures::readFile(out), expected);
    // Only real line ends count: the lone CR and the lone LF planted above are not CR LF pairs, so
    // they neither add to the 22 nor get widened into pairs.
    QCOMPARE(fixtures::readFile(out).count("\r\n"), qsizetype(22));
    QVERIFY(!QFile::exists(out + ".txt")); // no extension added
}

void TestForm1Save::editedReportIsWhatTheMemoHolds()
{
    QPlainTextEdit* memo = form_->meAnalysis;
    // A cursor on the document edits it directly, without keyboard focus, and still counts as an
    // edit of the report.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QStringLiteral("Правка "));
    // Remove the final line break: the file then ends without one.
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    const QString out = path(QStringLiteral("edited.txt"));
    chooser_->saveAnswers = {out};
    form_->mmAnalysis->trigger();
    QVERIFY(errors_.isEmpty());
    const QByteArray bytes = fixtures::readFile(out);
    // The file must hold Windows-1251 bytes, so the expected start is converted before comparing.
    // The typed word runs straight on into the report's own first word.
    QVERIFY(bytes.startsWith(resultfile::toCp1251(QStringLiteral("Правка Результаты")).value()));
    QVERIFY(bytes.endsWith("line 21"));
    // One less than the 22 line ends of a full report, because the final break was deleted above
    // and the save must not put it back.
    QCOMPARE(bytes.count("\r\n"), qsizetype(21));
    // Each break is CR LF, so even an empty line reads "\r\n\r\n" and two LFs are never
    // neighbours. A pair of them would mean a break had been written bare.
    QVERIFY(!bytes.contains("\n\n"));
}

void TestForm1Save::reportOutsideTheCodePageFails()
{
    const QString out = path(QStringLiteral("r.txt"));
    writeFile(out, "old");
    // A fresh cursor stands at the start of the document, so the character that cannot be encoded
    // is the first one in the report.
    QTextCursor(form_->meAnalysis->document()).insertText(QStringLiteral("中"));
    chooser_->saveAnswers = {out};
    form_->mmAnalysis->trigger();
    QCOMPARE(errors_,
        QStringList{QStringLiteral("Отчёт содержит символы, которых нет в кодировке Windows-1251 (первый: "
                                   "«中»); файл не записан.")});
    QCOMPARE(fixtures::readFile(out), QByteArray("old"));
    QVERIFY(chooser_->replaceAsked.isEmpty());
}

void TestForm1Save::chartIsTheWidgetsRenderingAsGif()
{
    // The hover read-out's label is part of the saved picture.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Runs the event loop until the layout has data points, since the next line takes a mouse
    // position from it.
    QTRY_VERIFY(!form_->ChartTime->lastLayout().dataPoints.empty());
    // Calls the hover handler directly with the position of the third point, so the result does
    // not depend on where the real pointer is. The label it sets stays for both the save and the
    // rendering below.
    form_->ChartTime->ChartTimeMouseMove(form_->ChartTime->lastLayout().dataPoints.at(2));
    QCOMPARE(form_->ChartTime->bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));
    const QString out = path(QStringLiteral("chart.gif"));
    chooser_->saveAnswers = {out};
    form_->mmChart->trigger();
    QVERIFY(errors_.isEmpty());
    // Rendered again after the save, with the hover label unchanged. Comparing encoded bytes works
    // because the same state gives the same picture and the same GIF.
    const QImage rendered = form_->ChartTime->renderImage();
    QCOMPARE(rendered.size(), QSize(1023, 369));
    QCOMPARE(fixtures::readFile(out), gif::encodeGif(rendered));
    // Reads the file through Qt's own GIF reader, a check on the encoder that does not rely on the
    // encoder itself.
    const QImage back(out, "GIF");
    QCOMPARE(back.size(), QSize(1023, 369));
}

// ".gif" is appended unless the name already ends in exactly that, in lower case. A different
// ending is kept and extended: "graph.txt" becomes "graph.txt.gif", and "graph.GIF" becomes
// "graph.GIF.gif".
void TestForm1Save::chartExtensionRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("graph") << "graph"
                           << "graph.gif";
    QTest::newRow("graph.gif") << "graph.gif"
                               << "graph.gif";
    QTest::newRow("graph.GIF") << "graph.GIF"
                               << "graph.GIF.gif";
    QTest::newRow("graph.txt") << "graph.txt"
                               << "graph.txt.gif";
}

void TestForm1Save::chartExtensionRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    chooser_->saveAnswers = {path(typed)};
    form_->mmChart->trigger();
    QVERIFY(errors_.isEmpty());
    // The whole list of matching files is compared, so a second file left under the name as typed
    // would fail the row too.
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("graph*")}, QDir::Files), QStringList{written});
}

void TestForm1Save::replacingAsksOnceAboutTheRealName()
{
    const QString txt = path(QStringLiteral("a.txt")), gif = path(QStringLiteral("graph.gif"));
    writeFile(txt, "old txt");
    writeFile(gif, "old gif");
    // First save of the run, before any Save > Chart: it asks all the same.
    chooser_->saveAnswers = {txt, std::nullopt}; // "Нет", then Cancel in the dialog shown again
    chooser_->replaceAnswers = {false};
    form_->mmAnalysis->trigger();
    QCOMPARE(fixtures::readFile(txt), QByteArray("old txt"));
    chooser_->saveAnswers = {txt};
    chooser_->replaceAnswers = {true};
    form_->mmAnalysis->trigger();
    QVERIFY(fixtures::readFile(txt).startsWith(fixtures::validLines()[0]));
    // Typed "graph": the question is about graph.gif, the file really written.
    chooser_->saveAnswers = {path(QStringLiteral("graph"))};
    chooser_->replaceAnswers = {true};
    form_->mmChart->trigger();
    // Two questions about a.txt, one declined and one accepted, then one about graph.gif although
    // "graph" was typed. The extension has to be added before the check for an existing file.
    QCOMPARE(chooser_->replaceAsked, (QStringList{txt, txt, gif}));
    QVERIFY(fixtures::readFile(gif).startsWith("GIF87a"));
    // A new name is not asked about.
    chooser_->saveAnswers = {path(QStringLiteral("new.gif"))};
    form_->mmChart->trigger();
    QCOMPARE(chooser_->replaceAsked.size(), 3);
#if !defined(_WIN32) // symbolic links need a privilege there
    // regression: a dangling link is an existing name; declined, nothing is
    // created where it points.
    const QString link = path(QStringLiteral("link.txt"));
    const QString target = path(QStringLiteral("elsewhere.txt"));
    // The link's target does not exist, and QFileInfo::exists follows links, so it answers false
    // for this name. The question comes only if the link itself is looked at.
    QCOMPARE(::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    chooser_->saveAnswers = {link, std::nullopt};
    chooser_->replaceAnswers = {false};
    form_->mmAnalysis->trigger();
    QCOMPARE(chooser_->replaceAsked.size(), 4);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(errors_.isEmpty());
    // A FIFO nobody reads fails at once instead of hanging the window.
    const QString fifo = path(QStringLiteral("fifo.txt"));
    // Opening a FIFO for writing normally blocks until some process opens it for reading, which
    // would freeze the window. The name exists, so the replace question comes first and is
    // answered with yes.
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    chooser_->saveAnswers = {fifo};
    chooser_->replaceAnswers = {true};
    form_->mmAnalysis->trigger();
    QCOMPARE(errors_, QStringList{QStringLiteral("Cannot create file ") + fifo + '.'});
    errors_.clear();
#endif
    QVERIFY(errors_.isEmpty());
}

void TestForm1Save::noBringsTheDialogBack_data()
{
    QTest::addColumn<bool>("chart"); // Save > Chart, else Save > Analysis
    QTest::addColumn<QString>("secondAnswer"); // in the dialog shown again; empty: Cancel
    QTest::addColumn<QList<bool>>("replaceAnswers");
    QTest::addColumn<QString>("written"); // the file replaced or made; empty: none
    for (const bool chart : {false, true}) {
        const QString old = chart ? QStringLiteral("old.gif") : QStringLiteral("old.txt");
        const char* command = chart ? "chart" : "analysis";
        // Each row gives the whole script after the first "no": the second answer of the save
        // dialog, the queue of replace answers, and the one file that may have changed at the end.
        QTest::addRow("%s: Нет, then Cancel", command)
            << chart << QString() << QList<bool>{false} << QString();
        QTest::addRow("%s: Нет, then another name", command)
            << chart << (chart ? QStringLiteral("new.gif") : QStringLiteral("new.txt")) << QList<bool>{false}
            << (chart ? QStringLiteral("new.gif") : QStringLiteral("new.txt"));
        QTest::addRow("%s: Нет, then the same name and Да", command)
            << chart << old << QList<bool>{false, true} << old;
    }
}

void TestForm1Save::noBringsTheDialogBack()
{
    QFETCH(bool, chart);
    QFETCH(QString, secondAnswer);
    QFETCH(QList<bool>, replaceAnswers);
    QFETCH(QString, written);
    // Save > Chart is given the name without ".gif": the question is about
    // old.gif, the dialog comes back with the name as typed.
    const QString oldFile = path(chart ? QStringLiteral("old.gif") : QStringLiteral("old.txt"));
    const QString typed = chart ? path(QStringLiteral("old")) : oldFile;
    writeFile(oldFile, "old");
    // The first answer is the existing file. The second is used only if the dialog really comes
    // back, and an empty column stands for Cancel there.
    chooser_->saveAnswers
        = {typed, secondAnswer.isEmpty() ? std::nullopt : std::optional(path(secondAnswer))};
    chooser_->replaceAnswers.assign(replaceAnswers.begin(), replaceAnswers.end());
    (chart ? form_->mmChart : form_->mmAnalysis)->trigger();
    QVERIFY(errors_.isEmpty());
    // Empty queues show that every scripted question was asked; a question too many would already
    // have aborted. Together they fix the exact number of dialogs.
    QVERIFY(chooser_->saveAnswers.empty() && chooser_->replaceAnswers.empty());
    QCOMPARE(chooser_->saveShown.size(), 2);
    // The dialog returns with what the user typed and not with the completed name: for the chart
    // it shows ".../old" although the question was about ".../old.gif".
    QCOMPARE(chooser_->saveShown[1].fileName, typed);
    QCOMPARE(chooser_->saveShown[1].title, chooser_->saveShown[0].title);
    QCOMPARE(chooser_->replaceAsked.front(), oldFile);
    // Both candidate files are checked in every row. In "Нет, then another name" new.gif must
    // start with the GIF signature while old.gif still reads "old"; after Cancel, new.gif must not
    // exist, which readFile reports as "<missing>".
    for (const QString& name : {QStringLiteral("old"), QStringLiteral("new")}) {
        const QString file = path(name + (chart ? QStringLiteral(".gif") : QStringLiteral(".txt")));
        const QByteArray bytes = fixtures::readFile(file);
        if (QFileInfo(file).fileName() == written)
            QVERIFY2(
                bytes.startsWith(chart ? QByteArray("GIF87a") : fixtures::validLines()[0]), qPrintable(file));
        else
            QCOMPARE(bytes, name == QLatin1String("old") ? QByteArray("old") : QByteArray("<missing>"));
    }
}

void TestForm1Save::cancelWritesNothing()
{
    chooser_->saveAnswers = {std::nullopt, std::nullopt, std::nullopt};
    form_->mmAnalysis->trigger();
    form_->mmChart->trigger();
    form_->mmPdf->trigger();
    // in.cry is the input written by init. Any other name here would be an output or a temporary
    // file made before the user had agreed to a name.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("in.cry")});
    QVERIFY(errors_.isEmpty());
}

void TestForm1Save::failuresKeepTheOldFile_data()
{
    // Matched against the text of the menu item, so these strings must stay equal to the captions
    // in the Save menu.
    QTest::addColumn<QString>("command"); // Save's item
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<QString>("message"); // %1: the full path
    const QString missing
        = QStringLiteral("Cannot create file %1.\nТакой папки нет: выберите существующую папку.");
    const QString folder = QStringLiteral(
        "Cannot create file %1.\nПод этим именем уже есть папка: выберите другое имя файла.");
    QTest::newRow("analysis: folder missing") << "Analysis"
                                              << "missing/r.txt" << missing;
    QTest::newRow("chart: folder missing") << "Chart"
                                           << "missing/c.gif" << missing;
    QTest::newRow("pdf: folder missing") << "PDF"
                                         << "missing/r.pdf" << missing;
    // One clear message, no question about replacing it.
    QTest::newRow("analysis: a folder of that name") << "Analysis"
                                                     << "sub" << folder;
    // arg fills %1 with "%1.gif" and so leaves a placeholder for the test body. With "sub" as the
    // target the final message names ".../sub.gif", the folder that is really in the way.
    QTest::newRow("regression: chart: a folder at the name with .gif") << "Chart"
                                                                       << "sub" << folder.arg("%1.gif");
    QTest::newRow("pdf: a folder of that name") << "PDF"
                                                << "sub.pdf" << folder;
}

void TestForm1Save::failuresKeepTheOldFile()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // All three folders are made for every row, so one expected listing at the end fits them all.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub.gif")));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub.pdf")));
    const QString full = path(target);
    chooser_->saveAnswers = {full};
    // A spare answer. If the question were asked by mistake, the test would fail on the
    // replaceAsked check below with a readable message instead of aborting.
    chooser_->replaceAnswers = {true};
    const QList<QAction*> items = form_->mmSave->actions();
    const auto item
        = std::find_if(items.cbegin(), items.cend(), [&](QAction* a) { return a->text() == command; });
    QVERIFY(item != items.cend());
    (*item)->trigger();
    QCOMPARE(errors_, QStringList{message.arg(full)});
    QVERIFY(chooser_->replaceAsked.isEmpty());
    // Hidden entries are included, so a temporary file left behind by a failed save shows up here
    // as well.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{"in.cry", "sub", "sub.gif", "sub.pdf"}));
}

void TestForm1Save::missingResultsFolder_data()
{
    QTest::addColumn<bool>("create");
    QTest::newRow("Да: made, and the file saved into it") << true;
    QTest::newRow("Нет: the dialog starts in an existing folder") << false;
}

// A fresh install without Results: the first save never fails on the name offered.
void TestForm1Save::missingResultsFolder()
{
    QFETCH(bool, create);
    // The trailing slash is part of the value, as "Results" is appended to it directly.
    const QString work = path(QStringLiteral("install/"));
    QVERIFY(QDir().mkpath(work));
    form_->setWorkFolder(work);
    const QString results = work + QStringLiteral("Results");
    // A single answer for two commands: a second question about the folder would abort the run, so
    // the form has to remember the decision, a "no" included.
    chooser_->createAnswers = {create};
    chooser_->saveAnswers = {std::nullopt, std::nullopt};
    form_->mmAnalysis->trigger();
    form_->mmChart->trigger(); // asked once only
    QCOMPARE(chooser_->createAsked, QStringList{results});
    QCOMPARE(QFileInfo(results).isDir(), create);
    const QString analysis = chooser_->saveShown[0].fileName, chart = chooser_->saveShown[1].fileName;
    QCOMPARE(QFileInfo(analysis).fileName(), QStringLiteral("Сидоров ZRT ZRT.txt"));
    // Holds for both rows: whatever the user answered, the folder in the offered name already
    // exists, so accepting the name unchanged cannot fail for want of a folder.
    QVERIFY2(QFileInfo(QFileInfo(analysis).absolutePath()).isDir(), qPrintable(analysis));
    QVERIFY2(
        QFileInfo(chooser_->saveShown[1].initialDir).isDir(), qPrintable(chooser_->saveShown[1].initialDir));
    QCOMPARE(QFileInfo(chart).absolutePath(), QFileInfo(analysis).absolutePath());
    if (create) {
        QCOMPARE(analysis, results + QStringLiteral("/Сидоров ZRT ZRT.txt"));
        // Accepts the offered name as it stands, the simplest thing a user can do, and expects the
        // file to appear with no error.
        chooser_->saveAnswers = {analysis};
        form_->mmAnalysis->trigger();
        QVERIFY(QFileInfo::exists(analysis));
    } else {
        // After a "no" the offered folder lies outside the work folder altogether, not in some
        // other place within it.
        QVERIFY(!analysis.startsWith(work));
    }
    QVERIFY(errors_.isEmpty());
}

namespace {
// Passed through the test table as int and cast back in the test body.
enum class Unwritable { FullDisk, ReadOnlyFolder, ReadOnlyFile };
}

void TestForm1Save::writeFailuresSayWhy_data()
{
    QTest::addColumn<int>("where");
    QTest::addColumn<QString>("message"); // %1: the path
    // This message has no %1, because the file was opened and only the writing failed. The arg
    // call in the test then leaves the text as it is, and Qt just logs a warning.
    QTest::newRow("full disk (ENOSPC)") << int(Unwritable::FullDisk)
                                        << "Stream write error.\nДиск заполнен: освободите место на диске "
                                           "или сохраните файл на другой диск.";
    QTest::newRow("read-only folder (EACCES)")
        << int(Unwritable::ReadOnlyFolder)
        << "Cannot create file %1.\nНет прав на запись в эту папку: сохраните файл в другую папку "
           "(например, в «Документы») или попросите администратора открыть её для записи.";
    QTest::newRow("read-only file") << int(Unwritable::ReadOnlyFile)
                                    << "Cannot create file %1.\nФайл защищён от записи или открыт в другой "
                                       "программе: закройте её или снимите с файла атрибут «Только чтение», "
                                       "или сохраните под другим именем.";
}

// Below the message the user is told why and what to do.
void TestForm1Save::writeFailuresSayWhy()
{
    QFETCH(int, where);
    QFETCH(QString, message);
    QString target;
    switch (Unwritable(where)) {
    case Unwritable::FullDisk:
#if defined(_WIN32)
        QSKIP("no /dev/full");
#else
        // On Linux this device opens normally and fails each write with ENOSPC, which gives a full
        // disk without filling one. It exists already, so the replace question is asked and the
        // scripted yes is used.
        target = QStringLiteral("/dev/full");
        break;
#endif
    case Unwritable::ReadOnlyFolder: {
#if defined(_WIN32)
        QSKIP("a folder's read-only attribute does not keep files out of it on Windows");
#else
        // Root is not held back by permission bits, so the save would succeed and there would be
        // no failure to look at.
        if (geteuid() == 0)
            QSKIP("root writes into any folder");
#endif
        const QString folder = path(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        // Read and execute without write: the folder can be entered and looked into, but no file
        // can be created in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Under wine run by root the folder stays writable: nothing to see then.
        if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into a read-only folder");
        }
        target = folder + QStringLiteral("/r.txt");
        break;
    }
    case Unwritable::ReadOnlyFile:
        target = path(QStringLiteral("protected.txt"));
        writeFile(target, "old");
        // The folder stays writable, so on Linux a new file could still be renamed over this one.
        // Expecting an error means that the protection of the file itself must be respected.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
        break;
    }
    chooser_->saveAnswers = {target};
    chooser_->replaceAnswers = {true};
    form_->mmAnalysis->trigger();
    QCOMPARE(errors_, QStringList{message.arg(target)});
}

void TestForm1Save::noChartAfterAFailedOpen_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("bad");
    // The numbers are zero-based indexes into validLines. Each row spoils one value the chart
    // needs: the mean, the standard deviation, or a count in a task row.
    QTest::newRow("regression: mean not a number") << 10 << QByteArray("x");
    QTest::newRow("regression: SD empty") << 11 << QByteArray();
    QTest::newRow("regression: N+ of task 3") << 17 << fixtures::taskRow(3, "2x", "0", "2");
}

// An empty or partial chart under the previous subject's title is never
// written for a real one; the report stays the user's to save.
void TestForm1Save::noChartAfterAFailedOpen()
{
    QFETCH(int, line);
    QFETCH(QByteArray, bad);
    const QString gif = path(QStringLiteral("good.gif")), pdf = path(QStringLiteral("good.pdf"));
    // Answers are taken in order, so the GIF name goes to the chart command and the PDF name to
    // the one after it.
    chooser_->saveAnswers = {gif, pdf};
    form_->mmChart->trigger();
    form_->mmPdf->trigger();
    QVERIFY(form_->chartComplete());
    // Kept in memory so that the refused saves below can be shown to have left both files
    // identical, byte for byte.
    const QByteArray goodGif = fixtures::readFile(gif), goodPdf = fixtures::readFile(pdf);

    QList<QByteArray> lines = fixtures::validLines();
    lines[1] = "Subject B";
    lines[2] = "Result B";
    lines[line] = bad;
    // Fails part of the way: one error is reported and the chart is marked incomplete, while the
    // memo still holds a report that can be saved further down.
    open(fixtures::joinLines(lines));
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!form_->chartComplete());
    errors_.clear();
    // The count before the refused commands. saveAnswers is empty at this point, so a dialog
    // opened by either of them would abort the run anyway.
    const int shown = int(chooser_->saveShown.size());
    form_->mmChart->trigger();
    form_->mmPdf->trigger();
    const QString refusal = QString::fromUtf16(kChartIncomplete) + '.';
    QCOMPARE(errors_, (QStringList{refusal, refusal}));
    QCOMPARE(chooser_->saveShown.size(), shown); // refused before the dialog
    QCOMPARE(fixtures::readFile(gif), goodGif);
    QCOMPARE(fixtures::readFile(pdf), goodPdf);
    errors_.clear();
    const QString txt = path(QStringLiteral("report.txt"));
    chooser_->saveAnswers = {txt};
    form_->mmAnalysis->trigger();
    QVERIFY(errors_.isEmpty());
    QVERIFY(QFileInfo::exists(txt));

    // A file opened completely brings both back.
    open(fixtures::joinLines(fixtures::validLines()));
    QVERIFY(form_->chartComplete());
    chooser_->saveAnswers = {gif};
    chooser_->replaceAnswers = {true};
    form_->mmChart->trigger();
    QVERIFY(errors_.isEmpty());
}

namespace {
// The answer to the question together with what happens in the save dialog after a yes: a yes
// leads to three different ends, depending on whether that save works.
enum class EditAnswer { Yes, YesThenCancel, YesThenFailure, No, Cancel };
}

void TestForm1Save::editQuestion_data()
{
    QTest::addColumn<bool>("closing"); // else Open
    QTest::addColumn<int>("answer");
    // Whether Open or close is carried through. It is true only when the edits were really written
    // or the user gave them up; a cancelled or failed save stops the command just as "Отмена"
    // does.
    QTest::addColumn<bool>("goesOn");
    for (const bool closing : {false, true}) {
        const char* command = closing ? "close" : "open";
        QTest::addRow("%s: Да, saved", command) << closing << int(EditAnswer::Yes) << true;
        QTest::addRow("%s: Да, the save dialog cancelled", command)
            << closing << int(EditAnswer::YesThenCancel) << false;
        QTest::addRow("%s: Да, the save fails", command)
            << closing << int(EditAnswer::YesThenFailure) << false;
        QTest::addRow("%s: Нет", command) << closing << int(EditAnswer::No) << true;
        QTest::addRow("%s: Отмена", command) << closing << int(EditAnswer::Cancel) << false;
    }
}

// A conclusion typed into the report is never dropped without a question.
void TestForm1Save::editQuestion()
{
    QFETCH(bool, closing);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    const QString conclusion = QStringLiteral("Conclusion: within the norm"); // typed: ASCII keys
    form_->meAnalysis->setFocus();
    // Sends real key events, so the text arrives as user typing and lands on the memo's undo
    // stack, which is needed at the end.
    QTest::keyClicks(form_->meAnalysis, conclusion);
    QVERIFY(form_->reportHasUnsavedEdits());
    const QString typed = form_->memoText();

    const QString out = path(QStringLiteral("conclusion.txt"));
    switch (EditAnswer(answer)) {
    case EditAnswer::Yes:
        chooser_->editAnswers = {SaveEditsAnswer::Save};
        chooser_->saveAnswers = {out};
        break;
    case EditAnswer::YesThenCancel:
        chooser_->editAnswers = {SaveEditsAnswer::Save};
        chooser_->saveAnswers = {std::nullopt};
        break;
    case EditAnswer::YesThenFailure:
        chooser_->editAnswers = {SaveEditsAnswer::Save};
        // The folder does not exist, so the save reports one error. The form must treat that like
        // a Cancel, since the edits are still only in the memo.
        chooser_->saveAnswers = {path(QStringLiteral("missing/conclusion.txt"))};
        break;
    case EditAnswer::No:
        chooser_->editAnswers = {SaveEditsAnswer::Discard};
        break;
    case EditAnswer::Cancel:
        chooser_->editAnswers = {SaveEditsAnswer::Cancel};
        break;
    }
    QList<QByteArray> other = fixtures::validLines();
    other[1] = "Subject B";
    const QString next = path(QStringLiteral("next.cry"));
    // Written directly and not through open(), because the Open command must be triggered only in
    // the rows that are not about closing.
    QVERIFY(fixtures::writeResultFile(next, fixtures::joinLines(other)));
    chooser_->openAnswer = next;
    if (closing)
        form_->close();
    else
        form_->mmOpen->trigger();

    QCOMPARE(chooser_->editsAsked, 1);
    QVERIFY(chooser_->editAnswers.empty() && chooser_->saveAnswers.empty());
    QCOMPARE(errors_.size(), EditAnswer(answer) == EditAnswer::YesThenFailure ? 1 : 0);
    // Decoding the file and comparing it with the memo text taken before the command shows that
    // the edits were saved before the new result replaced them.
    if (EditAnswer(answer) == EditAnswer::Yes)
        QCOMPARE(resultfile::fromCp1251(fixtures::readFile(out)), typed);
    else
        QVERIFY(!QFileInfo::exists(out));
    if (closing)
        QCOMPARE(form_->isVisible(), !goesOn);
    // Stopped: the edits stay, and the next attempt asks again.
    QCOMPARE(form_->memoText() == typed, !(goesOn && !closing));
    if (!goesOn)
        QVERIFY(form_->reportHasUnsavedEdits());
    else if (!closing)
        QVERIFY(!form_->reportHasUnsavedEdits()); // the new report
    if (!goesOn && !closing) {
        // Works only if the stopped command left the document alone. Reloading the same text into
        // the memo would pass the comparison above but lose the undo history.
        form_->meAnalysis->undo(); // the typing is still the user's to undo
        QVERIFY(form_->memoText() != typed);
    }
}

void TestForm1Save::noQuestionWithoutUnsavedEdits()
{
    // Unedited: Open and close go on as before, without a word.
    open(fixtures::joinLines(fixtures::validLines()));
    QVERIFY(!form_->reportHasUnsavedEdits());
    // Edited, then saved: nothing is left to lose.
    QTest::keyClicks(form_->meAnalysis, QStringLiteral("x"));
    QVERIFY(form_->reportHasUnsavedEdits());
    const QString out = path(QStringLiteral("saved.txt"));
    chooser_->saveAnswers = {out};
    form_->mmAnalysis->trigger();
    // Two separate flags: saving clears the unsaved state that triggers the question, but not the
    // edited state that decides whether a save writes the memo or the original report.
    QVERIFY(!form_->reportHasUnsavedEdits());
    QVERIFY(form_->reportEdited()); // a later save still writes the edits
    form_->close();
    QVERIFY(!form_->isVisible());
    // editAnswers is empty as well, so a question on close would have aborted before this line.
    QCOMPARE(chooser_->editsAsked, 0);
    QVERIFY(errors_.isEmpty());
}

void TestForm1Save::pdfItemAndItsDialog()
{
    // The third item of Save, after Chart.
    QCOMPARE(form_->mmSave->actions(),
        (QList<QAction*>{form_->mmAnalysis, form_->mmChart, form_->mmPdf, form_->mmPrint}));
    QCOMPARE(form_->mmPdf->text(), QStringLiteral("PDF"));
    QVERIFY(form_->mmPdf->isEnabled());

    // Chart, PDF and Analysis are cancelled in that order, so saveShown[1] is the PDF dialog and
    // saveShown[2] shows what the PDF command left in the shared state.
    chooser_->saveAnswers = {std::nullopt, std::nullopt, std::nullopt};
    form_->mmChart->trigger();
    form_->mmPdf->trigger();
    form_->mmAnalysis->trigger();
    const exporting::SaveDialogState& pdf = chooser_->saveShown[1];
    QCOMPARE(pdf.title, QStringLiteral("Запись отчёта и графика в pdf-файл"));
    QCOMPARE(pdf.fileName, form_->ExeDir() + QStringLiteral("Results/Сидоров ZRT ZRT.pdf"));
    QCOMPARE(pdf.filter, QString::fromUtf8(exporting::SaveDialogState::kPdfFilter));
    QCOMPARE(SaveFilter(pdf).qtNameFilter(), QStringLiteral("PDF files (*.pdf) (*.pdf)"));
    // Its filter is for its own use: the next command shows the shared one again.
    QCOMPARE(chooser_->saveShown[2].filter, QString::fromUtf8(exporting::SaveDialogState::kFilter));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("in.cry")});
    QVERIFY(errors_.isEmpty());
}

void TestForm1Save::pdfIsTheMemoAndTheChartAsShown()
{
#if defined(_WIN32)
    QSKIP("the document is read back with poppler-utils, Linux programs; the Linux run does it");
#endif
    // The hover label on the chart, and an edit with characters Windows-1251 lacks.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTRY_VERIFY(!form_->ChartTime->lastLayout().dataPoints.empty());
    form_->ChartTime->ChartTimeMouseMove(form_->ChartTime->lastLayout().dataPoints.at(2));
    const QString typed = QStringLiteral("Правка: Ωμέγα → ≤ 中");
    QTextCursor cursor(form_->meAnalysis->document());
    // The paragraph separator ends the typed text, so it becomes a line of its own above the
    // report instead of joining its first line.
    cursor.insertText(typed + QChar::ParagraphSeparator);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("последняя строка"));

    const QString out = path(QStringLiteral("report.pdf"));
    chooser_->saveAnswers = {out};
    form_->mmPdf->trigger();
    QVERIFY(errors_.isEmpty());
    const QMap<QString, QString> info = fixtures::pdfInfo(out);
    // The document title is the plain result name, without the second " ZRT" and the extension
    // that the offered file name has.
    QCOMPARE(info.value("Title"), QStringLiteral("Сидоров ZRT"));
    QCOMPARE(info.value("Pages"), QStringLiteral("1"));
    const QString text = fixtures::pdfText(out);
    // The last typed character, 中, is left out of the text looked for; the Greek letters, the
    // arrow and the sign before it must all be found.
    QVERIFY2(text.contains(QStringLiteral("Правка: Ωμέγα → ≤")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("N+ 21, N- 0, Nadd 2")));
    // While a point is hovered its read-out is what bottomAxisTitle returns, so this other text
    // must not be in the page along with it.
    QVERIFY(!text.contains(QStringLiteral("Номер задания")));
    QVERIFY(text.contains(QStringLiteral("последняя строка")));
    QVERIFY(text.contains(QStringLiteral("Испытуемый: Сидоров П. П.")));
}

// Printed into a file through the print dialog: the same pages, the same text.
void TestForm1Save::printIsWhatSavePdfWrites()
{
    QTextCursor cursor(form_->meAnalysis->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Заключение: в пределах нормы; Ωμέγα."));
    // Eighty more paragraphs push the report past one page, so the comparison below covers the
    // page break too.
    for (int i = 0; i < 80; ++i) // a second page
        cursor.insertText(QChar::ParagraphSeparator + QStringLiteral("строка %1").arg(i));
    const QString saved = path(QStringLiteral("saved.pdf")), printed = path(QStringLiteral("printed.pdf"));
    chooser_->saveAnswers = {saved};
    form_->mmPdf->trigger();
    chooser_->printTo = printed;
    form_->mmPrint->trigger();
    QVERIFY(errors_.isEmpty());
    QCOMPARE(chooser_->printAsked, 1);
    // Checked on every platform, as it needs nothing but the file itself; the comparison of pages
    // and text below needs outside tools.
    QVERIFY(fixtures::readFile(printed).startsWith("%PDF-"));
#if !defined(_WIN32) // read back with poppler-utils, Linux programs
    QCOMPARE(fixtures::pdfInfo(printed).value("Pages"), fixtures::pdfInfo(saved).value("Pages"));
    QCOMPARE(fixtures::pdfInfo(printed).value("Pages"), QStringLiteral("2"));
    // Text and page count are compared and not bytes, since PDF files made at different moments
    // can differ in data such as the creation time.
    QCOMPARE(fixtures::pdfText(printed), fixtures::pdfText(saved));
    QVERIFY(fixtures::pdfText(printed).contains(QStringLiteral("Заключение: в пределах нормы; Ωμέγα.")));
#endif
    // Printing into a file replaces it whole: nothing else is left in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList{"in.cry", "printed.pdf", "saved.pdf"}));

    // Cancel prints nothing; after a failed Open, printing is refused as Save > PDF is.
    chooser_->printTo.reset();
    form_->mmPrint->trigger();
    QVERIFY(errors_.isEmpty());
    // The memo still holds the typed conclusion, so Open may ask about it, and without a scripted
    // answer the chooser would abort. Discard lets the new file load.
    chooser_->editAnswers = {SaveEditsAnswer::Discard};
    open(fixtures::joinLines(fixtures::validLines().mid(0, 10)));
    errors_.clear();
    form_->mmPrint->trigger();
    QCOMPARE(errors_, QStringList{QString::fromUtf16(kChartIncomplete) + '.'});
    // One real print and one Cancel. The third attempt is refused before the dialog, so it adds
    // nothing to the count.
    QCOMPARE(chooser_->printAsked, 2);
}

// The same rule as for the chart, with ".pdf": only an exact lower-case ending is accepted as it
// is, so "graph.gif" is written as "graph.gif.pdf".
void TestForm1Save::pdfExtensionRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("graph") << "graph"
                           << "graph.pdf";
    QTest::newRow("graph.pdf") << "graph.pdf"
                               << "graph.pdf";
    QTest::newRow("graph.PDF") << "graph.PDF"
                               << "graph.PDF.pdf";
    QTest::newRow("graph.gif") << "graph.gif"
                               << "graph.gif.pdf";
}

void TestForm1Save::pdfExtensionRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    chooser_->saveAnswers = {path(typed)};
    form_->mmPdf->trigger();
    QVERIFY(errors_.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("graph*")}, QDir::Files), QStringList{written});
    QVERIFY(fixtures::readFile(path(written)).startsWith("%PDF-"));

    // Again: the question is about the name really written; "Нет" (then
    // Cancel in the dialog shown again) keeps the file.
    writeFile(path(written), "old");
    chooser_->saveAnswers = {path(typed), std::nullopt};
    chooser_->replaceAnswers = {false};
    form_->mmPdf->trigger();
    QCOMPARE(fixtures::readFile(path(written)), QByteArray("old"));
    chooser_->saveAnswers = {path(typed)};
    chooser_->replaceAnswers = {true};
    form_->mmPdf->trigger();
    QVERIFY(fixtures::readFile(path(written)).startsWith("%PDF-"));
    // Both repeated saves ask about the completed name. For "graph" that is graph.pdf twice, and
    // the first save of the row, made while no such file existed, asked nothing.
    QCOMPARE(chooser_->replaceAsked, (QStringList{path(written), path(written)}));
}

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestForm1Save)
#include "tst_tform1_save.moc"
