#pragma once
// The texts of the Save commands' and the batch export's own failures; the
// file writer's are in files/messages.h. They are raised as files::WriteError.

namespace exporting {

namespace msg {
inline constexpr char kNotCp1251[]
    = "Отчёт содержит символы, которых нет в кодировке Windows-1251 (первый: «%1»); файл не записан";
// Batch export.
inline constexpr char kOutputExists[] = "%1 уже существует (чтобы заменить, укажите --force)";
inline constexpr char kDuplicateOutput[] = "%1: это имя уже занято файлом %2 в этом же задании";
inline constexpr char kOldFileKept[] = "%1: прежний файл не удалось вернуть на место; он сохранён как %2";
inline constexpr char kInputChanged[] = "Файл %1 изменился во время выгрузки";
inline constexpr char kOutDirNotFolder[] = "%1 не является папкой";
inline constexpr char kOutDirMissing[] = "Папка %1 не существует (чтобы создать её, укажите --mkdir)";
inline constexpr char kOutDirNotCreated[] = "Не удалось создать папку %1";
inline constexpr char kNoInputs[] = "В %1 нет файлов результатов (*.txt, *.cry)";
// The group table's workbook.
inline constexpr char kWorkbookFailed[] = "Не удалось составить книгу .xlsx: %1";
inline constexpr char kTooManyRows[]
    = "%1 строк не помещаются на лист .xlsx (в нём не больше 1048575 строк под заголовком); запишите CSV";
} // namespace msg

} // namespace exporting
