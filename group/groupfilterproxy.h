#pragma once
// GroupFilterProxy: the sorting and the filter box of a group's table.

#include <QSortFilterProxyModel>

namespace group {

/// Sorts by kSortRole and keeps the rows whose subject or result name holds
/// the filter text (letter case ignored); an empty filter keeps every row,
/// failures included.
class GroupFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GroupFilterProxy(QObject* parent = nullptr);

    /// The text the filter box holds.
    void setFilterText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString text_;
};

} // namespace group
