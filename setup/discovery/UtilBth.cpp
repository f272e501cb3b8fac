/*
 * Finds Bluetooth printers and turns a chosen one into a COM port name. The discovery loop,
 * ThreadProc, repeats radio check and device search until stopEvent is set, and keeps devices_,
 * portNames_, macTexts_ and the listed entries in step by index. CreatePort copies one device and
 * starts ThreadProcPairing on a second thread, which enables the serial service, authenticates if
 * needed and polls until a COM name for the address appears. Both report through Notify and watch
 * the same stopEvent, so discovery has to be stopped before CreatePort resets it.
 */
#include "UtilBth.h"

#define KBX_LOG_SOURCE ".\\UtilBth.cpp"
#include "DiscoveryLog.h"

#include "PortServices.h"
#include "SetupSettings.h"
#include "platform/codepage/CodePage.h"

#include <chrono>
#include <cstdio>

using namespace setupdisc;

namespace {

using Clock = std::chrono::steady_clock;

// n counts from the lowest byte: for 0x001122AABBCC, 5 gives 0x00 and 0 gives 0xCC.
int addressByte(std::uint64_t address, int n) {
    return static_cast<int>((address >> (8 * n)) & 0xFF);
}

// The address in a Bluetooth_UniqueID ("{00001101-...}#001122AABBCC_C00000000"): the 12 upper-case
// hexadecimal digits between the first '#' and the first '_'; 0 when there are none.
std::uint64_t uniqueIdAddress(std::u16string_view id) {
    const auto hash = id.find(u'#');
    const auto underscore = id.find(u'_');
    // The positions are unsigned, so the order of '#' and '_' is tested before the subtraction,
    // which would otherwise wrap.
    if (hash == id.npos || underscore == id.npos || underscore <= hash || underscore - hash - 1 != 12)
        return 0;
    std::uint64_t address = 0;
    for (const char16_t c : id.substr(hash + 1, 12)) {
        int v = -1;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        if (v < 0)
            return 0;
        address = address << 4 | static_cast<std::uint64_t>(v);
    }
    return address;
}

// A COM name of the device map that may become a port name: "COM" and one to four digits.
bool isComName(std::u16string_view name) {
    if (name.size() < 4 || name.size() > 7 || name.substr(0, 3) != u"COM")
        return false;
    for (const char16_t c : name.substr(3))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

CUtilBth::CUtilBth(UtilPortCallback notify, void* context) : CUtilPort(notify, context, 1) {}

// Both threads use members of this object, so they must be over before those are destroyed; a
// std::thread destroyed while joinable would also terminate the program.
CUtilBth::~CUtilBth() {
    Stop();
    EndPairing();
}

// Sets the event first, so that a thread polling for its port leaves at the next stopEvent check
// instead of running on to kPortWaitMs. The join still waits for a call into the Bluetooth stack
// to return, and the thread sends its kEventPortCreated before it ends.
void CUtilBth::EndPairing() {
    if (!pairingThread_.joinable())
        return;
    stopEvent.set();
    pairingThread_.join();
}

std::u16string CUtilBth::MacText(std::uint64_t address) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", addressByte(address, 5),
                  addressByte(address, 4), addressByte(address, 3), addressByte(address, 2),
                  addressByte(address, 1), addressByte(address, 0));
    return platform::utf8ToUtf16(text);
}

void CUtilBth::CreatePort(const char16_t*, const char16_t*) {
    NotSupported();
}

// Index i means the same device in devices_, portNames_, macTexts_ and the entries, so all are
// cleared together and new devices are only appended. Entries already listed are not written again
// here: with a count of 2 and 3 devices found, just index 2 is filled.
DWORD CUtilBth::ThreadProc() {
    ClearEntries();
    devices_.fill(std::nullopt);
    portNames_.fill({});
    macTexts_.fill({});
    KBX_DLOG(LOG_DEBUG, u"Start to find Bluetooth printers.");
    // The search gets 0 on the first pass, 3 on the second and 4 from then on. ++pass also runs on
    // continue, so the pass after a Retry or an empty search already uses the next value.
    for (unsigned pass = 0; !stopEvent.isSet(); ++pass) {
        const DWORD multiplier = pass == 0 ? 0 : pass == 1 ? 3 : 4;
        if (!FindHostDevice()) {
            KBX_DLOG(LOG_ERROR, u"Bluetooth::Found no host device");
            if (!HasNotify()) {
                KBX_DASSERT();
                break;
            }
            const DWORD answer = Notify(kEventNoRadio, 0);
            if (answer == kAnswerCancel)
                break;
            if (answer == kAnswerRetry)
                continue;
        }
        KBX_DLOG(LOG_DEBUG, u"Bluetooth::FindDevice");
        DWORD found = 0;
        if (!FindDevice(multiplier, found)) {
            stopEvent.wait(300);
            continue;
        }
        const DWORD old = Count();
        for (DWORD i = old; i < found; ++i) {
            const auto& device = *devices_[i];
            const bool hasPort = SetPortName(device, portNames_[i]);
            macTexts_[i] = MacText(device.address);
            SetEntry(i, {hasPort ? std::optional(portNames_[i]) : std::nullopt, device.name, macTexts_[i],
                         std::nullopt});
            KBX_DLOG(LOG_DEBUG, u"Add bluetoooth device on list [\"%s\",%s]", device.name.c_str(),
                     macTexts_[i].c_str());
        }
        // The count is raised after the entries are complete and before the event, because the
        // page reads entries up to Count() when the event arrives.
        SetCount(found);
        if (found > old)
            Notify(kEventListGrew, 0);
    }
    Notify(kEventDiscoveryEnded, 1);
    return 1;
}

bool CUtilBth::FindHostDevice() {
    KBX_DLOG(LOG_TRACE, u"Bluetooth::FindHostDevice");
    if (radioFound_)
        return true;
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::BluetoothFindFirstRadio");
    radioFound_ = bluetoothStack().FindRadio();
    if (!radioFound_)
        KBX_DLOG(LOG_ERROR, u"Bluetooth::BluetoothFindFirstRadio error");
    return radioFound_;
}

// True when a printer class device turned up in this search, even one already known or still
// without a name. foundCount is the number kept since ThreadProc began, so it can be above 0 when
// the result is false.
bool CUtilBth::FindDevice(DWORD timeoutMultiplier, DWORD& foundCount) {
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::FindDevice");
    DWORD used = 0;
    while (used < kMaxPortEntries && devices_[used])
        ++used;
    auto& stack = bluetoothStack();
    std::vector<BluetoothDeviceInfo> devices;
    bool answer = false;
    if (const DWORD e = stack.FindDevices(timeoutMultiplier, devices);
        e != ERROR_SUCCESS || devices.empty()) {
        KBX_DLOG(LOG_DEBUG, u"Bluetooth::BluetoothFindFirstDevice [%08x]",
                 e == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : e);
    }
    for (auto& d : devices) {
        if (d.classOfDevice != kPrinterClassOfDevice) {
            KBX_DLOG(LOG_DEBUG, u"Bluetooth:: Not a printer class device [%08x]", d.classOfDevice);
            continue;
        }
        // Cleared so that the name tested below is the one GetDeviceInfo supplies and not one left
        // from the search.
        d.name.clear();
        stack.GetDeviceInfo(d);
        if (d.name.size() > 247)
            d.name.resize(247);
        KBX_DLOG(LOG_DEBUG, u"Bluetooth:: Printer class device [%s,%02x:%02x:%02x:%02x:%02x:%02x]",
                 d.name.c_str(), addressByte(d.address, 5), addressByte(d.address, 4),
                 addressByte(d.address, 3), addressByte(d.address, 2), addressByte(d.address, 1),
                 addressByte(d.address, 0));
        answer = true;
        bool known = false;
        for (DWORD i = 0; i < used && !known; ++i)
            if (devices_[i]->address == d.address) {
                // The record is renewed in place: its index stays, so the list row still fits, and
                // CreatePort later copies the latest authenticated flag.
                devices_[i] = d;
                known = true;
                KBX_DLOG(LOG_DEBUG, u"Bluetooth:: [%s] This entry is already found, ignored.",
                         d.name.c_str());
            }
        if (known)
            continue;
        // Not stored, so a later pass can still add the device once its name is known.
        if (d.name.empty()) {
            KBX_DLOG(LOG_DEBUG, u"Bluetooth:: Bluetooth Device Name has not been acquired yet, skipped.");
            continue;
        }
        if (used < kMaxPortEntries)
            devices_[used++] = d;
        if (d.address == 0)
            KBX_DLOG(LOG_WARNING, u"Bluetooth:: Device information is not enough");
    }
    KBX_DLOG(LOG_DEBUG, u"Done [Found devices:%d]", static_cast<int>(used));
    foundCount = used;
    return answer;
}

// Takes the COM name of the first interface whose unique id carries the device's address, provided
// that the stack lists this address as authenticated or connected; a name in the device map alone
// is not enough. Looks at no more than 99 interfaces.
bool CUtilBth::GetComPortNameOrBthDevInfo(const BluetoothDeviceInfo& device, std::u16string& out) {
    std::vector<ComPortInterface> interfaces;
    if (portServices().ReadComPortInterfaces(interfaces) != ERROR_SUCCESS) {
        KBX_DLOG(LOG_WARNING, u"Found no virtual COM port!!");
        return false;
    }
    std::vector<BluetoothDeviceInfo> known;
    bluetoothStack().FindDevices(0, known);
    for (std::size_t i = 0; i < interfaces.size() && i < 99; ++i) {
        const auto& com = interfaces[i];
        KBX_DLOG(LOG_INFO, u"GetComPortName [registry:%s]", com.portName.c_str());
        if (!isComName(com.portName))
            continue;
        const std::uint64_t address = uniqueIdAddress(com.bluetoothUniqueId);
        // 0 stands for an id without an address, so it must not match a device whose own address
        // is 0.
        if (address == 0 || address != device.address)
            continue;
        bool systemKnows = false;
        for (const auto& k : known)
            systemKnows = systemKnows || (k.address == address && (k.authenticated || k.connected));
        if (!systemKnows)
            continue;
        out = com.portName;
        KBX_DLOG(LOG_DEBUG, u"Bluetooth::Virtual port name [%s]", out.c_str());
        return true;
    }
    return false;
}

// A port counts only when the spooler lists it too. For "COM5" in the device map the spooler must
// have "COM5:", hence the added colon. On false, ThreadProc leaves the entry without a PortName,
// and the page goes through CreatePort for it.
bool CUtilBth::SetPortName(const BluetoothDeviceInfo& device, std::u16string& out) {
    out.clear();
    if (device.address == 0)
        return false;
    std::u16string com;
    if (!GetComPortNameOrBthDevInfo(device, com))
        return false;
    com += u":";
    std::vector<platform::PortInfo> ports;
    if (portServices().EnumPorts(ports) != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"EnumPorts API error");
        return false;
    }
    for (const auto& p : ports)
        if (p.portName == com) {
            out = p.portName.substr(0, 260);
            return true;
        }
    return false;
}

// The steps have a fixed order. EndPairing joins the former thread before selectedDevice_ and
// selectedIndex_ are overwritten, since that thread reads them, and the event is reset after
// EndPairing, which may have set it; a set event would end the new thread's first wait as stopped.
// The device is copied, so the thread does not depend on devices_.
void CUtilBth::CreatePort(DWORD index) {
    SetSelected(-1);
    EndPairing();
    if (index >= Count() || !devices_[index]) {
        KBX_DASSERT();
        Notify(kEventPortCreated, kPortNotSupported);
        return;
    }
    // A device that is already authenticated but has no port runs the pairing too: its authentication is
    // skipped and the port is made and waited for.
    selectedDevice_ = *devices_[index];
    selectedIndex_ = index;
    stopEvent.reset();
    pairingThread_ = std::thread([this] { ThreadProcPairing(); });
}

// Enables the device, then polls the device map until a COM name for it appears, kPortWaitMs has
// passed or stopEvent is set. The last two and a failed EnableDevice give result 1.
DWORD CUtilBth::ThreadProcPairing() {
    pairingResult_ = 0;
    KBX_DLOG(LOG_DEBUG, u"ThreadPairingProc::BTH_AUTHENTICATE");
    std::u16string com;
    bool timedOut = false;
    bool stopped = false;
    if (!EnableDevice(&selectedDevice_)) {
        pairingResult_ = 1;
    } else {
        // Starts after EnableDevice, so the time taken for authentication does not count towards
        // kPortWaitMs.
        const auto start = Clock::now();
        for (;;) {
            if (selectedDevice_.address != 0) {
                com.clear();
                if (GetComPortNameOrBthDevInfo(selectedDevice_, com))
                    break;
            }
            if (Clock::now() - start > std::chrono::milliseconds(kPortWaitMs)) {
                KBX_DLOG(LOG_ERROR, u"Assigned to COM port error(%d)",
                         static_cast<int>(ERROR_DEVICE_NOT_CONNECTED));
                pairingResult_ = 1;
                timedOut = true;
                break;
            }
            if (stopEvent.wait(kPortPollMs)) {
                // The page is closing or another pairing starts: no port is reported.
                pairingResult_ = 1;
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            bool listed = false;
            if (!timedOut) {
                com += u":";
                std::vector<platform::PortInfo> ports;
                if (portServices().EnumPorts(ports) != ERROR_SUCCESS) {
                    KBX_DLOG(LOG_ERROR, u"EnumPorts API error");
                    pairingResult_ = 1;
                }
                for (const auto& p : ports)
                    listed = listed || p.portName == com;
            }
            // After a timeout listed is still false, so the spooler is switched off and on then
            // too.
            if (!listed) {
                portServices().SetSpoolerState(false);
                // A stop may shorten this pause, but the next line runs either way, so the spooler
                // is not left switched off.
                stopEvent.wait(500);
                portServices().SetSpoolerState(true);
            }
            if (!timedOut) {
                portListStale = true;
                portNames_[selectedIndex_] = com;
                // Reads the entry back so that its name and MAC text are kept. The entry and the
                // selection are set before Notify, because the page takes the port name from them
                // in OnCreated.
                UtilPortEntry entry = Entry(selectedIndex_);
                entry.PortName = com;
                SetEntry(selectedIndex_, entry);
                SetSelected(static_cast<int>(selectedIndex_));
            }
        }
    }
    // Sent on every way out, also after a stop; without it the page would stay locked.
    Notify(kEventPortCreated, pairingResult_);
    return pairingResult_;
}

// The serial service is enabled before authentication, and kBthInvalidArg counts as success
// because the service is on already. A device that was authenticated when CreatePort copied it
// returns without AuthDevice.
bool CUtilBth::EnableDevice(const BluetoothDeviceInfo* device) {
    if (!device) {
        KBX_DLOG(LOG_ERROR, u"Bluetooth::Invalid param [pDevInfo=null]");
        return false;
    }
    const std::uint64_t a = device->address;
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::EnableDevice [%s,%02x:%02x:%02x:%02x:%02x:%02x]", device->name.c_str(),
             addressByte(a, 5), addressByte(a, 4), addressByte(a, 3), addressByte(a, 2), addressByte(a, 1),
             addressByte(a, 0));
    if (!FindHostDevice())
        return false;
    switch (const DWORD e = bluetoothStack().SetSerialServiceState(*device)) {
    case ERROR_SUCCESS:
        KBX_DLOG(LOG_DEBUG, u"Bluetooth::Success");
        break;
    case kBthInvalidArg:
        KBX_DLOG(LOG_DEBUG, u"Bluetooth::BluetoothSetServiceState: The service is already enabled.");
        break;
    case ERROR_INVALID_PARAMETER:
        KBX_DLOG(LOG_ERROR, u"Bluetooth::BluetoothSetServiceState: ERROR_INVALID_PARAMETER");
        return false;
    case ERROR_SERVICE_DOES_NOT_EXIST:
        KBX_DLOG(
            LOG_ERROR,
            u"Bluetooth::BluetoothSetServiceState: The GUID specified in pGuidService is not supported.");
        return false;
    default:
        KBX_DLOG(LOG_ERROR, u"Bluetooth::BluetoothSetServiceState: Unknown error [%#08x]", e);
        return false;
    }
    if (device->authenticated)
        return true;
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::Non Authenticated. try to authenticate.");
    return AuthDevice(*device);
}

bool CUtilBth::AuthDevice(const BluetoothDeviceInfo& device) {
    const std::uint64_t a = device.address;
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::AuthDevice [%s,%02x:%02x:%02x:%02x:%02x:%02x]", device.name.c_str(),
             addressByte(a, 5), addressByte(a, 4), addressByte(a, 3), addressByte(a, 2), addressByte(a, 1),
             addressByte(a, 0));
    const DWORD result = bluetoothStack().AuthenticateDevice(device, &CUtilBth::CallbackIn);
    switch (result) {
    case ERROR_SUCCESS:
        KBX_DLOG(LOG_DEBUG, u"[ Success ]");
        break;
    case ERROR_CANCELLED:
        KBX_DLOG(LOG_ERROR, u"CANCELLED(%d)", result);
        break;
    case ERROR_INVALID_PARAMETER:
        KBX_DLOG(LOG_ERROR, u"INVALID_PARAMETER(%d)", result);
        break;
    case ERROR_NO_MORE_ITEMS:
        KBX_DLOG(LOG_ERROR, u"NO_MORE_ITEMS(%d)", result);
        break;
    case ERROR_NOT_AUTHENTICATED:
        KBX_DLOG(LOG_ERROR, u"NOT_AUTHENTICATED(%d)", result);
        break;
    case WAIT_TIMEOUT:
        KBX_DLOG(LOG_ERROR, u"TIMEOUT(%d)", result);
        break;
    default:
        KBX_DLOG(LOG_ERROR, u"Error(%d)", result);
        break;
    }
    return result == ERROR_SUCCESS;
}

// Builds the answer from the request itself: address, method and number go back unchanged with
// positive set, and just the legacy method adds something, the PIN. An unknown method gives no
// answer.
std::optional<BluetoothAuthResponse> CUtilBth::CallbackIn(const BluetoothAuthRequest& request) {
    KBX_DLOG(LOG_TRACE, u"Bluetooth::CallbackIn");
    BluetoothAuthResponse response;
    response.address = request.address;
    response.method = request.method;
    response.numericValue = request.numericValue;
    response.positive = true;
    switch (static_cast<BluetoothAuthMethod>(request.method)) {
    case BluetoothAuthMethod::Legacy:
        KBX_DLOG(LOG_DEBUG, u"The Bluetooth device supports authentication via a PIN.");
        response.pin = platform::utf16ToUtf8(BluetoothLegacyPin()).substr(0, 16);
        break;
    case BluetoothAuthMethod::OutOfBand:
        KBX_DLOG(LOG_ERROR, u"The Bluetooth device supports authentication via out-of-band data.");
        break;
    case BluetoothAuthMethod::NumericComparison:
        KBX_DLOG(LOG_DEBUG, u"The Bluetooth device supports authentication via numeric comparison.");
        break;
    case BluetoothAuthMethod::PasskeyNotification:
        KBX_DLOG(LOG_WARNING, u"The Bluetooth device supports authentication via passkey notification.");
        break;
    case BluetoothAuthMethod::Passkey:
        KBX_DLOG(LOG_ERROR, u"The Bluetooth device supports authentication via passkey.");
        break;
    default:
        KBX_DLOG(LOG_ERROR, u"UNKNOWN(%d)", static_cast<int>(request.method));
        return std::nullopt;
    }
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::SendAuthentication");
    return response;
}
