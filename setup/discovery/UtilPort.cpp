#include "UtilPort.h"

#define KBX_LOG_SOURCE ".\\UtilPort.cpp"
#include "DiscoveryLog.h"

#include "PortServices.h"
#include "platform/win32/CaseFold.h"

CUtilPort::CUtilPort(UtilPortCallback notify, void* context, DWORD showProgress)
    : showProgress_(showProgress) {
    KBX_DLOG(LOG_DEBUG, u"Constructing port utility procedures.");
    if (!notify || !context)
        KBX_DASSERT();
    else {
        notify_ = notify;
        context_ = context;
    }
}

CUtilPort::~CUtilPort() {
    KBX_DLOG(LOG_DEBUG, u"Destructing port utility procedures.");
    Stop();
}

void CUtilPort::Stop() {
    if (!thread_.joinable())
        return;
    KBX_DLOG(LOG_DEBUG, u"Waiting the thread terminated.");
    stopEvent.set();
    thread_.join();
    KBX_DLOG(LOG_DEBUG, u"Deleting the thread.");
}

void CUtilPort::StartThread() {
    Stop();
    stopEvent.reset();
    thread_ = std::thread([this] { ThreadProc(); });
}

bool CUtilPort::IsExistName(std::u16string_view name) {
    std::lock_guard lock(existLock_);
    if (portListStale.exchange(false)) {
        haveExistingPorts_ = setupdisc::portServices().CreateExistPortList(existingPorts_) == ERROR_SUCCESS;
        if (!haveExistingPorts_)
            existingPorts_.clear();
    }
    if (!haveExistingPorts_) {
        KBX_DASSERT();
        return false;
    }
    for (const auto& p : existingPorts_)
        if (platform::equalsNoCase(p, name))
            return true;
    return false;
}

UtilPortEntry CUtilPort::Entry(DWORD index) const {
    std::lock_guard lock(entriesLock_);
    return index < entries_.size() ? entries_[index] : UtilPortEntry{};
}

DWORD CUtilPort::Notify(DWORD event, DWORD value) {
    if (!notify_) {
        KBX_DASSERT();
        return 0;
    }
    return notify_(context_, event, value);
}

void CUtilPort::SetEntry(DWORD index, UtilPortEntry entry) {
    std::lock_guard lock(entriesLock_);
    if (index < entries_.size())
        entries_[index] = std::move(entry);
}

void CUtilPort::ClearEntries() {
    std::lock_guard lock(entriesLock_);
    entries_.fill({});
    count_.store(0);
}

void CUtilPort::NotSupported() {
    KBX_DASSERT();
    SetSelected(-1);
    Notify(kEventPortCreated, kPortNotSupported);
}
