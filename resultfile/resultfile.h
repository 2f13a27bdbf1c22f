#pragma once
// The result file.
//
// A result file is the decoded result text with every byte XORed with the
// scramble key (nine lowercase letters) repeated from the file's first byte on,
// across line breaks, never restarting. There is no header, length or
// checksum. The decoded text is Windows-1251; its lines (from 0) are:
//
//   0        report text (the report's first line)
//   1        subject identification, SubjectInfo (report line 3, chart foot)
//   2        result name, ResultName (base of the output file names)
//   3 .. 9   report text; line 9 is also the chart's second title line
//   10       mean, a decimal number over the whole line
//   11       standard deviation, likewise
//   12 .. 14 report text
//   15 .. 19 task rows of tasks 1 to 5, fixed columns from 1:
//              1-10 not read, 11-15 N+ (decimal), 16-20 N- (integer),
//              21-25 Nadd (label only), 26 on not read
//   20 ..    report text
//
// The XOR runs over the bytes exactly as stored, so a letter that scrambles
// into CR, LF or NUL decodes back to itself. The decoded text ends before the
// first NUL that the XOR gives: a file padded with scrambled NULs reads as the
// text before the padding.

#include "decodedtext.h"
#include "scramblekey.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace resultfile {

/// Largest result file the viewer holds, far above any real one.
inline constexpr qsizetype kMaxTextBytes = qsizetype(64) * 1024 * 1024;

/// Reads the whole file as stored. Throws FileOpenError ("Cannot open file
/// PATH", PATH as given, its cause line from the system's reason) when it
/// cannot be opened or read or is not a regular file (a folder, FIFO, device
/// or socket is refused at once, never waited on), CapacityError when
/// it is larger than kMaxTextBytes.
QByteArray LoadResultText(const QString& path);

/// XORs text in place with the key repeated from its first byte; its own inverse.
void Descramble(QByteArray& text, const ScrambleKey& key);

/// Cuts a descrambled text before its first NUL, if it has one.
void CutAtNul(QByteArray& text);

/// The decoded text of a file's bytes as stored: Descramble, then CutAtNul;
/// what an Open does between LoadResultText and OpenDecodedText.
QByteArray DecodeStoredText(QByteArray stored, const ScrambleKey& key);

/// Line roles.
inline constexpr int kLineSubjectInfo = 1;
inline constexpr int kLineResultName = 2;
inline constexpr int kLineChartTitle = 9;
inline constexpr int kLineMean = 10;
inline constexpr int kLineSd = 11;
inline constexpr int kFirstTaskLine = 15;
inline constexpr int kTaskCount = 5;

/// The three fields of a task row, untrimmed, each up to 5 characters.
struct TaskFields {
    QByteArray nplus, nminus, nadd;
};

/// The fields of one task row (columns 11-15, 16-20, 21-25), shorter or empty
/// where the row ends inside them.
TaskFields SplitTaskRow(QByteArrayView row);

/// Drops every character at or below the blank from both ends.
QByteArrayView TrimField(QByteArrayView field);

/// "N+ a, N- b, Nadd c" from the trimmed fields.
QByteArray PointLabel(const TaskFields& fields);

/// One task's values as the chart takes them.
struct TaskPoint {
    int task = 0; ///< 1 to 5
    double nplus = 0; ///< N+
    std::optional<double> nminus; ///< N-; missing only when its field failed
    QByteArray label; ///< the point label, Windows-1251
    QByteArray nadd; ///< the Nadd field trimmed, as the label shows it (Windows-1251)
};

/// The task rows read in task order, N+ before N- within a task; stops at the
/// first field that is not a number, keeping what was read before it.
struct TaskRead {
    std::vector<TaskPoint> points;
    std::optional<QString> error; ///< the conversion message, when one failed
};
TaskRead ReadTaskPoints(const DecodedText& text);

/// The report as a file holds it, Windows-1251, every line followed by CR LF:
/// line 0, empty, line 1, empty, lines 3 to 9, empty, then lines 12 to
/// count-1. One buffer of its own size; no line lives apart.
QByteArray BuildReport(const DecodedText& text);

/// Whether an Open builds the report: the chart alone does not need it.
enum class ReportChoice { Build, Skip };

/// What an Open has done after the file was read: every step up to `reached`
/// took effect; `error` says why the next one failed.
struct OpenOutcome {
    enum class Step {
        Decoded, ///< text decoded, names taken (mean or SD failed)
        Reported, ///< report built (or skipped) too (a task field failed)
        Filled, ///< everything, no error
    };
    DecodedText text;
    QByteArray resultName; ///< line 2
    QByteArray subjectInfo; ///< line 1
    QByteArray chartTitle; ///< line 9, the chart's second title line
    double mean = 0, sd = 0;
    QByteArray report; ///< BuildReport()'s bytes; empty when not built
    std::vector<TaskPoint> points; ///< every task read, in task order, up to a failed field
    Step reached = Step::Decoded;
    std::optional<QString> error;
    /// With an error from OpenResultFile: the second line shown, why the
    /// file did not read and what to do (resultfile::msg::kCause*).
    QString cause;
};

/// The Open steps on a text already decoded: names, mean and SD, report, task
/// rows. Never throws a conversion failure: it comes back in `error` with
/// what was done before it.
OpenOutcome OpenDecodedText(QByteArray decoded, ReportChoice report = ReportChoice::Build);

/// Runs the Open steps after the file is chosen: load and descramble, names,
/// mean and SD, report, task rows. Throws (ConfigError, FileOpenError,
/// CapacityError) when nothing changes; a later failure comes back in
/// `error` with what was done before it. With ReportChoice::Skip the report
/// stays empty and every other step runs as usual.
OpenOutcome OpenResultFile(
    const QString& path, const ScrambleKey& key, ReportChoice report = ReportChoice::Build);

} // namespace resultfile
