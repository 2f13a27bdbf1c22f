// Filling and clearing the chart's series from a decoded result text, as an
// Open hands it over.
#include "fixtures.h"

#include "chart/chartmodel.h"
#include "export/chartfill.h"
#include "resultfile/resultfile.h"

#include <QTest>

using namespace chart;

namespace {

// What an Open of `lines` hands the chart, with the mean, SD and subject
// given here; `error` receives the Open's failure.
ChartFill fillOf(const QList<QByteArray>& lines, double mean, double sd, const QString& subject,
    std::optional<QString>* error = nullptr)
{
    resultfile::OpenOutcome opened
        = resultfile::OpenDecodedText(fixtures::joinLines(lines), resultfile::ReportChoice::Skip);
    // These values replace whatever the Open worked out, even after a failure, so each test picks
    // its own mean and band while rows and error still come from the lines.
    opened.mean = mean;
    opened.sd = sd;
    // The outcome holds the subject as cp1251 bytes, so the text is encoded here and appears
    // decoded again in the chart's foot.
    opened.subjectInfo = fixtures::cp1251(subject);
    if (error)
        *error = opened.error;
    return exporting::ChartFillOf(opened);
}

QList<QByteArray> withRow(QList<QByteArray> lines, int task, const QByteArray& nplus,
    const QByteArray& nminus, const QByteArray& nadd = "1")
{
    // Task 1 is at index 15 and task 5 at index 19, so the list must hold at least 20 lines. It is
    // passed by value, and the caller's list stays as it was.
    lines[14 + task] = fixtures::taskRow(task, nplus, nminus, nadd);
    return lines;
}

std::vector<std::size_t> counts(const ChartModel& m)
{
    // The counts come in drawing order: bars, mean, lower band edge, upper band edge, N+. Expected
    // lists must use the same order.
    std::vector<std::size_t> c;
    for (const Series& s : m.series())
        c.push_back(s.count());
    return c;
}

std::vector<double> ys(const Series& s)
{
    std::vector<double> v;
    for (const ChartPoint& p : s.points())
        v.push_back(p.y);
    return v;
}

const QString kSubject = QStringLiteral("Испытуемый: Сидоров П. П.");

} // namespace

using Counts = std::vector<std::size_t>;
Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(QList<QByteArray>)

class TestChartModel : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyWithPlaceholders();
    void seriesKeepAscendingX();
    void fillValidText();
    void clearThenRefill();
    void pointLabels_data();
    void pointLabels();
    void failureKeepsEarlierPoints_data();
    void failureKeepsEarlierPoints();
};

void TestChartModel::startsEmptyWithPlaceholders()
{
    const ChartModel m;
    QCOMPARE(counts(m), (Counts{0, 0, 0, 0, 0}));
    QCOMPARE(m.title().size(), 2);
    QCOMPARE(m.title().front(), QStringLiteral("График выполнения заданий теста ZRT"));
    QCOMPARE(m.foot().size(), 1);
    QCOMPARE(m.bottomAxisTitle(), QStringLiteral("Номер задания"));
    // Drawing order and styles: bars first, N+ last.
    QCOMPARE(&m.series().front(), &m.series(SeriesBarNm));
    QVERIFY(m.series(SeriesBarNm).style().bars);
    // Addresses are compared, so the check is that the last series drawn is the N+ series itself,
    // not one that looks like it.
    QCOMPARE(&m.series().back(), &m.series(SeriesTData));
    QVERIFY(m.series(SeriesTData).style().markers && !m.series(SeriesTData).style().dashed);
    QVERIFY(m.series(SeriesT2SDm).style().dashed && m.series(SeriesT2SDm).style().color == QColor(Qt::red));
    QVERIFY(m.series(SeriesTMean).style().dashed && m.series(SeriesTMean).style().color == QColor(Qt::blue));
}

void TestChartModel::seriesKeepAscendingX()
{
    Series s(ChartModel().series(SeriesTData).style());
    s.add(3, 30, QStringLiteral("c"));
    s.add(1, 10, QStringLiteral("a"));
    // A second point at x = 3 goes after the first one, so points with equal x keep the order in
    // which they were added.
    s.add(3, 31, QStringLiteral("d"));
    s.add(2, 20, QStringLiteral("b"));
    QStringList order;
    for (const ChartPoint& p : s.points())
        order << p.label;
    QCOMPARE(order, (QStringList{"a", "b", "c", "d"}));
    s.clear();
    QCOMPARE(s.count(), std::size_t(0));
}

void TestChartModel::fillValidText()
{
    ChartModel m;
    m.fill(fillOf(fixtures::validLines(), 17.5, 2.25, kSubject));
    QCOMPARE(counts(m), (Counts{5, 5, 5, 5, 5}));
    QCOMPARE(ys(m.series(SeriesTData)), (std::vector<double>{15, 18, 21, 16, 19}));
    QCOMPARE(ys(m.series(SeriesBarNm)), (std::vector<double>{2, 1, 0, 3, 1}));
    // The mean and the band are horizontal.
    QCOMPARE(ys(m.series(SeriesTMean)), std::vector<double>(5, 17.5));
    // The band edges are 17.5 + 2 * 2.25 = 22 and 17.5 - 2 * 2.25 = 13.
    QCOMPARE(ys(m.series(SeriesT2SDp)), std::vector<double>(5, 22.0));
    QCOMPARE(ys(m.series(SeriesT2SDm)), std::vector<double>(5, 13.0));
    for (const Series& s : m.series())
        for (std::size_t i = 0; i < s.count(); ++i) {
            QCOMPARE(s.points()[i].x, double(i + 1));
            // Only N+ carries labels.
            QCOMPARE(s.points()[i].label.isEmpty(), &s != &m.series(SeriesTData));
        }
    QCOMPARE(m.series(SeriesTData).points()[0].label, QStringLiteral("N+ 15, N- 2, Nadd 1"));
    QCOMPARE(m.title(),
        (QStringList{QStringLiteral("График выполнения заданий теста ZRT"),
            QStringLiteral("Вторая строка заголовка")}));
    QCOMPARE(m.foot(), QStringList{kSubject});
}

void TestChartModel::clearThenRefill()
{
    ChartModel m;
    m.fill(fillOf(fixtures::validLines(), 17.5, 2.25, kSubject));
    // This stands in for the hover, which puts a point's label in place of the axis title.
    m.setBottomAxisTitle(QStringLiteral("N+ 21, N- 0, Nadd 2"));
    m.clearSeries();
    QCOMPARE(counts(m), (Counts{0, 0, 0, 0, 0}));
    // Clearing leaves the texts; only a fill or the hover changes them.
    QCOMPARE(m.foot(), QStringList{kSubject});
    QCOMPARE(m.bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));

    QList<QByteArray> second = fixtures::validLines();
    for (int task = 1; task <= 5; ++task)
        second = withRow(second, task, QByteArray::number(task * 2), "0");
    second[9] = "second title";
    m.fill(fillOf(second, 4, 1, QStringLiteral("second subject")));
    QCOMPARE(counts(m), (Counts{5, 5, 5, 5, 5}));
    QCOMPARE(ys(m.series(SeriesTData)), (std::vector<double>{2, 4, 6, 8, 10}));
    QCOMPARE(ys(m.series(SeriesTMean)), std::vector<double>(5, 4.0));
    QCOMPARE(m.title().back(), QStringLiteral("second title"));
    QCOMPARE(m.foot(), QStringList{QStringLiteral("second subject")});
    // The refill replaced title and foot, but it leaves the bottom axis title as it was set before
    // the clear.
    QCOMPARE(m.bottomAxisTitle(), QStringLiteral("N+ 21, N- 0, Nadd 2"));
}

void TestChartModel::pointLabels_data()
{
    // A task row is a prefix of 10 characters followed by N+, N- and Nadd in fields of 5. The
    // labels show the fields' text without surrounding blanks, not the parsed numbers.
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("nplus");
    QTest::newRow("right-aligned fields")
        << fixtures::taskRow(1, "12", "3", "1") << QStringLiteral("N+ 12, N- 3, Nadd 1") << 12.0;
    QTest::newRow("N+ with blanks both sides, N- and Nadd left") << QByteArray(
        "0123456789"
        " 12  "
        "    3"
        "1    ") << QStringLiteral("N+ 12, N- 3, Nadd 1") << 12.0;
    QTest::newRow("Nadd of blanks keeps the trailing blank")
        << fixtures::taskRow(1, "12", "3", "") << QStringLiteral("N+ 12, N- 3, Nadd ") << 12.0;
    // A decimal comma is accepted: the label keeps the text 7,5 while the point is drawn at 7.5.
    QTest::newRow("decimal N+") << fixtures::taskRow(1, "7,5", "0", "0")
                                << QStringLiteral("N+ 7,5, N- 0, Nadd 0") << 7.5;
    QTest::newRow("Cyrillic and tab in Nadd")
        << QByteArray("0123456789   12    3") + fixtures::cp1251(QStringLiteral("\tнет"))
        << QStringLiteral("N+ 12, N- 3, Nadd нет") << 12.0;
}

void TestChartModel::pointLabels()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, label);
    QFETCH(double, nplus);
    QList<QByteArray> lines = fixtures::validLines();
    // Index 15 is the row of task 1, hence the first point in the checks below.
    lines[15] = row;
    ChartModel m;
    m.fill(fillOf(lines, 17.5, 2.25, kSubject));
    QCOMPARE(m.series(SeriesTData).points()[0].label, label);
    QCOMPARE(m.series(SeriesTData).points()[0].y, nplus);
}

void TestChartModel::failureKeepsEarlierPoints_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Counts>("counts"); // bars, mean, 2SDm, 2SDp, N+
    const QList<QByteArray> valid = fixtures::validLines();
    // N+ is read before anything of its task is added, so a bad N+ in task 3 leaves all five
    // series at two points.
    QTest::newRow("N+ of task 3 not a number")
        << withRow(valid, 3, "abc", "0") << QStringLiteral("'  abc' is not a valid floating point value")
        << Counts{2, 2, 2, 2, 2};
    QTest::newRow("N- of task 3 with a trailing blank: N+ lines added, no bar") << [&] {
        QList<QByteArray> l = valid;
        // N- is read after the three lines and the N+ point have been added, so the bars end up
        // one behind: 2 against 3. Blanks after the digits are an error for N-, though N+ accepts
        // them.
        l[17] = "0123456789"
                "   21"
                "3    "
                "    2";
        return l;
    }() << QStringLiteral("'3    ' is not a valid integer value") << Counts{2, 3, 3, 3, 3};
    QTest::newRow("N+ of task 1 fails: nothing added")
        << withRow(valid, 1, "x", "0") << QStringLiteral("'    x' is not a valid floating point value")
        << Counts{0, 0, 0, 0, 0};
    QTest::newRow("N- of task 5 fails")
        << withRow(valid, 5, "19", "1.5") << QStringLiteral("'  1.5' is not a valid integer value")
        << Counts{4, 5, 5, 5, 5};
    QTest::newRow("task rows missing: empty N+ field")
        << valid.mid(0, 12) << QStringLiteral("'' is not a valid floating point value")
        << Counts{0, 0, 0, 0, 0};
    QTest::newRow("row ends inside N-: short field") <<
        [&] {
            QList<QByteArray> l = valid;
            // In the row of task 2, N+ is complete, but N- is cut to a single blank. Task 2
            // therefore adds its line points and no bar.
            l[16] = "0123456789"
                    "   18"
                    " ";
            return l;
        }() << QStringLiteral("' ' is not a valid integer value")
                                                     << Counts{1, 2, 2, 2, 2};
}

void TestChartModel::failureKeepsEarlierPoints()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, message);
    QFETCH(Counts, counts);
    ChartModel m;
    // A successful fill comes first so that title and foot hold real texts, which the failed fill
    // must leave alone.
    m.fill(fillOf(fixtures::validLines(), 17.5, 2.25, kSubject));
    const QStringList title = m.title(), foot = m.foot();
    m.clearSeries();
    std::optional<QString> error;
    m.fill(fillOf(lines, 1, 1, QStringLiteral("new subject"), &error));
    // This must come before *error is read, as an Open that succeeds leaves the optional empty.
    QVERIFY2(error, "the Open did not fail");
    QCOMPARE(*error, message);
    // The fetched variable hides the helper of the same name, so the helper is called with a
    // leading ::.
    QCOMPARE(::counts(m), counts);
    QCOMPARE(m.title(), title);
    QCOMPARE(m.foot(), foot);
}

// No GUI application is needed here: the model is tested through numbers, texts and colours,
// without widgets or fonts.
QTEST_GUILESS_MAIN(TestChartModel)
#include "tst_chartmodel.moc"
