#pragma once
// Errors of the Save commands and the batch export, and the table of their texts.

#include <QString>

#include <stdexcept>

namespace exporting {

namespace msg {
inline constexpr char kCannotCreate[] = "Cannot create file %1";
inline constexpr char kWriteError[] = "Stream write error";
inline constexpr char kNotCp1251[]
    = "Отчёт содержит символы, которых нет в кодировке Windows-1251 (первый: «%1»); файл не записан";
// Batch export.
inline constexpr char kOutputExists[] = "%1 уже существует (чтобы заменить, укажите --force)";
inline constexpr char kDuplicateOutput[] = "%1: это имя уже занято файлом %2 в этом же задании";
inline constexpr char kOutDirMissing[] = "Папка %1 не существует (чтобы создать её, укажите --mkdir)";
inline constexpr char kOutDirNotCreated[] = "Не удалось создать папку %1";
inline constexpr char kNoInputs[] = "В %1 нет файлов результатов (*.txt, *.cry)";
} // namespace msg

/// A failure to write an output; what() is the message in UTF-8.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message)
        : std::runtime_error(message.toStdString())
    { }
};

} // namespace exporting
