/*
 * Checks how an error travels from a throwing handler to the user: the closing period chosen by
 * code order, the catch point that turns an exception into box text, and the look of the real
 * message box. SetErrorBox puts a collecting lambda in the box's place, so no modal window stops
 * the run. That hook is shared state, and it is reset after each test. The period rule is checked
 * both through ShowErrorBox and directly on files::ErrorBoxText.
 */
#include "app/errorbox.h"

#include "files/usertext.h"
#include "resultfile/errors.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <stdexcept>

using namespace app;

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    // The hooks capture a test's local list by reference, so one left installed would write to a
    // list that is gone.
    void cleanup() { SetErrorBox({}); }

    void periodRule_data();
    void periodRule();
    void errorBoxText_data();
    void errorBoxText();
    void catchPointShowsWhatEscapes();
    void realBoxLooksAsDesigned();
};

void TestErrorBox::periodRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // A last character after "." in code order gets a period.
    QTest::newRow("latin letter") << "Cannot open file /x/a.cry"
                                  << "Cannot open file /x/a.cry.";
    QTest::newRow("cyrillic letter") << "Файл не найден"
                                     << "Файл не найден.";
    // "7" is 0x37 and "." is 0x2E, so a digit counts as after the period.
    QTest::newRow("digit") << "code 7"
                           << "code 7.";
    QTest::newRow("colon") << "see:"
                           << "see:.";
    QTest::newRow("question mark") << "why?"
                                   << "why?.";
    // The quotes stand inside the text; the character that decides is the final "e".
    QTest::newRow("quote") << "'x' is not a valid integer value"
                           << "'x' is not a valid integer value.";
    // Characters at or before "." leave the message as it is.
    QTest::newRow("period") << "done."
                            << "done.";
    QTest::newRow("exclamation") << "stop!"
                                 << "stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("parenthesis") << "(a)"
                                 << "(a)";
    // The nearest case below the limit: "-" is 0x2D, one less than "." at 0x2E.
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("control character") << "a\t"
                                       << "a\t";
    // With no last character to compare, nothing is added: an empty message stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

void TestErrorBox::periodRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QStringList seen;
    SetErrorBox([&](const QString& text) { seen << text; });
    ShowErrorBox(message);
    // Comparing the whole list also proves that the box was called exactly once.
    QCOMPARE(seen, QStringList{shown});
}

void TestErrorBox::catchPointShowsWhatEscapes()
{
    QStringList seen;
    SetErrorBox([&](const QString& text) { seen << text; });

    bool after = false;
    RunHandler([&] {
        throw resultfile::FileOpenError(QStringLiteral("Cannot open file Тест"));
        after = true; // never reached: the rest of the handler is skipped
    });
    RunHandler([] { throw std::runtime_error("plain"); });
    RunHandler([] {}); // a handler that succeeds shows nothing
    QVERIFY(!after);
    // Three handlers leave two entries, in the order thrown. Both messages end in a letter, so
    // each gains its period on the way through the catch point.
    QCOMPARE(seen, (QStringList{"Cannot open file Тест.", "plain."}));
}

void TestErrorBox::realBoxLooksAsDesigned()
{
    // Markup in a message (file contents reach messages) is shown as text.
    const auto box = MakeErrorBox(QStringLiteral("<b>Cannot</b> open file a&amp;b."));
    QCOMPARE(box->windowTitle(), QStringLiteral("VESK.ZRTan"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The tags and "&amp;" must come back unconverted.
    QCOMPARE(box->text(), QStringLiteral("<b>Cannot</b> open file a&amp;b."));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QVERIFY(!box->parentWidget());
}

void TestErrorBox::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("Cyrillic") << "файл"
                              << "файл.";
    QTest::newRow("digit") << "a1"
                           << "a1.";
    QTest::newRow("colon") << "a:"
                           << "a:.";
    QTest::newRow("question mark") << "a?"
                                   << "a?.";
    // Here the quote itself comes last: 0x27 is below 0x2E, so no period follows.
    QTest::newRow("quote") << "'x'"
                           << "'x'";
    QTest::newRow("full stop") << "a."
                               << "a.";
    QTest::newRow("exclamation") << "a!"
                                 << "a!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("parenthesis") << "a)"
                                 << "a)";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("control") << "a\t"
                             << "a\t";
    QTest::newRow("empty") << ""
                           << "";
}

void TestErrorBox::errorBoxText()
{
    QFETCH(QString, message);
    // QTEST compares with the "shown" column of the current data row, so only the message is
    // fetched.
    QTEST(files::ErrorBoxText(message), "shown");
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
