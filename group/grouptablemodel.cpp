/*
 * Keeps the rows of a group's table together with two path lookups: index_ gives a path's row,
 * order_ its place in the latest listing. A listing goes through reconcile(), which replaces
 * order_, drops rows and names the files to read; their rows come back through addRows(). Views
 * get everything through data(), which builds one plain text per cell and adds signs, words or
 * colours according to the role. Changes to rows_ must keep index_ in step, or rowOf() would point
 * at the wrong row.
 */
#include "grouptablemodel.h"

#include "files/usertext.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace group {
namespace {

// Light enough that the black text stays readable; the signs say the same.
const QColor kBelowColor(0xCF, 0xE2, 0xFF);
const QColor kAboveColor(0xFF, 0xD6, 0xCC);
const QColor kFailureColor(0xB0, 0x00, 0x00);

// Maps a table column to its place in GroupRow::fields. The third N+ column is task 3 and gives 6
// + 3 * 2 = 12. The file and date columns are not summary fields and give -1, for which
// QStringList::value() returns an empty string.
int fieldOf(int column)
{
    switch (column) {
    case kColResultName:
        return field::kResultName;
    case kColSubject:
        return field::kSubject;
    case kColNorm:
        return field::kNorm;
    case kColMean:
        return field::kMean;
    case kColSd:
        return field::kSd;
    case kColBelow:
        return field::kBelowBand;
    case kColAbove:
        return field::kAboveBand;
    default:
        if (column >= kColNplus1 && column < kColNplus1 + resultfile::kTaskCount)
            return field::nplus(column - kColNplus1 + 1);
        return -1;
    }
}

// These columns are right-aligned and sorted as numbers. The norm is not among them and sorts as
// text.
bool isNumberColumn(int column)
{
    return column == kColMean || column == kColSd
        || (column >= kColNplus1 && column < kColNplus1 + resultfile::kTaskCount);
}

// Failures and columns other than N+ count as Inside, so data() can test the band for any cell
// without checking first. The range test also guards the array access.
BandPlace bandOf(const GroupRow& row, int column)
{
    if (row.failed() || column < kColNplus1 || column >= kColNplus1 + resultfile::kTaskCount)
        return BandPlace::Inside;
    return row.band[static_cast<std::size_t>(column - kColNplus1)];
}

} // namespace

GroupTableModel::GroupTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

int GroupTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GroupTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant GroupTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    const GroupRow& r = row(index.row());
    const int column = index.column();
    const BandPlace band = bandOf(r, column);
    // The cell's bare text, without sign or words. Sorting converts this same text to a number, so
    // the band signs must be added per role and not here.
    const auto text = [&]() -> QString {
        if (column == kColFile)
            return QFileInfo(r.path).fileName();
        // A failure has no fields; its message takes the result name's cell and the other cells
        // after the file name stay empty. This comes before the date, so a date found in a failed
        // file's name is not shown.
        if (r.failed())
            return column == kColResultName ? r.error : QString();
        if (column == kColDate)
            return r.date.isValid() ? r.date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        return r.fields.value(fieldOf(column));
    };
    switch (role) {
    case Qt::DisplayRole:
        if (band == BandPlace::Below)
            return text() + u' ' + QString::fromUtf16(kBelowSign);
        if (band == BandPlace::Above)
            return text() + u' ' + QString::fromUtf16(kAboveSign);
        return text();
    case Qt::AccessibleTextRole:
        // What a screen reader says: words, not the signs.
        if (band == BandPlace::Below)
            return text() + QStringLiteral(", ниже полосы");
        if (band == BandPlace::Above)
            return text() + QStringLiteral(", выше полосы");
        if (r.failed() && column == kColResultName)
            return QStringLiteral("Ошибка: ") + files::ShownText(r.error, r.cause);
        return text();
    case Qt::ToolTipRole:
        if (column == kColFile || (r.failed() && column == kColResultName))
            return r.failed() ? QStringLiteral("%1\n%2").arg(r.path, files::ShownText(r.error, r.cause))
                              : r.path;
        return {};
    case Qt::ForegroundRole:
        if (r.failed())
            return QBrush(kFailureColor);
        return {};
    case Qt::BackgroundRole:
        if (band == BandPlace::Below)
            return QBrush(kBelowColor);
        if (band == BandPlace::Above)
            return QBrush(kAboveColor);
        return {};
    case Qt::TextAlignmentRole:
        if (isNumberColumn(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case kSortRole:
        // An invalid value instead of 0 keeps a failure from sorting as if it had a measured zero.
        if (r.failed() && column != kColFile && column != kColResultName)
            return {};
        if (column == kColDate)
            return r.date;
        if (isNumberColumn(column))
            return text().toDouble();
        return text();
    case kFailedRole:
        return r.failed();
    case kListOrderRole:
        return listOrder(r.path);
    default:
        return {};
    }
}

QVariant GroupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // Tasks after the first have no enumerator of their own, so the N+ columns are handled as a
    // range before the switch.
    if (section >= kColNplus1 && section < kColNplus1 + resultfile::kTaskCount) {
        const int task = section - kColNplus1 + 1;
        return role == Qt::DisplayRole ? QStringLiteral("N+ %1").arg(task)
                                       : QStringLiteral("Число [+] выборов в задании %1").arg(task);
    }
    switch (section) {
    case kColFile:
        return QStringLiteral("Файл");
    case kColResultName:
        return QStringLiteral("Результат");
    case kColSubject:
        return QStringLiteral("Испытуемый");
    case kColDate:
        return QStringLiteral("Дата");
    case kColNorm:
        return QStringLiteral("Норма");
    case kColMean:
        return QStringLiteral("Среднее");
    case kColSd:
        return QStringLiteral("SD");
    case kColBelow:
        return role == Qt::DisplayRole ? QStringLiteral("Ниже полосы")
                                       : QStringLiteral("Задания, в которых N+ ниже среднего - 2 SD");
    case kColAbove:
        return role == Qt::DisplayRole ? QStringLiteral("Выше полосы")
                                       : QStringLiteral("Задания, в которых N+ выше среднего + 2 SD");
    default:
        return {};
    }
}

// The steps depend on each other: order_ must hold the new listing before rows are tested against
// it, and index_ must be rebuilt after the removals before rowOf() is asked. A failed file keeps
// its row and stamp like any other, so it is returned again only when its stamp differs.
std::vector<ListedFile> GroupTableModel::reconcile(const std::vector<ListedFile>& listing)
{
    order_.clear();
    order_.reserve(static_cast<qsizetype>(listing.size()));
    for (std::size_t i = 0; i < listing.size(); ++i)
        order_.insert(listing[i].input.path, static_cast<int>(i));

    // Removed from the end first, in runs, so the view is told in few steps.
    for (int r = rowCount() - 1; r >= 0;) {
        if (order_.contains(row(r).path)) {
            --r;
            continue;
        }
        // Widens the run downwards to neighbours that are gone too. With rows A B C D and a
        // listing of A and D, r stops at C, first moves to B, rows 1 to 2 go in one step and the
        // search resumes at A. Working from the end leaves the numbers of rows still to be tested
        // unchanged.
        int first = r;
        while (first > 0 && !order_.contains(row(first - 1).path))
            --first;
        beginRemoveRows({}, first, r);
        rows_.erase(rows_.begin() + first, rows_.begin() + r + 1);
        endRemoveRows();
        r = first - 1;
    }
    rebuildIndex();

    std::vector<ListedFile> toRead;
    for (const ListedFile& file : listing) {
        const int r = rowOf(file.input.path);
        // The test for a missing row must come first, as row(-1) would reach outside the vector.
        if (r < 0 || row(r).stamp != file.stamp)
            toRead.push_back(file);
    }
    return toRead;
}

void GroupTableModel::addRows(std::vector<GroupRow> rows)
{
    std::vector<GroupRow> appended;
    for (GroupRow& r : rows) {
        const int at = rowOf(r.path);
        if (at < 0) {
            appended.push_back(std::move(r));
            continue;
        }
        // The path is the same, so the row keeps its number and index_ stays right.
        rows_[static_cast<std::size_t>(at)] = std::move(r);
        emit dataChanged(index(at, 0), index(at, kColumnCount - 1));
    }
    if (appended.empty())
        return;
    const int first = rowCount();
    // Qt wants the first and last new row, both inclusive: 3 rows added to 10 are 10 to 12. An
    // empty batch has returned above, since it would give a last row before the first.
    beginInsertRows({}, first, first + static_cast<int>(appended.size()) - 1);
    for (GroupRow& r : appended) {
        // Before the push, rowCount() is the number this row is about to get. The path has to be
        // read before the row is moved away.
        index_.insert(r.path, rowCount());
        rows_.push_back(std::move(r));
    }
    endInsertRows();
}

void GroupTableModel::clear()
{
    beginResetModel();
    rows_.clear();
    index_.clear();
    order_.clear();
    endResetModel();
}

int GroupTableModel::listOrder(const QString& path) const
{
    // The largest int puts a path outside the listing behind the listed ones.
    return order_.value(path, std::numeric_limits<int>::max());
}

QStringList GroupTableModel::pathsInListOrder(QList<int> rows) const
{
    std::sort(rows.begin(), rows.end(), [this](int a, int b) {
        const int oa = listOrder(row(a).path), ob = listOrder(row(b).path);
        // Rows missing from the listing share the same place, so the row number breaks the tie and
        // keeps the result repeatable.
        return oa != ob ? oa < ob : a < b;
    });
    QStringList paths;
    for (int r : rows)
        paths << row(r).path;
    return paths;
}

// Needed after removals, which shift the rows behind them. addRows() keeps index_ current by
// itself, as it appends or replaces in place.
void GroupTableModel::rebuildIndex()
{
    index_.clear();
    index_.reserve(static_cast<qsizetype>(rows_.size()));
    for (std::size_t r = 0; r < rows_.size(); ++r)
        index_.insert(rows_[r].path, static_cast<int>(r));
}

} // namespace group
