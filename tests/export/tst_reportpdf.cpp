// The PDF document of report and chart, read back with poppler: pages, text,
// fonts, the chart's colours, and the pdf command end to end.
#include "clirun.h"
#include "fixtures.h"
#include "pdftools.h"
#include "platform/fonts.h"

#include "chart/chartmodel.h"
#include "export/chartfill.h"
#include "export/reportpdf.h"
#include "files/atomicwriter.h"
#include "resultfile/codepage.h"
#include "resultfile/resultfile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace exporting;

namespace {

// Mean, SD and subject are overwritten after the text is opened and before the model is built, so
// the chart's values are set here and not by what OpenDecodedText read. The subject is held as
// Windows-1251 bytes, hence the conversion.
chart::ChartModel validChart()
{
    resultfile::OpenOutcome opened = resultfile::OpenDecodedText(fixtures::joinLines(fixtures::validLines()));
    opened.mean = 17.5;
    opened.sd = 2.25;
    opened.subjectInfo = fixtures::cp1251(QStringLiteral("Испытуемый: Сидоров П. П."));
    return ChartModelOf(opened);
}

// Built from the same fixture lines as validChart(), so report and chart describe one result.
// BuildReport yields Windows-1251 bytes; they are decoded because the tests render and compare
// QStrings.
QString validReport()
{
    return resultfile::fromCp1251(
        resultfile::BuildReport(resultfile::DecodedText(fixtures::joinLines(fixtures::validLines()))));
}

// Whether every line of `lines` (blanks simplified) appears in `text`, in order.
bool containsInOrder(const QString& text, const QStringList& lines, QString* missing)
{
    // Runs of blanks, line breaks and form feeds become one blank, so a line that was wrapped at a
    // blank still matches. A word broken in the middle does not, since the break leaves a blank
    // inside it.
    const QString flat = text.simplified();
    qsizetype from = 0;
    for (const QString& line : lines) {
        const QString want = line.simplified();
        if (want.isEmpty())
            continue;
        // The search resumes after the previous match, so a repeated line needs an occurrence of
        // its own: "a", "a" against the text "a" fails on the second, which is looked for from
        // position 1.
        const qsizetype at = flat.indexOf(want, from);
        if (at < 0) {
            *missing = line;
            return false;
        }
        from = at + want.size();
    }
    return true;
}

// True when the file opened and took every byte. The destructor closes the file on return, so the
// content is in place before the caller starts a program that reads it.
bool writePlain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Pixels per millimetre at the resolution pages are rendered at.
constexpr int kDpi = 150;
// 150 / 25.4 is about 5.906 pixels per millimetre, so the 15 mm margin comes to 88.6 pixels and
// rounds to 89.
constexpr double kPxPerMm = kDpi / 25.4;

} // namespace

// The tests render in process through write(), or run the command, and then judge the file by what
// the poppler tools read from it.
class TestReportPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        // Qt Test calls init() before every test function and every data row. Replacing the
        // pointer deletes the previous directory, so no file carries over from one row to the
        // next.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void documentInfoAndFonts();
    void reportTextReadsBack();
    void chartAcrossTheTop();
    void longReportSpansPages();
    void charactersBeyondWindows1251();
    void breaksOfEveryKind();
    void bytesSplitAsText_data();
    void bytesSplitAsText();
    void lineLongerThanOneStretch();
    void stopEndsTheRender_data();
    void stopEndsTheRender();
    void cliWritesTheDocument();
    void cliFailures_data();
    void cliFailures();

private:
    // The document is rendered in memory first and then written under one fixed name, so a second
    // call within a test replaces the first document. The default chart is built anew at each call
    // that omits it.
    QString write(const QString& title, const QString& report, const chart::ChartModel& model = validChart())
    {
        QString out = dir->filePath(QStringLiteral("out.pdf"));
        files::WriteFileAtomically(out, RenderReportPdf(title, report, model));
        return out;
    }
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestReportPdf::initTestCase()
{
    // The exact font files the programs draw with, whatever else is installed.
    QVERIFY2(platform::loadDrawingFonts().isEmpty(), "the Liberation fonts are needed: run scripts/setup");
#if defined(_WIN32)
    // A skip or a failure in initTestCase() keeps all the tests from running. The font check
    // stands above this line, so it is made on Windows too.
    QSKIP("the documents are read back with poppler-utils, Linux programs; the Linux run does it");
#endif
    // QFAIL returns at the first tool that is not found. Without this check a missing program
    // would show up later as odd failures in the tests that read pages and fonts.
    for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm", "pdffonts"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL("poppler-utils (pdfinfo, pdftotext, pdftoppm, pdffonts) are needed: run scripts/setup");
}

void TestReportPdf::documentInfoAndFonts()
{
    // A Cyrillic title also checks that the document information carries text beyond ASCII.
    const QString pdf = write(QStringLiteral("Сидоров ZRT"), validReport());
    QVERIFY(fixtures::readFile(pdf).startsWith("%PDF-"));
    const QMap<QString, QString> info = fixtures::pdfInfo(pdf);
    QCOMPARE(info.value("Pages"), QStringLiteral("1"));
    // A4 is 210 x 297 mm, or 595.28 x 841.89 points; pdfinfo prints it rounded.
    QCOMPARE(info.value("Page size"), QStringLiteral("595 x 842 pts (A4)"));
    QCOMPARE(info.value("Title"), QStringLiteral("Сидоров ZRT"));
    QVERIFY2(
        QRegularExpression(QStringLiteral("^vesk-zrt \\d+\\.\\d+")).match(info.value("Creator")).hasMatch(),
        qPrintable(info.value("Creator")));
    // The pattern above checks the shape by itself; equality with PdfCreator() alone would hold
    // whatever that function returned.
    QCOMPARE(info.value("Creator"), PdfCreator());

    // The chart's sans serif and the report's monospace, each embedded with
    // its map back to Unicode.
    const QStringList fonts = fixtures::pdfFonts(pdf);
    // Exactly two rows: a third would mean that some text fell back to another font.
    QCOMPARE(fonts.size(), 2);
    QVERIFY2(fonts.filter(QStringLiteral("LiberationMono")).size() == 1, qPrintable(fonts.join(u'\n')));
    // The pdffonts columns in question are emb, sub and uni. The pattern wants yes, any one word,
    // yes: embedding and the Unicode map are required, while subsetting may be either.
    for (const QString& row : fonts)
        QVERIFY2(
            row.contains(QRegularExpression(QStringLiteral("\\byes\\s+\\S+\\s+yes\\b"))), qPrintable(row));
}

void TestReportPdf::reportTextReadsBack()
{
    const QString report = validReport();
    const QString text = fixtures::pdfText(write(QStringLiteral("x"), report));
    QString missing;
    // The report is split at CR LF, so the break at its end gives an empty last piece, which
    // containsInOrder() skips.
    QVERIFY2(containsInOrder(text, report.split(QStringLiteral("\r\n")), &missing), qPrintable(missing));
    // The chart's texts are text too.
    QVERIFY(text.contains(QStringLiteral("График выполнения заданий теста ZRT")));
    QVERIFY(text.contains(QStringLiteral("Номер задания")));
    QVERIFY(text.contains(QStringLiteral("стр. 1 из 1")));
}

void TestReportPdf::chartAcrossTheTop()
{
    const QImage page = fixtures::pdfPage(write(QStringLiteral("x"), validReport()), 1, kDpi);
    // A4 at 150 dpi: 1240 x 1754.2, which poppler rounds up.
    QCOMPARE(page.size(), QSize(1240, 1755));
    // The page is 210 mm wide with margins of 15 mm, so the content runs from 15 to 195 mm, which
    // is pixel 89 to pixel 1152.
    const int left = qRound(15 * kPxPerMm);
    const int right = qRound(195 * kPxPerMm);
    // The chart keeps the proportions 1023 x 369 at a width of 180 mm: 180 * 369 / 1023 is 64.9 mm
    // high. With the top margin that ends at 79.9 mm, or pixel 472.
    const int chartBottom = qRound((15 + 180.0 * 369 / 1023) * kPxPerMm);
    // Counts exact colour matches, so blended pixels at antialiased edges are left out. QRect's
    // right() and bottom() are the last pixels inside, hence the <= in both loops.
    const auto count = [&](const QRect& area, QRgb colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += page.pixel(x, y) == colour;
        return n;
    };
    const QRect chartArea(QPoint(left, left), QPoint(right, chartBottom));
    // The limits are lower bounds well under the area of 1064 x 384 = 408576 pixels, so small
    // changes in rasterising do not upset them.
    QVERIFY(count(chartArea, qRgb(0xF0, 0xF0, 0xF0)) > 10000); // the frame's face
    QVERIFY(count(chartArea, qRgb(0xFF, 0xFF, 0xFF)) > 100000); // the plotting area
    QVERIFY(count(chartArea, qRgb(0xFF, 0x00, 0x00)) > 1000); // N- bars
    QVERIFY(count(chartArea, qRgb(0x00, 0x00, 0xFF)) > 100); // N+ markers
    // The lines print a chart pixel wide (about 0.45 pt), not as hairlines:
    // the N+ line and the mean's dashes come out in full blue beside the markers.
    int blue = 0;
    for (int y = chartArea.top(); y <= chartArea.bottom(); ++y)
        for (int x = chartArea.left(); x <= chartArea.right(); ++x) {
            const QRgb c = page.pixel(x, y);
            // Unlike count(), this accepts nearly blue pixels, so a line whose edges are blended
            // with the background still adds to the sum.
            blue += qBlue(c) > 200 && qRed(c) < 100 && qGreen(c) < 100;
        }
    QVERIFY2(blue > 1200, qPrintable(QString::number(blue)));
    // The report below it is black on white; the margins stay empty.
    const QRect below(QPoint(0, chartBottom + 5), QPoint(page.width() - 1, page.height() - 1));
    // The area starts 5 pixels under the computed bottom edge, which leaves room for rounding and
    // for a blended last row of the chart.
    QCOMPARE(count(below, qRgb(0xFF, 0x00, 0x00)), 0);
    QCOMPARE(count(below, qRgb(0x00, 0x00, 0xFF)), 0);
    // Rows 0 to 86, two short of the rounded margin. The white count must equal the area, so a
    // single tinted pixel fails.
    const QRect top(0, 0, page.width(), left - 2);
    QCOMPARE(count(top, qRgb(0xFF, 0xFF, 0xFF)), top.width() * top.height());
    // The chart starts at the margin and is as wide as the text (to within 1 mm).
    QCOMPARE(page.pixel(left + 3, left + 3), qRgb(0xF0, 0xF0, 0xF0));
    // Six pixels are about 1 mm, so this point lies just inside the far corner. The two checks
    // after it look 3 pixels, about half a millimetre, outside the left and right edges.
    QCOMPARE(page.pixel(right - 6, chartBottom - 6), qRgb(0xF0, 0xF0, 0xF0));
    QCOMPARE(page.pixel(left - 3, left + 3), qRgb(0xFF, 0xFF, 0xFF));
    QCOMPARE(page.pixel(right + 3, left + 3), qRgb(0xFF, 0xFF, 0xFF));
}

void TestReportPdf::longReportSpansPages()
{
    QStringList lines;
    // Zero-padding to three digits gives "Строка 001 отчёта" up to 200, so all numbered lines have
    // the same length.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Строка %1 отчёта").arg(i, 3, 10, QLatin1Char('0'));
    // Wider than the text: one unbroken token and one of words.
    const QString token = QString(QStringLiteral("Щ0123456789")).repeated(30);
    const QString words = QString(QStringLiteral("слово ")).repeated(60).trimmed();
    // Inserted in rising order, so token ends up at index 10 and words at 20. They must be taken
    // out again in the reverse order, or the second index would be off by one.
    lines.insert(10, token);
    lines.insert(20, words);
    const QString pdf
        = write(QStringLiteral("long"), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // toInt() gives 0 when the entry is missing or not a number, so that case fails the next check
    // as well.
    const int pages = fixtures::pdfInfo(pdf).value("Pages").toInt();
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QString all;
    QList<int> perPage;
    for (int p = 1; p <= pages; ++p) {
        const QString text = fixtures::pdfText(pdf, p);
        // Each page names the total, so the number of pages has to be known before the first one
        // is drawn.
        QVERIFY2(text.contains(QStringLiteral("стр. %1 из %2").arg(p).arg(pages)), qPrintable(text));
        // Neither token nor words contains this text, so the count is the number of numbered lines
        // on the page.
        perPage << int(text.count(QStringLiteral(" отчёта")));
        all += text;

        // Nothing beyond the margins, the page number included.
        const QImage page = fixtures::pdfPage(pdf, p, kDpi);
        // 89 - 2 = 87: two pixels are allowed for blending at the margin's edge, and everything
        // outside must be pure white.
        const int margin = qRound(15 * kPxPerMm) - 2;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (x < margin || y < margin || x >= page.width() - margin || y >= page.height() - margin)
                    QVERIFY2(page.pixel(x, y) == qRgb(0xFF, 0xFF, 0xFF),
                        qPrintable(QStringLiteral("page %1 at %2,%3").arg(p).arg(x).arg(y)));
    }
    QString missing;
    // The wide lines leave the list before the ordered search, since a token broken across lines
    // would not match there. They are checked at the end of the test instead.
    lines.removeAt(20);
    lines.removeAt(10);
    QVERIFY2(containsInOrder(all, lines, &missing), qPrintable(missing));
    // The chart takes room on page 1 only; full pages hold the same number of lines.
    if (perPage.size() < 4) {
        QFAIL("fewer than four pages");
        return;
    }
    // Pages 2 and 3 can be compared because, with at least four pages, neither is the last one,
    // which may be partly filled.
    QVERIFY(perPage.at(0) < perPage.at(1));
    QCOMPARE(perPage.at(1), perPage.at(2));
    // The sum over the pages shows that no numbered line is dropped or printed twice at a page
    // break.
    QCOMPARE(std::accumulate(perPage.cbegin(), perPage.cend(), 0), 200);
    // The wrapped lines lose nothing.
    QString flat = all;
    // Taking out all blanks joins the pieces of the token again. The words below keep single
    // blanks, because they wrap between words.
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY(flat.contains(token));
    QVERIFY(all.simplified().contains(words));
}

void TestReportPdf::charactersBeyondWindows1251()
{
    // Typed into the window's report: no Windows-1251 code, still the document's text.
    const QString typed = QStringLiteral("Ωμέγα → ≤ ½ ∑ Ё ё № €");
    // A precondition of the test: if the sample could be encoded in Windows-1251, the checks below
    // would show nothing new.
    QVERIFY(!resultfile::toCp1251(typed));
    // The same text serves as title and as last line of the report, so both the document
    // information and the page are covered.
    const QString pdf = write(typed, validReport() + typed + QStringLiteral("\r\n"));
    QVERIFY(fixtures::pdfText(pdf).contains(typed));
    QCOMPARE(fixtures::pdfInfo(pdf).value("Title"), typed);
}

void TestReportPdf::breaksOfEveryKind()
{
    // CR LF, lone CR and LF, and the text document's separators each end a line;
    // a final break opens no empty line.
    const QString report = QStringLiteral("один\r\nдва\rтри\nчетыре") + QChar::ParagraphSeparator
        + QStringLiteral("пять") + QChar::LineSeparator + QStringLiteral("шесть\r\n");
    const QStringList lines = fixtures::pdfText(write(QStringLiteral("x"), report)).split(u'\n');
    const qsizetype first = lines.indexOf(QStringLiteral("один"));
    QVERIFY(first >= 0);
    // The six entries must follow one another: a break that was not recognised would leave two
    // words in one entry.
    QCOMPARE(lines.mid(first, 6), (QStringList{"один", "два", "три", "четыре", "пять", "шесть"}));
}

void TestReportPdf::bytesSplitAsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // No expected lines are listed here; the two ways of reading the lines are compared with each
    // other.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no break at the end") << QByteArray("a\r\nb");
    QTest::newRow("break at the end") << QByteArray("a\r\n");
    // Here LF followed by CR counts as two breaks, since only CR LF forms a pair; the text holds
    // four breaks in all.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n\n\r");
    QTest::newRow("lone CR then LF") << QByteArray("a\rb\nc\n\rd");
    QTest::newRow("Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xb9 5\r\n");
}

// Open's report bytes give the lines the memo's text gives.
void TestReportPdf::bytesSplitAsText()
{
    QFETCH(QByteArray, bytes);
    const QString text = resultfile::fromCp1251(bytes);
    ReportLines fromBytes = ReportLines::fromCp1251(bytes);
    ReportLines fromText = ReportLines::fromText(text);
    // The second pass compares both sources again after rewind().
    for (int pass = 0; pass < 2; ++pass) {
        QStringList a, b;
        for (QString line; fromBytes.next(line);)
            a << line;
        for (QString line; fromText.next(line);)
            b << line;
        QCOMPARE(a, b);
        fromBytes.rewind();
        fromText.rewind();
    }
}

// A line is laid out a stretch at a time, and wraps as it would whole: every
// wrapped line but the last holds the same number of words.
void TestReportPdf::lineLongerThanOneStretch()
{
    // One report line of 3000 * 5 + 2999 = 17999 characters.
    const QString words = QString(QStringLiteral("слово ")).repeated(3000).trimmed();
    const QString text = fixtures::pdfText(write(QStringLiteral("x"), words + QStringLiteral("\r\n")));
    QList<qsizetype> perLine;
    for (const QString& line : text.split(u'\n')) {
        // pdftotext ends a page with a form feed, which would otherwise stick to the first word of
        // the next page and keep that line from being counted.
        const QStringList found = QString(line).remove(u'\f').split(u' ', Qt::SkipEmptyParts);
        // Lines made up wholly of the repeated word are kept, which leaves out the chart's texts
        // and the page numbers.
        if (!found.isEmpty() && found.count(QStringLiteral("слово")) == found.size())
            perLine << found.size();
    }
    QVERIFY2(perLine.size() > 100, qPrintable(QString::number(perLine.size())));
    QCOMPARE(std::accumulate(perLine.cbegin(), perLine.cend(), qsizetype{0}), qsizetype{3000});
    // The loop stops before the last entry, which holds whatever words remain.
    for (qsizetype i = 1; i + 1 < perLine.size(); ++i)
        QCOMPARE(perLine[i], perLine[0]);
}

void TestReportPdf::stopEndsTheRender_data()
{
    QTest::addColumn<int>("pollsBeforeStop");
    QTest::addColumn<bool>("stops");
    QTest::newRow("at once") << 0 << true;
    // The polls are set against the 2000 report lines: 500 is reached during the first pass over
    // them, 3000 after it.
    QTest::newRow("while counting the pages") << 500 << true;
    QTest::newRow("while drawing") << 3000 << true;
    QTest::newRow("never") << 1000000 << false;
}

void TestReportPdf::stopEndsTheRender()
{
    QFETCH(int, pollsBeforeStop);
    QFETCH(bool, stops);
    QStringList lines;
    // Every third line (0, 3, 6 and so on) is empty, so the render meets blank lines between the
    // text.
    for (int i = 0; i < 2000; ++i)
        lines << (i % 3 ? QStringLiteral("строка %1").arg(i) : QString());
    const QString report = lines.join(QStringLiteral("\r\n"));
    ReportLines source = ReportLines::fromText(report);
    int polls = 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    bool stopped = false;
    try {
        // The predicate answers false pollsBeforeStop times and then true: with 500 the 501st poll
        // stops the render, with 0 the first one does. A stop arrives as RenderStopped; another
        // exception would leave the test and fail it.
        WriteReportPdf(
            buffer, QStringLiteral("x"), source, validChart(), [&] { return polls++ >= pollsBeforeStop; });
    } catch (const RenderStopped&) {
        stopped = true;
    }
    QCOMPARE(stopped, stops);
    // Caps the demand at one poll per report line: 500 asks for 500 polls, while 3000 and 1000000
    // ask for 2000. A render that seldom looked at the predicate would fail here.
    QVERIFY(polls >= std::min(pollsBeforeStop, 2000));
}

void TestReportPdf::cliWritesTheDocument()
{
    QVERIFY(fixtures::writeIni(path("key.ini")));
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(fixtures::validLines())));
    const QString out = path("good.pdf");
    // The target exists beforehand, so success also means that the old content was replaced.
    QVERIFY(writePlain(out, "old"));
    const fixtures::CliRun r
        = fixtures::runCli({"--config", path("key.ini"), "pdf", path("good.cry"), "-o", out});
    QCOMPARE(r.exitCode, 0);
    // Success is silent on both streams.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray());
    const QMap<QString, QString> info = fixtures::pdfInfo(out);
    // The title is the name stored in the result, not the file name good.cry.
    QCOMPARE(info.value("Title"), QStringLiteral("Сидоров ZRT"));
    QCOMPARE(info.value("Pages"), QStringLiteral("1"));
    QString missing;
    QVERIFY2(containsInOrder(fixtures::pdfText(out), validReport().split(QStringLiteral("\r\n")), &missing),
        qPrintable(missing));
    // The chart as a fresh window shows it.
    QVERIFY(fixtures::pdfText(out).contains(QStringLiteral("Вторая строка заголовка")));
}

void TestReportPdf::cliFailures_data()
{
    QTest::addColumn<QStringList>("args"); // after --config key.ini pdf
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // Exit code 2 stands for wrong arguments, 1 for a file that cannot be read, parsed or written.
    QTest::newRow("no -o") << QStringList{"good.cry"} << 2 << "vesk-zrt-cli: pdf needs -o OUT.pdf\n";
    QTest::newRow("two files") << QStringList{"good.cry", "good.cry", "-o", "x.pdf"} << 2
                               << "vesk-zrt-cli: pdf takes one RESULT_FILE\n";
    QTest::newRow("bad mean") << QStringList{"bad.cry", "-o", "x.pdf"} << 1
                              << "vesk-zrt-cli: 'abc' is not a valid floating point value.\n";
    QTest::newRow("missing file") << QStringList{"missing.cry", "-o", "x.pdf"} << 1
                                  << "vesk-zrt-cli: Cannot open file missing.cry.\n";
    QTest::newRow("missing folder") << QStringList{"good.cry", "-o", "no/x.pdf"} << 1
                                    << "vesk-zrt-cli: Cannot create file no/x.pdf.\n";
}

void TestReportPdf::cliFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QVERIFY(fixtures::writeIni(path("key.ini")));
    QList<QByteArray> lines = fixtures::validLines();
    QVERIFY(fixtures::writeResultFile(path("good.cry"), fixtures::joinLines(lines)));
    lines[10] = "abc";
    QVERIFY(fixtures::writeResultFile(path("bad.cry"), fixtures::joinLines(lines)));
    QVERIFY(writePlain(path("x.pdf"), "old"));

    QProcess p;
    // The command runs inside the directory, so the relative names in args resolve there and the
    // messages repeat them as typed.
    p.setWorkingDirectory(dir->path());
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt-cli"), QStringList{"--config", "key.ini", "pdf"} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    // Just the first line of standard error is compared; further lines with a cause may follow it.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).section(u'\n', 0, 0) + u'\n', err);
    // Nothing written, the old file untouched, no temporary left.
    QCOMPARE(fixtures::readFile(path("x.pdf")), QByteArray("old"));
    // The four files are key.ini, good.cry, bad.cry and x.pdf. Hidden files are listed too, so a
    // temporary with a leading dot would be counted.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// This main creates a GUI application object, which fonts and painting need.
QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
