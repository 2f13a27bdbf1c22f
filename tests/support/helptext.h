#pragma once
// Reads vesk-zrt-cli's help texts back: the section layout its help prints
// ("Commands:", "Options:" ... at the margin, entries indented by two).

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace fixtures {

/// The lines of the section that starts with the line `title` ("Options:"),
/// up to the next empty line.
inline QStringList helpSection(const QByteArray& help, const QString& title)
{
    const QStringList lines = QString::fromUtf8(help).split(u'\n');
    const qsizetype start = lines.indexOf(title);
    QStringList section;
    if (start < 0)
        return section;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
        section << lines[i];
    return section;
}

/// The names in the first column of a section: "chart", or for options
/// "-o" and "--output" (both forms of each option).
inline QSet<QString> helpEntries(const QByteArray& help, const QString& title)
{
    static const QRegularExpression entry(
        QStringLiteral("^  (?:(-\\w), |    )?(--[\\w-]+|[a-z][\\w-]*)(?= |$)"));
    QSet<QString> names;
    for (const QString& line : helpSection(help, title)) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        if (!m.captured(1).isEmpty())
            names << m.captured(1);
        names << m.captured(2);
    }
    return names;
}

} // namespace fixtures
