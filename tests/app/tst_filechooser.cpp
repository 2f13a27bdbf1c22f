/*
 * Tests the open and save dialogs, the questions around them and the path rules behind them. The
 * filter and typed-name functions are checked on plain strings, many of them through data tables.
 * The dialogs themselves are real QFileDialog objects from QtFileChooser, shown or opened without
 * exec() so that the test can type into their child widgets and then read the result. Message
 * boxes are built and inspected but not shown, and the error box is swapped for a collector where
 * a refusal is expected. Tests that need files make their own temporary folder.
 */
#include "app/errorbox.h"
#include "app/filechooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace app;

namespace {

// Built during static initialisation, before QTEST_MAIN creates the application object, so parse
// must not depend on one. The bar divides the shown text from the patterns. The patterns are in
// capitals and one has no dot, which lets the tables below check letter case and dotless endings.
const FileFilter kOpen = FileFilter::parse(QStringLiteral("Data files (*.txt;*.cry)|*.TXT;*CRY"));

// The names a dialog lists in its folder, once its model has read the folder.
QStringList listedNames(QFileDialog& dialog, const QString& dir)
{
    // Reads the file system model rather than the view, so the rows are those left by the dialog's
    // name filters. The model reads a folder in the background: the first calls may give an empty
    // or partial list, and callers therefore poll with QTRY_COMPARE.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(dir);
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    // The model's row order is not part of the check. Sorting here and in the expected list uses
    // the same case-sensitive order, where "B.TXT" comes before "a.txt".
    names.sort();
    return names;
}

} // namespace

class TestFileChooser : public QObject {
    Q_OBJECT

private slots:
    void parseSplitsTextAndPatterns();
    void matching_data();
    void matching();
    void openDialogListsWhatTheFilterMatches();
    void openDialogShowsItsSettings();
    void openDialogTakesAMissingName();
    void saveDialogNeverAsksItself();
    void saveEditsQuestion();
    void detailColumnsAreReadable();
    void saveDialogRefusesAFolderAtTheFileName();
    void savedNameIsTheNameTyped();
    void walkingIntoTheTypedName_data();
    void walkingIntoTheTypedName();
    void createFolderQuestion();
};

// The text left of the bar is kept whole, including its own parentheses and semicolon, and the
// right side is split at semicolons without changing letter case. SaveFilter gives the text and
// graphics patterns for a default state, and the single PDF pattern once PrepareForPdf has changed
// the state.
void TestFileChooser::parseSplitsTextAndPatterns()
{
    QCOMPARE(kOpen.text, QStringLiteral("Data files (*.txt;*.cry)"));
    QCOMPARE(kOpen.patterns, (QStringList{"*.TXT", "*CRY"}));
    QCOMPARE(SaveFilter().text, QStringLiteral("Reults files (*.txt;*gif)"));
    QCOMPARE(SaveFilter().patterns, (QStringList{"*.TXT", "*GIF"}));
    exporting::SaveDialogState pdf;
    exporting::PrepareForPdf(pdf, QString(), QString());
    QCOMPARE(SaveFilter(pdf).text, QStringLiteral("PDF files (*.pdf)"));
    QCOMPARE(SaveFilter(pdf).patterns, QStringList{"*.pdf"});
}

// Each row gives a name and the answer expected from three filters: kOpen, the default save filter
// and the save filter of a PDF state.
void TestFileChooser::matching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("pdf");

    QTest::newRow("txt lower") << "a.txt" << true << true << false;
    QTest::newRow("TXT upper") << "B.TXT" << true << true << false;
    QTest::newRow("cry") << "c.cry" << true << false << false;
    QTest::newRow("mixed case Cry") << "d.Cry" << true << false << false;
    // "*CRY" and "*GIF" have no dot: any name ending in the letters matches.
    QTest::newRow("ends in CRY without dot") << "zapiskaCRY" << true << false << false;
    // The star may stand for nothing, so "cry" itself matches "*CRY".
    QTest::newRow("bare cry") << "cry" << true << false << false;
    QTest::newRow("gif") << "chart.gif" << false << true << false;
    QTest::newRow("ends in gif without dot") << "epigif" << false << true << false;
    // "*.TXT" does contain a dot, so ending in the letters is not enough here, unlike "epigif"
    // with "*GIF".
    QTest::newRow("txt without dot") << "notatxt" << false << false << false;
    // A pattern must cover the name to its end: "a.cryx" fails because of the x left over after
    // "cry".
    QTest::newRow("longer extension") << "a.cryx" << false << false << false;
    QTest::newRow("txt not at the end") << "a.txt.bak" << false << false << false;
    QTest::newRow("pdf") << "a.pdf" << false << false << true;
    QTest::newRow("PDF upper") << "B.PDF" << false << false << true;
    QTest::newRow("pdf without dot") << "apdf" << false << false << false;
}

void TestFileChooser::matching()
{
    QFETCH(QString, name);
    QFETCH(bool, open);
    QFETCH(bool, save);
    QFETCH(bool, pdf);
    QCOMPARE(kOpen.matches(name), open);
    QCOMPARE(SaveFilter().matches(name), save);
    exporting::SaveDialogState pdfDialog;
    exporting::PrepareForPdf(pdfDialog, QString(), QString());
    QCOMPARE(SaveFilter(pdfDialog).matches(name), pdf);
}

void TestFileChooser::openDialogListsWhatTheFilterMatches()
{
    // The real dialog lists exactly what the filter matches: Qt reads only the
    // patterns in the last parentheses, split at blanks, so the shown text
    // alone would list nothing.
    QTemporaryDir dir;
    // Five of these eight should be listed: a.txt, B.TXT, c.cry, d.Cry and zapiskaCRY. No two
    // differ in letter case alone, so a file system that ignores case still holds eight files.
    const QStringList names{"a.txt", "B.TXT", "c.cry", "d.Cry", "zapiskaCRY", "e.gif", "f.cryx", "g.txt.bak"};
    QStringList expected;
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kOpen.matches(name))
            expected << name;
    }
    // The fixed count keeps the test honest: if matches() refused every name, an empty expected
    // list would agree with an empty dialog.
    expected.sort();
    QCOMPARE(expected.size(), 5);

    FileDialogState state{QStringLiteral("t"), QString(), dir.path(), kOpen};
    const auto dialog = QtFileChooser::makeOpenDialog(nullptr, state);
    dialog->show();
    // Calls listedNames again and again while events run, until the lists agree or the time-out
    // ends the test.
    QTRY_COMPARE(listedNames(*dialog, dir.path()), expected);
}

void TestFileChooser::openDialogShowsItsSettings()
{
    QTemporaryDir dir;
    FileDialogState state{QStringLiteral("Данные по методике ZRT"), QString(), dir.path(), kOpen};
    const auto dialog = QtFileChooser::makeOpenDialog(nullptr, state);
    QCOMPARE(dialog->windowTitle(), state.title);
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
#if defined(_WIN32)
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog)); // Windows' own
#else
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
#endif
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // The shown text is the filter's own, patterns hidden.
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(),
        QStringLiteral("Data files (*.txt;*.cry)"));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QString());
}

void TestFileChooser::openDialogTakesAMissingName()
{
    // The Open command reports a name that does not exist; the dialog must
    // let it through rather than refuse it.
    QTemporaryDir dir;
    FileDialogState state{QStringLiteral("t"), QString(), dir.path(), kOpen};
    const auto dialog = QtFileChooser::makeOpenDialog(nullptr, state);
    // open() returns at once, where exec() would hold the test in the dialog's own loop before the
    // name could be typed.
    dialog->open();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("nosuch.cry"));
    // Return in the name box accepts the dialog. In Qt's ExistingFile mode a missing name would
    // bring up a warning and leave the dialog open, so Accepted shows that the mode lets it
    // through.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{QDir(dir.path()).filePath(QStringLiteral("nosuch.cry"))});
}

void TestFileChooser::saveDialogNeverAsksItself()
{
    // The command asks about the name it really writes, so the dialog never does.
    exporting::SaveDialogState state;
    state.fileName = QStringLiteral("/tmp/r ZRT.txt");
    // Both values are tried because overwritePrompt must not switch on Qt's own confirmation: the
    // user would then be asked twice, the first time perhaps about a different name.
    for (bool prompt : {false, true}) {
        state.overwritePrompt = prompt;
        auto dialog = QtFileChooser::makeSaveDialog(nullptr, state);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        // With a default suffix Qt would extend a name that has none, such as "graph", and the
        // path returned would no longer be the name typed.
        QVERIFY(dialog->defaultSuffix().isEmpty());
    }
    const auto question = QtFileChooser::makeReplaceQuestion(nullptr, QStringLiteral("/tmp/<b>x</b>.gif"));
    QCOMPARE(question->text(),
        QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
            .arg(QDir::toNativeSeparators("/tmp/<b>x</b>.gif")));
    // A file name may hold characters that look like markup. With Qt's automatic detection the
    // name could be drawn as bold "x" and its tags would vanish from the question.
    QCOMPARE(question->textFormat(), Qt::PlainText);
    // Return pressed without reading keeps the existing file.
    QCOMPARE(static_cast<QAbstractButton*>(question->defaultButton()), question->button(QMessageBox::No));
}

// regression: the dialog walked into a folder named like the report, and the
// next Save wrote the report inside it.
void TestFileChooser::saveDialogRefusesAFolderAtTheFileName()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("r ZRT.txt")));
    QStringList errors;
    // Collects the messages instead of showing a modal box, which would wait for a click that the
    // test does not send.
    SetErrorBox([&errors](const QString& text) { errors << text; });
    exporting::SaveDialogState state;
    state.fileName = QDir(dir.path()).filePath(QStringLiteral("new ZRT.txt"));
    auto dialog = QtFileChooser::makeSaveDialog(nullptr, state);
    dialog->setDirectory(dir.path());
    dialog->show();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("r ZRT.txt"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(errors,
        QStringList{
            QStringLiteral("Cannot create file %1.\nПод этим именем уже есть папка: выберите другое имя "
                           "файла.")
                .arg(QDir(dir.path()).filePath(QStringLiteral("r ZRT.txt")))});
    // Refusing means two things: the dialog stays open, and it still shows the same folder. Having
    // moved into "r ZRT.txt" would make the next Save write inside it.
    QVERIFY(dialog->isVisible());
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // A new name is taken.
    name->setText(QStringLiteral("r ZRT 2.txt"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Still the one message from the refusal, so the accepted name raised none.
    QCOMPARE(errors.size(), 1);
    // The collector refers to the local errors list, which is gone once this function returns, so
    // the hook is cleared here.
    SetErrorBox({});
}

// regression: "85…ты", "Тек…ент" in the size and type columns.
void TestFileChooser::detailColumnsAreReadable()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Иванов И. И. результат теста.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(85, 'x'));
    f.close();
    FileDialogState state{QStringLiteral("t"), QString(), dir.path(), kOpen};
    const auto dialog = QtFileChooser::makeOpenDialog(nullptr, state);
    // The size, type and date columns exist in the detail view alone.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QTRY_COMPARE(listedNames(*dialog, dir.path()).size(), 1);
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(tree);
    QHeaderView* header = tree->header();
    // Taken from the view's own model and root, so that its columns are the ones the header
    // measures.
    const QModelIndex row = tree->model()->index(0, 0, tree->rootIndex());
    QVERIFY(row.isValid());
    // Starts after the name column, whose long text may be shortened.
    for (int column = 1; column < header->count(); ++column) {
        const QString text = row.siblingAtColumn(column).data().toString();
        // An empty text has no width and would pass the next check without proving anything.
        QVERIFY(!text.isEmpty());
        // Strictly wider than the text, since a cell also needs room for its margins. Retried
        // because the columns may get their widths only after the dialog has been laid out.
        QTRY_VERIFY2(
            header->sectionSize(column) > tree->fontMetrics().horizontalAdvance(text), qPrintable(text));
    }
}

void TestFileChooser::saveEditsQuestion()
{
    const auto question = QtFileChooser::makeSaveEditsQuestion(nullptr);
    QCOMPARE(question->text(), QStringLiteral("Сохранить изменения отчёта?"));
    QCOMPARE(question->windowTitle(), QStringLiteral("VESK.ZRTan"));
    // The labels are compared as fixed Russian words, so they must not vary with the system
    // language or with Qt's translations.
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("Нет"));
    QCOMPARE(question->button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    // Return saves the edits here, the opposite of the replace question, where the default is No:
    // in both cases the default loses nothing.
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::Yes));
    // Escape and the close box stop the command, as Отмена does.
    QCOMPARE(question->escapeButton(), question->button(QMessageBox::Cancel));
}

namespace {
// A folder as the platform writes an absolute one.
QString place(const char* path)
{
#if defined(_WIN32)
    // Without a drive letter a Windows path depends on the current drive, so the expected paths
    // would not be complete.
    return QStringLiteral("C:") + QLatin1String(path);
#else
    return QLatin1String(path);
#endif
}
} // namespace

// What Windows' own save dialog returns: the name typed, with nothing added.
void TestFileChooser::savedNameIsTheNameTyped()
{
    const QString results = place("/w/Results");
    // The name is joined to the folder shown: quotes around it are dropped, ".." is resolved (from
    // /w/Results, "../out/r.gif" gives /w/out/r.gif), and an absolute path replaces the folder.
    QCOMPARE(TypedSavePath(results, QStringLiteral("graph")), place("/w/Results/graph"));
    QCOMPARE(TypedSavePath(results, QStringLiteral("\"r ZRT.txt\"")), place("/w/Results/r ZRT.txt"));
    QCOMPARE(TypedSavePath(results, QStringLiteral("../out/r.gif")), place("/w/out/r.gif"));
    QCOMPARE(TypedSavePath(results, place("/x/r.gif")), place("/x/r.gif"));
    // With either the name or the folder empty there is no path to give, and the result is empty
    // rather than half a path.
    QCOMPARE(TypedSavePath(results, QString()), QString());
    QCOMPARE(TypedSavePath(QString(), QStringLiteral("graph")), QString());
#if defined(_WIN32)
    // Checked on Windows alone, because elsewhere a backslash is an ordinary character in a file
    // name.
    QCOMPARE(TypedSavePath(QStringLiteral("C:\\w\\Results"), QStringLiteral("sub\\r.txt")),
        QStringLiteral("C:/w/Results/sub/r.txt"));
#endif

    // An extension the dialog added to a new name is dropped again (wine adds
    // the filter's first one, compared case-sensitively: "r.txt.TXT").
    const QString graph = place("/w/Results/graph");
    const QString typedTxt = place("/w/Results/r.txt");
    // The arguments are the dialog's answer, the typed path and whether the answer was picked as
    // an existing file. "graph.TXT" is "graph" plus an extension, so "graph" comes back;
    // "r.txt.TXT" likewise goes back to "r.txt", keeping the extension that was typed.
    QCOMPARE(NameAsTyped(graph + ".TXT", graph, false), graph);
    QCOMPARE(NameAsTyped(typedTxt + ".TXT", typedTxt, false), typedTxt);
    QCOMPARE(NameAsTyped(graph, graph, false), graph);
    // A file chosen from a list that hides extensions comes back whole.
    QCOMPARE(NameAsTyped(graph + ".txt", graph, true), graph + ".txt");
    // Anything else is the dialog's answer.
    QCOMPARE(NameAsTyped(graph + "s.txt", graph, false), graph + "s.txt");
    // The rest after "graph" is "/x.txt", a file inside a folder of that name and not an added
    // extension, so nothing is cut.
    QCOMPARE(NameAsTyped(graph + "/x.txt", graph, false), graph + "/x.txt");
    QCOMPARE(NameAsTyped(graph + ".TXT", QString(), false), graph + ".TXT");
    // When case is ignored the typed spelling wins: the answer GRAPH.TXT gives "graph", not
    // "GRAPH". When case counts, as in the next check, the two are unrelated names and the answer
    // stays whole.
    QCOMPARE(NameAsTyped(place("/w/Results/GRAPH.TXT"), graph, false, Qt::CaseInsensitive), graph);
    QCOMPARE(NameAsTyped(place("/w/Results/GRAPH.TXT"), graph, false, Qt::CaseSensitive),
        place("/w/Results/GRAPH.TXT"));
}

// The dialog always stands in /w/Results here. A move is refused when the typed text resolves to
// the target folder and its name also matches the save filter; the rows take away one condition at
// a time.
void TestFileChooser::walkingIntoTheTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target"); // the folder the dialog is about to show
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("refused");
    const QString results = place("/w/Results");
    const QString txt = results + QStringLiteral("/r ZRT.txt");
    QTest::newRow("the result name typed") << "r ZRT.txt" << txt << true << true;
    QTest::newRow("in quotes") << "\"r ZRT.txt\"" << txt << true << true;
    // The filter's "*GIF" is matched without regard to case, so a folder named like a chart is
    // refused as well as one named like a report.
    QTest::newRow("a chart name (*GIF)") << "r ZRT.gif" << results + "/r ZRT.gif" << true << true;
    QTest::newRow("a path below") << "sub/r ZRT.txt" << results + "/sub/r ZRT.txt" << true << true;
    QTest::newRow("a path above") << "../r ZRT.txt" << place("/w/r ZRT.txt") << true << true;
    QTest::newRow("an absolute path") << place("/x/r.txt") << place("/x/r.txt") << true << true;
    QTest::newRow("other letter case, case ignored") << "R ZRT.TXT" << txt << false << true;
    QTest::newRow("other letter case, case kept") << "R ZRT.TXT" << txt << true << false;
    // A plain folder name typed is the usual way to walk into it.
    QTest::newRow("a folder name the filter does not list") << "Data" << results + "/Data" << true << false;
    QTest::newRow("a trailing separator: the folder meant") << "r ZRT.txt/" << txt << true << false;
    // The name box holds a name while another folder is opened (a double
    // click in the list, the path bar).
    QTest::newRow("another folder opened") << "r ZRT.txt" << results + "/Data" << true << false;
    QTest::newRow("the parent opened") << "r ZRT.txt" << place("/w") << true << false;
    // An empty name box means that no file was named, even though the target equals the current
    // folder.
    QTest::newRow("nothing typed") << "" << results << true << false;
}

void TestFileChooser::walkingIntoTheTypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, refused);
    const FileFilter filter = SaveFilter();
    QCOMPARE(WalksIntoTypedFileName(place("/w/Results"), typed, target, filter,
                 caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
        refused);
}

void TestFileChooser::createFolderQuestion()
{
    // The question names just the last part of the path, "Results" out of /opt/vesk/Results.
    const auto question
        = QtFileChooser::makeCreateFolderQuestion(nullptr, QStringLiteral("/opt/vesk/Results"));
    QCOMPARE(question->text(), QStringLiteral("Папка Results не существует. Создать?"));
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("Нет"));
}

// Creates the application object that the widgets need, then runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
