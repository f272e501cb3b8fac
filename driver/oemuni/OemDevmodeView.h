#pragma once
// Read access to the device context's private device mode (the 1844 bytes behind the public one), field by
// field and little-endian; a missing part reads as zeros.

#include "CommLib/OEMDevmode.h"
#include "platform/printdriver/EngineObjects.h"

#include <cstddef>
#include <cstdint>

namespace oemuni {

// Offsets the plug-in reads beside OEMDevmode's named ones.
inline constexpr std::size_t kOffRotation = OEMDevmode::kOffPaperValue2;
inline constexpr std::size_t kOffRequestedRotation = OEMDevmode::kOffPaperValue3;
inline constexpr std::size_t kOffMargin = OEMDevmode::kOffPaperValue1;
inline constexpr std::size_t kOffFeedAfterCut = OEMDevmode::kOffModelValue1;
inline constexpr std::size_t kOffFeedBeforePrint = OEMDevmode::kOffModelValue2;
inline constexpr std::size_t kOptionRecordSize = 160;
// The option records of the four moments.
enum class Moment : std::size_t { PrintStart = 0, PageStart = 1, PageEnd = 2, PrintEnd = 3 };

class DevmodeView {
public:
    explicit DevmodeView(const void* bytes) : p_(static_cast<const BYTE*>(bytes)) {}
    explicit DevmodeView(PDEVOBJ pdevobj)
        : p_(pdevobj ? static_cast<const BYTE*>(pdevobj->pOEMDM) : nullptr) {}

    bool valid() const { return p_ != nullptr; }
    const BYTE* data() const { return p_; }
    BYTE u8(std::size_t off) const { return p_ ? p_[off] : 0; }
    std::int8_t i8(std::size_t off) const { return std::int8_t(u8(off)); }
    WORD u16(std::size_t off) const { return p_ ? WORD(p_[off] | (p_[off + 1] << 8)) : 0; }
    SHORT i16(std::size_t off) const { return SHORT(u16(off)); }
    DWORD u32(std::size_t off) const { return DWORD(u16(off)) | (DWORD(u16(off + 2)) << 16); }
    LONG i32(std::size_t off) const { return LONG(u32(off)); }

    // A field of an option record.
    std::size_t option(Moment m, std::size_t field) const {
        return OEMDevmode::kOffEvents + std::size_t(m) * kOptionRecordSize + field;
    }

    BYTE rotation() const { return u8(kOffRotation); }
    BYTE requestedRotation() const { return u8(kOffRequestedRotation); }
    BYTE margin() const { return u8(kOffMargin); }
    BYTE fitWidth() const { return u8(OEMDevmode::kOffFitToWidth); }
    WORD scale() const { return u16(OEMDevmode::kOffScale); }
    BYTE watermarkMode() const { return u8(OEMDevmode::kOffWatermarkMode); }
    LONG modelWidthBytes() const { return i32(OEMDevmode::kOffPrintableWidth); }

private:
    const BYTE* p_;
};

} // namespace oemuni
