/*
 * Looks up an input's folded output names in a table that successive claims fill, refusing any
 * already held.
 */
#include "nameclaims.h"

#include "exporterrors.h"

namespace exporting {

QString NameClaims::claim(const QStringList& names, const QString& input)
{
    QStringList folded;
    for (const QString& name : names)
        folded << FoldedName(name);
    return claim(names, folded, input);
}

QString NameClaims::claim(const QStringList& names, const QStringList& folded, const QString& input)
{
    for (qsizetype k = 0; k < names.size(); ++k) {
        const auto it = taken_.constFind(folded[k]);
        if (it != taken_.cend())
            return QString::fromUtf8(msg::kDuplicateOutput).arg(names[k], *it);
    }
    // Inserting only after the whole check keeps a refused input from blocking later ones; repeats
    // within one call pass.
    for (const QString& f : folded)
        taken_.insert(f, input);
    return QString();
}

} // namespace exporting
