/*
 * Turns a listed file into a table row and finds dates in names. ReadGroupRow starts from an error
 * the listing may already carry, otherwise opens the file, and gathers returned errors and
 * exceptions into one failed state. DateInName then supplies the date, for failures too. Only a
 * row that succeeded goes on to have its band places worked out.
 */
#include "grouprow.h"

#include "export/summarytable.h"
#include "files/fileerrors.h"
#include "files/usertext.h"
#include "resultfile/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace group {

// A file that does not exist gets the default stamp (-1, 0, 0), so two looks at a missing file
// compare equal. The values below must stay in the order of the struct's members.
FileStamp FileStamp::of(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {
        info.size(), info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch()};
}

GroupRow ReadGroupRow(const ListedFile& file, const resultfile::ScrambleKey& key)
{
    GroupRow row;
    row.path = file.input.path;
    // The stamp is the one taken with the listing, not a fresh one: if the file changes between
    // listing and reading, the next listing's stamp differs and the file is read again.
    row.stamp = file.stamp;
    QString error = file.input.error;
    QString cause = file.input.cause;
    bool failed = !error.isEmpty();
    if (!failed) {
        try {
            const resultfile::OpenOutcome outcome
                = resultfile::OpenResultFile(row.path, key, resultfile::ReportChoice::Skip);
            if (outcome.error) {
                failed = true;
                error = *outcome.error;
                cause = outcome.cause;
            } else {
                row.fields = exporting::SummaryTexts(exporting::SummaryRowOf(row.path, outcome));
                row.resultName = row.fields.value(field::kResultName);
            }
        } catch (...) {
            failed = true;
            error = files::UserMessage(std::current_exception());
            cause = files::UserCause(std::current_exception());
        }
    }
    // The test program puts the day into the result name; a name given by
    // hand may hold it too.
    if (const std::optional<QDate> date = DateInName(row.resultName))
        row.date = *date;
    else if (const std::optional<QDate> inFile = DateInName(QFileInfo(row.path).fileName()))
        row.date = *inFile;
    // Leaving here keeps every band place at Inside, since a failure has no fields to take task
    // numbers from.
    if (failed) {
        // An empty message would make the row look like a good one.
        row.error = files::ErrorBoxText(error.isEmpty()
                ? QString::fromUtf8(resultfile::msg::kCannotOpenFile).arg(QDir::toNativeSeparators(row.path))
                : error);
        row.cause = cause;
        row.fields.clear();
        return row;
    }
    const auto mark = [&row](int column, BandPlace place) {
        // The summary lists the tasks as "t1 t4".
        for (const QString& task : row.fields.value(column).split(u' ', Qt::SkipEmptyParts)) {
            // "t4" loses its letter and gives 4, stored at index 3. Text that is no number gives
            // 0, which the range test drops.
            const int t = QStringView(task).sliced(1).toInt();
            if (t >= 1 && t <= resultfile::kTaskCount)
                row.band[static_cast<std::size_t>(t - 1)] = place;
        }
    };
    mark(field::kBelowBand, BandPlace::Below);
    mark(field::kAboveBand, BandPlace::Above);
    return row;
}

std::optional<QDate> DateInName(const QString& fileName)
{
    struct Pattern {
        QRegularExpression re;
        int year, month, day; // capture numbers
    };
    // The order of the patterns outranks the position in the name: "15.03.2024 2024-01-02" gives 2
    // January. The digit guards keep a longer number such as 120240315 from matching.
    static const Pattern patterns[] = {
        {QRegularExpression(QStringLiteral(R"((?<!\d)(\d{4})[-_.](\d{2})[-_.](\d{2})(?!\d))")), 1, 2, 3},
        {QRegularExpression(QStringLiteral(R"((?<!\d)(\d{2})[-_.](\d{2})[-_.](\d{4})(?!\d))")), 3, 2, 1},
        {QRegularExpression(QStringLiteral(R"((?<!\d)(\d{4})(\d{2})(\d{2})(?!\d))")), 1, 2, 3},
    };
    for (const Pattern& p : patterns) {
        for (auto it = p.re.globalMatch(fileName); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QDate date(
                m.captured(p.year).toInt(), m.captured(p.month).toInt(), m.captured(p.day).toInt());
            // An impossible date such as 2024-13-40 does not end the search; later matches and the
            // remaining patterns still get their turn.
            if (date.isValid() && date.year() >= 1900 && date.year() < 2200)
                return date;
        }
    }
    return std::nullopt;
}

} // namespace group
