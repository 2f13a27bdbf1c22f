/*
 * Sorts a group's rows by kSortRole, ignoring letter case and following the locale, and has Qt ask
 * filterAcceptsRow again whenever setFilterText stores a different text.
 */
#include "groupfilterproxy.h"

#include "grouptablemodel.h"

namespace group {

GroupFilterProxy::GroupFilterProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
}

void GroupFilterProxy::setFilterText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Compared after trimming, so typing a trailing space does not filter the rows again.
    if (trimmed == text_)
        return;
    text_ = trimmed;
    invalidateRowsFilter();
}

bool GroupFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Comes before the failure test: failed rows show only while the text is empty.
    if (text_.isEmpty())
        return true;
    const QAbstractItemModel* model = sourceModel();
    // A failure's message stands in its result column; it is no name.
    if (model->index(sourceRow, kColFile, sourceParent).data(kFailedRole).toBool())
        return false;
    for (int column : {kColSubject, kColResultName})
        if (model->index(sourceRow, column, sourceParent)
                .data(kSortRole)
                .toString()
                .contains(text_, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace group
