#pragma once
// How the driver core binds a plug-in module: the module is loaded by name from a folder, its
// DllGetClassObject gives the class factory of the plug-in's class id, and the factory makes the one
// plug-in object; GetInfo answers the four-byte values the core reads.

#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/printdriver/OemInterfaces.h"
#include "platform/win32/Win32PrintErrors.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <type_traits>

namespace platform {

// ERROR_MOD_NOT_FOUND (also for a name that is a path), ERROR_PROC_NOT_FOUND without DllGetClassObject,
// ERROR_BAD_DRIVER when the module refuses (its result in hr).
inline DWORD createPluginObject(const std::filesystem::path& folder, std::string_view moduleName,
                                REFCLSID clsid, REFIID iid, Module& module, void** object, HRESULT& hr) {
    hr = S_OK;
    *object = nullptr;
    if (folder.empty() || moduleName.empty() || moduleName.find('/') != std::string_view::npos)
        return ERROR_MOD_NOT_FOUND;
    module = Module::load(folder / moduleFileName(moduleName), nullptr, true);
    if (!module)
        return ERROR_MOD_NOT_FOUND;
    const auto getClassObject = module.function<DllGetClassObjectProc>("DllGetClassObject");
    if (!getClassObject)
        return ERROR_PROC_NOT_FOUND;
    IClassFactory* factory = nullptr;
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory)
        return ERROR_BAD_DRIVER;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr) || !*object) {
        *object = nullptr;
        return ERROR_BAD_DRIVER;
    }
    return ERROR_SUCCESS;
}

// A four-byte GetInfo answer (signature, version).
template <class Plugin> DWORD readPluginInfo(Plugin* plugin, DWORD mode, DWORD& value, HRESULT& hr) {
    DWORD needed = 0;
    BYTE buffer[4] = {};
    hr = plugin->GetInfo(mode, buffer, sizeof buffer, &needed);
    if (FAILED(hr) || needed != sizeof buffer)
        return ERROR_BAD_DRIVER;
    std::memcpy(&value, buffer, sizeof value);
    return ERROR_SUCCESS;
}

// Where the core looks for its plug-ins: folder 3 of the suite's driver folder (empty when that is unknown).
inline std::filesystem::path pluginModuleFolder() {
    const std::filesystem::path driver = suiteDriverFolder();
    return driver.empty() ? driver : driver / "3";
}

// What a host holds of its bound plug-in, let go of in the reverse order of binding: the plug-in object,
// the services object published to it, then the module (whose code both objects run).
template <class Plugin, class Services> struct PluginBinding {
    Module module;
    Plugin* plugin = nullptr;
    Services* services = nullptr;
    DWORD signature = 0;
    DWORD version = 0;

    PluginBinding() = default;
    PluginBinding(const PluginBinding&) = delete;
    PluginBinding& operator=(const PluginBinding&) = delete;
    ~PluginBinding() {
        if (plugin)
            plugin->Release();
        if (services)
            services->Release();
        module.unload();
    }
};

// Binds a plug-in into a host's state (its module, plugin, signature, version and services members): the
// object of clsid from the module in folder (the plug-in folder when empty), its signature and version, and
// a new services object published to it. hr starts at S_OK; ERROR_BAD_DRIVER when the plug-in refuses a step
// (its result in hr).
template <class Host>
DWORD bindPlugin(Host& host, const std::filesystem::path& folder, std::string_view moduleName, REFCLSID clsid,
                 REFIID iid, HRESULT& hr) {
    void* created = nullptr;
    if (const DWORD error = createPluginObject(folder.empty() ? pluginModuleFolder() : folder, moduleName,
                                               clsid, iid, host.module, &created, hr);
        error != ERROR_SUCCESS)
        return error;
    host.plugin = static_cast<decltype(host.plugin)>(created);
    if (readPluginInfo(host.plugin, OEMGI_GETSIGNATURE, host.signature, hr) != ERROR_SUCCESS ||
        readPluginInfo(host.plugin, OEMGI_GETVERSION, host.version, hr) != ERROR_SUCCESS)
        return ERROR_BAD_DRIVER;
    host.services = new std::remove_pointer_t<decltype(host.services)>();
    hr = host.plugin->PublishDriverInterface(host.services);
    return FAILED(hr) ? ERROR_BAD_DRIVER : ERROR_SUCCESS;
}

} // namespace platform
