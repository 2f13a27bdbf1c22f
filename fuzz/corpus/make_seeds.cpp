// Writes the seed corpora of the fuzz targets from the test fixtures:
//   vesk_fuzz_seeds OUTDIR   ->  OUTDIR/resultfile/*, OUTDIR/numbers/*
// Inputs are laid out as the targets read them (see their opening comments).
#include "fixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// True only when the file opened and took every byte; the callers stop at the first false.
bool write(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile file(QDir(folder).filePath(QLatin1String(name)));
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (!ok)
        std::fprintf(stderr, "vesk_fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
    return ok;
}

// Key bytes, then the scrambled file.
QByteArray resultInput(const QByteArray& decoded, const QByteArray& key = fixtures::kKey)
{
    return key + fixtures::scramble(decoded, key);
}

QByteArray joined(const QList<QByteArray>& lines)
{
    return fixtures::joinLines(lines);
}

bool resultSeeds(const QString& folder)
{
    using fixtures::taskRow;
    const QList<QByteArray> ok = fixtures::validLines();
    std::vector<std::pair<const char*, QByteArray>> seeds;
    seeds.emplace_back("valid", resultInput(joined(ok)));

    QFile demo(QStringLiteral(VESK_SOURCE_DIR "/examples/demo.cry"));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    // Appended as read, without scramble: the nine bytes in front are the key the target will
    // apply to it.
    seeds.emplace_back("demo", QByteArray("demozrtky") + demo.readAll());

    // Works on a copy of the valid lines, so each seed made this way differs from "valid" in a
    // single line. Indices count from 0: 10 is the mean, 11 the SD, 15 to 19 the task rows.
    auto with = [&](int line, const QByteArray& text) {
        QList<QByteArray> lines = ok;
        lines[line] = text;
        return resultInput(joined(lines));
    };
    seeds.emplace_back("bad-mean", with(10, "x"));
    seeds.emplace_back("bad-sd", with(11, "2;25"));
    seeds.emplace_back("tab-in-mean", with(10, "17.5\t"));
    seeds.emplace_back("bad-nplus", with(15, taskRow(1, "1x", "2", "1")));
    seeds.emplace_back("tab-in-nplus", with(16, taskRow(2, "\t18", "1", "0")));
    // Written out by hand to fix the columns: N+ is columns 10-14, "   18", and N- columns 15-19,
    // " 1   ", whose trailing blanks the integer grammar refuses.
    seeds.emplace_back("nminus-trailing-blank", with(16, "0123456789   18 1   "));
    seeds.emplace_back("nminus-hex", with(17, taskRow(3, "21", "$1F", "2")));
    QList<QByteArray> shortRows = ok;
    // Ends before column 10, so all three number fields of this row are empty.
    shortRows[18] = "Task 4";
    shortRows[19] = "Task 5    17,5";
    seeds.emplace_back("short-task-rows", resultInput(joined(shortRows)));
    // Longer than the 4096 bytes the target's model keeps of a line.
    seeds.emplace_back("long-line", with(0, QByteArray(5000, 'A')));
    seeds.emplace_back("empty-file", resultInput({}));
    seeds.emplace_back("only-11-lines", resultInput(joined(ok.mid(0, 11))));
    seeds.emplace_back("no-final-line-end", resultInput(joined(ok).chopped(2)));
    seeds.emplace_back("empty-last-line", resultInput(joined(ok) + "\r\n"));
    // Only the CR LF pair ends a line, so the lone CR and LF must stay inside this one.
    seeds.emplace_back("lone-cr-and-lf", resultInput(joined(ok).replace("line 4\r\n", "li\rne\n4\r\n")));
    // The explicit length 5 is needed: without it the text would stop at the NUL. The target's
    // model ends the decoded text there.
    seeds.emplace_back("nul-byte", resultInput(joined(ok).replace("line 20", QByteArray("li\0ne", 5))));
    // 'e' ^ 'h' is CR in the scrambled file: a lone CR that must stay as it is.
    seeds.emplace_back("letters-scramble-to-cr", resultInput(joined(ok), "hhhhhhhhh"));
    // The literal is split because B to F are hex digits and would be read as part of \xff. A
    // first byte of 0x80 or more makes the target keep the nine bytes raw, as an invalid key.
    seeds.emplace_back("invalid-key",
        QByteArray("\xff"
                   "BCDEFGHI")
            + fixtures::scramble(joined(ok)));
    seeds.emplace_back("short-key", QByteArray("abcde"));
    for (const auto& [name, bytes] : seeds)
        if (!write(folder, name, bytes))
            return false;
    return true;
}

// Byte 0 is the regional separator ('.' when it is none), the rest the field.
bool numberSeeds(const QString& folder)
{
    const char* texts[] = {"17", "   15  ", "17.5", "2,25", "+3", " -3.5", ".", ",5", "5.", "1E", "1.5e-2",
        "2E+3", "0.1", "3.14159265358979323846264338327950288", "1e-400", "0007", "", "   ", "-", "\t5",
        "5\t", "1 000", "1.2.3", "abc", "E5", "- 5", "1e400", "1e99999999999999999999", "4.9e-324",
        "2.4e-320", "1.7976931348623157e308", "    2", "-12", "+12", "$1F", "xff", "XA", "0x10", "0XaB",
        "$FFFFFFFF", "2147483647", "-2147483648", "000000000000042", "0", "   2 ", "2    ", "-$10", "$", "0x",
        "1.0", "2147483648", "-2147483649", "$100000000", "$1G", "1\n"};
    int n = 0;
    for (const char* text : texts) {
        // Zero-padded names, "00", "01" and so on, keep the files in table order when sorted.
        const QByteArray name = QByteArray::number(n++).rightJustified(2, '0');
        if (!write(folder, name.constData(), QByteArray(".") + text))
            return false;
    }
    // Byte 0 sets the separator, so these fields read as 1.5 and, with ' as the separator, 1.5e2 =
    // 150.
    return write(folder, "regional-semicolon", ";1;5") && write(folder, "regional-comma-decimal", "'1'5e2 ");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_fuzz_seeds OUTDIR\n");
        // Exit code 2 is wrong usage, 1 a folder or seed that could not be made.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("resultfile")) || !out.mkpath(QStringLiteral("numbers")))
        return 1;
    // The number seeds are written only once all result seeds have succeeded.
    const bool ok = resultSeeds(out.filePath(QStringLiteral("resultfile")))
        && numberSeeds(out.filePath(QStringLiteral("numbers")));
    return ok ? 0 : 1;
}
