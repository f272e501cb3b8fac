/*
 * Encoding falls back to flagged UTF-8 when the ANSI conversion fails or loses characters.
 * Decoding follows the flag, but unflagged bytes that the page cannot convert are also tried as
 * UTF-8.
 */
#include "Models/Common/win/ZipEntryName.h"

#include "platform/codepage/CodePage.h"

ZipEntryNameBytes encodeZipEntryName(std::u16string_view name) {
    bool lossy = false;
    auto ansi = platform::fromUtf16(platform::CP_ACP, name, &lossy, false);
    if (ansi && !lossy)
        return {std::move(*ansi), false};
    return {platform::utf16ToUtf8(name), true};
}

std::u16string decodeZipEntryName(std::string_view bytes, bool utf8Flag) {
    if (utf8Flag)
        return platform::utf8ToUtf16(bytes);
    if (auto text = platform::toUtf16(platform::CP_ACP, bytes, false))
        return std::move(*text);
    return platform::utf8ToUtf16(bytes);
}
