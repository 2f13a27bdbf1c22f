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

QString ResultsDir(const QString& exeDir)
{
    return exeDir + QStringLiteral("Results");
}

QString AnalysisDefaultName(const QString& exeDir, const QString& resultName)
{
    return ResultsDir(exeDir) + u'/' + SafeFileName(resultName) + QStringLiteral(" ZRT.txt");
}

QString ChartDefaultName(const QString& exeDir, const QString& resultName)
{
    return ResultsDir(exeDir) + u'/' + SafeFileName(resultName) + QStringLiteral(" ZRT.gif");
}

QString WithGifExtension(const QString& path)
{
    return path.endsWith(QLatin1String(".gif"), Qt::CaseSensitive) ? path : path + QStringLiteral(".gif");
}

} // namespace exporting
