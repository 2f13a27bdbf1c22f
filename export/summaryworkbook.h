#pragma once
// The group table as an Office Open XML workbook (.xlsx), made by
// libxlsxwriter. Three sheets:
//
//   "Результаты"    the columns and rows of the CSV (summarytable.h); numbers
//                   are number cells in the General format (so the reader's
//                   locale chooses the decimal sign), texts are string cells
//                   and never formulas; the header row bold, frozen and under
//                   an autofilter; every column as wide as its contents
//   "Не прочитаны"  a row per input that failed: its path and its message as
//                   the error box shows it; only the header when none failed
//   "Столбцы"       a row per column of the first sheet: its name and what
//                   it holds
//
// The document's title is "Сводная таблица ZRT", its author the program and
// its version. Given the same table and creation time the bytes are the same
// on every system: the archive's entries carry a fixed date.

#include "summarytable.h"

#include <QByteArray>
#include <QDateTime>

namespace exporting {

struct WorkbookOptions {
    QDateTime created; ///< the document's creation time, to the second; invalid: now
};

/// The whole .xlsx file. The library's scratch files go to the system's
/// temporary folder and are gone when it returns; it never writes an output
/// name itself. Throws files::WriteError with the reason when the workbook
/// cannot be made (a full temporary folder, more rows than a sheet holds).
QByteArray SummaryWorkbook(const SummaryTable& table, const WorkbookOptions& options = {});

} // namespace exporting
