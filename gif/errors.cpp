/*
 * Turns message numbers into texts and builds the exceptions: the numbered one looks its text up
 * while its std::runtime_error base is built and keeps the number beside it, while the other two
 * carry fixed texts.
 */
#include "errors.h"

#include "files/messages.h"

namespace gif {
namespace {

struct MessageRow {
    GifMessage id;
    const char* text;
};

// The one table of the writer's numbered texts.
constexpr MessageRow kMessages[] = {
    {GifMessage::EncodeFailed, "Ошибка кодировки данных в формат GIF"},
    {GifMessage::BadColorCount, "Неверное число цветов; должно быть степенью числа 2"},
    {GifMessage::NoData, "Нет данных для записи в формате GIF"},
    {GifMessage::SizeLocked, "Невозможно изменить размер изображения GIF"},
};

} // namespace

const char* MessageText(GifMessage id) noexcept
{
    for (const MessageRow& row : kMessages)
        if (row.id == id)
            return row.text;
    // An id without a row still yields a valid C string, since std::runtime_error must not be
    // given a null pointer.
    return "";
}

EInvalidGraphicOperation::EInvalidGraphicOperation(GifMessage id)
    : std::runtime_error(MessageText(id))
    , id_(id)
{ }

EInvalidGraphic::EInvalidGraphic()
    : std::runtime_error(kBitmapNotValidText)
{ }

StreamWriteError::StreamWriteError()
    : std::runtime_error(files::msg::kWriteError)
{ }

} // namespace gif
