/*
 * Builds the text shown for a failure from two parts: the message and an optional cause line.
 * Causes come either out of a caught exception or from a system error number, with separate tables
 * for writing and for reading because the same number calls for different advice. An empty cause
 * means there is nothing to add, and the shown text is then the message alone. Nothing here keeps
 * state between calls.
 */
#include "usertext.h"

#include <cerrno>

namespace files {

QString ErrorBoxText(const QString& message)
{
    // The empty check must come first, as back() needs a character. The comparison is by code
    // unit: "Stream write error" gains a ".", and so does a final "?" (0x3F), while "!" (0x21),
    // ")" (0x29) and "." itself (0x2E) stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString ShownText(const QString& message, const QString& cause)
{
    const QString first = ErrorBoxText(message);
    // The cause is appended as given; the "." rule applies to the message only.
    return cause.isEmpty() ? first : first + QLatin1Char('\n') + cause;
}

QString UserCause(const std::exception_ptr& error)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown to let the handlers sort it
    // by type. The cause is copied into the result before the exception can go away.
    try {
        std::rethrow_exception(error);
    } catch (const CausedError& e) {
        return e.cause();
    } catch (...) {
        return {};
    }
}

QString SystemErrorCause(int error)
{
    const char16_t* text = nullptr;
    switch (error) {
    case EACCES:
        text = u"Нет прав на запись в эту папку: сохраните файл в другую папку (например, в «Документы») "
               u"или попросите администратора открыть её для записи.";
        break;
    case EPERM:
        text = u"Файл защищён от записи или открыт в другой программе: закройте её или снимите с файла "
               u"атрибут «Только чтение», или сохраните под другим именем.";
        break;
    case EROFS:
        text = u"Диск защищён от записи: сохраните файл на другой диск.";
        break;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this number, hence the guard; an exhausted quota gets the same
    // advice as a full disk.
    case EDQUOT:
#endif
        text = u"Диск заполнен: освободите место на диске или сохраните файл на другой диск.";
        break;
    case EFBIG:
        text = u"Файл больше, чем позволяет этот диск: сохраните его на другой диск.";
        break;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        text = u"Файл занят другой программой: закройте её и сохраните снова.";
        break;
    // When writing, a missing file is no error in itself, so these point at the folder;
    // ReadErrorCause blames the file for the same numbers.
    case ENOENT:
    case ENOTDIR:
        text = u"Такой папки нет: выберите существующую папку.";
        break;
    case EISDIR:
        text = u"Под этим именем уже есть папка: выберите другое имя файла.";
        break;
    case EIO:
        text = u"Ошибка диска при записи: проверьте диск (или флешку) и сохраните снова.";
        break;
    default:
        return {};
    }
    // Every case that reaches this point has set text, since default returns early; fromUtf16
    // reads up to the literal's terminating zero.
    return QString::fromUtf16(text);
}

QString ReadErrorCause(int error)
{
    const char16_t* text = nullptr;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        text = u"Такого файла нет: проверьте имя файла и папку, в которой он лежит.";
        break;
    // Unlike in SystemErrorCause, the two permission errors share one answer here.
    case EACCES:
    case EPERM:
        text = u"Нет прав на чтение этого файла: попросите администратора открыть его для чтения "
               u"или скопируйте результат с того компьютера ещё раз.";
        break;
    case EISDIR:
        text = u"Под этим именем папка, а не файл: выберите файл результата в ней.";
        break;
    case ENODEV:
        text = u"Это не обычный файл (устройство или канал): выберите файл результата.";
        break;
    case EBUSY:
        text = u"Файл занят другой программой: закройте её и откройте файл снова.";
        break;
    case ENAMETOOLONG:
        text
            = u"Слишком длинное имя файла: переименуйте файл или перенесите его в папку ближе к корню диска.";
        break;
    case EILSEQ:
        text = u"Имя файла записано не в кодировке системы: переименуйте файл (русскими или латинскими "
               u"буквами).";
        break;
    case EIO:
        text = u"Ошибка диска при чтении: проверьте диск (или флешку) и откройте файл снова.";
        break;
    default:
        return {};
    }
    return QString::fromUtf16(text);
}

} // namespace files
