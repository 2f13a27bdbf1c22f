#include "outputnames.h"

#include <algorithm>

namespace exporting {

namespace {

#if defined(_WIN32)
// Characters no Windows file name may hold (":" would even name a stream
// inside another file).
constexpr QStringView kWindowsForbidden = u"?<>|*:\"";

// Whether Windows takes the name for a device whatever the folder: a
// device's name before the first dot, blanks after it ignored ("NUL.txt",
// "com1 .x"); returns the device word's length, else 0.
qsizetype deviceWordLength(const QString& name)
{
    const QString base = name.left(name.indexOf(u'.')).toUpper();
    qsizetype n = base.size();
    while (n > 0 && base[n - 1] == u' ')
        --n;
    const QStringView word = QStringView(base).left(n);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (word == QLatin1String(device))
            return n;
    const bool numbered = n == 4 && (word.startsWith(u"COM") || word.startsWith(u"LPT"));
    if (numbered
        && (word[3].isDigit() || word[3] == u'\u00B9' || word[3] == u'\u00B2' || word[3] == u'\u00B3'))
        return n;
    return 0;
}
#endif

} // namespace

QString SafeFileName(const QString& resultName)
{
    QString name = resultName;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
#if defined(_WIN32)
        if (kWindowsForbidden.contains(c))
            c = u'_';
#endif
    }
    if (!name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        name.fill(u'_');
#if defined(_WIN32)
    if (const qsizetype n = deviceWordLength(name))
        name.insert(n, u'_');
#endif
    return name;
}

QString ResultsDir(const QString& folder)
{
    return folder + QStringLiteral("Results");
}

QString AnalysisDefaultName(const QString& folder, const QString& resultName)
{
    return ResultsDir(folder) + u'/' + SafeFileName(resultName) + QStringLiteral(" ZRT.txt");
}

QString ChartDefaultName(const QString& folder, const QString& resultName)
{
    return ResultsDir(folder) + u'/' + SafeFileName(resultName) + QStringLiteral(" ZRT.gif");
}

QString PdfDefaultName(const QString& folder, const QString& resultName)
{
    return ResultsDir(folder) + u'/' + SafeFileName(resultName) + QStringLiteral(" ZRT.pdf");
}

namespace {

QString withExtension(const QString& path, QLatin1String extension)
{
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

} // namespace

QString WithGifExtension(const QString& path)
{
    return withExtension(path, QLatin1String(".gif"));
}

QString WithPdfExtension(const QString& path)
{
    return withExtension(path, QLatin1String(".pdf"));
}

} // namespace exporting
