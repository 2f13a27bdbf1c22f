// The main window at 200 %: the fixed layout is larger than the screen, and
// the panel scrolls so that task 5 and the end of the report can be reached.
#include "app/errorbox.h"
#include "app/tform1.h"

#include "chart/chartwidget.h"
#include "fixtures.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace app;

namespace {

class OpenOnly : public FileChooser {
public:
    QString answer;
    bool chooseOpen(QWidget*, FileDialogState& dialog) override
    {
        dialog.fileName = answer;
        return true;
    }
    bool chooseSave(QWidget*, exporting::SaveDialogState&) override { return false; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
};

} // namespace

class TestForm1Scaled : public QObject {
    Q_OBJECT

private slots:
    void panelScrollsToTaskFiveAndTheReportsEnd();
};

void TestForm1Scaled::panelScrollsToTaskFiveAndTheReportsEnd()
{
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QStringList errors;
    SetErrorBox([&errors](const QString& text) { errors << text; });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.cry"));
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(fixtures::validLines())));
    TForm1 form(resultfile::ScrambleKey::fromText(fixtures::kKey, QStringLiteral("t.ini")));
    auto chooser = std::make_unique<OpenOnly>();
    chooser->answer = file;
    form.setFileChooser(std::move(chooser));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Before the first Open only the background shows, without scroll bars.
    QVERIFY(!form.panelScroller->horizontalScrollBar()->isVisible());
    QVERIFY(!form.panelScroller->verticalScrollBar()->isVisible());
    form.mmOpen->trigger();
    QVERIFY(errors.isEmpty());

    // The maximised window is smaller than the layout: both scroll bars.
    QScrollArea& scroller = *form.panelScroller;
    QTRY_VERIFY(scroller.horizontalScrollBar()->maximum() > 0);
    QVERIFY(scroller.verticalScrollBar()->maximum() > 0);
    QVERIFY(scroller.viewport()->width() < form.ChartTime->width());

    QTRY_VERIFY(!form.ChartTime->lastLayout().dataPoints.empty());
    const QPoint task5 = form.ChartTime->lastLayout().dataPoints.at(4);
    const auto shown = [&](QWidget* w, QPoint at) {
        return scroller.viewport()->rect().contains(w->mapTo(scroller.viewport(), at));
    };
    QVERIFY(!shown(form.ChartTime, task5));
    scroller.horizontalScrollBar()->setValue(scroller.horizontalScrollBar()->maximum());
    QVERIFY(shown(form.ChartTime, task5));
    // The report's last line: its bottom right corner comes into view too.
    const QPoint memoEnd(form.meAnalysis->width() - 1, form.meAnalysis->height() - 1);
    QVERIFY(!shown(form.meAnalysis, memoEnd));
    scroller.verticalScrollBar()->setValue(scroller.verticalScrollBar()->maximum());
    QVERIFY(shown(form.meAnalysis, memoEnd));
    SetErrorBox({});
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestForm1Scaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tform1_scaled.moc"
