#pragma once
// Reads PDF documents back with poppler's command-line tools, a reader
// independent of the writer under test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fixtures {

/// Whether the tools can run here: they are Linux programs, which the Windows
/// build's tests (under wine) cannot start; the Linux run reads back the same
/// documents.
#if defined(_WIN32)
inline constexpr bool kPopplerRuns = false;
#else
inline constexpr bool kPopplerRuns = true;
#endif

/// Standard output of a poppler tool; empty when it fails or is missing.
inline QByteArray runPoppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

/// The document's text in reading order, UTF-8; page 0 means every page.
inline QString pdfText(const QString& path, int page = 0)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return QString::fromUtf8(runPoppler(QStringLiteral("pdftotext"), args << path << QStringLiteral("-")));
}

/// pdfinfo's entries ("Pages" -> "2", "Title" -> ...).
inline QMap<QString, QString> pdfInfo(const QString& path)
{
    QMap<QString, QString> info;
    const QString text = QString::fromUtf8(
        runPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path}));
    for (const QString& line : text.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

/// The fonts table of pdffonts without its two header lines.
inline QStringList pdfFonts(const QString& path)
{
    QStringList rows = QString::fromUtf8(runPoppler(QStringLiteral("pdffonts"), {path})).split(u'\n');
    rows.removeAll(QString());
    return rows.mid(2);
}

/// One page rendered at `dpi`, or a null image.
inline QImage pdfPage(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    runPoppler(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
            QStringLiteral("-png"), path, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace fixtures
