#include "fixtures.h"

#include "files/usertext.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace resultfile;
using Step = OpenOutcome::Step;

namespace {

ScrambleKey testKey()
{
    return ScrambleKey::fromText(fixtures::kKey, QStringLiteral("test.ini"));
}

// The list is taken by value, so the caller's lines stay as they were. The index counts from 0 and
// must exist: 10 is the mean, 11 the SD, 15 to 19 the five task rows.
QByteArray withLine(QList<QByteArray> lines, int index, const QByteArray& value)
{
    lines[index] = value;
    return fixtures::joinLines(lines);
}

} // namespace

class TestResultFile : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and data row; when the check fails, that test is not run.
    void init() { QVERIFY(dir.isValid()); }

    void descrambleRoundTrip_data();
    void descrambleRoundTrip();
    void descrambleKeyRunsAcrossLines();
    void nulEndsDecodedText_data();
    void nulEndsDecodedText();

    void loadFailures();
    void loadTooLarge();

    void taskFields_data();
    void taskFields();

    void report_data();
    void report();
    void reportBytes();

    void openSuccess();
    void openFailures_data();
    void openFailures();
    void openNeedsValidKey();
    void messageShowsCyrillicField();

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Lives as long as the test object and is not emptied between tests. No test may therefore
    // create "missing.txt" or "none", which others expect to be absent.
    QTemporaryDir dir;
};

void TestResultFile::descrambleRoundTrip_data()
{
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("report text") << fixtures::joinLines(fixtures::validLines());
    // Each of these letters meets the key letter that turns it into NUL, CR or LF.
    QByteArray hostile;
    const QByteArray key(fixtures::kKey);
    // 900 letters are 100 rounds of the nine-letter key. The stored file then holds 300 each of
    // NUL, CR and LF, so a load that stopped at a NUL or changed line ends would show up.
    for (int i = 0; i < 900; ++i) {
        const char target = "\0\r\n"[i % 3];
        hostile.push_back(static_cast<char>(key[i % 9] ^ target));
    }
    QTest::newRow("letters scrambling into NUL, CR, LF") << hostile;
    // 10007 is not a multiple of 9, so the data ends inside a round of the key. The fixed seed
    // gives the same bytes on every run.
    QByteArray random(10007, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : random)
        c = static_cast<char>(gen.bounded(256));
    QTest::newRow("random bytes") << random;
}

void TestResultFile::descrambleRoundTrip()
{
    QFETCH(QByteArray, decoded);
    const QString file = path(QStringLiteral("r.cry"));
    QVERIFY(fixtures::writeResultFile(file, decoded));
    QByteArray loaded = LoadResultText(file);
    // Loading does not decode: the XOR is a separate step, done in place by Descramble below.
    QCOMPARE(loaded, fixtures::scramble(decoded)); // stored bytes, untouched
    // regression: every load once allocated, and the text kept, the 64 MiB limit
    QVERIFY2(loaded.capacity() <= decoded.size() + 64, qPrintable(QString::number(loaded.capacity())));
    Descramble(loaded, testKey());
    QCOMPARE(loaded, decoded);
}

void TestResultFile::descrambleKeyRunsAcrossLines()
{
    // CR and LF use up key letters like any other byte, so 'c' at index 4 meets key[4]. Restarting
    // the key on each line would pair it with key[0].
    QByteArray text("ab\r\ncd");
    Descramble(text, testKey());
    const QByteArray key(fixtures::kKey);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(text[i], static_cast<char>("ab\r\ncd"[i] ^ key[i]));
}

void TestResultFile::nulEndsDecodedText_data()
{
    QTest::addColumn<QByteArray>("decoded"); // what the file scrambles
    QTest::addColumn<QByteArray>("expected"); // the decoded text an Open keeps
    // The text is cut before the report is built, so the NUL's place decides how many lines the
    // report has.
    QTest::addColumn<int>("reportLines");

    const QByteArray ok = fixtures::joinLines(fixtures::validLines());
    QTest::newRow("regression: padded with scrambled NULs") << ok + QByteArray(100, '\0') << ok << 22;
    const QByteArray toLine20 = ok.left(ok.indexOf("\r\nline 21"));
    // The length 7 counts the NUL, "tail", CR and LF; without it QByteArray would take the literal
    // as empty.
    QTest::newRow("NUL inside line 20") << toLine20 + QByteArray("\0tail\r\n", 7) << toLine20 << 21;
    // Nothing is left after the cut, so reading the mean fails and no report is built: 0 lines,
    // not the 12 of an empty report.
    QTest::newRow("NUL first") << QByteArray(1, '\0') + ok << QByteArray() << 0;
    QTest::newRow("no NUL") << ok << ok << 22;
}

void TestResultFile::nulEndsDecodedText()
{
    QFETCH(QByteArray, decoded);
    QFETCH(QByteArray, expected);
    QFETCH(int, reportLines);
    // Not "nul.cry": NUL with any extension is a device on Windows.
    const QString file = path(QStringLiteral("with-nul.cry"));
    QVERIFY(fixtures::writeResultFile(file, decoded));
    // The outcome comes back even where the text is too short to be read to the end, so text and
    // report can be checked in every row.
    const OpenOutcome out = OpenResultFile(file, testKey());
    QCOMPARE(out.text.bytes(), expected);
    QVERIFY(!out.text.bytes().contains('\0'));
    QCOMPARE(int(DecodedText(out.report).lineCount()), reportLines);
}

void TestResultFile::loadFailures()
{
    // The message names the path; the cause is the system's reason.
    const auto failsWith = [](const QString& file, int error) {
        try {
            LoadResultText(file);
        } catch (const FileOpenError& e) {
            return e.message() == QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(file)
                && e.cause() == files::ReadErrorCause(error) && !e.cause().isEmpty();
        }
        return false;
    };
    QVERIFY(failsWith(path(QStringLiteral("missing.txt")), ENOENT));
    QVERIFY(failsWith(path(QStringLiteral("no folder/missing.txt")), ENOENT));
    QVERIFY(failsWith(dir.path(), EISDIR));
#if defined(_WIN32)
    // Held open by a program that shares it with nobody.
    const QString held = path(QStringLiteral("held.txt"));
    QVERIFY(fixtures::writeResultFile(held, "x"));
    const HANDLE holder = CreateFileW(QDir::toNativeSeparators(held).toStdWString().c_str(), GENERIC_READ, 0,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    QVERIFY(failsWith(held, EBUSY));
    CloseHandle(holder);
    QCOMPARE(LoadResultText(held).size(), 1); // once let go, it reads
    QVERIFY(failsWith(QStringLiteral("NUL"), ENODEV));
#endif

#if !defined(_WIN32) // FIFOs, /dev and permission bits are POSIX's
    // Not a regular file: refused at once, never waited on (a FIFO without a
    // writer would block an ordinary open for ever).
    const QString fifo = path(QStringLiteral("fifo.cry"));
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& special : {fifo, QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")})
        QVERIFY2(failsWith(special, ENODEV), qPrintable(special));

    if (geteuid() != 0) { // root reads everything
        const QString locked = path(QStringLiteral("locked.txt"));
        QVERIFY(fixtures::writeResultFile(locked, "x"));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QVERIFY(failsWith(locked, EACCES));
    }
#endif
}

void TestResultFile::loadTooLarge()
{
    const QString big = path(QStringLiteral("big.txt"));
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte over the limit must be refused; the second half of the test shows that exactly
    // kMaxTextBytes still loads.
    QVERIFY(file.resize(kMaxTextBytes + 1)); // sparse: no real 64 MiB written
    file.close();
    try {
        LoadResultText(big);
        QFAIL("loaded");
    } catch (const CapacityError& e) {
        QCOMPARE(e.message(), QStringLiteral("Text exceeds memo capacity"));
    }
    // WriteOnly would empty the file on opening. ReadWrite keeps it, and the resize takes off just
    // the one byte too many.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(kMaxTextBytes));
    file.close();
    QCOMPARE(LoadResultText(big).size(), kMaxTextBytes);
}

void TestResultFile::taskFields_data()
{
    // A row is cut by position: characters 0 to 9 are skipped, N+ is 10 to 14, N- is 15 to 19 and
    // Nadd is 20 to 24. What follows, such as "  rest", is ignored.
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("nplus");
    QTest::addColumn<QByteArray>("nminus");
    QTest::addColumn<QByteArray>("nadd");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("full row") << QByteArray("Task 1       12    3    1  rest") << QByteArray("   12")
                              << QByteArray("    3") << QByteArray("    1")
                              << QByteArray("N+ 12, N- 3, Nadd 1");
    // Nothing stands at position 10 or later, so all three fields are empty; the label still
    // carries its three captions.
    QTest::newRow("shorter than 11") << QByteArray("Task 1") << QByteArray() << QByteArray() << QByteArray()
                                     << QByteArray("N+ , N- , Nadd ");
    // A row that ends inside a field gives the part that is there, here " 12", and empty fields
    // after it.
    QTest::newRow("ends inside N+") << QByteArray("0123456789 12") << QByteArray(" 12") << QByteArray()
                                    << QByteArray() << QByteArray("N+ 12, N- , Nadd ");
    QTest::newRow("Nadd blank") << QByteArray("0123456789   12    3     ") << QByteArray("   12")
                                << QByteArray("    3") << QByteArray("     ")
                                << QByteArray("N+ 12, N- 3, Nadd ");
    // A tab counts as one character, so the cuts fall in odd places. The label trims each field at
    // its ends only, which is why the tabs inside "3\t\t\t1" remain.
    QTest::newRow("tabs trimmed from label")
        << QByteArray("0123456789\t12\t\t3\t\t\t1\t") << QByteArray("\t12\t\t") << QByteArray("3\t\t\t1")
        << QByteArray("\t") << QByteArray("N+ 12, N- 3\t\t\t1, Nadd ");
}

void TestResultFile::taskFields()
{
    QFETCH(QByteArray, row);
    const TaskFields fields = SplitTaskRow(row);
    // QTEST compares the value with the data column of that name in the current row.
    QTEST(fields.nplus, "nplus");
    QTEST(fields.nminus, "nminus");
    QTEST(fields.nadd, "nadd");
    QTEST(PointLabel(fields), "label");
}

void TestResultFile::report_data()
{
    QTest::addColumn<int>("sourceLines");
    QTest::addColumn<int>("reportLines");
    // The first 12 report lines are written even without any source; from 12 source lines on, both
    // counts are equal.
    QTest::newRow("empty text") << 0 << 12;
    QTest::newRow("12 lines") << 12 << 12;
    QTest::newRow("13 lines") << 13 << 13;
    QTest::newRow("20 lines") << 20 << 20;
    QTest::newRow("40 lines") << 40 << 40;
}

void TestResultFile::report()
{
    QFETCH(int, sourceLines);
    QFETCH(int, reportLines);
    QList<QByteArray> lines;
    for (int i = 0; i < sourceLines; ++i)
        lines << "L" + QByteArray::number(i);
    const QByteArray bytes = BuildReport(DecodedText(fixtures::joinLines(lines)));
    QVERIFY(bytes.endsWith("\r\n"));
    const DecodedText report(bytes);
    QCOMPARE(int(report.lineCount()), reportLines);
    // A line the source does not have is expected as an empty one, as in the "empty text" row.
    auto source = [&](int i) { return i < sourceLines ? "L" + QByteArray::number(i) : QByteArray(); };
    QCOMPARE(report.line(0).toByteArray(), source(0));
    QCOMPARE(report.line(1).toByteArray(), QByteArray());
    QCOMPARE(report.line(2).toByteArray(), source(1));
    QCOMPARE(report.line(3).toByteArray(), QByteArray());
    for (int i = 3; i <= 9; ++i)
        QCOMPARE(report.line(i + 1).toByteArray(), source(i));
    QCOMPARE(report.line(11).toByteArray(), QByteArray());
    // From 12 on, a line has the same number in the report as in the source.
    for (int i = 12; i < sourceLines; ++i)
        QCOMPARE(report.line(i).toByteArray(), source(i));
}

void TestResultFile::reportBytes()
{
    // "a", an empty line and "b\rc" are the first three of the 12 fixed lines, so nine empty ones
    // remain.
    const QByteArray nineEmpty = QByteArray("\r\n").repeated(9);
    QCOMPARE(BuildReport(DecodedText("a\r\nb\rc\r\n")), "a\r\n\r\nb\rc\r\n" + nineEmpty);
    QCOMPARE(BuildReport(DecodedText()), QByteArray("\r\n").repeated(12));
    // A cut line ending in a lone CR, a line starting with LF: each still
    // ends with its own CR LF, so the report splits back into its lines.
    const QByteArray longLine = QByteArray(4095, 'x') + "\ryyy";
    // 4095 letters and the CR make 4096, so the cut falls right after the CR and drops "yyy". The
    // 12 empty lines in front put this line at index 12, where the report copies lines one to one.
    const QByteArray built
        = BuildReport(DecodedText(QByteArray("\r\n").repeated(12) + longLine + "\r\n\nz\r\nlast"));
    QCOMPARE(built, QByteArray("\r\n").repeated(12) + longLine.left(4096) + "\r\n\nz\r\nlast\r\n");
    QCOMPARE(DecodedText(built).lineCount(), 15);
    QCOMPARE(DecodedText(built).line(12).toByteArray(), longLine.left(4096));
}

void TestResultFile::openSuccess()
{
    const QString file = path(QStringLiteral("ok.cry"));
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(fixtures::validLines())));
    const OpenOutcome out = OpenResultFile(file, testKey());
    QVERIFY(!out.error);
    // Filled is the step reached when no field failed.
    QCOMPARE(out.reached, Step::Filled);
    QCOMPARE(fromCp1251(out.resultName), QStringLiteral("Сидоров ZRT"));
    QCOMPARE(fromCp1251(out.subjectInfo), QStringLiteral("Испытуемый: Сидоров П. П."));
    QCOMPARE(out.mean, 17.5);
    QCOMPARE(out.sd, 2.25);
    QCOMPARE(DecodedText(out.report).lineCount(), 22);
    // The report is built from the decoded text kept in the same outcome, so it can be made again
    // from there.
    QCOMPARE(out.report, BuildReport(out.text));
    QCOMPARE(out.points.size(), size_t(5));
    const double nplus[] = {15, 18, 21, 16, 19}, nminus[] = {2, 1, 0, 3, 1};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(out.points[size_t(i)].task, i + 1);
        QCOMPARE(out.points[size_t(i)].nplus, nplus[i]);
        // N- is optional because a point is stored once its N+ is read; a bad N- leaves it unset,
        // as openFailures shows.
        QCOMPARE(out.points[size_t(i)].nminus, std::optional<double>(nminus[i]));
    }
    QCOMPARE(out.points[2].label, QByteArray("N+ 21, N- 0, Nadd 2"));
    // Kept as trimmed text, not as a number, so a blank Nadd is no error.
    QCOMPARE(out.points[2].nadd, QByteArray("2"));

    // Leaving out the report changes nothing else: the run still ends at Filled with the same
    // points.
    const OpenOutcome chartOnly = OpenResultFile(file, testKey(), ReportChoice::Skip);
    QCOMPARE(chartOnly.reached, Step::Filled);
    QVERIFY(chartOnly.report.isEmpty());
    QCOMPARE(chartOnly.points.size(), size_t(5));
    QCOMPARE(chartOnly.points[2].label, out.points[2].label);
}

void TestResultFile::openFailures_data()
{
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<int>("reached");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("points"); // points read before the failure
    QTest::addColumn<bool>("lastHasBar"); // the last point got its N-

    const QList<QByteArray> ok = fixtures::validLines();
    QTest::newRow("empty file: mean missing")
        << QByteArray() << int(Step::Decoded) << "'' is not a valid floating point value" << 0 << true;
    QTest::newRow("mean not a number") << withLine(ok, 10, "17,5x") << int(Step::Decoded)
                                       << "'17,5x' is not a valid floating point value" << 0 << true;
    QTest::newRow("SD empty") << withLine(ok, 11, "") << int(Step::Decoded)
                              << "'' is not a valid floating point value" << 0 << true;
    QTest::newRow("12 lines: task rows missing") << fixtures::joinLines(ok.mid(0, 12)) << int(Step::Reported)
                                                 << "'' is not a valid floating point value" << 0 << true;
    // Index 17 is task 3. Its N+ fails before a point is added, so the points of tasks 1 and 2
    // remain.
    QTest::newRow("task 3 N+ bad") << withLine(ok, 17, fixtures::taskRow(3, "2 1", "0", "2"))
                                   << int(Step::Reported) << "'  2 1' is not a valid floating point value"
                                   << 2 << true;
    // N+ is read and the point added before N- is tried, so task 4 counts but has no N-.
    // ParseInteger refuses the blanks behind the 3, which ParseDecimal would accept.
    QTest::newRow("task 4 N- with trailing blank")
        << withLine(ok, 18, "0123456789   16 3   ") << int(Step::Reported)
        << "' 3   ' is not a valid integer value" << 4 << false;
    // The row ends at position 14, with the last character of N+, so N- is empty and the fifth
    // point stays without it.
    QTest::newRow("task 5 row too short for N-") << withLine(ok, 19, "0123456789   19") << int(Step::Reported)
                                                 << "'' is not a valid integer value" << 5 << false;
}

void TestResultFile::openFailures()
{
    QFETCH(QByteArray, decoded);
    QFETCH(int, reached);
    QFETCH(QString, message);
    QFETCH(int, points);
    QFETCH(bool, lastHasBar);
    const QString file = path(QStringLiteral("bad.cry"));
    QVERIFY(fixtures::writeResultFile(file, decoded));
    const OpenOutcome out = OpenResultFile(file, testKey());
    QCOMPARE(int(out.reached), reached);
    // An absent error turns into an empty string here, which matches none of the messages.
    QCOMPARE(out.error.value_or(QString()), message);
    QCOMPARE(int(out.points.size()), points);
    // Calling back() on an empty vector is undefined, so rows without points skip this.
    if (points > 0)
        QCOMPARE(out.points.back().nminus.has_value(), lastHasBar);
    // The decoded text is kept whatever failed later.
    QCOMPARE(out.text.bytes(), decoded);
    // Mean and SD are read before the report is built. A failure there leaves it empty; a failure
    // in a task row leaves it complete.
    if (out.reached == Step::Decoded)
        QVERIFY(out.report.isEmpty());
    else
        QCOMPARE(out.report, BuildReport(out.text));

    // Without the report every other step comes out the same.
    const OpenOutcome chartOnly = OpenResultFile(file, testKey(), ReportChoice::Skip);
    QCOMPARE(int(chartOnly.reached), reached);
    QCOMPARE(chartOnly.error, out.error);
    QCOMPARE(chartOnly.points.size(), out.points.size());
    QVERIFY(chartOnly.report.isEmpty());
}

void TestResultFile::openNeedsValidKey()
{
    const QString file = path(QStringLiteral("ok.cry"));
    QVERIFY(fixtures::writeResultFile(file, fixtures::joinLines(fixtures::validLines())));
    // Wrong in two ways: five letters and not nine, and one of them uppercase.
    const ScrambleKey bad = ScrambleKey::fromText("Short", QStringLiteral("x.ini"));
    QVERIFY(!bad.isValid());
    // A bad field is returned inside the outcome, but an unusable key throws, so callers have to
    // handle both.
    QVERIFY_THROWS_EXCEPTION(ConfigError, OpenResultFile(file, bad));
    // The key is checked before the file: a missing file still reports the key.
    QVERIFY_THROWS_EXCEPTION(ConfigError, OpenResultFile(path(QStringLiteral("none")), bad));
}

void TestResultFile::messageShowsCyrillicField()
{
    // The field is stored as Windows-1251 bytes and must come out in the message as readable
    // Cyrillic, so the error text has to be converted from that code page.
    const QString file = path(QStringLiteral("cyr.cry"));
    QVERIFY(fixtures::writeResultFile(
        file, withLine(fixtures::validLines(), 10, fixtures::cp1251(QStringLiteral("пять")))));
    QCOMPARE(OpenResultFile(file, testKey()).error.value_or(QString()),
        QStringLiteral("'пять' is not a valid floating point value"));
}

QTEST_GUILESS_MAIN(TestResultFile)
#include "tst_resultfile.moc"
