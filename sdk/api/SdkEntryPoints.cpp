/*
 * Loads the SDK client library, resolves its functions by ordinal and hands them to callers as one
 * table behind an atomic pointer that is read without a lock. Binding and unbinding run under the
 * binding's mutex. The pointer is stored only after the table is filled, so readers of the bound
 * library see either null or a complete table. A table installed for tests is returned ahead of
 * the bound one.
 */
#include "SdkEntryPoints.h"

#include "ApiLog.h"

#include "CommLib/System/SysInfo.h"
#include "sdk/client/KbxVqSdk.h"

#include <atomic>
#include <mutex>

namespace {

constexpr char16_t kSdkModule[] = u"KbxVqSdk.dll";

// The binding outlives the static objects of the process: a program that exits with this library still
// loaded destroys them before the library's own teardown unbinds, which must find the binding intact.
struct Binding {
    std::mutex lock;
    platform::Module module;
    SdkEntryPoints table;
};
Binding*& bindingSlot() {
    static Binding* b = new Binding;
    return b;
}
Binding& binding() {
    Binding*& b = bindingSlot();
    if (!b) // only after ReleaseSdkBinding, from the library's own teardown
        b = new Binding;
    return *b;
}
std::atomic<const SdkEntryPoints*> g_current{nullptr};
std::atomic<const SdkEntryPoints*> g_testing{nullptr};

unsigned low32(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

} // namespace

const SdkEntryPoints* Sdk() {
    if (const SdkEntryPoints* t = g_testing.load())
        return t;
    return g_current.load();
}

DWORD BindSdkLibrary() {
    Binding& b = binding();
    std::lock_guard lock(b.lock);
    // Binds are not counted: a second bind succeeds without loading, and a single unbind undoes
    // them all.
    if (g_current.load())
        return ERROR_SUCCESS;
    platform::Module module = LoadDriverModule(kSdkModule);
    if (!module) {
        // Read before the log call, which could change the thread's last error; a zero is replaced
        // so that the failure is not returned as success.
        const DWORD error = GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
        KBX_APILOG(LOG_ERROR, u"Load core sdk dll. [name:%s]", kSdkModule);
        return error;
    }
    SdkEntryPoints t;
    t.Open = module.function<decltype(t.Open)>(KBXVQSDK_ORDINAL_OPEN);
    t.Close = module.function<decltype(t.Close)>(KBXVQSDK_ORDINAL_CLOSE);
    t.DevIoCtrl = module.function<decltype(t.DevIoCtrl)>(KBXVQSDK_ORDINAL_DEVIOCTRL);
    t.GetCmdRespEx = module.function<decltype(t.GetCmdRespEx)>(KBXVQSDK_ORDINAL_GETCMDRESPEX);
    t.GetCmdResp = module.function<decltype(t.GetCmdResp)>(KBXVQSDK_ORDINAL_GETCMDRESP);
    t.DevIoCtrlEx = module.function<decltype(t.DevIoCtrlEx)>(KBXVQSDK_ORDINAL_DEVIOCTRLEX);
    // One unresolved ordinal rejects the whole library, so callers test only the table pointer and
    // not each function.
    if (!t.complete()) {
        KBX_APILOG(LOG_ERROR, u"Load core sdk function. [func:0x%08x-0x%08x-0x%08x-0x%08x-0x%08x-0x%08x] ]",
                   low32(reinterpret_cast<const void*>(t.Open)),
                   low32(reinterpret_cast<const void*>(t.Close)),
                   low32(reinterpret_cast<const void*>(t.DevIoCtrl)),
                   low32(reinterpret_cast<const void*>(t.GetCmdRespEx)),
                   low32(reinterpret_cast<const void*>(t.GetCmdResp)),
                   low32(reinterpret_cast<const void*>(t.DevIoCtrlEx)));
        module.unload();
        return ERROR_PROC_NOT_FOUND;
    }
    const std::string path = module.path().string();
    KBX_APILOG(LOG_INFO, u"Load sdk library [%hs]", path.c_str());
    b.module = std::move(module);
    b.table = t;
    g_current.store(&b.table);
    return ERROR_SUCCESS;
}

void UnbindSdkLibrary() {
    Binding& b = binding();
    std::lock_guard lock(b.lock);
    if (!g_current.load())
        return;
    // The reverse of binding: the pointer is withdrawn first, so new callers get null before the
    // addresses are cleared and the library unloaded.
    g_current.store(nullptr);
    b.table = SdkEntryPoints{};
    b.module.unload();
    KBX_APILOG(LOG_INFO, u"Unload core sdk library");
}

void ReleaseSdkBinding() {
    // Comes before the delete because it locks the mutex inside the binding and has to let go of
    // it first.
    UnbindSdkLibrary();
    Binding*& b = bindingSlot();
    delete b;
    b = nullptr;
}

void SetSdkEntryPointsForTesting(const SdkEntryPoints* table) {
    g_testing.store(table);
}
