#include "Models/core/Label/LabelObject/KbxFieldLink.h"

std::u16string fieldNameOfNumber(std::int32_t fieldNumber) {
    if (fieldNumber < 1 || fieldNumber > 22)
        return u"NONE";
    std::u16string name = u"FLD";
    name.push_back(static_cast<char16_t>(u'0' + fieldNumber / 10));
    name.push_back(static_cast<char16_t>(u'0' + fieldNumber % 10));
    return name;
}

std::u16string fieldNameOfPlaceholder(char16_t c) {
    const std::int32_t number = fieldNumberOfPlaceholder(c);
    return number ? fieldNameOfNumber(number) : std::u16string();
}

std::uint16_t countPlaceholderCharacters(std::u16string_view text) {
    std::uint16_t count = 0;
    for (char16_t c : text) {
        if (isInPlaceholderRange(c))
            ++count;
    }
    return count;
}
