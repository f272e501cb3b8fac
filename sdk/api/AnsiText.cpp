#include "AnsiText.h"

#include "platform/codepage/CodePage.h"

std::optional<std::u16string> AnsiToWide(const char* text) {
    if (!text)
        return std::nullopt;
    return platform::toUtf16(platform::ansiCodePage(), text);
}

std::optional<std::string> WideToAnsi(const char16_t* text) {
    if (!text)
        return std::nullopt;
    return platform::fromUtf16(platform::ansiCodePage(), text);
}
