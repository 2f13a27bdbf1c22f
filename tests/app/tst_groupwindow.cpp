// The group window under the offscreen platform: the listing, the selection
// and its order, a row opened in the main window, the export and the summary
// against what vesk-zrt-cli writes for the same files, Cancel, the replace
// question, the ways in from the main window, and the accessible names.
#include "clirun.h"
#include "fixtures.h"

#include "app/errorbox.h"
#include "app/grouplauncher.h"
#include "app/groupwindow.h"
#include "app/tform1.h"
#include "chart/chartwidget.h"
#include "group/groupfilterproxy.h"
#include "group/grouploader.h"
#include "group/grouptablemodel.h"
#include "resultfile/errors.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace app;

namespace {

// The origin "test" is not a real path; it matters because messages quote it, and the export test
// looks for it there.
resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

// Builds a decoded result file from the valid sample by replacing the two lines that hold the name
// and the five task rows. `nplus` needs at least five entries, one for each task: {"9", "15", ...}
// gives task 1 the value 9. The name is encoded as cp1251, like the rest of the text.
QByteArray resultText(const QString& name, const QList<QByteArray>& nplus)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[1] = fixtures::cp1251(QStringLiteral("Испытуемый: ") + name);
    lines[2] = fixtures::cp1251(name);
    for (int t = 0; t < 5; ++t)
        lines[15 + t] = fixtures::taskRow(t + 1, nplus[t], "1", "0");
    return fixtures::joinLines(lines);
}

/// Answers instead of the dialogs, and keeps what was shown.
struct FakeDialogs : GroupDialogs {
    // An empty string stands for a cancelled dialog, here and in summaryFile.
    QString folder;
    ExportChoice exportChoice;
    bool exportAccepted = true;
    QString summaryFile;
    ReplaceAnswer replace = ReplaceAnswer::Keep;
    // One entry for each question asked, holding the count it named, so the list shows both how
    // often and about how many files.
    QList<int> replaceAsked;
    QString resultText;
    QStringList resultLines;
    // Counts the closing messages, which tells a test that none was shown even though the texts
    // would look the same.
    int results = 0;

    std::optional<QString> chooseFolder(QWidget*, const QString&) override
    {
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }
    bool chooseExport(QWidget*, ExportChoice& choice) override
    {
        // When declined, the caller's choice is left untouched, as a cancelled dialog would leave
        // it.
        if (exportAccepted)
            choice = exportChoice;
        return exportAccepted;
    }
    std::optional<QString> chooseSummaryFile(QWidget*, const QString&) override
    {
        if (summaryFile.isEmpty())
            return std::nullopt;
        return summaryFile;
    }
    ReplaceAnswer askReplace(QWidget*, int count) override
    {
        replaceAsked << count;
        return replace;
    }
    // Shares its fields with showInformation, so a test reads the latest message whichever of the
    // two showed it.
    void showExportResult(QWidget*, const QString& text, const QStringList& failures, const QString&) override
    {
        resultText = text;
        resultLines = failures;
        ++results;
    }
    void showInformation(QWidget*, const QString& text, const QStringList& details) override
    {
        resultText = text;
        resultLines = details;
        ++results;
    }
};

/// Drags `paths` over `target` and drops them there; whether it took them.
bool dropOn(QWidget* target, const QStringList& paths)
{
    // The events below keep only a pointer to this object, so it has to outlive both of them.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // A drop is preceded by an enter event, and a widget that refuses the enter gets no drop.
    // Skipping this step would test a path that real dragging does not take.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the acceptance can be read on the next line.
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

/// The files in `dir`, hidden ones included, sorted.
QStringList entries(const QString& dir)
{
    // Hidden files are included so that a leftover temporary whose name starts with a dot is seen.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

} // namespace

class TestGroupWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed once for the whole class. It captures the test object, which outlives all the
        // tests, so cleanup only has to empty the list.
        SetErrorBox([this](const QString& text) { errors_ << text; });
        // The window's settings in a folder of the test's own, on every
        // system (Windows keeps them in the user's APPDATA otherwise).
        QVERIFY(settings_.isValid());
        // Must come before the first window is built, or that window would use the user's real
        // settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
    }
    void init();
    void cleanup()
    {
        // The window goes first, while the folder its files came from still exists.
        window_.reset();
        dir_.reset();
        errors_.clear();
    }
    void listsAFolder();
    void selectionInListingOrder();
    void enterOpensTheRowInTheMainWindow();
    void exportWritesWhatExportWrites();
    void replaceQuestion_data();
    void replaceQuestion();
    void cancelLeavesNoTemporary();
    void summaryEqualsTheSummaryCommand();
    void waysInFromTheMainWindow();
    void everyControlHasAName();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    void write(const QString& name, const QByteArray& decoded)
    {
        // Lets a name carry a subfolder, such as "in/a.cry", without creating it beforehand.
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).absolutePath()));
        QVERIFY(fixtures::writeResultFile(path(name), decoded));
    }
    /// Lists `folder` and waits until every row is there.
    void list(const QString& folder)
    {
        // wait() counts only signals emitted while it runs, so the listing has to finish from the
        // event loop and not inside showPaths.
        QSignalSpy finished(window_->loader, &group::GroupLoader::finished);
        window_->showPaths({folder});
        QVERIFY(finished.wait(10000));
    }
    void waitForWork()
    {
        // The spy is made after the work was started. Call this straight after the start, before
        // the event loop runs again, or the signal may already have passed and the wait times out.
        QSignalSpy done(window_.get(), &GroupWindow::workFinished);
        QVERIFY(done.wait(60000));
    }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<GroupWindow> window_;
    // A borrowed pointer: ownership moves to the window in init(), which sets this anew for each
    // test.
    FakeDialogs* dialogs_ = nullptr;
    QStringList errors_;
    QTemporaryDir settings_;
};

void TestGroupWindow::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(fixtures::writeIni(path("key.ini")));
    // Three good files and a broken one, the mix behind the counts in the tests: 4 listed, 1
    // failed, 3 exported. The values differ between people so that a mixed-up row shows.
    write("in/a.cry", resultText("Альфа", {"15", "15", "15", "15", "15"}));
    write("in/b.cry", resultText("Бета", {"9", "15", "15", "15", "30"}));
    write("in/c.txt", "broken");
    write("in/d.cry", resultText("Гамма", {"16", "16", "16", "16", "16"}));
    QVERIFY(QDir().mkpath(path("out")));
    window_ = std::make_unique<GroupWindow>(key());
    auto dialogs = std::make_unique<FakeDialogs>();
    // The raw pointer is taken before the move below empties the unique_ptr.
    dialogs_ = dialogs.get();
    dialogs_->exportChoice.folder = path("out");
    window_->setDialogs(std::move(dialogs));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestGroupWindow::listsAFolder()
{
    // With nothing listed there is nothing to export, so the action starts disabled.
    QVERIFY(!window_->actExport->isEnabled());
    list(path("in"));
    QCOMPARE(window_->model->rowCount(), 4);
    QCOMPARE(window_->statusText(), QStringLiteral("Файлов: 4, с ошибкой: 1"));
    QVERIFY(window_->windowTitle().endsWith(QDir::toNativeSeparators(path("in"))));
    QVERIFY(window_->actExport->isEnabled());
    // The failure stays, in red, with its message.
    const int bad = window_->model->rowOf(path("in/c.txt"));
    // The row is looked up by path, so the test does not depend on where the failed file was
    // placed.
    QVERIFY(window_->model->row(bad).failed());
    QVERIFY(window_->model->index(bad, group::kColFile).data(Qt::ForegroundRole).isValid());

    // The filter box narrows the table; the status says how many show.
    window_->filterBox->setText(QStringLiteral("бета"));
    // The text is typed in lower case and the file is called b.cry, so the match ignores case and
    // uses the name read from inside the file.
    QCOMPARE(window_->proxy->rowCount(), 1);
    QCOMPARE(window_->statusText(), QStringLiteral("Файлов: 4, с ошибкой: 1, показано: 1"));
    window_->filterBox->clear();

    // A folder without result files says so.
    QVERIFY(QDir().mkpath(path("empty")));
    list(path("empty"));
    QCOMPARE(window_->statusText(), QStringLiteral("Здесь нет файлов результатов (*.txt, *.cry)"));
}

void TestGroupWindow::selectionInListingOrder()
{
    list(path("in"));
    // No selection: every row shown. Sorted by name descending, the
    // commands still take the rows in listing order.
    window_->table->sortByColumn(group::kColResultName, Qt::DescendingOrder);
    // Listing order is a, b, c, d whatever the table's sorting. The failed c.txt is included,
    // since commands report it rather than drop it.
    const QStringList all{path("in/a.cry"), path("in/b.cry"), path("in/c.txt"), path("in/d.cry")};
    QCOMPARE(window_->selectedPaths(), all);
    window_->table->setFocus();
    QTest::keyClick(window_->table, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window_->table->selectionModel()->selectedRows().size(), 4);
    QVERIFY(window_->statusText().endsWith(QStringLiteral("выделено: 4")));
    window_->table->clearSelection();
    const auto select = [this](const QString& p) {
        // rowOf gives a row of the source model, while the table shows the sorted proxy. Selecting
        // without the mapping would pick whichever row happens to stand there.
        const QModelIndex index
            = window_->proxy->mapFromSource(window_->model->index(window_->model->rowOf(p), 0));
        window_->table->selectionModel()->select(
            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select(path("in/d.cry"));
    select(path("in/a.cry"));
    // d was selected before a, yet a comes first: neither the order of clicking nor the sorting
    // counts.
    QCOMPARE(window_->selectedPaths(), (QStringList{path("in/a.cry"), path("in/d.cry")}));
}

void TestGroupWindow::enterOpensTheRowInTheMainWindow()
{
    // The launcher gives the window the main window's own entry.
    TForm1 form(key());
    auto* launcher = new GroupLauncher(&form, key());
    launcher->show({path("in")});
    GroupWindow* window = launcher->window();
    QVERIFY(window);
    QTRY_COMPARE(window->model->rowCount(), 4);
    // A full row count does not say that the files have been read, so the test also waits for the
    // loader to be idle.
    QTRY_VERIFY(!window->loader->busy());
    const QModelIndex b
        = window->proxy->mapFromSource(window->model->index(window->model->rowOf(path("in/b.cry")), 0));
    window->table->setFocus();
    window->table->setCurrentIndex(b);
    QTest::keyClick(window->table, Qt::Key_Return);
    // As Open would: report, chart and Save.
    QCOMPARE(form.ResultName(), fixtures::cp1251(QStringLiteral("Бета")));
    QVERIFY(form.mmSave->menuAction()->isEnabled());
    // One point for each of the five task rows in the file.
    QCOMPARE(form.ChartTime->seriesPoints(chart::SeriesTData).size(), std::size_t(5));
    QVERIFY(form.meAnalysis->toPlainText().contains(QStringLiteral("Испытуемый: Бета")));
    QCOMPARE(form.windowTitle(), QString::fromUtf16(kMainCaption));
    // A failure row opens as Open would too: its message in the error box.
    const QModelIndex c
        = window->proxy->mapFromSource(window->model->index(window->model->rowOf(path("in/c.txt")), 0));
    window->table->setCurrentIndex(c);
    // Emits the signal that Enter would cause, so this half checks what activation does and not
    // the key.
    emit window->table->activated(c);
    QCOMPARE(errors_.size(), 1);
    // The content "broken" is not a result file, and the error is the one raised by trying to read
    // it.
    QVERIFY(errors_.front().contains(QStringLiteral("is not a valid floating point value")));
    // One group window at a time.
    launcher->show({});
    // An empty list of paths only brings the window up. The same pointer means the listing from
    // before was kept, not built again.
    QCOMPARE(launcher->window(), window);
    // Closing the main window closes it too.
    form.close();
    // The window may be destroyed later from the event loop, hence the retry until the launcher
    // has let go of it.
    QTRY_VERIFY(!launcher->window());
}

void TestGroupWindow::exportWritesWhatExportWrites()
{
    list(path("in"));
    dialogs_->exportChoice = {path("out"), true, true, true};
    window_->actExport->trigger();
    // Work goes on in the background: right after the trigger the window is busy and the action is
    // off, which prevents a second export on top.
    QVERIFY(window_->working());
    QVERIFY(!window_->actExport->isEnabled());
    waitForWork();
    QCOMPARE(dialogs_->resultText, QStringLiteral("3 exported, 1 failed"));
    QCOMPARE(dialogs_->resultLines.size(), 1);
    QVERIFY(dialogs_->resultLines.front().startsWith(QDir::toNativeSeparators(path("in/c.txt")) + u':'));
    // The cause under the file's line.
    QVERIFY2(dialogs_->resultLines.front().endsWith(
                 u'\n' + QString::fromUtf8(resultfile::msg::kCauseNotResult).arg(key().origin())),
        qPrintable(dialogs_->resultLines.front()));
    // The output folder was empty, so there was nothing to ask about.
    QVERIFY(dialogs_->replaceAsked.isEmpty());

    QVERIFY(QDir().mkpath(path("cli")));
    const fixtures::CliRun cli
        = fixtures::runCli({"--config", path("key.ini"), "export", path("in"), "-d", path("cli"), "--pdf"});
    // The one broken file is enough to make the command end with 1, although the other three were
    // exported.
    QCOMPARE(cli.exitCode, 1);
    QCOMPARE(entries(path("out")), entries(path("cli")));
    // Three good files with three outputs each make nine, so the broken one left nothing behind.
    QCOMPARE(entries(path("out")).size(), 9);
    // Text and chart files must match byte for byte; the PDFs are compared by name only.
    for (const QString& name : entries(path("out")))
        if (!name.endsWith(QLatin1String(".pdf")))
            QCOMPARE(fixtures::readFile(path("out/") + name), fixtures::readFile(path("cli/") + name));

    // Only the outputs chosen, only the rows selected.
    QVERIFY(QDir().mkpath(path("out2")));
    // Of the three flags only the second is set, the one for the chart, so a single GIF is
    // expected.
    dialogs_->exportChoice = {path("out2"), false, true, false};
    const QModelIndex d
        = window_->proxy->mapFromSource(window_->model->index(window_->model->rowOf(path("in/d.cry")), 0));
    window_->table->selectionModel()->select(d, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window_->exportSelection();
    waitForWork();
    QCOMPARE(entries(path("out2")), QStringList{QStringLiteral("Гамма ZRT.gif")});
    QCOMPARE(dialogs_->resultText, QStringLiteral("1 exported, 0 failed"));
}

void TestGroupWindow::replaceQuestion_data()
{
    QTest::addColumn<int>("answer");
    // An empty value means that the old content must be gone; otherwise the file must still hold
    // exactly this.
    QTest::addColumn<QByteArray>("oldAfter");
    QTest::addColumn<int>("results");
    QTest::newRow("Нет: nothing replaced, that file fails")
        << int(ReplaceAnswer::Keep) << QByteArray("old") << 1;
    QTest::newRow("Отмена: nothing written") << int(ReplaceAnswer::Cancel) << QByteArray("old") << 0;
    QTest::newRow("Да: replaced") << int(ReplaceAnswer::Replace) << QByteArray() << 1;
}

void TestGroupWindow::replaceQuestion()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, oldAfter);
    QFETCH(int, results);
    {
        // The inner block closes both files before the export, so their content is on disk and no
        // open handle is in the way.
        QFile old(path("out/Альфа ZRT.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("old"), 3);
        QFile older(path("out/Альфа ZRT.gif"));
        QVERIFY(older.open(QIODevice::WriteOnly));
        QCOMPARE(older.write("old"), 3);
    }
    list(path("in"));
    dialogs_->replace = static_cast<ReplaceAnswer>(answer);
    window_->exportSelection();
    // One question for the whole run, not one for each file: it names 2, the text and the chart
    // already there for Альфа. It has been asked by the time exportSelection returns.
    QCOMPARE(dialogs_->replaceAsked, QList<int>{2});
    // After Cancel no work starts, so workFinished would not come and waiting would only run into
    // the timeout.
    if (results > 0)
        waitForWork();
    QCOMPARE(dialogs_->results, results);
    const QByteArray now = fixtures::readFile(path("out/Альфа ZRT.txt"));
    if (oldAfter.isEmpty())
        QVERIFY(now != "old");
    else
        QCOMPARE(now, oldAfter);
    if (answer == int(ReplaceAnswer::Keep)) {
        // Two fail for different reasons: c.txt cannot be read, and Альфа has outputs that were
        // kept. Бета and Гамма are exported.
        QCOMPARE(dialogs_->resultText, QStringLiteral("2 exported, 2 failed"));
        const QString lines = dialogs_->resultLines.join(u'\n');
        QVERIFY2(lines.contains(
                     QDir::toNativeSeparators(path("out/Альфа ZRT.txt")) + QString::fromUtf16(kKeptExisting)),
            qPrintable(lines));
        // The command line's advice to use an option makes no sense in a window, so it must not
        // appear here.
        QVERIFY(!lines.contains(QStringLiteral("--force")));
        QCOMPARE(fixtures::readFile(path("out/Альфа ZRT.gif")), QByteArray("old"));
    }
    // Just the two old files: nothing was written for the other people either.
    if (answer == int(ReplaceAnswer::Cancel))
        QCOMPARE(entries(path("out")).size(), 2);
}

void TestGroupWindow::cancelLeavesNoTemporary()
{
    // Enough files that the export is still running when Cancel is clicked. They are named 000.cry
    // to 149.cry, and each holds a different person so that the outputs do not collide.
    for (int i = 0; i < 150; ++i)
        write(QStringLiteral("many/%1.cry").arg(i, 3, 10, QLatin1Char('0')),
            resultText(QStringLiteral("Имя %1").arg(i), {"15", "15", "15", "15", "15"}));
    list(path("many"));
    dialogs_->exportChoice = {path("out"), true, true, true};
    window_->exportSelection();
    QVERIFY(window_->cancelButton->isVisible());
    // Clicked before waiting for anything, while the work has only just begun.
    QTest::mouseClick(window_->cancelButton, Qt::LeftButton);
    waitForWork();
    QVERIFY2(dialogs_->resultText.startsWith(QStringLiteral("Экспорт остановлен.\n")),
        qPrintable(dialogs_->resultText));
    QVERIFY(!window_->cancelButton->isVisible());
    // entries() lists hidden files too, so a temporary with a leading dot would be caught here.
    for (const QString& name : entries(path("out")))
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
    // Every output counted as exported is there, whole: three a file.
    const int exported = dialogs_->resultText.section(u'\n', 1).section(u' ', 0, 0).toInt();
    // The count is read from the second line of the message: "12 exported, 0 failed" there would
    // mean 36 files. A half-finished person would break the product, whatever moment the click
    // hit.
    QCOMPARE(entries(path("out")).size(), 3 * exported);
}

void TestGroupWindow::summaryEqualsTheSummaryCommand()
{
    list(path("in"));
    dialogs_->summaryFile = path("out/group.csv");
    // Sorting the screen must not reach the file: the command knows nothing of it, and the two
    // outputs are compared byte for byte.
    window_->table->sortByColumn(group::kColNplus1, Qt::AscendingOrder);
    window_->actSummary->trigger();
    waitForWork();
    // With "-o -" the command writes the table to standard output, which runCli captures in `out`.
    const fixtures::CliRun cli
        = fixtures::runCli({"--config", path("key.ini"), "summary", path("in"), "-o", "-"});
    QCOMPARE(cli.exitCode, 1);
    QCOMPARE(fixtures::readFile(path("out/group.csv")), cli.out);
    // The file left out is named.
    QCOMPARE(dialogs_->resultLines.size(), 1);
    QVERIFY(dialogs_->resultLines.front().startsWith(QDir::toNativeSeparators(path("in/c.txt"))));
    // Three rows from four files, in step with the one file named as left out.
    QVERIFY(dialogs_->resultText.contains(QStringLiteral("строк 3")));

    // The workbook, as summary writes it, read back by openpyxl: the same
    // sheets and cells (the creation time differs).
    dialogs_->summaryFile = path("out/group.xlsx");
    window_->saveSummary();
    waitForWork();
    const fixtures::CliRun xlsx
        = fixtures::runCli({"--config", path("key.ini"), "summary", path("in"), "-o", path("cli.xlsx")});
    QCOMPARE(xlsx.exitCode, 1);
    // An .xlsx file is a zip archive, and those begin with "PK". This check works even where
    // Python is not available.
    QVERIFY(fixtures::readFile(path("out/group.xlsx")).startsWith("PK"));
#if defined(VESK_PYTHON3)
    const auto book = [](const QString& file) {
        const fixtures::CliRun r = fixtures::runProgram(QStringLiteral(VESK_PYTHON3),
            {QStringLiteral(VESK_SOURCE_DIR "/tests/export/read_workbook.py"), file});
        QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // The creation time differs between two runs, so it is removed before the books are
        // compared.
        o.remove(QStringLiteral("created"));
        return o;
    };
    const QJsonObject ours = book(path("out/group.xlsx"));
    // Checked on its own first, so that two books that both failed to load cannot pass as equal.
    QCOMPARE(ours["sheets"].toArray().at(0).toObject()["rows"].toArray().size(), 4);
    QCOMPARE(ours, book(path("cli.xlsx")));
#endif
}

void TestGroupWindow::waysInFromTheMainWindow()
{
    // The window made by init() is not needed: here the launcher has to create its own.
    window_.reset();
    TForm1 form(key());
    auto* launcher = new GroupLauncher(&form, key());
    // The window menu's item, below "О программе".
    auto* item = form.findChild<QAction*>(QStringLiteral("groupItem"));
    QVERIFY(item);
    item->trigger();
    QVERIFY(launcher->window());
    QVERIFY(launcher->window()->isVisible());
    launcher->window()->close();
    // Waiting until the launcher has no window makes the drop below open a new one, rather than
    // reuse the one just closed.
    QTRY_VERIFY(!launcher->window());

    // A folder dropped on the main window: the group window lists it.
    QVERIFY(dropOn(&form, {path("in")}));
    QVERIFY(launcher->window());
    // The rows arrive after the drop has returned, so the count is polled.
    QTRY_COMPARE(launcher->window()->model->rowCount(), 4);

    // One file dropped on the main window opens there, as Open would.
    QVERIFY(dropOn(&form, {path("in/d.cry")}));
    // The joined messages are printed on failure, which tells why the file did not open.
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'\n')));
    QCOMPARE(form.ResultName(), fixtures::cp1251(QStringLiteral("Гамма")));

    // Files dropped on the group window: those files.
    QVERIFY(dropOn(launcher->window(), {path("in/a.cry"), path("in/b.cry")}));
    // Two rows and not six: a drop replaces the listing instead of adding to it.
    QTRY_COMPARE(launcher->window()->model->rowCount(), 2);
    QTRY_VERIFY(!launcher->window()->loader->busy());
    QVERIFY(errors_.isEmpty());
}

void TestGroupWindow::everyControlHasAName()
{
    list(path("in"));
    // Shown by hand, since the walk below skips hidden widgets and no export is running to bring
    // these two up.
    window_->exportProgress->show();
    window_->cancelButton->show();
    // The controls a screen reader stops at, in both windows.
    TForm1 form(key());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openChosenFile(path("in/a.cry")); // the chart and the report show
    int checked = 0;
    for (QWidget* top : {static_cast<QWidget*>(window_.get()), static_cast<QWidget*>(&form)}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Visibility is asked relative to the top window, so a control on a hidden panel is
            // skipped with everything else on it.
            if (!w->isVisibleTo(top))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (!a)
                continue;
            const QAccessible::Role role = a->role();
            // Only roles that a user operates or reads as a unit are checked; labels and plain
            // containers pass through without a name.
            if (role != QAccessible::PushButton && role != QAccessible::EditableText
                && role != QAccessible::Table && role != QAccessible::ProgressBar
                && role != QAccessible::CheckBox && role != QAccessible::ButtonMenu
                && role != QAccessible::Chart)
                continue;
            ++checked;
            // The class and object name in the message point to the nameless control, which the
            // failed check alone would not identify.
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(),
                qPrintable(w->metaObject()->className() + w->objectName()));
        }
    }
    // A lower bound, so that the loop cannot pass by skipping nearly everything.
    QVERIFY(checked >= 10);
    // The table's cells read as words, not signs: "9, ниже полосы".
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window_->table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    // cellAt counts rows as the table shows them, so the proxy's row is needed and not the source
    // model's.
    const int b
        = window_->proxy->mapFromSource(window_->model->index(window_->model->rowOf(path("in/b.cry")), 0))
              .row();
    // b.cry has 9 for task 1, and the name says in words that this lies below the band.
    QCOMPARE(cells->cellAt(b, group::kColNplus1)->text(QAccessible::Name), QStringLiteral("9, ниже полосы"));
}

QTEST_MAIN(TestGroupWindow)
#include "tst_groupwindow.moc"
