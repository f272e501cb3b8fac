// The driver's hex editor module: the pages of the UI plug-in open their byte editor through its
// DlgHexEditor, which is the printer utility's own editor (libKbxVqUtlPrn in the same driver folder), so that
// both show one editor.

#include "CommLib/System/SysInfo.h"

#include <cstdint>
#include <mutex>

extern "C" {
struct HexEditorParam;
typedef int (*DlgHexEditorFn)(HexEditorParam*);
}

namespace {

// The editor's result when the printer utility's module or its entry is missing.
constexpr int kNoModule = 108;

DlgHexEditorFn utilityEditor() {
    static std::once_flag once;
    static platform::Module module;
    static DlgHexEditorFn editor = nullptr;
    std::call_once(once, [] {
        module = LoadDriverModule(u"KbxVqUtlPrn.dll");
        if (module)
            editor = module.function<DlgHexEditorFn>("DlgHexEditor");
    });
    return editor;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int DlgHexEditor(HexEditorParam* param) {
    const DlgHexEditorFn editor = utilityEditor();
    return editor ? editor(param) : kNoModule;
}
