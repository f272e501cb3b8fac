#include "UtilCom.h"

#define KBX_LOG_SOURCE ".\\UtilCom.cpp"
#include "DiscoveryLog.h"

#include "PortServices.h"
#include "platform/win32/CaseFold.h"

namespace {

bool startsNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

CUtilCom::CUtilCom(UtilPortCallback notify, void* context) : CUtilPort(notify, context, 0) {}

CUtilCom::~CUtilCom() {
    Stop();
}

void CUtilCom::CreatePort(const char16_t*, const char16_t*) {
    NotSupported();
}

void CUtilCom::CreatePort(DWORD) {
    NotSupported();
}

DWORD CUtilCom::ThreadProc() {
    KBX_DLOG(LOG_INFO, u"- COM port device");
    ClearEntries();
    names_.fill({});
    bool found = false;
    do {
        found = FindComPort() || found;
    } while (!stopEvent.wait(1000));
    const DWORD result = found ? 1 : 0;
    Notify(kEventDiscoveryEnded, result);
    return result;
}

bool CUtilCom::FindComPort() {
    std::vector<setupdisc::SerialCommValue> values;
    if (setupdisc::portServices().ReadSerialComm(values) != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"- COM port not found on host!!");
        return Count() > 0;
    }
    for (std::size_t i = 0; i < values.size() && i < 128; ++i) {
        const auto& v = values[i];
        // The map's data is a COM name such as COM3 (at most 260 characters are kept).
        const std::u16string comName = v.comName.substr(0, 260);
        if (!IsNotFoundYet(comName.c_str()))
            continue;
        KBX_DLOG(LOG_DEBUG, u"Determine '%s'.", v.valueName.c_str());
        if (!startsNoCase(v.valueName, u"\\Device\\Serial") &&
            !startsNoCase(v.valueName, u"\\Device\\USBPDO") && !startsNoCase(v.valueName, u"\\Device\\VCP"))
            continue;
        const DWORD count = Count();
        if (count >= kMaxPortEntries)
            break;
        names_[count] = comName;
        KBX_DLOG(LOG_INFO, u"- Detects %s port.", comName.c_str());
        SetEntry(count, {comName, comName, std::nullopt, std::nullopt});
        SetCount(count + 1);
        Notify(kEventListGrew, 0);
    }
    return Count() > 0;
}

bool CUtilCom::IsNotFoundYet(const char16_t* comName) const {
    if (!comName) {
        KBX_DASSERT();
        return false;
    }
    const DWORD count = Count();
    for (DWORD i = 0; i < count; ++i)
        if (names_[i] == comName)
            return false;
    return true;
}
