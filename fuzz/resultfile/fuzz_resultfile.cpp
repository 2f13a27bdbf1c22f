// A result file through the whole Open road: load, descramble, lines, the
// number readers, the report and the task-row reads, checked against a plain
// model of the format written here from scratch.
//
// Input: 9 key bytes, then the file's bytes. Key bytes that are all letters a-z
// are the key as they stand; otherwise a first byte of 0x80 or more keeps them
// raw (an invalid key), and any other gets each byte mapped onto a-z. Fewer
// than 9 bytes are a raw, too short key.
//
// Every outcome must be a success or one of the system's messages, with the
// text the model predicts; anything else aborts.
#include "files/usertext.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/numbers.h"
#include "resultfile/resultfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

namespace {

using resultfile::ConversionError;

constexpr qsizetype kKeyBytes = 9;
constexpr qsizetype kMaxLine = 4096;

[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_resultfile: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        fault(what);
}

// The detail is made only on failure: most inputs pass every check.
template <typename Detail> void check(bool ok, const char* what, Detail detail)
{
    if (!ok)
        fault(what, detail());
}

QByteArray keyLetters(const std::uint8_t* data, std::size_t size)
{
    const auto n = static_cast<qsizetype>(std::min<std::size_t>(size, kKeyBytes));
    QByteArray key(reinterpret_cast<const char*>(data), n);
    const bool letters = std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (n < kKeyBytes || letters || static_cast<unsigned char>(key[0]) >= 0x80)
        return key;
    for (char& c : key)
        c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    return key;
}

// The format's model: lines are the pieces between CR LF pairs.
struct Model {
    QByteArray decoded;
    std::vector<QByteArray> pieces;
    qsizetype count = 0;

    Model(QByteArray bytes, const QByteArray& key)
        : decoded(std::move(bytes))
    {
        for (qsizetype i = 0; i < decoded.size(); ++i)
            decoded[i] = static_cast<char>(decoded[i] ^ key[i % kKeyBytes]);
        // The text ends before the first NUL the XOR gives.
        if (const qsizetype nul = decoded.indexOf('\0'); nul >= 0)
            decoded.truncate(nul);
        qsizetype from = 0;
        for (qsizetype at; (at = decoded.indexOf("\r\n", from)) >= 0; from = at + 2)
            pieces.push_back(decoded.mid(from, at - from));
        pieces.push_back(decoded.mid(from));
        count = static_cast<qsizetype>(pieces.size()) - (pieces.back().isEmpty() ? 1 : 0);
    }

    QByteArray line(qsizetype i) const
    {
        return i < static_cast<qsizetype>(pieces.size()) ? pieces[static_cast<size_t>(i)].left(kMaxLine)
                                                         : QByteArray();
    }
};

// A field as a message quotes it: a NUL shows as U+FFFD.
QString shown(const QByteArray& field)
{
    return resultfile::fromCp1251(field).replace(QChar(0), QChar(0xFFFD));
}

QString floatMessage(const QByteArray& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(shown(text));
}

QString integerMessage(const QByteArray& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(shown(text));
}

QByteArray trimmed(QByteArray field)
{
    while (!field.isEmpty() && static_cast<unsigned char>(field.front()) <= ' ')
        field.remove(0, 1);
    while (!field.isEmpty() && static_cast<unsigned char>(field.back()) <= ' ')
        field.chop(1);
    return field;
}

// A number reader's value, or the message it must raise.
template <typename T, typename Reader>
std::optional<T> read(Reader reader, const QByteArray& text, std::optional<QString>& error)
{
    try {
        return reader(text);
    } catch (const ConversionError& e) {
        error = e.message();
        return std::nullopt;
    }
}

void checkTasks(
    const Model& m, const std::vector<resultfile::TaskPoint>& points, const std::optional<QString>& error)
{
    std::vector<resultfile::TaskPoint> expected;
    std::optional<QString> expectedError;
    for (int task = 1; task <= 5 && !expectedError; ++task) {
        const QByteArray row = m.line(14 + task);
        const QByteArray nplus = row.mid(10, 5), nminus = row.mid(15, 5), nadd = row.mid(20, 5);
        resultfile::TaskPoint p;
        p.task = task;
        p.label = "N+ " + trimmed(nplus) + ", N- " + trimmed(nminus) + ", Nadd " + trimmed(nadd);
        p.nadd = trimmed(nadd);
        std::optional<QString> e;
        const auto plus = read<double>(resultfile::ParseDecimal, nplus, e);
        if (!plus) {
            check(*e == floatMessage(nplus), "N+ message", [&] { return *e; });
            expectedError = e;
            break;
        }
        p.nplus = *plus;
        const auto minus = read<int>(resultfile::ParseInteger, nminus, e);
        if (minus)
            p.nminus = *minus;
        else
            check(*e == integerMessage(nminus), "N- message", [&] { return *e; });
        expectedError = e;
        expected.push_back(p);
    }
    check(error == expectedError, "task error", [&] { return error.value_or(QStringLiteral("(none)")); });
    check(points.size() == expected.size(), "task count");
    for (size_t i = 0; i < points.size(); ++i) {
        const auto &a = points[i], &b = expected[i];
        check(
            a.task == b.task && a.label == b.label && a.nadd == b.nadd && a.nminus == b.nminus, "task point");
        check(a.nplus == b.nplus, "task N+");
    }
}

void checkOutcome(const Model& m, const resultfile::OpenOutcome& out)
{
    using Step = resultfile::OpenOutcome::Step;
    check(out.text.bytes() == m.decoded, "decoded bytes");
    check(
        out.text.lineCount() == m.count, "line count", [&] { return QString::number(out.text.lineCount()); });
    for (qsizetype i = 0; i < m.count + 2; ++i)
        check(out.text.line(i) == m.line(i), "line", [i] { return QString::number(i); });
    check(out.text.line(m.count + 1).isEmpty() && out.text.line(-1).isEmpty(), "line past the end");
    check(out.resultName == m.line(2) && out.subjectInfo == m.line(1), "names");

    std::optional<QString> error;
    const auto mean = read<double>(resultfile::ParseDecimal, m.line(10), error);
    const auto sd = mean ? read<double>(resultfile::ParseDecimal, m.line(11), error) : std::nullopt;
    if (!sd) {
        check(out.reached == Step::Decoded && out.error == error, "mean/SD failure",
            [&] { return out.error.value_or(QStringLiteral("(none)")); });
        const QString expected = floatMessage(mean ? m.line(11) : m.line(10));
        check(*error == expected, "mean/SD message",
            [&] { return *error + QStringLiteral(" | expected: ") + expected; });
        check(out.report.isEmpty() && out.points.empty(), "nothing after mean/SD");
        return;
    }
    check(out.mean == *mean, "mean");
    check(out.sd == *sd, "SD");

    std::vector<QByteArray> report{m.line(0), {}, m.line(1), {}};
    for (int i = 3; i <= 9; ++i)
        report.push_back(m.line(i));
    report.emplace_back();
    for (qsizetype i = 12; i < m.count; ++i)
        report.push_back(m.line(i));
    QByteArray bytes;
    for (const QByteArray& line : report)
        bytes += line + "\r\n";
    check(out.report == bytes, "report");

    checkTasks(m, out.points, out.error);
    check((out.reached == Step::Filled) == !out.error, "step");
    check(out.reached != Step::Decoded, "report step");
    if (out.error)
        check(files::ErrorBoxText(*out.error).endsWith(QLatin1Char('.')), "shown message");
}

const QString& scratchFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.isValid() ? dir.filePath(QStringLiteral("input.cry")) : QString();
    if (path.isEmpty())
        fault("no temporary folder");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray letters = keyLetters(data, size);
    const resultfile::ScrambleKey key
        = resultfile::ScrambleKey::fromText(letters, QStringLiteral("fuzz.ini"));
    const qsizetype skip = std::min<qsizetype>(static_cast<qsizetype>(size), kKeyBytes);
    const QByteArray content(reinterpret_cast<const char*>(data) + skip, static_cast<qsizetype>(size) - skip);

    const QString& path = scratchFile();
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size(),
            "cannot write the scratch file");
    }

    try {
        const resultfile::OpenOutcome out = resultfile::OpenResultFile(path, key);
        check(key.isValid(), "opened with an invalid key");
        const Model model(content, letters);
        checkOutcome(model, out);

        // The chart reads the task rows again on its own; the display path
        // decodes every line.
        const resultfile::TaskRead again = resultfile::ReadTaskPoints(out.text);
        checkTasks(model, again.points, again.error);
        for (qsizetype i = 0; i < out.text.lineCount(); ++i) {
            const QByteArrayView line = out.text.line(i);
            check(resultfile::fromCp1251(line).size() == line.size(), "one character a byte");
        }
    } catch (const resultfile::ConfigError& e) {
        check(!key.isValid(), "key refused", [&] { return e.message(); });
        check(e.message()
                == QStringLiteral("Неверный ключ дешифровки ScrambleKey в файле настроек fuzz.ini: нужно "
                                  "ровно 9 строчных латинских букв a-z"),
            "key message", [&] { return e.message(); });
    } catch (const std::exception& e) {
        // The file exists, is readable and small: no other failure is allowed.
        fault("unexpected exception", QString::fromUtf8(e.what()));
    }
    return 0;
}
