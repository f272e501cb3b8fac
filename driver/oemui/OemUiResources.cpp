#include "OemUiResources.h"

#include "resources/KbxLanguageLibrary.h"

std::u16string LoadOemUiString(std::uint32_t id) {
    const char16_t* text = nullptr;
    std::uint32_t length = 0;
    if (!KbxLangLoadString(id, &text, &length))
        return {};
    return std::u16string(text, length);
}

QString OemUiText(std::uint32_t id) {
    const std::u16string text = LoadOemUiString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QPixmap LoadOemUiPicture(std::uint32_t id) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    QPixmap picture;
    if (KbxLangLoadImage(id, &data, &size))
        picture.loadFromData(data, size, "PNG");
    return picture;
}
