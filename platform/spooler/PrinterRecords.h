#pragma once
// The in-process records a printer's information and paper list travel in between the SDK client library
// and the modules that call it: a wide level-2 printer information record (136 bytes, its strings and device
// mode pointed to) and a paper list of 130-byte entries ended by an entry of id 0. The owner keeps the
// pointed-to data for as long as the record is handed out.

#include "platform/spooler/Spooler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

// PRINTER_INFO_2W as a 64-bit process lays it out.
struct PRINTER_INFO_2W {
    char16_t* pServerName;
    char16_t* pPrinterName;
    char16_t* pShareName;
    char16_t* pPortName;
    char16_t* pDriverName;
    char16_t* pComment;
    char16_t* pLocation;
    std::uint8_t* pDevMode; // the printer's device mode: dmSize + dmDriverExtra bytes, or null
    char16_t* pSepFile;
    char16_t* pPrintProcessor;
    char16_t* pDatatype;
    char16_t* pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
static_assert(sizeof(PRINTER_INFO_2W) == 136, "the record's agreed size");

// A printer's information as a PRINTER_INFO_2W whose pointers lead into this object.
class PrinterInfo2Copy {
public:
    explicit PrinterInfo2Copy(const PrinterInfo& info) : info_(info) {
        record_.pPrinterName = info_.printerName.data();
        record_.pShareName = info_.shareName.data();
        record_.pPortName = info_.portName.data();
        record_.pDriverName = info_.driverName.data();
        record_.pComment = info_.comment.data();
        record_.pLocation = info_.location.data();
        record_.pDevMode = info_.devMode.empty() ? nullptr : info_.devMode.data();
        record_.pDatatype = datatype_.data();
        record_.Attributes = info_.attributes;
        record_.Status = info_.status;
    }
    PrinterInfo2Copy(const PrinterInfo2Copy&) = delete;
    PrinterInfo2Copy& operator=(const PrinterInfo2Copy&) = delete;

    const PrinterInfo& info() const { return info_; }
    const PRINTER_INFO_2W& record() const { return record_; }

private:
    PrinterInfo info_;
    std::u16string datatype_ = u"RAW";
    PRINTER_INFO_2W record_{};
};

// The paper list's entries: a name of up to 64 UTF-16 characters (zero-filled), then a 16-bit paper id.
inline constexpr std::size_t kFormEntrySize = 130;
inline constexpr std::size_t kFormNameChars = 64;
inline constexpr std::size_t kFormIdOffset = 2 * kFormNameChars;

struct FormRecord {
    std::u16string name;
    std::uint16_t id = 0;
};

// The list of forms with its closing entry. Names longer than an entry holds are cut; an id of 0 would end
// the list early, so such a form is left out.
inline std::vector<std::uint8_t> encodeFormList(const std::vector<FormRecord>& forms) {
    std::vector<std::uint8_t> out;
    out.reserve((forms.size() + 1) * kFormEntrySize);
    for (const FormRecord& f : forms) {
        if (f.id == 0)
            continue;
        const std::size_t at = out.size();
        out.resize(at + kFormEntrySize, 0);
        for (std::size_t i = 0; i < f.name.size() && i < kFormNameChars; ++i) {
            out[at + 2 * i] = std::uint8_t(f.name[i]);
            out[at + 2 * i + 1] = std::uint8_t(f.name[i] >> 8);
        }
        out[at + kFormIdOffset] = std::uint8_t(f.id);
        out[at + kFormIdOffset + 1] = std::uint8_t(f.id >> 8);
    }
    out.resize(out.size() + kFormEntrySize, 0);
    return out;
}

// Reads a list up to its closing entry, at most maxEntries entries: false when no closing entry came.
inline bool decodeFormList(const std::uint8_t* list, std::size_t maxEntries, std::vector<FormRecord>& out) {
    out.clear();
    for (std::size_t k = 0; k < maxEntries; ++k) {
        const std::uint8_t* e = list + k * kFormEntrySize;
        FormRecord f;
        f.id = std::uint16_t(e[kFormIdOffset] | (e[kFormIdOffset + 1] << 8));
        if (f.id == 0)
            return true;
        for (std::size_t i = 0; i < kFormNameChars; ++i) {
            const char16_t c = char16_t(e[2 * i] | (e[2 * i + 1] << 8));
            if (!c)
                break;
            f.name += c;
        }
        out.push_back(std::move(f));
    }
    return false;
}

} // namespace platform
#pragma GCC visibility pop
