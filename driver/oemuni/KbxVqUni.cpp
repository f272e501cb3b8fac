#define KBX_LOG_SOURCE ".\\KbxVqUni"
// The module's two exports and its load and unload lines.
#include "COemUni2.h"
#include "CommLib/Log.h"
#include "CommLib/LogCall.h"

namespace {

struct ModuleLife {
    ModuleLife() {
        SetLogModule("DRV_UNI", "PrinterDriver");
        KBX_CLOG(LOG_INFO, u"Module loaded.");
    }
    // The spooler may load and unload the module many times: its log object goes with it.
    ~ModuleLife() {
        KBX_CLOG(LOG_INFO, u"Module unloaded.");
        ReleaseProgramLog();
    }
};
const ModuleLife moduleLife;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
    return platform::getPluginClassObject<oemuni::COemCF>(
        clsid, CLSID_OEMRENDER, riid, ppv, [] { KBX_CLOG(LOG_ERROR, u"Failed in internal processing."); });
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return oemuni::objectCount() != 0 || oemuni::lockCount() != 0 ? S_FALSE : S_OK;
}
