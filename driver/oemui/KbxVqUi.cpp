#define KBX_LOG_SOURCE ".\\driver\\oemui\\dllentry"
// The UI plug-in module: its entry points (the class object, unload check, load and unload).
#include "IWaterMarkUI.h"
#include "OemUiLog.h"

#include "CommLib/System/SysInfo.h"

namespace {

struct ModuleLife {
    ModuleLife() {
        SetLogModule(LOG_MODULE_DRV_UI);
        UI_LOG(LOG_INFO, u"Module loaded.");
    }
    ~ModuleLife() {
        UI_LOG(LOG_INFO, u"Module unloaded.");
        ReleaseProgramLog();
    }
};
const ModuleLife moduleLife;

} // namespace

KBX_FILE_VERSION(KBX_VERSION_MAJOR, KBX_VERSION_MINOR, KBX_VERSION_PATCH, 0);

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
    return OemUiGetClassObject(clsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return OemUiCanUnloadNow();
}
