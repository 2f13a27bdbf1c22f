#include "errors.h"

#include <string_view>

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

std::string withFileName(const std::string& fileName)
{
    const std::string_view pattern = kCannotCreateFileText;
    const std::size_t at = pattern.find("%s");
    std::string text(pattern.substr(0, at));
    text += fileName;
    text += pattern.substr(at + 2);
    return text;
}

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

EFCreateError::EFCreateError(const std::string& fileName)
    : std::runtime_error(withFileName(fileName))
{ }

EWriteError::EWriteError()
    : std::runtime_error(kStreamWriteErrorText)
{ }

} // namespace gif
