#pragma once
// The class factory of a plug-in module that makes one plug-in class, and the module's DllGetClassObject
// steps: IUnknown and IClassFactory with a reference count from 1, CreateInstance without aggregation and
// LockServer on the module's lock count. Each module gives its class and its own log lines through Traits:
//   using Object = ...;                 the plug-in class (made with a count of 1)
//   static std::atomic<long>& locks();  the module's LockServer count
//   static void noInterface();          QueryInterface for an interface the factory does not answer
//   static void refused();              CreateInstance without a result pointer or with an outer object
//   static void releasing(long refs);   Release, with the count before it

#include "platform/printdriver/OemInterfaces.h"

#include <atomic>
#include <new>

namespace platform {

template <class Traits> class PluginClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        Traits::noInterface();
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs_); }
    ULONG Release() override {
        Traits::releasing(refs_.load());
        const long left = --refs_;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) {
            Traits::refused();
            return E_POINTER;
        }
        *ppv = nullptr;
        if (outer) {
            Traits::refused();
            return CLASS_E_NOAGGREGATION;
        }
        auto* object = new (std::nothrow) typename Traits::Object();
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++Traits::locks();
        else
            --Traits::locks();
        return S_OK;
    }

private:
    ~PluginClassFactory() = default;
    std::atomic<long> refs_{1};
};

// DllGetClassObject of a module whose one class is served: the factory's interface riid, or
// CLASS_E_CLASSNOTAVAILABLE for another class; failed() logs a missing result pointer or memory.
template <class Factory>
HRESULT getPluginClassObject(REFCLSID clsid, REFCLSID served, REFIID riid, void** ppv, void (*failed)()) {
    if (!ppv) {
        failed();
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!(clsid == served))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory();
    if (!factory) {
        failed();
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

} // namespace platform
