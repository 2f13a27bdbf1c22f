// What a screen reader gets from the task chart: its name and a description
// of every task's N+, N- and place against the band.
#include "chart/chartaccessible.h"
#include "chart/chartwidget.h"

#include <QAccessible>
#include <QTest>

using namespace chart;

// Checks the text a screen reader receives for a ChartWidget by asking Qt for the widget's
// accessible interface, so neither test calls the code that builds the text directly. One test
// reads a widget that was never filled. The other fills five tasks, compares name and description
// in full, then clears the widget and reads again.
class TestChartAccessible : public QObject {
    Q_OBJECT
private slots:
    void emptyChart();
    void describesEveryTask();
};

void TestChartAccessible::emptyChart()
{
    ChartWidget widget;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&widget);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Chart);
    QCOMPARE(a->text(QAccessible::Name), QString::fromUtf16(kTitleFirstLine));
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Нет данных: файл результатов не открыт"));
}

void TestChartAccessible::describesEveryTask()
{
    ChartWidget widget;
    ChartFill fill;
    // The band 17.5 +/- 4.5: 13 and 22 lie on its edges, inside.
    const double nplus[] = {10, 13, 22, 23, 17.5};
    // Task 3 gets no N- value, and its sentence below must then leave N- out rather than show 0.
    // The other tasks use their own number as N-.
    for (int t = 1; t <= 5; ++t)
        fill.tasks.push_back({t, nplus[t - 1], t == 3 ? std::nullopt : std::optional<double>(t), QString()});
    fill.mean = 17.5;
    fill.sd = 2.25;
    fill.captions
        = ChartCaptions{QStringLiteral("Вторая строка"), QStringLiteral("Испытуемый: Петрова А. С.")};
    widget.FillTaskChart(fill);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&widget);
    QCOMPARE(a->text(QAccessible::Name),
        QString::fromUtf16(kTitleFirstLine) + QStringLiteral(": Испытуемый: Петрова А. С."));
    QCOMPARE(a->text(QAccessible::Description),
        QStringLiteral("Среднее 17,5, полоса ±2 SD от 13 до 22. "
                       "Задание 1: N+ 10, N- 1, ниже полосы. "
                       "Задание 2: N+ 13, N- 2, в полосе. "
                       "Задание 3: N+ 22, в полосе. "
                       "Задание 4: N+ 23, N- 4, выше полосы. "
                       "Задание 5: N+ 17,5, N- 5, в полосе."));
    // The interface fetched before the clear is read again, so the description has to follow the
    // widget's present state.
    widget.ClearTaskChart();
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Нет данных: файл результатов не открыт"));
}

QTEST_MAIN(TestChartAccessible)
#include "tst_chartaccessible.moc"
