#include "summaryworkbook.h"

#include "exporterrors.h"
#include "files/fileerrors.h"
#include "files/messages.h"
#include "files/usertext.h"
#include "platform/numericlocale.h"
#include "version/version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace exporting {
namespace {

// Column widths, in characters of the default font: room for the header's
// filter button, and a limit so one long path does not push the rest away.
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 80;
constexpr int kWidthPadding = 3;

[[noreturn]] void fail(const QString& reason)
{
    throw files::WriteError(QString::fromUtf8(msg::kWorkbookFailed).arg(reason));
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(error)));
}

/// A reader of the workbook turns "_xHHHH_" in a string into the character
/// HHHH (the form control characters are stored in); such a text of the
/// user's own keeps its "_" as "_x005F_" and so reads back as it was.
QByteArray cellText(const QString& text)
{
    QString escaped;
    qsizetype from = 0;
    for (qsizetype i = text.indexOf(QLatin1String("_x")); i >= 0;
         i = text.indexOf(QLatin1String("_x"), i + 1)) {
        const bool hex = i + 6 < text.size() && text[i + 6] == u'_'
            && std::all_of(text.begin() + i + 2, text.begin() + i + 6, [](QChar c) {
                   return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
               });
        if (hex) {
            escaped += QStringView(text).mid(from, i - from);
            escaped += QLatin1String("_x005F");
            from = i;
        }
    }
    if (from == 0)
        return text.toUtf8();
    escaped += QStringView(text).mid(from);
    return escaped.toUtf8();
}

/// One sheet: a bold, frozen header under an autofilter, the rows, and
/// every column as wide as its widest cell.
void writeSheet(lxw_workbook* book, const char* name, lxw_format* bold, const QStringList& header,
    const std::vector<SummaryRow>& rows)
{
    // A sheet's last row is 1048575 (from 0), and row 0 is the header.
    if (rows.size() >= LXW_ROW_MAX)
        fail(QString::fromUtf8(msg::kTooManyRows).arg(rows.size()));
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    if (sheet == nullptr)
        fail(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    std::vector<qsizetype> widths(size_t(header.size()), 0);
    for (qsizetype c = 0; c < header.size(); ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), cellText(header[c]).constData(), bold));
        widths[size_t(c)] = header[c].size();
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto row = lxw_row_t(r + 1);
        const QStringList shown = SummaryTexts(rows[r]);
        for (size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
            const SummaryCell& cell = rows[r][c];
            const auto col = lxw_col_t(c);
            if (const double* number = std::get_if<double>(&cell))
                check(worksheet_write_number(sheet, row, col, *number, nullptr));
            else
                check(worksheet_write_string(
                    sheet, row, col, cellText(std::get<QString>(cell)).constData(), nullptr));
            widths[c] = std::max(widths[c], shown[qsizetype(c)].size());
        }
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        const qsizetype width = std::clamp<qsizetype>(widths[c] + kWidthPadding, kMinWidth, kMaxWidth);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(width), nullptr));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows.size()), lxw_col_t(header.size() - 1)));
}

struct BookDeleter {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};

} // namespace

QByteArray SummaryWorkbook(const SummaryTable& table, const WorkbookOptions& options)
{
    const QString scratchPattern = QDir::tempPath() + QStringLiteral("/vesk-summary-XXXXXX");
    const QTemporaryDir scratch(scratchPattern);
    if (!scratch.isValid())
        fail(QString::fromUtf8(files::msg::kCannotCreate).arg(QDir::toNativeSeparators(scratchPattern)));
    const QString file = scratch.filePath(QStringLiteral("summary.xlsx"));
#ifdef Q_OS_WIN
    // The library opens its output by a UTF-8 name, its scratch files by an
    // ANSI one (and falls back to %TMP% when that folder cannot be named so).
    const QByteArray fileName = QDir::toNativeSeparators(file).toUtf8();
    QByteArray scratchName = QDir::toNativeSeparators(scratch.path()).toLocal8Bit();
#else
    const QByteArray fileName = QFile::encodeName(file);
    QByteArray scratchName = QFile::encodeName(scratch.path());
#endif
    lxw_workbook_options bookOptions{};
    bookOptions.tmpdir = scratchName.data();
    std::unique_ptr<lxw_workbook, BookDeleter> book(workbook_new_opt(fileName.constData(), &bookOptions));
    if (!book)
        fail(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));

    QByteArray title = QByteArrayLiteral("Сводная таблица ZRT");
    QByteArray author = QByteArrayLiteral("vesk-zrt ") + vesk::kVersion;
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.author = author.data();
    const QDateTime created = options.created.isValid() ? options.created : QDateTime::currentDateTimeUtc();
    // 0 would mean "now" to the library.
    properties.created = time_t(std::max<qint64>(1, created.toSecsSinceEpoch()));
    check(workbook_set_properties(book.get(), &properties));

    lxw_format* bold = workbook_add_format(book.get());
    if (bold == nullptr)
        fail(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    format_set_bold(bold);

    writeSheet(book.get(), "Результаты", bold, SummaryHeader(), table.rows);
    std::vector<SummaryRow> failed;
    failed.reserve(table.failures.size());
    for (const BatchFailure& f : table.failures)
        failed.push_back({f.path, files::ErrorBoxText(f.message)});
    writeSheet(
        book.get(), "Не прочитаны", bold, {QStringLiteral("Файл"), QStringLiteral("Сообщение")}, failed);
    std::vector<SummaryRow> columns;
    for (const SummaryColumn& c : SummaryColumns())
        columns.push_back({c.name, c.meaning});
    writeSheet(
        book.get(), "Столбцы", bold, {QStringLiteral("Столбец"), QStringLiteral("Что в нём")}, columns);

    {
        // The numbers are printed when the sheets are written out.
        const platform::CNumericLocale numbers;
        const lxw_error closed = workbook_close(book.release());
        check(closed);
    }
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly))
        fail(written.errorString());
    QByteArray bytes = written.readAll();
    if (written.error() != QFileDevice::NoError)
        fail(written.errorString());
    return bytes;
}

} // namespace exporting
