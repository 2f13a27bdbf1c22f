#pragma once
// One result file of a group, as its table shows it: the summary's fields
// of a file that opens, or the message of one that does not.

#include "export/batchexport.h"
#include "resultfile/resultfile.h"
#include "resultfile/scramblekey.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace group {

/// Where a task's N+ lies against the chart's band (mean +/- 2 SD); on an
/// edge counts as inside, as the summary counts it.
enum class BandPlace { Inside, Below, Above };

/// What tells a changed file from an unchanged one without reading it.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0; ///< ms since the epoch
    qint64 changed = 0; ///< metadata change (a rename over it), ms
    bool operator==(const FileStamp&) const = default;
    /// The file's stamp now; size -1 when it cannot be looked at.
    static FileStamp of(const QString& path);
};

/// A file of a folder's listing, as CollectInputs lists it.
struct ListedFile {
    exporting::BatchInput input;
    FileStamp stamp;
};

/// One row: a file that opened through every step, or a failure.
struct GroupRow {
    QString path; ///< as listed
    FileStamp stamp; ///< when it was read
    QString error; ///< the message shown for a file that failed; empty when it opened
    QString cause; ///< why it failed and what to do, when known; shown beside error where there is room
    /// exporting::SummaryTexts() of the file's row: the summary's columns, in its
    /// order; empty for a failure.
    QStringList fields;
    QString resultName; ///< line 2, decoded: the base of the output names
    QDate date; ///< from the result name, else the file name, when one holds a date
    std::array<BandPlace, resultfile::kTaskCount> band{};

    bool failed() const { return !error.isEmpty(); }
};

/// Indexes into GroupRow::fields (the summary's columns).
namespace field {
inline constexpr int kResultName = 1;
inline constexpr int kSubject = 2;
inline constexpr int kNorm = 3;
inline constexpr int kMean = 4;
inline constexpr int kSd = 5;
/// N+ of task `task` (1 to 5).
constexpr int nplus(int task)
{
    return 6 + 3 * (task - 1);
}
inline constexpr int kBelowBand = 21;
inline constexpr int kAboveBand = 22;
} // namespace field

/// The row of one listed file: the Open steps without the report (the
/// summary does not need it), then the summary's fields. Never throws: a
/// failure becomes the row's message, as the error box would show it.
GroupRow ReadGroupRow(const ListedFile& file, const resultfile::ScrambleKey& key);

/// A date the file name holds: 2024-03-15, 2024_03_15, 15.03.2024,
/// 15-03-2024 or 20240315 (the first that is a real date, years 1900 to 2199).
std::optional<QDate> DateInName(const QString& fileName);

} // namespace group
