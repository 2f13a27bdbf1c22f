#include "summarytable.h"

#include "files/fileerrors.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"
#include "resultfile/resultfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace exporting {
namespace {

// Relative distance within which an N+ counts as lying on a band edge: far
// below any difference that the files' few decimals can make, far above the
// rounding of a sum of two doubles.
constexpr double kBandEdgeSlack = 1e-9;

} // namespace

QStringList SummaryHeader()
{
    QStringList header{QStringLiteral("file"), QStringLiteral("result_name"), QStringLiteral("subject"),
        QStringLiteral("norm"), QStringLiteral("mean"), QStringLiteral("sd")};
    for (int task = 1; task <= resultfile::kTaskCount; ++task)
        for (const char* field : {"np", "nm", "nadd"})
            header << QStringLiteral("t%1_%2").arg(task).arg(QLatin1String(field));
    header << QStringLiteral("below_band") << QStringLiteral("above_band");
    return header;
}

QString ShortestDecimal(double value)
{
    std::array<char, 32> buffer{};
    // Without a format, to_chars gives the shortest text that reads back
    // exactly, in the C locale: "." whatever the user's settings.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QStringList SummaryRow(const QString& file, const resultfile::OpenOutcome& outcome)
{
    const resultfile::DecodedText& text = outcome.text;
    QStringList row{file, resultfile::fromCp1251(outcome.resultName),
        resultfile::fromCp1251(outcome.subjectInfo), resultfile::fromCp1251(outcome.chartTitle),
        ShortestDecimal(outcome.mean), ShortestDecimal(outcome.sd)};
    // The band the chart draws. Its edges count as inside, also where binary
    // rounding puts them a hair off the decimal value: 17.4 + 2 x 3.1 comes
    // out as 23.599999999999998, yet an N+ of 23.6 lies on the edge.
    const double upper = outcome.mean + 2.0 * outcome.sd;
    const double lower = outcome.mean - 2.0 * outcome.sd;
    const double slack = kBandEdgeSlack * std::max({1.0, std::abs(outcome.mean), std::abs(2.0 * outcome.sd)});
    QStringList below, above;
    for (const resultfile::TaskPoint& p : outcome.points) {
        const resultfile::TaskFields fields
            = resultfile::SplitTaskRow(text.line(resultfile::kFirstTaskLine + p.task - 1));
        row << ShortestDecimal(p.nplus) << QString::number(p.nminus.value_or(0))
            << resultfile::fromCp1251(resultfile::TrimField(fields.nadd));
        if (p.nplus < lower - slack)
            below << QString::number(p.task);
        if (p.nplus > upper + slack)
            above << QString::number(p.task);
    }
    row << below.join(u' ') << above.join(u' ');
    return row;
}

QString CsvRecord(const QStringList& fields, QChar delimiter)
{
    QString record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += delimiter;
        const QString& f = fields[i];
        if (f.contains(delimiter) || f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n'))
            record += u'"' + QString(f).replace(u'"', QLatin1String("\"\"")) + u'"';
        else
            record += f;
    }
    return record + QLatin1String("\r\n");
}

SummaryResult BuildSummary(const QStringList& paths, const resultfile::ScrambleKey& key, QChar delimiter)
{
    SummaryResult result;
    QString document = QChar(0xFEFF) + CsvRecord(SummaryHeader(), delimiter);
    for (const BatchInput& input : CollectInputs(paths)) {
        QString error = input.error;
        if (error.isEmpty()) {
            try {
                const resultfile::OpenOutcome outcome = resultfile::OpenResultFile(input.path, key);
                if (outcome.error)
                    error = *outcome.error;
                else
                    document += CsvRecord(SummaryRow(input.path, outcome), delimiter);
            } catch (...) {
                error = files::UserMessage(std::current_exception());
            }
        }
        if (!error.isEmpty())
            result.failures.push_back({input.path, error});
    }
    result.csv = document.toUtf8();
    return result;
}

} // namespace exporting
