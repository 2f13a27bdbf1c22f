#pragma once
// The result-data errors and the one table of their texts. Every error of the
// system is a std::runtime_error whose what() is the user's message in UTF-8;
// files::UserMessage turns any exception into that text for every front end.

#include "files/usertext.h"

#include <QString>

namespace resultfile {

/// The texts of the result-data messages; %1 is filled in by the raiser.
namespace msg {
inline constexpr char kCannotOpenFile[] = "Cannot open file %1";
inline constexpr char kTextTooLarge[] = "Text exceeds memo capacity";
inline constexpr char kNotFloat[] = "'%1' is not a valid floating point value";
inline constexpr char kNotInteger[] = "'%1' is not a valid integer value";
// Settings: %1 is the INI file, or the list of places looked at.
inline constexpr char kConfigMissing[] = "Файл настроек %1 не найден";
inline constexpr char kConfigUnreadable[] = "Файл настроек %1 не удаётся прочитать";
inline constexpr char kNoConfig[]
    = "Не задан ключ дешифровки ScrambleKey: файл настроек vesk-zrt.ini не найден (искали: %1)";
inline constexpr char kKeyMissing[] = "Не задан ключ дешифровки ScrambleKey в файле настроек %1";
// The causes of a failed decoding, the second line shown; %1 is the INI file.
inline constexpr char kCauseNotResult[]
    = "Файл не является результатом теста ZRT, или ключ ScrambleKey в файле настроек %1 не подходит "
      "к нему: откройте файл, записанный программой тестирования, или проверьте ключ.";
inline constexpr char kCauseNotResultNoIni[]
    = "Файл не является результатом теста ZRT, или ключ дешифровки не подходит к нему: откройте файл, "
      "записанный программой тестирования, или проверьте ключ.";
inline constexpr char kCauseTaskRows[]
    = "Строки заданий в файле неполны или повреждены: это не полный результат теста ZRT. "
      "Откройте другой файл результата.";
inline constexpr char kKeyInvalid[]
    = "Неверный ключ дешифровки ScrambleKey в файле настроек %1: нужно ровно 9 строчных латинских букв a-z";
} // namespace msg

/// Base of the result-data errors; what() is the message in UTF-8, with every
/// NUL (a field may hold one) shown as U+FFFD, as what() would end there;
/// cause() the second line shown, when one is known.
class Error : public files::CausedError {
public:
    explicit Error(const QString& message, QString cause = {})
        : files::CausedError(QString(message).replace(QChar(0), QChar(0xFFFD)), std::move(cause))
    { }
    QString message() const { return QString::fromUtf8(what()); }
};

/// The result file could not be opened or read.
class FileOpenError : public Error {
    using Error::Error;
};

/// The decoded text is larger than the text store holds.
class CapacityError : public Error {
    using Error::Error;
};

/// A number field is not a number of its kind.
class ConversionError : public Error {
    using Error::Error;
};

/// The ScrambleKey setting is missing or malformed.
class ConfigError : public Error {
    using Error::Error;
};

} // namespace resultfile
