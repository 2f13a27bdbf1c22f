// The group table without a window: rows as the summary reads them, failure
// rows, dates in names, sorting and the filter, the listing of folders, and
// the update when a folder changes.
#include "fixtures.h"

#include "export/summarytable.h"
#include "files/usertext.h"
#include "group/groupfilterproxy.h"
#include "group/grouploader.h"
#include "group/grouptablemodel.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

using namespace group;

namespace {

// Runs the group table on files in a temporary folder: the helpers build the text of a result,
// ReadGroupRow or GroupLoader turns files into rows, GroupTableModel serves them by column and
// role, and GroupFilterProxy sorts and filters on top. Loading finishes through the event loop, so
// a test has to wait for the loader's signal or poll with the QTRY macros before it looks at the
// model. Reading uses the one key made here from the fixtures' text.
resultfile::ScrambleKey key()
{
    return resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
}

// fixtures::validLines() with the subject, the result name and the five N+;
// its band is 17.5 +/- 4.5, from 13 to 22.
QByteArray resultText(const QString& subject, const QString& name, const QList<QByteArray>& nplus)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[1] = fixtures::cp1251(subject);
    lines[2] = fixtures::cp1251(name);
    // Indexes count from zero while task numbers count from one: the third N+ goes to lines[17] as
    // task 3. nplus must hold at least five values.
    for (int t = 0; t < 5; ++t)
        lines[15 + t] = fixtures::taskRow(t + 1, nplus[t], "1", "0");
    return fixtures::joinLines(lines);
}

// A cell without data and a cell with empty text both come back as an empty string, so tests that
// need to tell them apart ask the QVariant for isValid() instead.
QString cell(const QAbstractItemModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.index(row, column).data(role).toString();
}

} // namespace

class TestGroupTableModel : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row, so every run starts with an
    // empty folder. Assigning the new object destroys the previous QTemporaryDir, which deletes
    // its files.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void rowIsTheSummaryRow();
    void failureRows_data();
    void failureRows();
    void aFileGoneBeforeItIsReadSaysWhy();
    void dateInName_data();
    void dateInName();
    void loadsAFolderInOrder();
    void subfolders();
    void sortsNumbersAsNumbers();
    void filter();
    void updatesOnChange();
    void listOrderOfASelection();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    void write(const QString& name, const QByteArray& decoded)
    {
        // Creates the parent folders as well, so a name such as "sub/deeper/deep.cry" can be
        // written directly; mkpath also succeeds when the folder already exists.
        QVERIFY(QDir().mkpath(QFileInfo(path(name)).absolutePath()));
        QVERIFY(fixtures::writeResultFile(path(name), decoded));
    }
    /// Loads `paths` into `model` and waits for the end.
    static void loadInto(
        GroupTableModel& model, GroupLoader& loader, const QStringList& paths, bool sub = false)
    {
        // The spy has to exist before load() starts. wait() runs the event loop and counts just
        // the signals that arrive during the wait, so finished must not be emitted from inside
        // load().
        QSignalSpy finished(&loader, &GroupLoader::finished);
        loader.load(paths, sub);
        QVERIFY(finished.wait(10000));
        Q_UNUSED(model);
    }
    // path() and write() dereference this, so they can be used only after init() has run.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestGroupTableModel::rowIsTheSummaryRow()
{
    // "17,5" has a decimal comma on purpose: the row must read it as a number and show it as 17.5.
    write("a.cry", resultText("Иванов И. И.", "Иванов", {"10", "13", "22", "23", "17,5"}));
    const GroupRow row = ReadGroupRow({{path("a.cry"), {}, {}}, FileStamp::of(path("a.cry"))}, key());
    QVERIFY2(!row.failed(), qPrintable(row.error));
    const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(path("a.cry"), key());
    // The file is opened a second time the way the export does it, so the table and the exported
    // summary cannot drift apart unnoticed.
    QCOMPARE(row.fields, exporting::SummaryTexts(exporting::SummaryRowOf(path("a.cry"), outcome)));
    QCOMPARE(row.resultName, QStringLiteral("Иванов"));
    // The edges 13 and 22 are inside, as the summary counts them.
    using B = BandPlace;
    // One entry per task, in task order: 10 is under 13, 23 is over 22, and 17.5 is the middle of
    // the band.
    QCOMPARE(row.band, (std::array<B, 5>{B::Below, B::Inside, B::Inside, B::Above, B::Inside}));

    GroupTableModel model;
    model.addRows({row});
    QCOMPARE(cell(model, 0, kColFile), QStringLiteral("a.cry"));
    QCOMPARE(cell(model, 0, kColSubject), QStringLiteral("Иванов И. И."));
    // This is not the average of the N+ values, which would be 85.5 / 5 = 17.1; resultText()
    // leaves the mean of the fixture as it is.
    QCOMPARE(cell(model, 0, kColMean), QStringLiteral("17.5"));
    // Out of band: a sign beside the colour, and words for a screen reader.
    QCOMPARE(cell(model, 0, kColNplus1), QStringLiteral("10 ") + QString::fromUtf16(kBelowSign));
    // The five N+ columns are adjacent, so kColNplus1 + 3 is task 4, whose value is 23.
    QCOMPARE(cell(model, 0, kColNplus1 + 3), QStringLiteral("23 ") + QString::fromUtf16(kAboveSign));
    QCOMPARE(cell(model, 0, kColNplus1 + 4), QStringLiteral("17.5"));
    QCOMPARE(cell(model, 0, kColNplus1, Qt::AccessibleTextRole), QStringLiteral("10, ниже полосы"));
    QVERIFY(model.index(0, kColNplus1).data(Qt::BackgroundRole).isValid());
    // 13 lies on the lower edge and so gets no background: the role returns an invalid QVariant,
    // not a neutral colour.
    QVERIFY(!model.index(0, kColNplus1 + 1).data(Qt::BackgroundRole).isValid());
    // The lists name tasks counted from one: 10 is the first value and 23 the fourth.
    QCOMPARE(cell(model, 0, kColBelow), QStringLiteral("t1"));
    QCOMPARE(cell(model, 0, kColAbove), QStringLiteral("t4"));
}

void TestGroupTableModel::failureRows_data()
{
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<QString>("message");
    QList<QByteArray> badMean = fixtures::validLines();
    badMean[10] = "abc";
    QTest::newRow("mean not a number")
        << fixtures::joinLines(badMean) << QStringLiteral("'abc' is not a valid floating point value.");
    QList<QByteArray> badTask = fixtures::validLines();
    badTask[17] = fixtures::taskRow(3, "21", "x", "0");
    // The message quotes the field with its padding, so the four spaces before x belong to the
    // expected text.
    QTest::newRow("N- not an integer")
        << fixtures::joinLines(badTask) << QStringLiteral("'    x' is not a valid integer value.");
    QTest::newRow("task rows missing") << fixtures::joinLines(fixtures::validLines().mid(0, 12))
                                       << QStringLiteral("'' is not a valid floating point value.");
}

void TestGroupTableModel::failureRows()
{
    QFETCH(QByteArray, decoded);
    QFETCH(QString, message);
    write("bad.txt", decoded);
    const GroupRow row = ReadGroupRow({{path("bad.txt"), {}, {}}, FileStamp::of(path("bad.txt"))}, key());
    QCOMPARE(row.error, message);
    // A failed row keeps no partial fields, even when the bad value comes as late as the third
    // task row.
    QVERIFY(row.fields.isEmpty());

    GroupTableModel model;
    model.addRows({row});
    QCOMPARE(cell(model, 0, kColFile), QStringLiteral("bad.txt"));
    // The message takes the place of the result name; the mean is left empty, yet still carries
    // the failure colour.
    QCOMPARE(cell(model, 0, kColResultName), message);
    // The cell holds the message; the tooltip and a screen reader get the cause too.
    QVERIFY(!row.cause.isEmpty());
    QCOMPARE(cell(model, 0, kColResultName, Qt::AccessibleTextRole),
        QStringLiteral("Ошибка: ") + message + u'\n' + row.cause);
    QCOMPARE(cell(model, 0, kColResultName, Qt::ToolTipRole),
        path("bad.txt") + u'\n' + message + u'\n' + row.cause);
    QCOMPARE(cell(model, 0, kColMean), QString());
    QVERIFY(model.index(0, kColFile).data(kFailedRole).toBool());
    QCOMPARE(model.index(0, kColMean).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xB0, 0, 0));
}

void TestGroupTableModel::aFileGoneBeforeItIsReadSaysWhy()
{
    // The file is never written, so opening it fails with ENOENT, and that number has to survive
    // as far as the row's cause.
    const GroupRow row = ReadGroupRow({{path("gone.cry"), {}, {}}, {}}, key());
    QCOMPARE(row.cause, files::ReadErrorCause(ENOENT));
    GroupTableModel model;
    model.addRows({row});
    QVERIFY(cell(model, 0, kColFile, Qt::ToolTipRole).endsWith(u'\n' + files::ReadErrorCause(ENOENT)));
}

void TestGroupTableModel::dateInName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    QTest::newRow("iso") << "Иванов 2024-03-15.cry" << QDate(2024, 3, 15);
    QTest::newRow("underscores") << "ivanov_2024_03_15.txt" << QDate(2024, 3, 15);
    QTest::newRow("day first, dots") << "15.03.2024 ivanov.cry" << QDate(2024, 3, 15);
    QTest::newRow("day first, dashes") << "ivanov-15-03-2024.cry" << QDate(2024, 3, 15);
    QTest::newRow("digits only") << "ivanov20240315.cry" << QDate(2024, 3, 15);
    QTest::newRow("no date") << "ivanov.cry" << QDate();
    // The digits have the shape of a date, but February 2024 has 29 days, so the calendar has to
    // be checked too.
    QTest::newRow("not a real day") << "ivanov 2024-02-30.cry" << QDate();
    // 20240315 would be a valid date, but here it is the tail of a nine-digit number.
    QTest::newRow("a longer number is no date") << "id 120240315.cry" << QDate();
    // Month 13 rules out the first candidate, and the search must go on to the next one instead of
    // giving up.
    QTest::newRow("the first real one") << "2024-13-01 2023-12-31.cry" << QDate(2023, 12, 31);
}

void TestGroupTableModel::dateInName()
{
    QFETCH(QString, name);
    QFETCH(QDate, date);
    // An empty optional becomes a null QDate, which equals the QDate() in the rows that expect no
    // date.
    QCOMPARE(DateInName(name).value_or(QDate()), date);
}

void TestGroupTableModel::loadsAFolderInOrder()
{
    write("b.cry", resultText("Б", "Бета", {"15", "15", "15", "15", "15"}));
    write("a.TXT", resultText("А", "Альфа", {"15", "15", "15", "15", "15"}));
    write("c.txt", "not a result file at all");
    write("notes.doc", "ignored");
    GroupTableModel model;
    GroupLoader loader(&model, key());
    QSignalSpy listed(&loader, &GroupLoader::listed);
    loadInto(model, loader, {dir->path()});
    QCOMPARE(listed.size(), 1);
    // The second argument of listed is the number of files: a.TXT counts despite its capitals,
    // c.txt counts although it cannot be read, and notes.doc is left out.
    QCOMPARE(listed[0][1].toInt(), 3);
    QCOMPARE(model.rowCount(), 3);
    // The export's order: code points of the names ("T" before "b").
    QStringList files;
    for (int r = 0; r < model.rowCount(); ++r)
        files << cell(model, r, kColFile);
    QCOMPARE(files, (QStringList{"a.TXT", "b.cry", "c.txt"}));
    QVERIFY(model.row(2).failed());
    QVERIFY(loader.watched().contains(dir->path()));

    // A folder without result files lists nothing (the window says so).
    QVERIFY(QDir().mkpath(path("empty")));
    // The model still holds three rows here, so the zero below shows that a new load replaces the
    // old rows rather than adding to them.
    loadInto(model, loader, {path("empty")});
    QCOMPARE(model.rowCount(), 0);
}

void TestGroupTableModel::subfolders()
{
    write("top.cry", resultText("А", "А", {"15", "15", "15", "15", "15"}));
    write("sub/inner.cry", resultText("Б", "Б", {"15", "15", "15", "15", "15"}));
    write("sub/deeper/deep.cry", resultText("В", "В", {"15", "15", "15", "15", "15"}));
    QVERIFY(QDir().mkpath(path("nothing here")));
    GroupTableModel model;
    GroupLoader loader(&model, key());
    loadInto(model, loader, {dir->path()}, false);
    QCOMPARE(model.rowCount(), 1);
    loadInto(model, loader, {dir->path()}, true);
    QCOMPARE(model.rowCount(), 3);
    // A folder's own files come before those of its subfolders, at each level. Sorting by the full
    // path would give another order, with sub/deeper/deep.cry first and top.cry last.
    QCOMPARE(model.row(0).path, path("top.cry"));
    QCOMPARE(model.row(1).path, path("sub/inner.cry"));
    QCOMPARE(model.row(2).path, path("sub/deeper/deep.cry"));
}

void TestGroupTableModel::sortsNumbersAsNumbers()
{
    write("1.cry", resultText("А", "А", {"9", "15", "15", "15", "15"}));
    write("2.cry", resultText("Б", "Б", {"10", "15", "15", "15", "15"}));
    write("3.cry", resultText("В", "В", {"100", "15", "15", "15", "15"}));
    GroupTableModel model;
    GroupLoader loader(&model, key());
    loadInto(model, loader, {dir->path()});
    GroupFilterProxy proxy;
    proxy.setSourceModel(&model);
    // Compared as text, descending order would be 9, 100, 10 and put 1.cry first; as numbers it is
    // 100, 10, 9.
    proxy.sort(kColNplus1, Qt::DescendingOrder);
    QCOMPARE(proxy.index(0, kColFile).data().toString(), QStringLiteral("3.cry"));
    QCOMPARE(proxy.index(1, kColFile).data().toString(), QStringLiteral("2.cry"));
    QCOMPARE(proxy.index(2, kColFile).data().toString(), QStringLiteral("1.cry"));
}

void TestGroupTableModel::filter()
{
    write("1.cry", resultText("Иванов И.", "Первый", {"15", "15", "15", "15", "15"}));
    write("2.cry", resultText("Петров П.", "Второй иванов", {"15", "15", "15", "15", "15"}));
    write("3.cry", resultText("Сидоров С.", "Третий", {"15", "15", "15", "15", "15"}));
    write("4.cry", "broken");
    GroupTableModel model;
    GroupLoader loader(&model, key());
    loadInto(model, loader, {dir->path()});
    GroupFilterProxy proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 4);
    // Subject or result name, letter case ignored.
    proxy.setFilterText(QStringLiteral("ИВАНОВ"));
    // 1.cry matches by its subject and 2.cry by its result name.
    QCOMPARE(proxy.rowCount(), 2);
    // "Сидоров С." has no space in front, so this matches only if the spaces around the filter
    // text are ignored.
    proxy.setFilterText(QStringLiteral(" сидоров "));
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.index(0, kColFile).data().toString(), QStringLiteral("3.cry"));
    // A failure's message is no name.
    proxy.setFilterText(QStringLiteral("valid"));
    QCOMPARE(proxy.rowCount(), 0);
    proxy.setFilterText({});
    // Clearing the filter brings back the failed row 4.cry as well.
    QCOMPARE(proxy.rowCount(), 4);
}

void TestGroupTableModel::updatesOnChange()
{
    write("a.cry", resultText("А", "Альфа", {"15", "15", "15", "15", "15"}));
    write("b.cry", resultText("Б", "Бета", {"15", "15", "15", "15", "15"}));
    write("c.cry", "half written");
    GroupTableModel model;
    GroupLoader loader(&model, key());
    // A short quiet time keeps the test quick; the changes below still have to be gathered into a
    // listing.
    loader.setSettleTime(50);
    loadInto(model, loader, {dir->path()});
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.row(model.rowOf(path("c.cry"))).failed());

    QSignalSpy listed(&loader, &GroupLoader::listed);
    // Added, replaced by a rename, removed: one listing after the quiet
    // time, and only the new and changed files are read.
    write("d.cry", resultText("Г", "Гамма", {"15", "15", "15", "15", "15"}));
    write("b.new", resultText("Б", "Бета вторая", {"15", "15", "15", "15", "15"}));
    // QFile::rename does not overwrite an existing file, so the old b.cry has to go first.
    QFile::remove(path("b.cry"));
    QVERIFY(QFile::rename(path("b.new"), path("b.cry")));
    QVERIFY(QFile::remove(path("a.cry")));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, 10000);
    // The folder holds three files before and after the changes, so it is the new name in b.cry
    // that shows the update has arrived. The macro evaluates the whole expression on each try, so
    // rowOf() follows a row that moves.
    QTRY_COMPARE_WITH_TIMEOUT(
        cell(model, model.rowOf(path("b.cry")), kColResultName), QStringLiteral("Бета вторая"), 10000);
    QCOMPARE(model.rowOf(path("a.cry")), -1);
    QVERIFY(model.rowOf(path("d.cry")) >= 0);
    QTRY_VERIFY(!loader.busy());
    QVERIFY(!listed.isEmpty());
    // The last listing is the one that counts, with b.cry, c.cry and d.cry.
    QCOMPARE(listed.last()[1].toInt(), 3);

    // A failed file written in place (no new name in the folder) is read again.
    {
        // The inner block closes f, and with that flushes the text, before the wait begins.
        QFile f(path("c.cry"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text = fixtures::scramble(resultText("В", "Вега", {"15", "15", "15", "15", "15"}));
        QCOMPARE(f.write(text), text.size());
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        cell(model, model.rowOf(path("c.cry")), kColResultName), QStringLiteral("Вега"), 10000);
}

void TestGroupTableModel::listOrderOfASelection()
{
    GroupTableModel model;
    // No files stand behind these names. Their stamps are all default ones and so equal, which is
    // why b and c do not count as changed in the second listing.
    const auto listed = [this](const QString& name) { return ListedFile{{path(name), {}, {}}, {}}; };
    model.reconcile({listed("a"), listed("b"), listed("c")});
    // Rows arrive in any order; the summary takes them in listing order.
    std::vector<GroupRow> rows(3);
    rows[0].path = path("c");
    rows[1].path = path("a");
    rows[2].path = path("b");
    model.addRows(rows);
    // The numbers are model rows: row 0 is c, row 1 is a and row 2 is b. Rows 0 and 2 therefore
    // give b, c and not c, b.
    QCOMPARE(model.pathsInListOrder({0, 2, 1}), (QStringList{path("a"), path("b"), path("c")}));
    QCOMPARE(model.pathsInListOrder({0, 2}), (QStringList{path("b"), path("c")}));
    // A later listing without "a" drops its row and keeps the others.
    const std::vector<ListedFile> toRead = model.reconcile({listed("b"), listed("c"), listed("d")});
    // d is listed but not yet read, so it has no row; reconcile() returns it as the one file to
    // read, and addRows() would bring its row.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowOf(path("a")), -1);
    QCOMPARE(toRead.size(), std::size_t(1));
    QCOMPARE(toRead[0].input.path, path("d"));
}

// Creates a QCoreApplication, so no display is needed, while the loader's signals and the QTRY
// waits still get their event loop. QBrush and QColor work without a GUI application.
QTEST_GUILESS_MAIN(TestGroupTableModel)
#include "tst_grouptablemodel.moc"
