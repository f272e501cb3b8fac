/*
 * Converts the head of a label request or reply between the struct and its 544 stored bytes, and
 * gets and sets the printer name in it. Both directions share the same offsets, and the caller's
 * buffer must hold the full size.
 */
#include "LabelRequestHeader.h"

#include "ByteFields.h"

#include <algorithm>
#include <cstring>
#include <span>

using namespace commlib;

namespace {

constexpr std::size_t kOffWritten = 0;
constexpr std::size_t kOffResult = 4;
constexpr std::size_t kOffLength = 8;
constexpr std::size_t kOffLabelTypeId = 12;
constexpr std::size_t kOffPrinterName = 16;
constexpr std::size_t kWrittenNamePlaces = 260; // with the NUL
// 16 + 2 x 264 = 544: the name ends exactly at the end of the head.
static_assert(kOffPrinterName + 2 * LabelRequestHeader::kPrinterNamePlaces ==
              LabelRequestHeader::kStoredSize);

} // namespace

LabelRequestHeader LabelRequestHeader::read(const BYTE* stored) {
    const std::span<const std::uint8_t> b(stored, kStoredSize);
    LabelRequestHeader h;
    h.dwWritten = getU32(b, kOffWritten);
    h.dwResult = getU32(b, kOffResult);
    h.dwLength = getU32(b, kOffLength);
    h.dwLabelTypeId = getU32(b, kOffLabelTypeId);
    for (std::size_t i = 0; i < kPrinterNamePlaces; ++i)
        h.szPrinterName[i] = getU16(b, kOffPrinterName + 2 * i);
    return h;
}

void LabelRequestHeader::write(BYTE* stored) const {
    const std::span<std::uint8_t> b(stored, kStoredSize);
    putU32(b, kOffWritten, dwWritten);
    putU32(b, kOffResult, dwResult);
    putU32(b, kOffLength, dwLength);
    putU32(b, kOffLabelTypeId, dwLabelTypeId);
    for (std::size_t i = 0; i < kPrinterNamePlaces; ++i)
        putU16(b, kOffPrinterName + 2 * i, szPrinterName[i]);
}

std::u16string LabelRequestHeader::printerName() const {
    const auto end = std::find(szPrinterName.begin(), szPrinterName.end(), u'\0');
    return {szPrinterName.begin(), end};
}

void LabelRequestHeader::setPrinterName(std::u16string_view name) {
    // Cleared first, so that nothing of a longer earlier name is left behind the new one.
    szPrinterName.fill(0);
    // A name of 300 characters is cut to 259; places 259 to 263 stay zero, so printerName finds
    // its end.
    std::copy_n(name.begin(), std::min(name.size(), kWrittenNamePlaces - 1), szPrinterName.begin());
}
