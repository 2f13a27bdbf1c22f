#include "errors.h"

#include "files/messages.h"

namespace gif {
namespace {

struct MessageRow {
    TGifMessage id;
    const char* text;
};

// The one table of the writer's numbered texts.
constexpr MessageRow kMessages[] = {
    {TGifMessage::EncodeFailed, "Ошибка кодировки данных в формат GIF"},
    {TGifMessage::BadColorCount, "Неверное число цветов; должно быть степенью числа 2"},
    {TGifMessage::NoData, "Нет данных для записи в формате GIF"},
    {TGifMessage::SizeLocked, "Невозможно изменить размер изображения GIF"},
};

} // namespace

const char* MessageText(TGifMessage id) noexcept
{
    for (const MessageRow& row : kMessages)
        if (row.id == id)
            return row.text;
    return "";
}

EInvalidGraphicOperation::EInvalidGraphicOperation(TGifMessage id)
    : std::runtime_error(MessageText(id))
    , id_(id)
{ }

EInvalidGraphic::EInvalidGraphic()
    : std::runtime_error(kBitmapNotValidText)
{ }

EWriteError::EWriteError()
    : std::runtime_error(files::msg::kWriteError)
{ }

} // namespace gif
