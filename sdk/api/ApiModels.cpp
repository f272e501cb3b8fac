#include "ApiModels.h"

#include "ApiLog.h"

#include "CommLib/Printer.h"

#include "platform/win32/CaseFold.h"

#include <atomic>

namespace {

constexpr DWORD ERROR_UNKNOWN_MODEL = 3012;

std::atomic<const ModelListEntry*> g_testRows{nullptr};
std::atomic<std::size_t> g_testCount{0};

} // namespace

std::span<const ModelListEntry> ApiModelList() {
    if (const ModelListEntry* rows = g_testRows.load())
        return {rows, g_testCount.load()};
    return ModelList();
}

void SetModelListForTesting(std::span<const ModelListEntry> list) {
    g_testRows.store(nullptr);
    g_testCount.store(list.size());
    g_testRows.store(list.empty() ? nullptr : list.data());
}

const ModelDefinition* FindApiModel(std::u16string_view driverName) {
    for (const ModelListEntry& row : ApiModelList())
        if (row.driverName && platform::equalsNoCase(row.driverName, driverName))
            return row.definition;
    return nullptr;
}

DWORD GetDevDataEx(const char16_t* printerName, const ModelDefinition** model) {
    if (!printerName || !printerName[0] || !model) {
        KBX_APILOG(LOG_ERROR, u"Parameter error.");
        return ERROR_INVALID_PARAMETER;
    }
    platform::PrinterHandle printer;
    if (const DWORD e = platform::openPrinter(printerName, printer); e != ERROR_SUCCESS) {
        KBX_APILOG(LOG_ERROR, u"OpenPrinter [err:%d, name:%s]", int(e), printerName);
        return e;
    }
    char16_t driver[260] = {};
    const ModelDefinition* found = nullptr;
    if (Get_Driver_Name(&printer, driver, 260))
        found = FindApiModel(driver);
    platform::closePrinter(printer);
    if (!found)
        return ERROR_UNKNOWN_MODEL;
    *model = found;
    return ERROR_SUCCESS;
}
