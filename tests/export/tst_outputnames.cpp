/*
 * Checks how exported reports are named and encoded: turning a person's name into a file name,
 * building default paths, adding extensions, carrying dialog settings from one command to the
 * next, writing report text as bytes and spotting names that differ only in case. Table-driven
 * tests come in pairs: the _data slot fills rows, and Qt Test runs its partner once per row,
 * fetching columns by name. No test leaves state for another. Expectations that differ by platform
 * are picked at compile time.
 */
#include "export/exporterrors.h"
#include "export/nameclaims.h"
#include "export/outputnames.h"
#include "export/reporttext.h"
#include "export/savedialogstate.h"
#include "files/fileerrors.h"

#include <QTest>

using namespace exporting;

class TestOutputNames : public QObject {
    Q_OBJECT
private slots:
    void safeFileName_data();
    void safeFileName();
    void defaultNames();
    void gifExtension_data();
    void gifExtension();
    void dialogState_data();
    void dialogState();
    void reportBytes_data();
    void reportBytes();
    void reportNotInCodePage();
    void foldedNames_data();
    void foldedNames();
    void foldedNamesLetterByLetter();
};

void TestOutputNames::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Петрова А.С. 2026-11-14"
                           << "Петрова А.С. 2026-11-14";
    QTest::newRow("empty") << ""
                           << "";
    // Each separator becomes one underscore and the dots stay. Without a separator left, the ".."
    // parts no longer climb to a parent folder.
    QTest::newRow("slash") << "../../etc/passwd"
                           << ".._.._etc_passwd";
    QTest::newRow("backslash") << "..\\..\\win"
                               << ".._.._win";
    // The literal is split after \x01 because a hex escape swallows every hex digit that follows:
    // "\x01c" would be the single character 0x1C. The tab, 0x01 and 0x7F each give one underscore.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01"
                                                          "c\x7f")
                                        << "a_b_c_";
    // A name made of dots alone can mean a folder ("." or ".."), so every dot is replaced; with
    // any other character, as in "..a" below, the dots stay.
    QTest::newRow("only dots") << ".."
                               << "__";
    QTest::newRow("one dot") << "."
                             << "_";
    QTest::newRow("dots and more") << "..a"
                                   << "..a";
    // Windows cannot hold these; Linux keeps its names as they are.
#if defined(_WIN32)
    const bool windows = true;
#else
    const bool windows = false;
#endif
    QTest::newRow("blanks and colon") << " a: b " << (windows ? " a_ b " : " a: b ");
    QTest::newRow("Windows' forbidden characters")
        << "a?b<c>d|e*f:g\"h" << (windows ? "a_b_c_d_e_f_g_h" : "a?b<c>d|e*f:g\"h");
    // Windows drops dots and blanks at the end of a file name, but the default names put " ZRT"
    // and an extension after this text, so here they never come last.
    QTest::newRow("trailing dot and blank stay") << "Иванов И. И. "
                                                 << "Иванов И. И. ";
    QTest::newRow("device") << "NUL" << (windows ? "NUL_" : "NUL");
    // Windows reserves a device name whatever its extension, so the underscore must go before the
    // first dot: "com1.2026" becomes "com1_.2026". Added at the end, it would leave "com1" as the
    // stem. Case does not matter.
    QTest::newRow("device before a dot") << "com1.2026" << (windows ? "com1_.2026" : "com1.2026");
    QTest::newRow("device, blanks, dot") << "Aux  .x" << (windows ? "Aux_  .x" : "Aux  .x");
    QTest::newRow("device word inside a name") << "CON ZRT"
                                               << "CON ZRT";
    QTest::newRow("no device number") << "COM.1"
                                      << "COM.1";
}

void TestOutputNames::safeFileName()
{
    QFETCH(QString, name);
    QTEST(SafeFileName(name), "safe");
}

void TestOutputNames::defaultNames()
{
    // The folder comes with its trailing slash and keeps its separators; only the person's name is
    // cleaned, so "a/../../b" further down ends up as one file name inside Results.
    QCOMPARE(AnalysisDefaultName("/opt/vesk/", "Иванов"), QStringLiteral("/opt/vesk/Results/Иванов ZRT.txt"));
    QCOMPARE(ChartDefaultName("/opt/vesk/", "Иванов"), QStringLiteral("/opt/vesk/Results/Иванов ZRT.gif"));
    QCOMPARE(AnalysisDefaultName("/opt/vesk/", ""), QStringLiteral("/opt/vesk/Results/ ZRT.txt"));
    QCOMPARE(
        ChartDefaultName("/opt/vesk/", "a/../../b"), QStringLiteral("/opt/vesk/Results/a_.._.._b ZRT.gif"));
    QCOMPARE(PdfDefaultName("/opt/vesk/", "Иванов"), QStringLiteral("/opt/vesk/Results/Иванов ZRT.pdf"));
    QCOMPARE(PdfDefaultName("/opt/vesk/", "a\\b"), QStringLiteral("/opt/vesk/Results/a_b ZRT.pdf"));
}

void TestOutputNames::gifExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("writtenPdf");
    QTest::newRow("no extension") << "/r/graph"
                                  << "/r/graph.gif"
                                  << "/r/graph.pdf";
    // An extension is added unless the name already ends in exactly that one. The other format's
    // extension counts as part of the name, hence "graph.gif.pdf".
    QTest::newRow(".gif kept") << "/r/graph.gif"
                               << "/r/graph.gif"
                               << "/r/graph.gif.pdf";
    QTest::newRow(".pdf kept") << "/r/graph.pdf"
                               << "/r/graph.pdf.gif"
                               << "/r/graph.pdf";
    QTest::newRow(".GIF is not .gif") << "/r/graph.GIF"
                                      << "/r/graph.GIF.gif"
                                      << "/r/graph.GIF.pdf";
    QTest::newRow(".PDF is not .pdf") << "/r/graph.PDF"
                                      << "/r/graph.PDF.gif"
                                      << "/r/graph.PDF.pdf";
    QTest::newRow(".txt") << "/r/graph.txt"
                          << "/r/graph.txt.gif"
                          << "/r/graph.txt.pdf";
    // Three characters are fewer than ".gif" has, so a check of the last four must cope with a
    // shorter string.
    QTest::newRow("shorter than four") << "gif"
                                       << "gif.gif"
                                       << "gif.pdf";
    QTest::newRow("exactly .gif") << ".gif"
                                  << ".gif"
                                  << ".gif.pdf";
}

void TestOutputNames::gifExtension()
{
    QFETCH(QString, typed);
    QTEST(WithGifExtension(typed), "written");
    QTEST(WithPdfExtension(typed), "writtenPdf");
}

void TestOutputNames::dialogState_data()
{
    // A sequence of commands ("A" analysis, "C" chart, "P" PDF) and what the last leaves.
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("initialDir");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("pdfFilter");
    const QString a = QString::fromUtf8(SaveDialogState::kAnalysisTitle);
    const QString c = QString::fromUtf8(SaveDialogState::kChartTitle);
    const QString p = QString::fromUtf8(SaveDialogState::kPdfTitle);
    const QString txt = "/p/Results/R ZRT.txt", gif = "/p/Results/R ZRT.gif", pdf = "/p/Results/R ZRT.pdf";
    QTest::newRow("start") << ""
                           << ""
                           << ""
                           << "" << false << false;
    QTest::newRow("analysis") << "A" << a << txt << "" << false << false;
    QTest::newRow("analysis twice") << "AA" << a << txt << "" << false << false;
    // Only the chart command sets the initial folder and the overwrite prompt, and no later
    // command resets them. "CA" therefore ends with the analysis title and file name but still has
    // "/p/Results" and true.
    QTest::newRow("chart") << "C" << c << gif << "/p/Results" << true << false;
    QTest::newRow("chart then analysis") << "CA" << a << txt << "/p/Results" << true << false;
    QTest::newRow("analysis then chart") << "AC" << c << gif << "/p/Results" << true << false;
    QTest::newRow("chart, analysis, chart") << "CAC" << c << gif << "/p/Results" << true << false;
    QTest::newRow("pdf") << "P" << p << pdf << "" << false << true;
    QTest::newRow("chart then pdf") << "CP" << p << pdf << "/p/Results" << true << true;
    QTest::newRow("pdf then analysis: the shared filter again") << "PA" << a << txt << "" << false << false;
    QTest::newRow("pdf then chart") << "PC" << c << gif << "/p/Results" << true << false;
}

void TestOutputNames::dialogState()
{
    QFETCH(QString, commands);
    // One state object goes through the whole sequence, so whatever a command does not write shows
    // up in the result of the next. An empty sequence checks the initial values.
    SaveDialogState state;
    for (QChar command : commands) {
        if (command == u'A')
            PrepareForAnalysis(state, "/p/", "R");
        else if (command == u'C')
            PrepareForChart(state, "/p/", "R");
        else
            PrepareForPdf(state, "/p/", "R");
    }
    QTEST(state.title, "title");
    QTEST(state.fileName, "fileName");
    QTEST(state.initialDir, "initialDir");
    QTEST(state.overwritePrompt, "prompt");
    QTEST(state.filter == QString::fromUtf8(SaveDialogState::kPdfFilter), "pdfFilter");
}

void TestOutputNames::reportBytes_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QByteArray>("bytes");
    const QChar ps = QChar::ParagraphSeparator;
    // Paragraph and line separators both become CR LF, and a final break is written only if the
    // text has one.
    QTest::newRow("two lines, final break") << QString("a") + ps + "b" + ps << QByteArray("a\r\nb\r\n");
    QTest::newRow("final break removed") << QString("a") + ps + "b" << QByteArray("a\r\nb");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("line separator") << QString("a") + QChar(QChar::LineSeparator) + "b"
                                    << QByteArray("a\r\nb");
    // The bytes are Windows-1251, one per character: 0xDF for Я, 0xA0 for the no-break space,
    // which is not turned into an ordinary blank, and 0xB8 for ё.
    QTest::newRow("Cyrillic and no-break space") << QStringLiteral("Я\u00a0ё") << QByteArray("\xdf\xa0\xb8");
}

void TestOutputNames::reportBytes()
{
    QFETCH(QString, raw);
    QTEST(ReportFileBytes(raw), "bytes");
}

void TestOutputNames::reportNotInCodePage()
{
    try {
        // Two characters here have no Windows-1251 byte, and the message names the first. U+2029
        // is not reported because it becomes a line break. Copying ÿ (U+00FF) as byte 0xFF would
        // silently write я.
        ReportFileBytes(QStringLiteral("ok\u2029 ÿ \u4e2d"));
        QFAIL("written");
    } catch (const files::WriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
            QStringLiteral("Отчёт содержит символы, которых нет в кодировке Windows-1251 (первый: «ÿ»); "
                           "файл не записан"));
    }
}

// Names one case-insensitive folder would take for one file.
void TestOutputNames::foldedNames_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("ASCII") << "ivanov ZRT.txt"
                           << "IVANOV ZRT.TXT" << true;
    QTest::newRow("Cyrillic") << "Пётр ZRT.txt"
                              << "ПЁТР ZRT.txt" << true;
    // One letter folds to two: "straße" has six characters and "STRASSE" seven, so comparing
    // character by character cannot match them.
    QTest::newRow("full folding: sharp s") << "straße"
                                           << "STRASSE" << true;
    QTest::newRow("full folding: ligature") << "\uFB01le"
                                            << "FILE" << true;
    QTest::newRow("final sigma") << "ΟΔΟΣ"
                                 << "οδος" << true;
    // Case folding alone cannot join these two: é is one code point in the first and a letter plus
    // a combining accent in the second, so the names must be normalized too.
    QTest::newRow("composed and decomposed") << "\u00E9"
                                             << "e\u0301" << true;
    QTest::newRow("different letters") << "ivanov"
                                       << "ivanova" << false;
}

void TestOutputNames::foldedNames()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(FoldedName(a) == FoldedName(b), same);
    NameClaims claims;
    // An empty answer means the name was free. The claims object is new for each row, so the
    // second claim can only clash with the first.
    QCOMPARE(claims.claim({a}, "first"), QString());
    QCOMPARE(claims.claim({b}, "second").isEmpty(), !same);
}

// The letter-by-letter folding of the common names agrees with the full one,
// for every character it takes, alone and beside another.
void TestOutputNames::foldedNamesLetterByLetter()
{
    // The reference result: compose, upper-case, then fold. Upper-casing turns ß into SS, which
    // then folds to ss.
    const auto full = [](const QString& s) {
        return s.normalized(QString::NormalizationForm_C).toUpper().toCaseFolded();
    };
    // Runs from the blank to U+045F, which takes in Latin, Greek, combining marks and Cyrillic
    // with ё (U+0451). That is 1088 characters, each tried in two strings. The first mismatch ends
    // the test.
    for (char16_t u = 0x20; u < 0x460; ++u) {
        for (const QString& s : {QString(QChar(u)), QString(QChar(u)) + QStringLiteral("Ёж z")}) {
            if (FoldedName(s) != full(s))
                QFAIL(qPrintable(QString("U+%1").arg(int(u), 4, 16, QChar('0'))));
        }
    }
}

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_outputnames.moc"
