#include "ModelDefinition.h"

#include "Printer.h"

#define KBX_LOG_SOURCE ".\\Info"
#include "LogCall.h"

#include "platform/win32/CaseFold.h"

const ModelDefinition* FindModelDefinition(std::u16string_view driverName) {
    for (const ModelListEntry& row : ModelList()) {
        if (platform::equalsNoCase(row.driverName, driverName))
            return row.definition;
    }
    return nullptr;
}

const ModelDefinition* GetDevData(const platform::PrinterHandle* printer) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    char16_t driverName[260] = {};
    const ModelDefinition* model = nullptr;
    if (!printer || !Get_Driver_Name(printer, driverName, 260)) {
        KBX_CLOG(LOG_WARNING, u"Failed to acquire model dependent information.");
        KBX_CASSERT("GetDevData", GetLastError());
    } else {
        model = FindModelDefinition(driverName);
        if (!model) {
            KBX_CLOG(LOG_ERROR, u"Failed to acquire model dependent information.[%s]", driverName);
            KBX_CASSERT("GetDevData", ERROR_UNKNOWN_PRINTER_DRIVER);
        }
    }
    KBX_CLOG(LOG_TRACE, u"[OUT] [%d]", model ? 1 : 0);
    return model;
}
