#pragma once
// Test-only helpers that make result files; the system itself never writes one.

#include "resultfile/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace fixtures {

inline constexpr char kKey[] = "testkeyab";

/// XOR with the key repeated from the first byte: scrambles and descrambles.
inline QByteArray scramble(QByteArray bytes, const QByteArray& key = kKey)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

/// The text in Windows-1251; every character of a fixture has a code.
inline QByteArray cp1251(const QString& text)
{
    return resultfile::toCp1251(text).value();
}

/// A task row with N+, N- and Nadd right-aligned in columns 11-15, 16-20, 21-25.
inline QByteArray taskRow(int task, const QByteArray& nplus, const QByteArray& nminus, const QByteArray& nadd)
{
    QByteArray row = cp1251(QStringLiteral("Задание %1").arg(task)).leftJustified(10, ' ');
    row += nplus.rightJustified(5, ' ') + nminus.rightJustified(5, ' ') + nadd.rightJustified(5, ' ');
    return row + "  60 s";
}

/// The lines of a complete, valid decoded result text (22 lines).
inline QList<QByteArray> validLines()
{
    QList<QByteArray> lines{
        cp1251(QStringLiteral("Результаты по методике ZRT")),
        cp1251(QStringLiteral("Испытуемый: Сидоров П. П.")),
        cp1251(QStringLiteral("Сидоров ZRT")),
        "line 3",
        "line 4",
        "line 5",
        "line 6",
        "line 7",
        "line 8",
        cp1251(QStringLiteral("Вторая строка заголовка")),
        "17.5",
        "2,25",
        "line 12",
        "line 13",
        "line 14",
    };
    lines << taskRow(1, "15", "2", "1") << taskRow(2, "18", "1", "0") << taskRow(3, "21", "0", "2")
          << taskRow(4, "16", "3", "1") << taskRow(5, "19", "1", "0");
    lines << "line 20"
          << "line 21";
    return lines;
}

/// Lines joined with CR LF, each line ended by one.
inline QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

/// Writes the scrambled form of `decoded` to `path`; false on failure.
inline bool writeResultFile(const QString& path, const QByteArray& decoded, const QByteArray& key = kKey)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(scramble(decoded, key)) == decoded.size();
}

/// Writes an INI file with the given ScrambleKey line (raw, may be malformed).
inline bool writeIni(const QString& path, const QByteArray& keyLine = QByteArray("ScrambleKey=") + kKey)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("[General]\n" + keyLine + "\n") > 0;
}

} // namespace fixtures
