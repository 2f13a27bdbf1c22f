/*
 * Checks a whole list before recording any of it, so a refused input leaves no name taken.
 */
#include "nameclaims.h"

#include "exporterrors.h"

namespace exporting {

QString NameClaims::claim(const QStringList& names, const QString& input)
{
    QStringList folded;
    for (const QString& name : names) {
        folded << FoldedName(name);
        const auto it = taken_.constFind(folded.back());
        if (it != taken_.cend())
            return QString::fromUtf8(msg::kDuplicateOutput).arg(name, *it);
    }
    // Filled only after the loop: names within one list are not compared with each other.
    for (const QString& f : folded)
        taken_.insert(f, input);
    return QString();
}

} // namespace exporting
