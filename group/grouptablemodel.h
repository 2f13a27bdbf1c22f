#pragma once
// GroupTableModel: the rows of a group window's table, one per listed result
// file, free of any widget. A listing is applied in two steps: reconcile()
// drops the rows of files that are gone and says which files to read (new
// ones, and those whose stamp changed); addRows() puts in what was read.

#include "grouprow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace group {

/// The table's columns.
enum Column : int {
    kColFile, ///< the file's name
    kColResultName, ///< line 2; for a failure, the message
    kColSubject, ///< line 1
    kColDate, ///< a date the result name (or else the file name) holds
    kColNorm, ///< line 9
    kColMean,
    kColSd,
    kColNplus1, ///< N+ of task 1; tasks 2 to 5 follow
    kColBelow = kColNplus1 + resultfile::kTaskCount, ///< the tasks below the band
    kColAbove, ///< the tasks above it
    kColumnCount,
};

/// The value a column sorts by (numbers as numbers, dates as dates).
inline constexpr int kSortRole = Qt::UserRole;
/// Whether the row is a failure (bool).
inline constexpr int kFailedRole = Qt::UserRole + 1;
/// The row's position in the listing (int): the order of export and summary.
inline constexpr int kListOrderRole = Qt::UserRole + 2;

/// The sign beside an N+ below / above the band: the mark is never colour alone.
inline constexpr char16_t kBelowSign[] = u"\u25BC";
inline constexpr char16_t kAboveSign[] = u"\u25B2";

class GroupTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GroupTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Takes a new listing: removes the rows of files it no longer holds,
    /// records every file's place in it, and returns the files to read, in
    /// listing order: those without a row, and those whose stamp differs
    /// from their row's.
    std::vector<ListedFile> reconcile(const std::vector<ListedFile>& listing);
    /// Puts in rows that were read: a row of a path already shown replaces
    /// it in place, the others are appended.
    void addRows(std::vector<GroupRow> rows);
    /// Removes every row and forgets the listing.
    void clear();

    const GroupRow& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    /// The row of `path`, or -1.
    int rowOf(const QString& path) const { return index_.value(path, -1); }
    /// The position of `path` in the last listing; rows read but not listed
    /// come after every listed one.
    int listOrder(const QString& path) const;
    /// The paths of `rows`, in listing order (the order the summary and the
    /// export take them in, whatever the view's sorting).
    QStringList pathsInListOrder(QList<int> rows) const;

private:
    void rebuildIndex();

    std::vector<GroupRow> rows_;
    QHash<QString, int> index_; // path -> row
    QHash<QString, int> order_; // path -> place in the listing
};

} // namespace group
