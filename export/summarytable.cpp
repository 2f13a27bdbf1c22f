/*
 * Opens result files one after another, turns each that succeeds into a row of typed cells, and
 * writes the rows as CSV text. The cells carry no names: a value belongs to a column only by its
 * position, so the column list and the row builder must change together. An input that fails
 * becomes an entry in the failure list and the run goes on. Guarding, quoting and the choice of
 * decimal sign happen only when a CSV record is written, so the stored rows keep plain values for
 * other uses. The column list is built once and then only read.
 */
#include "summarytable.h"

#include "files/fileerrors.h"
#include "files/usertext.h"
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

// The order here has to match the order in which SummaryRowOf appends its cells: six leading
// columns, three per task, then four for the band. With five tasks that is 6 + 15 + 4 = 25.
std::vector<SummaryColumn> makeColumns()
{
    std::vector<SummaryColumn> columns{
        {QStringLiteral("file"), false,
            QStringLiteral("файл результатов: путь, как он указан или найден в папке")},
        {QStringLiteral("result_name"), false, QStringLiteral("имя результата (строка 2 файла)")},
        {QStringLiteral("subject"), false, QStringLiteral("сведения об испытуемом (строка 1 файла)")},
        {QStringLiteral("norm"), false,
            QStringLiteral("норма: вторая строка заголовка графика (строка 9 файла)")},
        {QStringLiteral("mean"), true, QStringLiteral("среднее нормы для N+ (строка 10 файла)")},
        {QStringLiteral("sd"), true, QStringLiteral("стандартное отклонение нормы, SD (строка 11 файла)")},
    };
    // SummaryRowOf runs over the outcome's points instead of this count, so the columns line up
    // only when there is one point per task, in task order.
    for (int task = 1; task <= resultfile::kTaskCount; ++task) {
        const QString t = QStringLiteral("t%1_").arg(task);
        const QString of = QStringLiteral("задание %1: ").arg(task);
        columns.push_back({t + QStringLiteral("np"), true, of + QStringLiteral("N+, число выборов [+]")});
        columns.push_back({t + QStringLiteral("nm"), true, of + QStringLiteral("N-")});
        columns.push_back({t + QStringLiteral("nadd"), false,
            of + QStringLiteral("Nadd, текстом, как в подписи точки графика")});
    }
    columns.push_back({QStringLiteral("below_band"), false,
        QStringLiteral("задания, в которых N+ ниже среднего − 2 SD, через пробел (например, «t3 t4»); "
                       "пусто, если таких нет; N+ на границе считается внутри")});
    columns.push_back({QStringLiteral("above_band"), false,
        QStringLiteral("задания, в которых N+ выше среднего + 2 SD, так же")});
    columns.push_back({QStringLiteral("below_count"), true, QStringLiteral("число заданий в below_band")});
    columns.push_back({QStringLiteral("above_count"), true, QStringLiteral("число заданий в above_band")});
    return columns;
}

/// Whether a spreadsheet that reads `text` from a CSV would take it for a
/// formula to run.
bool looksLikeFormula(const QString& text)
{
    // front() must not be called on an empty string.
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

/// Whether a field must be quoted: it holds a character that some reader
/// takes as a separator, the delimiter, a quote or a line break.
bool needsQuotes(const QString& field, QChar delimiter)
{
    // The usual separators are tested besides the chosen delimiter. With ";" between fields and a
    // decimal comma, 17.4 is therefore written as "17,4" in quotes.
    return std::any_of(field.cbegin(), field.cend(), [delimiter](QChar c) {
        return c == delimiter || c == u',' || c == u';' || c == u'\t' || c == u'"' || c == u'\r'
            || c == u'\n';
    });
}

// The formula guard is added before quoting, so the apostrophe ends up inside the quotes: =A1,"x"
// becomes "'=A1,""x""". Numbers skip the guard, so -2.5 stays a number.
QString csvField(const SummaryCell& cell, const CsvOptions& options)
{
    QString field;
    if (const double* number = std::get_if<double>(&cell)) {
        field = ShortestDecimal(*number);
        if (options.decimal != u'.')
            field.replace(u'.', options.decimal);
    } else {
        field = std::get<QString>(cell);
        if (looksLikeFormula(field))
            field.prepend(u'\'');
    }
    if (needsQuotes(field, options.delimiter))
        return u'"' + field.replace(u'"', QLatin1String("\"\"")) + u'"';
    return field;
}

} // namespace

const std::vector<SummaryColumn>& SummaryColumns()
{
    // Initialised on the first call, which C++ makes safe between threads; the returned reference
    // stays valid afterwards.
    static const std::vector<SummaryColumn> columns = makeColumns();
    return columns;
}

QStringList SummaryHeader()
{
    QStringList header;
    for (const SummaryColumn& c : SummaryColumns())
        header << c.name;
    return header;
}

QString ShortestDecimal(double value)
{
    // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough and the error code needs no test.
    std::array<char, 32> buffer{};
    // Without a format, to_chars gives the shortest text that reads back
    // exactly, in the C locale: "." whatever the user's settings.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminating null, so the length comes from the end pointer.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

SummaryRow SummaryRowOf(const QString& file, const resultfile::OpenOutcome& outcome)
{
    SummaryRow row{file, resultfile::fromCp1251(outcome.resultName),
        resultfile::fromCp1251(outcome.subjectInfo), resultfile::fromCp1251(outcome.chartTitle), outcome.mean,
        outcome.sd};
    // The band the chart draws. Its edges count as inside, also where binary
    // rounding puts them a hair off the decimal value: 17.4 + 2 x 3.1 comes
    // out as 23.599999999999998, yet an N+ of 23.6 lies on the edge.
    const double upper = outcome.mean + 2.0 * outcome.sd;
    const double lower = outcome.mean - 2.0 * outcome.sd;
    // The slack grows with the values, and the 1.0 keeps it from vanishing when mean and SD are
    // near 0. For 17.4 and 3.1 it is 1.74e-8, far more than the gap between 23.6 and the computed
    // edge.
    const double slack = kBandEdgeSlack * std::max({1.0, std::abs(outcome.mean), std::abs(2.0 * outcome.sd)});
    QStringList below, above;
    for (const resultfile::TaskPoint& p : outcome.points) {
        row.emplace_back(p.nplus);
        // A missing N- is written as 0, which keeps the column numeric and the later cells in
        // place.
        row.emplace_back(p.nminus.value_or(0));
        row.emplace_back(resultfile::fromCp1251(p.nadd));
        const QString name = QStringLiteral("t%1").arg(p.task);
        if (p.nplus < lower - slack)
            below << name;
        if (p.nplus > upper + slack)
            above << name;
    }
    // With no task outside the band, join gives an empty text that still takes up its cell.
    row.emplace_back(below.join(u' '));
    row.emplace_back(above.join(u' '));
    // The cast is needed: the variant does not accept an integer for its double, as that
    // conversion would narrow.
    row.emplace_back(double(below.size()));
    row.emplace_back(double(above.size()));
    return row;
}

QStringList SummaryTexts(const SummaryRow& row)
{
    QStringList texts;
    texts.reserve(qsizetype(row.size()));
    for (const SummaryCell& cell : row) {
        if (const double* number = std::get_if<double>(&cell))
            texts << ShortestDecimal(*number);
        else
            texts << std::get<QString>(cell);
    }
    return texts;
}

SummaryTable BuildSummary(const QStringList& paths, const resultfile::ScrambleKey& key)
{
    SummaryTable table;
    for (const BatchInput& input : CollectInputs(paths)) {
        QString error = input.error;
        QString cause = input.cause;
        // An input that already carries an error from the listing is not opened; its message goes
        // straight to the failures.
        if (error.isEmpty()) {
            try {
                // The report is skipped because a row needs only the header values and the task
                // points.
                const resultfile::OpenOutcome outcome
                    = resultfile::OpenResultFile(input.path, key, resultfile::ReportChoice::Skip);
                // Open can fail in two ways, by an error in the outcome or by an exception; both
                // end in the same two strings.
                if (outcome.error) {
                    error = *outcome.error;
                    cause = outcome.cause;
                } else {
                    // Built inside the try, so an exception while making the row also counts as a
                    // failure of this input alone.
                    table.rows.push_back(SummaryRowOf(input.path, outcome));
                }
            } catch (...) {
                error = files::UserMessage(std::current_exception());
                cause = files::UserCause(std::current_exception());
            }
        }
        if (!error.isEmpty())
            table.failures.push_back({input.path, error, cause});
    }
    return table;
}

QString CsvRecord(const SummaryRow& cells, const CsvOptions& options)
{
    QString record;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            record += options.delimiter;
        record += csvField(cells[i], options);
    }
    return record + QLatin1String("\r\n");
}

QByteArray SummaryCsv(const SummaryTable& table, const CsvOptions& options)
{
    // The names go through CsvRecord as text cells, under the same quoting rules as the data.
    SummaryRow header;
    for (const QString& name : SummaryHeader())
        header.emplace_back(name);
    // The mark is added as a character, and toUtf8 turns it into the bytes EF BB BF.
    QString document = QChar(0xFEFF) + CsvRecord(header, options);
    for (const SummaryRow& row : table.rows)
        document += CsvRecord(row, options);
    return document.toUtf8();
}

} // namespace exporting
