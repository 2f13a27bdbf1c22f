#include "resultfile.h"

#include "errors.h"
#include "numbers.h"

#include "files/fs.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>

namespace resultfile {

namespace {

// error: the system's reason (errno), for the cause line.
[[noreturn]] void failOpen(const QString& path, int error)
{
    throw FileOpenError(QString::fromUtf8(msg::kCannotOpenFile).arg(QDir::toNativeSeparators(path)),
        files::ReadErrorCause(error));
}

QByteArrayView field(QByteArrayView row, qsizetype firstColumn)
{
    constexpr qsizetype kWidth = 5;
    const qsizetype start = firstColumn - 1;
    if (row.size() <= start)
        return {};
    return row.sliced(start, std::min(kWidth, row.size() - start));
}

} // namespace

QByteArray LoadResultText(const QString& path)
{
    // Regular files only: a folder reads as nothing, and a FIFO or device
    // would keep the window (or every worker of an export) waiting.
    QFile file;
    if (!files::fs::openForReading(file, path))
        failOpen(path, files::fs::lastError());
    if (file.size() > kMaxTextBytes)
        throw CapacityError(QString::fromUtf8(msg::kTextTooLarge));
    // The size is a first guess only (a pipe or a growing file has no honest
    // one): read to the end, at most one byte past the limit. QIODevice::read(n)
    // would allocate all n bytes up front and the text would keep them. The
    // probe for the end stays small: a block past the allocator's mmap
    // threshold would take the process's memory-map lock, for which the
    // workers of an export then queue.
    constexpr qint64 kChunk = qint64{4} * 1024;
    QByteArray bytes;
    qint64 have = 0;
    for (qint64 want = file.size() + 1; want > 0;
         want = std::min(std::max(have, kChunk), kMaxTextBytes + 1 - have)) {
        bytes.resize(have + want);
        const qint64 got = file.read(bytes.data() + have, want);
        // The file opened, so a failure now is the disk's.
        if (got < 0)
            failOpen(path, EIO);
        if (got == 0)
            break;
        have += got;
    }
    if (have > kMaxTextBytes)
        throw CapacityError(QString::fromUtf8(msg::kTextTooLarge));
    bytes.resize(have);
    bytes.squeeze();
    return bytes;
}

void Descramble(QByteArray& text, const ScrambleKey& key)
{
    const QByteArray& letters = key.letters();
    // 144 bytes hold the key a whole number of times and vectorise evenly.
    constexpr qsizetype kBlock = 144;
    static_assert(kBlock % ScrambleKey::kLength == 0);
    std::array<char, kBlock> stream{};
    for (qsizetype i = 0; i < kBlock; ++i)
        stream[static_cast<size_t>(i)] = letters[i % ScrambleKey::kLength];

    char* data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i + kBlock <= size; i += kBlock)
        for (qsizetype j = 0; j < kBlock; ++j)
            data[i + j] = static_cast<char>(data[i + j] ^ stream[static_cast<size_t>(j)]);
    for (qsizetype j = 0; i < size; ++i, ++j)
        data[i] = static_cast<char>(data[i] ^ stream[static_cast<size_t>(j)]);
}

void CutAtNul(QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
        text.squeeze();
    }
}

QByteArray DecodeStoredText(QByteArray stored, const ScrambleKey& key)
{
    Descramble(stored, key);
    CutAtNul(stored);
    return stored;
}

TaskFields SplitTaskRow(QByteArrayView row)
{
    return {field(row, 11).toByteArray(), field(row, 16).toByteArray(), field(row, 21).toByteArray()};
}

QByteArrayView TrimField(QByteArrayView field)
{
    qsizetype begin = 0, end = field.size();
    while (begin < end && static_cast<unsigned char>(field[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(field[end - 1]) <= ' ')
        --end;
    return field.sliced(begin, end - begin);
}

QByteArray PointLabel(const TaskFields& fields)
{
    QByteArray label("N+ ");
    label += TrimField(fields.nplus);
    label += ", N- ";
    label += TrimField(fields.nminus);
    label += ", Nadd ";
    label += TrimField(fields.nadd);
    return label;
}

TaskRead ReadTaskPoints(const DecodedText& text)
{
    TaskRead read;
    read.points.reserve(kTaskCount);
    try {
        for (int task = 1; task <= kTaskCount; ++task) {
            const TaskFields fields = SplitTaskRow(text.line(kFirstTaskLine - 1 + task));
            TaskPoint point;
            point.task = task;
            point.label = PointLabel(fields);
            point.nadd = TrimField(fields.nadd).toByteArray();
            point.nplus = ParseDecimal(fields.nplus);
            read.points.push_back(point);
            read.points.back().nminus = ParseInteger(fields.nminus);
        }
    } catch (const ConversionError& e) {
        read.error = e.message();
    }
    return read;
}

QByteArray BuildReport(const DecodedText& text)
{
    // Walked twice, first for the size: the report is one allocation, however
    // many lines it has.
    const auto walk = [&text](auto&& put) {
        put(text.line(0));
        put(QByteArrayView());
        put(text.line(kLineSubjectInfo));
        put(QByteArrayView());
        for (int i = 3; i <= kLineChartTitle; ++i)
            put(text.line(i));
        put(QByteArrayView());
        text.forEachLine(12, put);
    };
    qsizetype size = 0;
    walk([&size](QByteArrayView line) { size += line.size() + 2; });
    QByteArray report;
    report.reserve(size);
    walk([&report](QByteArrayView line) {
        report += line;
        report += "\r\n";
    });
    return report;
}

OpenOutcome OpenDecodedText(QByteArray decoded, ReportChoice report)
{
    OpenOutcome out;
    out.text = DecodedText(std::move(decoded));
    out.resultName = out.text.line(kLineResultName).toByteArray();
    out.subjectInfo = out.text.line(kLineSubjectInfo).toByteArray();
    out.chartTitle = out.text.line(kLineChartTitle).toByteArray();
    try {
        out.mean = ParseDecimal(out.text.line(kLineMean));
        out.sd = ParseDecimal(out.text.line(kLineSd));
    } catch (const ConversionError& e) {
        out.error = e.message();
        return out;
    }
    if (report == ReportChoice::Build)
        out.report = BuildReport(out.text);
    out.reached = OpenOutcome::Step::Reported;
    TaskRead tasks = ReadTaskPoints(out.text);
    out.points = std::move(tasks.points);
    out.error = std::move(tasks.error);
    if (!out.error)
        out.reached = OpenOutcome::Step::Filled;
    return out;
}

OpenOutcome OpenResultFile(const QString& path, const ScrambleKey& key, ReportChoice report)
{
    key.letters(); // an unusable key fails before the file is touched
    OpenOutcome outcome = OpenDecodedText(DecodeStoredText(LoadResultText(path), key), report);
    if (outcome.error) {
        // A wrong key and a file of another kind look alike: the mean is
        // already no number. Past the mean, the key and the kind were right.
        if (outcome.reached != OpenOutcome::Step::Decoded)
            outcome.cause = QString::fromUtf8(msg::kCauseTaskRows);
        else if (key.origin().isEmpty())
            outcome.cause = QString::fromUtf8(msg::kCauseNotResultNoIni);
        else
            outcome.cause
                = QString::fromUtf8(msg::kCauseNotResult).arg(QDir::toNativeSeparators(key.origin()));
    }
    return outcome;
}

} // namespace resultfile
