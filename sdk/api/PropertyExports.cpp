// GetProperty and SetProperty: the printer behind a handle is asked through the SDK library for its name
// (its model then comes from the model list) and its spooler forms.

#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "ApiModels.h"
#include "DevmodeProperties.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include "CommLib/ByteFields.h"

#include "platform/spooler/PrinterRecords.h"

#include <cstring>

namespace {

constexpr DWORD kInfoTimeoutMs = 1000;
constexpr std::size_t kMostNameChars = 260; // a printer name's limit
constexpr std::size_t kMostForms = 4096;    // an end the list must reach

DWORD printerNameOf(DWORD handle, std::u16string& name) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    platform::PRINTER_INFO_2W info{};
    DWORD written = 0, returned = 0;
    if (const DWORD e = sdk->DevIoCtrl(handle, u"SDK_GET_PRINTER_INFO2", nullptr, 0, &written, &info,
                                       sizeof info, &returned, kInfoTimeoutMs);
        e != 0)
        return e;
    name.clear();
    // The name is the library's own copy, valid while the handle is open.
    for (std::size_t i = 0; info.pPrinterName && i < kMostNameChars && info.pPrinterName[i]; ++i)
        name += info.pPrinterName[i];
    return name.empty() ? DWORD(ERROR_INVALID_PRINTER_NAME) : DWORD(0);
}

DWORD formsOf(DWORD handle, std::vector<FormEntry>& out) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    const std::uint8_t* entries = nullptr;
    DWORD written = 0, returned = 0;
    if (const DWORD e = sdk->DevIoCtrl(handle, u"SDK_GET_FORM_INFO", nullptr, 0, &written, &entries,
                                       sizeof entries, &returned, kInfoTimeoutMs);
        e != 0)
        return e;
    out.clear();
    if (!entries)
        return ERROR_INVALID_DATA;
    std::vector<platform::FormRecord> forms;
    if (!platform::decodeFormList(entries, kMostForms, forms))
        return ERROR_INVALID_DATA;
    for (platform::FormRecord& f : forms)
        out.push_back({std::move(f.name), f.id});
    return 0;
}

// The model and forms of the handle's printer.
DWORD contextOf(DWORD handle, DevmodeContext& context) {
    std::u16string name;
    if (const DWORD e = printerNameOf(handle, name); e != 0)
        return e;
    if (const DWORD e = GetDevDataEx(name.c_str(), &context.model); e != 0)
        return e;
    context.forms = [handle](std::vector<FormEntry>& out) { return formsOf(handle, out); };
    return 0;
}

// The device mode's whole length from its own size fields (the caller's device mode is that long).
std::span<std::uint8_t> devmodeSpan(void* devmode) {
    if (!devmode)
        return {};
    auto* p = static_cast<std::uint8_t*>(devmode);
    const std::span<const std::uint8_t> head(p, 36);
    const bool narrow = commlib::getU16(head, 32) >= 0x0400 && commlib::getU16(head, 34) >= 0x0500;
    std::uint16_t size, extra;
    if (narrow) {
        std::memcpy(&size, p + 36, 2);
        std::memcpy(&extra, p + 38, 2);
    } else {
        std::memcpy(&size, p + 68, 2);
        std::memcpy(&extra, p + 70, 2);
    }
    return {p, std::size_t(size) + extra};
}

// The export's frame: its [IN] and [OUT] lines under its own name, the handle check, the printer's context.
template <typename Backend>
int32_t property(const char* function, int32_t handle, void* devmode, int32_t propertyId, const void* data,
                 const uint32_t* size, Backend backend) {
    OutputLogEx(
        LOG_INFO, nullptr, function, ".\\KbxVqApi", __LINE__, commlib::logProcessId(), commlib::logThreadId(),
        u"[IN] [handle:%d, pdevmode:0x%08x, id:%d, pdata:0x%08x, pdatnum:0x%08x]", handle,
        unsigned(reinterpret_cast<std::uintptr_t>(devmode)), propertyId,
        unsigned(reinterpret_cast<std::uintptr_t>(data)), unsigned(reinterpret_cast<std::uintptr_t>(size)));
    DWORD result = ERROR_INVALID_HANDLE;
    if (handle >= int32_t(kFirstHandle) && handle <= int32_t(kLastHandle)) {
        DevmodeContext context;
        result = contextOf(DWORD(handle), context);
        if (result == 0)
            result = backend(context, devmodeSpan(devmode), DWORD(propertyId));
    }
    const int32_t r = ConvertErrorCode(result);
    OutputLogEx(LOG_INFO, nullptr, function, ".\\KbxVqApi", __LINE__, commlib::logProcessId(),
                commlib::logThreadId(), u"[OUT] [ret:%d]", r);
    return r;
}

} // namespace

extern "C" {

int32_t GetProperty(int32_t handle, void* devmode, int32_t propertyId, void* data, uint32_t* size) {
    return property(__func__, handle, devmode, propertyId, data, size,
                    [&](const DevmodeContext& c, std::span<std::uint8_t> dm, DWORD id) {
                        return GetDevmodeValue(c, dm, id, data, size);
                    });
}

int32_t SetProperty(int32_t handle, void* devmode, int32_t propertyId, const void* data, uint32_t* size) {
    return property(__func__, handle, devmode, propertyId, data, size,
                    [&](const DevmodeContext& c, std::span<std::uint8_t> dm, DWORD id) {
                        return SetDevmodeValue(c, dm, id, data, size);
                    });
}

} // extern "C"
