#pragma once
// The head of a label-service request and of its reply, at the start of the channel's data area, stored
// little-endian in 544 bytes: written flag, result, length, label type id and the printer's name (UTF-16 in
// 264 places, NUL-terminated). The printer API library writes it, the label service answers in it.

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct LabelRequestHeader {
    static constexpr std::size_t kStoredSize = 544;
    static constexpr std::size_t kPrinterNamePlaces = 264;
    // A request's result until the service answers.
    static constexpr DWORD kNoResult = 0xFFFFFFFF;

    DWORD dwWritten = 0; // 1 while the head is written and not yet taken
    DWORD dwResult = 0;
    DWORD dwLength = 0;      // request: bytes up to the last payload; reply: 544 + 32 + the image bytes
    DWORD dwLabelTypeId = 0; // reply: the label type id of the label rendered
    // Kept place by place, so that a reply carries the name exactly as the request held it.
    std::array<char16_t, kPrinterNamePlaces> szPrinterName{};

    static LabelRequestHeader read(const BYTE* stored);
    void write(BYTE* stored) const;

    // The name up to its NUL (or all 264 places when there is none).
    std::u16string printerName() const;
    // At most 259 characters and the NUL are written; the other places are zero.
    void setPrinterName(std::u16string_view name);
};
