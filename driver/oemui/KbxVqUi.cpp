#define KBX_LOG_SOURCE ".\\driver\\oemui\\dllentry"
// The UI plug-in module: its entry points (the class object, unload check, load and unload).
#include "IWaterMarkUI.h"
#include "OemUiLog.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include <QMessageBox>

namespace {

// The shared library's message boxes are Qt's, with the OK and Cancel of a confirmation.
int showMessage(void* owner, std::u16string_view text, UINT style) {
    auto* parent = static_cast<QWidget*>(owner);
    const QString caption = parent && parent->window() ? parent->window()->windowTitle() : QString();
    const bool question = (style & 0xF) == 1;
    QMessageBox box((style & 0xF0) == 0x10 ? QMessageBox::Critical : QMessageBox::Question, caption,
                    QString::fromUtf16(text.data(), qsizetype(text.size())),
                    question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    return box.exec() == QMessageBox::Cancel ? 2 : 1;
}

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

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
    // Installed at the first call, once the shared library's own globals exist.
    static const bool presenter = (SetMessageBoxPresenter(showMessage), true);
    (void)presenter;
    return OemUiGetClassObject(clsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return OemUiCanUnloadNow();
}
