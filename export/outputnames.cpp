#include "outputnames.h"

#include <algorithm>

namespace exporting {

QString SafeFileName(const QString& resultName)
{
    QString name = resultName;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    if (!name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        name.fill(u'_');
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
