#pragma once
// The IUnknown part of a plug-in or core object that answers one interface: QueryInterface for IUnknown and
// that interface, an atomic reference count that starts at 1, and deletion at the last Release. What an
// object must let go of at the end goes into its destructor.

#include "platform/printdriver/OemInterfaces.h"

#include <atomic>

template <class Interface, const GUID& Iid> class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == Iid) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> count_{1};
};
