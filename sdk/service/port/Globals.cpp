#include "Globals.h"

#include "Lan.h"

#define KBX_LOG_SOURCE ".\\Globals"
#include "sdk/service/SrvLog.h"

#include "sdk/service/RepeatLine.h"

#include "CommLib/WideFormat.h"
#include "CommLib/tcpPort.h"
#include "platform/registry/Registry.h"
#include "platform/win32/CaseFold.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Layer {
    std::mutex listLock;
    std::mutex openLock;
    std::mutex gateCheckLock;
    // Newest first; objects are never removed while the service runs.
    std::vector<std::unique_ptr<CCommon>> objects;
    std::atomic<PortHandle> nextHandle{0x1000};
    std::mutex factoryLock;
    std::map<PortKind, PortClassFactory> factories;
};

Layer& layer() {
    static Layer* l = new Layer; // lives until the process ends, as the port objects do
    return *l;
}

thread_local std::u16string servedName = u"????";

RepeatLine& readInLine() {
    static RepeatLine* r = new RepeatLine(LOG_MODULE_SDK_PMN);
    return *r;
}
RepeatLine& readOutLine() {
    static RepeatLine* r = new RepeatLine(LOG_MODULE_SDK_PMN);
    return *r;
}

using platform::startsWithNoCase;

// FindEntry: the object of a handle, or the error to return.
CCommon* FindEntry(PortHandle handle, DWORD& error) {
    error = ERROR_SUCCESS;
    Layer& l = layer();
    std::lock_guard lock(l.listLock);
    for (const auto& o : l.objects) {
        if (o->hSdk != handle)
            continue;
        servedName = o->szPortName;
        if (o->dwInitError) {
            KBX_PLOG(LOG_ERROR, u"[%s] [err:%d, handle:0x%08x]", o->szPortName.c_str(), int(o->dwInitError),
                     unsigned(handle));
            error = o->dwInitError;
            return nullptr;
        }
        return o.get();
    }
    servedName = u"????";
    KBX_PLOG(LOG_ERROR, u"[????] [err:%d, handle:0x%08x]", int(ERROR_INVALID_HANDLE), unsigned(handle));
    error = ERROR_INVALID_HANDLE;
    return nullptr;
}

// CheckProcessingPortFuncs: the gates are all free at this moment (tested, not taken).
DWORD CheckProcessingPortFuncs(CCommon& o, unsigned mask) {
    std::lock_guard lock(layer().gateCheckLock);
    if (o.GatesFree(mask))
        return ERROR_SUCCESS;
    if (o.GatesFree(CCommon::bit(CCommon::kOpened)))
        KBX_PLOG(LOG_WARNING, u"[%s] One or more functions are running.", o.szPortName.c_str());
    return ERROR_BUSY;
}

DWORD CheckAndMarkThisFuncAsProcessing(CCommon& o, CCommon::Gate g) {
    if (o.TryTakeGate(g))
        return ERROR_SUCCESS;
    KBX_PLOG(LOG_DEBUG, u"[%s] WaitForSingleObject [err:%d]", o.szPortName.c_str(), int(ERROR_BUSY));
    return ERROR_BUSY;
}

constexpr unsigned kOpenedBit = CCommon::bit(CCommon::kOpened);
constexpr unsigned kControlBit = CCommon::bit(CCommon::kControlGate);
constexpr unsigned kFunctionGates = CCommon::bit(CCommon::kLockGate) | CCommon::bit(CCommon::kWriteGate) |
                                    CCommon::bit(CCommon::kReadGate) | CCommon::bit(CCommon::kControlGate);

// The port object of a handle whose gates in mask are free at this moment; null with the error otherwise.
CCommon* EnterPortFunc(PortHandle handle, unsigned mask, DWORD& error) {
    CCommon* o = FindEntry(handle, error);
    if (!o)
        return nullptr;
    error = CheckProcessingPortFuncs(*o, mask);
    return error == ERROR_SUCCESS ? o : nullptr;
}

// Runs one operation with its gate taken and the use counter raised.
template <class F> DWORD WithGate(CCommon& o, CCommon::Gate g, F body) {
    if (const DWORD e = CheckAndMarkThisFuncAsProcessing(o, g); e != ERROR_SUCCESS)
        return e;
    o.IncUseCounter();
    const DWORD r = body();
    o.DecUseCounter();
    o.GiveGate(g);
    return r;
}

} // namespace

DWORD PMConvertErrorCode(DWORD error) {
    KBX_PLOG(LOG_VERBOSE, u"[dwResult:%d]", int(error));
    switch (error) {
    case 0:
        return 0;
    case 1:
    case 1803:
        return 1606;
    case 2:
    case 20:
    case 22:
    case 123:
    case 1902:
        return 2;
    case 4:
    case 10:
    case 13:
    case 14:
    case 21:
    case 29:
    case 30:
    case 50:
    case 87:
    case 122:
    case 158:
    case 170:
    case 183:
    case 212:
    case 232:
    case 1114:
    case 1167:
    case 1223:
    case 1235:
    case 1282:
    case 1460:
    case 1606:
    case 1626:
    case 1722:
    case 1796:
    case 1906:
    case 2402:
    case 3009:
    case 3012:
        return error;
    case 6:
        return 1167;
    case 59:
        return 1235;
    case 1200:
        return 3012;
    case 1797:
    case 1801:
        return 1801;
    case 1804:
        return 87;
    case 3000:
        return 21;
    case 3001:
        return 3009;
    default:
        return 12;
    }
}

BOOL IsVirtualComPort(const char16_t* portName) {
    if (!portName)
        return FALSE;
    std::u16string name = portName;
    if (!name.empty() && name.back() == u':')
        name.pop_back();
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"HARDWARE\\DEVICEMAP\\SERIALCOMM",
                                    key) != ERROR_SUCCESS)
        return FALSE;
    std::vector<platform::RegistryValue> values;
    if (const DWORD e = key.enumValues(values); e != ERROR_SUCCESS) {
        KBX_PLOG(LOG_ERROR, u"[%s] RegEnumValue [err:%d]", name.c_str(), int(e));
        return TRUE;
    }
    BOOL isVirtual = FALSE;
    for (std::size_t i = 0; i < values.size() && i < 100; ++i) {
        const auto& v = values[i];
        if (v.name.size() > 256 || v.data.size() > 256)
            continue;
        std::u16string data = platform::registryDataToString(v.data);
        if (!platform::equalsNoCase(data, name))
            continue;
        if (startsWithNoCase(v.name, u"\\Device\\Serial")) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Detected physical serial port", name.c_str());
        } else {
            KBX_PLOG(LOG_DEBUG, u"[%s] Detected virtual port", name.c_str());
            isVirtual = TRUE;
        }
    }
    return isVirtual;
}

PortKind ChoosePortKind(std::u16string_view name) {
    if (startsWithNoCase(name, u"USB0"))
        return PortKind::Usb;
    if (startsWithNoCase(name, u"COM")) {
        const std::u16string copy(name);
        return IsVirtualComPort(copy.c_str()) ? PortKind::Bluetooth : PortKind::Com;
    }
    const std::u16string copy(name);
    if (IsRawOrLprTcpPort(copy.c_str()))
        return PortKind::Lan;
    return PortKind::None;
}

void SetPortClassFactory(PortKind kind, PortClassFactory factory) {
    Layer& l = layer();
    std::lock_guard lock(l.factoryLock);
    if (factory)
        l.factories[kind] = std::move(factory);
    else
        l.factories.erase(kind);
}

namespace {

std::unique_ptr<CCommon> MakePortObject(PortKind kind, const std::u16string& name, DWORD mode) {
    Layer& l = layer();
    {
        std::lock_guard lock(l.factoryLock);
        if (auto it = l.factories.find(kind); it != l.factories.end())
            return it->second(name, mode);
    }
    if (kind == PortKind::Lan)
        return std::make_unique<CLan>(name, mode);
    return nullptr;
}

} // namespace

DWORD pfnOpenPort(DWORD options, const char16_t* portName, PortHandle* handle) {
    const std::u16string name = portName ? portName : u"";
    KBX_PLOG(LOG_INFO, u"[%s] [IN]", name.c_str());
    readInLine().clear();
    readOutLine().clear();
    if (!handle || name.empty())
        return ERROR_INVALID_PARAMETER;
    *handle = 0;
    Layer& l = layer();
    std::unique_lock openLock(l.openLock);
    CCommon* object = nullptr;
    {
        std::lock_guard lock(l.listLock);
        for (const auto& o : l.objects)
            if (platform::equalsNoCase(o->szPortName, name)) {
                object = o.get();
                break;
            }
    }
    if (object) {
        *handle = object->hSdk;
        if (object->GatesFree(kOpenedBit)) {
            KBX_PLOG(LOG_WARNING, u"[%s] [err:%d, phSdk:0x%08x]", name.c_str(), int(ERROR_ALREADY_EXISTS),
                     unsigned(*handle));
            return ERROR_ALREADY_EXISTS;
        }
    } else {
        DWORD mode = 0;
        const std::pair<DWORD, DWORD> bits[] = {{0x80, PORT_STATUS_NO_REAL_RESET},
                                                {0x200, PORT_STATUS_LAN_READ_WITH_PRINT},
                                                {0x10000, PORT_STATUS_USB_WAIT_AFTER_RESET}};
        const char16_t* names[] = {u"OPT_NOT_SUPPORT_REAL_RESET_CMD", u"OPT_LAN_READ26100_WITH9100",
                                   u"PP_USB_WAIT_AFT_RESET"};
        for (int i = 0; i < 3; ++i)
            if (options & bits[i].first) {
                mode |= bits[i].second;
                KBX_PLOG(LOG_DEBUG, u"[%s] pfnOpenPort %s [dwMode:0x%08x]", name.c_str(), names[i], mode);
            }
        const PortKind kind = ChoosePortKind(name);
        std::unique_ptr<CCommon> made;
        if (kind != PortKind::None) {
            try {
                made = MakePortObject(kind, name, mode);
            } catch (const std::bad_alloc&) {
                return ERROR_INVALID_FUNCTION;
            }
        }
        if (!made) {
            KBX_PLOG(LOG_WARNING, u"[%s] [err:%d, phSdk:0x%08x]", name.c_str(), int(ERROR_INVALID_NAME), 0u);
            return ERROR_INVALID_NAME;
        }
        if (kind == PortKind::Bluetooth)
            made->bVirtualPort = 1;
        made->hSdk = l.nextHandle.fetch_add(1);
        object = made.get();
        std::lock_guard lock(l.listLock);
        l.objects.insert(l.objects.begin(), std::move(made));
        servedName = object->szPortName;
    }
    *handle = object->hSdk;
    if (object->dwInitError)
        return object->dwInitError;
    openLock.unlock();

    object->TakeGates(CCommon::bit(CCommon::kOpenClose), INFINITE);
    const DWORD r = object->OpenPort();
    if (r == ERROR_SUCCESS)
        object->GiveGates(kFunctionGates | kOpenedBit);
    else
        *handle = 0;
    object->GiveGate(CCommon::kOpenClose);
    if (r == ERROR_SUCCESS)
        KBX_PLOG(LOG_INFO, u"[%s] [OUT]", name.c_str());
    else
        KBX_PLOG(LOG_WARNING, u"[%s] [err:%d, phSdk:0x%08x]", name.c_str(), int(r), 0u);
    return r;
}

DWORD pfnClosePort(PortHandle handle) {
    DWORD e = 0;
    CCommon* o = FindEntry(handle, e);
    if (!o)
        return e;
    readInLine().clear();
    readOutLine().clear();
    KBX_PLOG(LOG_INFO, u"[%s] [IN]", o->szPortName.c_str());
    o->TakeGates(CCommon::bit(CCommon::kOpenClose), INFINITE);
    if (!o->TryTakeGate(CCommon::kOpened)) {
        o->GiveGate(CCommon::kOpenClose);
        return ERROR_BUSY;
    }
    o->IncUseCounter();
    o->TakeGates(kFunctionGates, INFINITE);
    o->DecUseCounter();
    o->ClosePortForSession();
    o->GiveGate(CCommon::kOpenClose);
    KBX_PLOG(LOG_INFO, u"[%s] [OUT]", o->szPortName.c_str());
    return ERROR_SUCCESS;
}

DWORD pfnLockPort(PortHandle handle) {
    DWORD e = 0;
    CCommon* o = EnterPortFunc(handle, kOpenedBit, e);
    if (!o)
        return e;
    return WithGate(*o, CCommon::kLockGate, [&]() -> DWORD {
        SetLastPortError(0);
        {
            std::lock_guard lock(o->csObject);
            if (o->bLocked)
                return ERROR_BUSY;
        }
        if (!o->Open())
            return ERROR_BUSY;
        std::lock_guard lock(o->csObject);
        o->bLocked = 1;
        return ERROR_SUCCESS;
    });
}

DWORD pfnUnlockPort(PortHandle handle) {
    DWORD e = 0;
    CCommon* o = EnterPortFunc(handle, kOpenedBit, e);
    if (!o)
        return e;
    return WithGate(*o, CCommon::kLockGate, [&]() -> DWORD {
        {
            std::lock_guard lock(o->csObject);
            if (!o->bLocked)
                return ERROR_BUSY;
            o->bLocked = 0;
        }
        if (!o->IsKeepOpen())
            o->CloseDelay();
        return ERROR_SUCCESS;
    });
}

DWORD pfnWritePort(PortHandle handle, const BYTE* data, DWORD size, DWORD* written, DWORD timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    if (!data || size == 0)
        return ERROR_INVALID_PARAMETER;
    DWORD e = 0;
    CCommon* o = FindEntry(handle, e);
    if (!o)
        return e;
    KBX_PLOG(LOG_TRACE, u"[%s] [IN] [h:0x%08x, size:%d, timeout:%dms]", o->szPortName.c_str(),
             unsigned(handle), int(size), int(timeoutMs));
    if (const DWORD r = CheckProcessingPortFuncs(*o, kOpenedBit | kControlBit); r != ERROR_SUCCESS)
        return r;
    DWORD r = o->TakeGates(CCommon::bit(CCommon::kWriteGate), timeoutMs);
    if (r != ERROR_SUCCESS)
        return r;
    DWORD count = 0;
    o->IncUseCounter();
    const auto spent = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    if (timeoutMs != INFINITE && spent >= timeoutMs)
        r = ERROR_TIMEOUT;
    else
        r = o->WritePort(data, size, &count, timeoutMs == INFINITE ? INFINITE : timeoutMs - spent);
    o->DecUseCounter();
    o->GiveGate(CCommon::kWriteGate);
    if (written)
        *written = count;
    if (r == ERROR_SUCCESS && count < size && !written)
        r = ERROR_TIMEOUT;
    if (r != ERROR_SUCCESS)
        KBX_PLOG(LOG_WARNING, u"[%s] [OUT] [err:%d, h:0x%08x, size:%d/%d, timeout:%dms]",
                 o->szPortName.c_str(), int(r), unsigned(handle), int(count), int(size), int(timeoutMs));
    else
        KBX_PLOG(written ? LOG_INFO : LOG_TRACE, u"[%s] [OUT] [size:%d/%d, timeout:%dms]",
                 o->szPortName.c_str(), int(count), int(size), int(timeoutMs));
    return r;
}

DWORD pfnReadPort(PortHandle handle, BYTE* buffer, DWORD size, DWORD* read) {
    if (!buffer || !read || size == 0)
        return ERROR_INVALID_PARAMETER;
    *read = 0;
    DWORD e = 0;
    CCommon* o = FindEntry(handle, e);
    if (!o)
        return e;
    std::u16string in = u"[";
    in += o->szPortName;
    in += u"] [IN]";
    readInLine().log(LOG_TRACE, __func__, KBX_LOG_SOURCE, __LINE__, in);
    if (const DWORD r = CheckProcessingPortFuncs(*o, kOpenedBit | kControlBit); r != ERROR_SUCCESS)
        return r;
    const DWORD r = WithGate(*o, CCommon::kReadGate, [&]() -> DWORD {
        std::memset(buffer, 0, std::min<DWORD>(size, 65535));
        const DWORD res = o->ReadPort(buffer, size, read);
        if (res != ERROR_SUCCESS && res != ERROR_TIMEOUT && res != ERROR_BUSY && res != ERROR_NOT_FOUND &&
            res != ERROR_DEVICE_NOT_CONNECTED) {
            KBX_PLOG(LOG_WARNING, u"[%s] [err:%d]", o->szPortName.c_str(), int(res));
            o->ClosePortForSession();
        }
        return res;
    });
    std::u16string out;
    FormatWide(out, u"[%s] [OUT] [err:%d]", o->szPortName.c_str(), int(r));
    readOutLine().log(LOG_TRACE, __func__, KBX_LOG_SOURCE, __LINE__, out);
    return r;
}

DWORD pfnResetPort(PortHandle handle) {
    DWORD e = 0;
    CCommon* o = EnterPortFunc(handle, kOpenedBit, e);
    if (!o)
        return e;
    return WithGate(*o, CCommon::kControlGate, [&] { return o->ResetPort(); });
}

DWORD pfnCancelPort(PortHandle handle) {
    DWORD e = 0;
    CCommon* o = EnterPortFunc(handle, kOpenedBit, e);
    if (!o)
        return e;
    return WithGate(*o, CCommon::kControlGate, [&] { return o->CancelPort(); });
}

DWORD pfnGetPortInfo(PortHandle handle, PortInfo* info) {
    DWORD e = 0;
    CCommon* o = FindEntry(handle, e);
    if (!o)
        return e;
    if (!info)
        return ERROR_INVALID_PARAMETER;
    *info = PortInfo{};
    info->pPortName = o->szPortName.c_str();
    info->dwStatus = o->Status();
    info->dwMonitorInterval = o->dwMonitorInterval;
    info->bVirtualPort = o->bVirtualPort;
    info->dwReadUnit = o->dwReadUnit;
    KBX_PLOG(LOG_DEBUG, u"[%s] [Status:0x%08x, bVirtualPort:%d]", o->szPortName.c_str(), info->dwStatus,
             int(info->bVirtualPort));
    return ERROR_SUCCESS;
}

DWORD pfnSyncConfig(PortHandle handle, DWORD flag, const char16_t* configuration) {
    DWORD e = 0;
    CCommon* o = EnterPortFunc(handle, kOpenedBit, e);
    if (!o)
        return e;
    const unsigned gates = CCommon::bit(CCommon::kWriteGate) | CCommon::bit(CCommon::kReadGate) |
                           CCommon::bit(CCommon::kControlGate);
    o->TakeGates(gates, INFINITE);
    o->IncUseCounter();
    const DWORD r = o->SyncConfig(flag, configuration);
    o->DecUseCounter();
    o->GiveGates(gates);
    return r;
}

void pfnPowerManagement(DWORD sleep) {
    Layer& l = layer();
    std::vector<CCommon*> objects;
    {
        std::lock_guard lock(l.listLock);
        for (const auto& o : l.objects)
            objects.push_back(o.get());
    }
    for (CCommon* o : objects)
        o->PwrMngPort(sleep ? TRUE : FALSE);
}

void pfnTerminatePorts() {
    Layer& l = layer();
    std::lock_guard openLock(l.openLock);
    std::vector<std::unique_ptr<CCommon>> objects;
    {
        std::lock_guard lock(l.listLock);
        objects.swap(l.objects);
    }
    objects.clear(); // each destructor stops its threads and closes its device
}
