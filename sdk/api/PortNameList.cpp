/*
 * Builds the list of ports a printer can be reached through, as one block of zero-terminated
 * UTF-16 entries closed by an empty one, each with a note on the kind of connection.
 * KbxVqApi_GetPortNameListEx takes the ports from the spooler and hands them to BuildPortNameList,
 * which goes through them for USB, COM and network ports in turn. USB descriptions and the
 * Bluetooth or USB origin of a COM port come from the registry, network addresses from the
 * spooler's port monitor. A lookup that fails costs a port its description or its entry, not the
 * whole list.
 */
#include "PortNameList.h"

#include "ApiLog.h"
#include "KbxVqApi.h"

#include "CommLib/ByteFields.h"

#include "platform/registry/Registry.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace {

// AddUsbPortDesc reads "Port Number" and "Port Description" from the "#\Device Parameters" key
// below each subkey.
constexpr char16_t kUsbPrintClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// comInterfaceParams reads "PortName" below each subkey, and its callers take further values from
// the same key.
constexpr char16_t kComPortClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
// Byte offset of the host address in the port data. The address is UTF-16 with room for 48
// characters and a terminator, so bytes 144 to 239 are read at most.
constexpr std::size_t kHostAddressAt = 144;
constexpr std::size_t kHostAddressChars = 49;

bool startsNoCase(std::u16string_view text, std::u16string_view prefix) {
    // The length test comes first, so a text shorter than the prefix is simply no match.
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// "COM<n>" with n of 0 to 255, as a scan of "COM%d" reads it (the letters as written, digits after them).
bool serialNumber(std::u16string_view name, int& n) {
    // The letters must be capitals, although BuildPortNameList lets any case through to this test:
    // "com3" gets no entry in the COM pass.
    if (name.size() < 4 || name.substr(0, 3) != u"COM")
        return false;
    std::size_t i = 3;
    bool negative = false;
    if (name[i] == u'-' || name[i] == u'+')
        negative = name[i++] == u'-';
    long value = 0;
    std::size_t digits = 0;
    // Leaving the loop once the value passes 100000 keeps long digit runs from overflowing; such a
    // value fails the range test anyway. Text after the digits is ignored, so "COM3:" gives 3.
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9' && value <= 100000) {
        value = value * 10 + (name[i++] - u'0');
        ++digits;
    }
    if (!digits)
        return false;
    value = negative ? -value : value;
    if (value < 0 || value > 255)
        return false;
    n = int(value);
    return true;
}

std::string hexByte(BYTE b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// Writes the entry at position at and moves at past its terminator: five characters written at 0
// leave at on 6. The block does not grow here, so the caller must have made it large enough.
void append(std::vector<char16_t>& block, std::size_t& at, std::u16string entry) {
    if (entry.size() > kPortEntryChars - 1)
        entry.resize(kPortEntryChars - 1);
    std::copy(entry.begin(), entry.end(), block.begin() + std::ptrdiff_t(at));
    at += entry.size() + 1; // the block is zeroed: the terminator is there
}

} // namespace

// SERIALCOMM maps device names to port names. A port is virtual when its name appears there under
// a device that does not begin with "\Device\Serial"; an unreadable key or an unlisted port gives
// false.
bool IsVirtualSerialPort(std::u16string_view portName) {
    // The stored names carry no colon, so "COM5:" has to be compared as "COM5".
    std::u16string name(portName);
    if (!name.empty() && name.back() == u':')
        name.pop_back();
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"HARDWARE\\DEVICEMAP\\SERIALCOMM",
                                    key) != 0)
        return false;
    std::vector<platform::RegistryValue> values;
    if (key.enumValues(values) != 0)
        return false;
    // Ports listed after the first 128 values are not looked at.
    if (values.size() > 128)
        values.resize(128);
    for (const auto& v : values)
        if (platform::equalsNoCase(platform::registryDataToString(v.data), name) &&
            !startsNoCase(v.name, u"\\Device\\Serial"))
            return true;
    return false;
}

namespace {

// The device parameters of the COM port interface whose PortName is the port (":" added when missing,
// compared over its own length as the system's lookup does).
bool comInterfaceParams(std::u16string_view portName, platform::RegistryKey& params) {
    platform::RegistryKey classKey;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kComPortClassKey, classKey) != 0) {
        KBX_APILOG(LOG_WARNING, u"Found no virtual COM port!!");
        return false;
    }
    std::vector<std::u16string> subKeys;
    classKey.enumSubKeys(subKeys);
    if (subKeys.size() > 99)
        subKeys.resize(99);
    // On a match params stays open on the key of that interface, which is the result the callers
    // work with. When nothing matches, it may still hold the last key tried, so it must not be
    // used after false.
    for (const std::u16string& sub : subKeys) {
        if (classKey.openSubKey(sub + u"\\#\\Device Parameters", params) != 0)
            continue;
        std::u16string name;
        if (params.queryString(u"PortName", name) != 0 || name.size() > 8)
            continue;
        KBX_APILOG(LOG_INFO, u"GetComPortName [registry:%s]", name.c_str());
        // With the colon in place "COM1:" cannot match the beginning of "COM10:".
        if (name.empty() || name.back() != u':')
            name += u':';
        // Accepts a port name with more text behind the colon. The second comparison below covers
        // a name that came without a colon.
        if (portName.size() >= name.size() && platform::equalsNoCase(portName.substr(0, name.size()), name))
            return true;
        std::u16string requested(portName);
        if (requested.empty() || requested.back() != u':')
            requested += u':';
        if (platform::equalsNoCase(requested, name))
            return true;
    }
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
}

} // namespace

// Reads the address of the Bluetooth device behind a COM port. The device is assigned only after
// the whole text has passed the checks, so it is unchanged when the result is false.
bool GetComPortNameOrBthDevInfo(BLUETOOTH_DEVICE_INFO& device, std::u16string_view portName) {
    platform::RegistryKey params;
    if (!comInterfaceParams(portName, params))
        return false;
    std::u16string unique;
    if (params.queryString(u"Bluetooth_UniqueID", unique) != 0)
        return false;
    const std::size_t hash = unique.find(u'#');
    // The address is the twelve characters between "#" and the next "_". In "A#0123456789AB_" the
    // "#" is at 1 and the "_" must be at 14.
    if (hash == std::u16string::npos || unique.size() < hash + 13 || unique.find(u'_', hash) != hash + 13)
        return false;
    BLUETOOTH_DEVICE_INFO found;
    bool nonZero = false;
    for (std::size_t i = 0; i < 12; ++i) {
        const char16_t c = unique[hash + 1 + i];
        int v = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
        if (v < 0)
            return false;
        // Two digits make one byte, the high one first, in the order of the text: "01" goes to
        // Address[0] and "AB" to Address[5].
        found.Address[i / 2] = BYTE(found.Address[i / 2] << 4 | v);
        nonZero = nonZero || v != 0;
    }
    // An address of zeros names no device, so the port is not reported as Bluetooth.
    if (!nonZero)
        return false;
    device = found;
    KBX_APILOG(LOG_DEBUG, u"Get BTH addr from COM port name.");
    return true;
}

std::u16string VirtualPortDeviceId(std::u16string_view portName) {
    platform::RegistryKey params;
    std::u16string id;
    // The value is read only when the interface was found; either failure gives an empty text,
    // which BuildPortNameList shows as a plain COM port.
    if (!comInterfaceParams(portName, params) || params.queryString(u"DeviceId", id) != 0)
        return {};
    return id;
}

// Appends the description to the name in place and leaves the name alone when it finds none. The
// result is 0 only when the class key exists but cannot be opened; BuildPortNameList does not look
// at it.
BOOL AddUsbPortDesc(std::u16string& portName) {
    platform::RegistryKey classKey;
    const DWORD e =
        platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kUsbPrintClassKey, classKey);
    if (e == ERROR_FILE_NOT_FOUND) {
        KBX_APILOG(LOG_INFO, u"No Usb registry data [%s]", kUsbPrintClassKey);
        return 1;
    }
    if (e != 0) {
        KBX_APILOG(LOG_ERROR, u"RegOpenKeyEx [err:%d, path:%s]", int(e), kUsbPrintClassKey);
        return 0;
    }
    std::vector<std::u16string> subKeys;
    if (const DWORD r = classKey.enumSubKeys(subKeys); r != 0) {
        KBX_APILOG(LOG_WARNING, u"RegEnumKeyEx [err:%d]", int(r));
        return 1;
    }
    int number = -1;
    // Takes exactly the three digits after "USB": "USB001" gives 1, and "USB1" is too short.
    if (portName.size() >= 6 && startsNoCase(portName, u"USB")) {
        number = 0;
        for (std::size_t i = 3; i < 6; ++i) {
            if (portName[i] < u'0' || portName[i] > u'9') {
                number = -1;
                break;
            }
            number = number * 10 + (portName[i] - u'0');
        }
    }
    if (number < 0) {
        KBX_APILOG(LOG_ERROR, u"swscanf_s (system error:%d)", int(ERROR_INVALID_PARAMETER));
        return 1;
    }
    for (const std::u16string& sub : subKeys) {
        std::u16string path = sub;
        path += u"\\#\\Device Parameters";
        platform::RegistryKey params;
        if (const DWORD r = classKey.openSubKey(path, params); r != 0) {
            KBX_APILOG(LOG_WARNING, u"RegOpenKeyEx [err:%d, path:%s]", int(r), path.c_str());
            continue;
        }
        DWORD port = 0;
        if (const DWORD r = params.queryDword(u"Port Number", port); r != 0) {
            KBX_APILOG(LOG_WARNING, u"RegQueryValueEx [err:%d]", int(r));
            continue;
        }
        if (port != DWORD(number))
            continue;
        std::u16string description;
        // A matching port without a description does not end the search, as a later subkey may
        // have the same number.
        if (params.queryString(u"Port Description", description) != 0)
            continue;
        if (description.size() > 129)
            description.resize(129); // 260 bytes
        portName += u"\t (USB:";
        portName += description;
        portName += u")";
        break;
    }
    return 1;
}

DWORD OpenTcpPortLocal(const char16_t* portName, platform::PrinterHandle& port) {
    if (!portName) {
        KBX_APILOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    // A printer name of this form opens the port itself through the spooler. On success the caller
    // owns the handle and has to close it.
    std::u16string name = u",XcvPort ";
    name += portName;
    if (const DWORD e = platform::openPrinter(name, port); e != 0) {
        KBX_APILOG(LOG_WARNING, u"OpenPrinter [err:%d, name:%s]", int(e), name.c_str());
        port = {};
        return e;
    }
    return 0;
}

DWORD GetTcpPortDataLocal(const platform::PrinterHandle& port,
                          std::array<BYTE, platform::kPortData1Size>& data) {
    std::vector<std::uint8_t> request(platform::kConfigInfoData1Size, 0);
    // The request is a CONFIG_INFO_DATA_1, whose version follows 128 reserved bytes; version 1
    // asks for the PORT_DATA_1 layout that the caller reads.
    commlib::putU32(request, 128, 1);
    std::vector<std::uint8_t> output;
    if (const DWORD e = platform::xcvData(port, u"GetConfigInfo", request, data.size(), output); e != 0) {
        KBX_APILOG(LOG_ERROR, u"XcvData [err:%d]", int(e));
        return e;
    }
    // A short reply is refused before the copy, which takes data.size() bytes from it.
    if (output.size() < data.size())
        return ERROR_INVALID_DATA;
    std::copy_n(output.begin(), data.size(), data.begin());
    return 0;
}

std::vector<char16_t> BuildPortNameList(const std::vector<platform::PortInfo>& ports) {
    if (ports.empty())
        return {};
    // Room for one entry of full length per port, and one more zero so that the last entry is
    // followed by an empty one. Unused space stays zero and reads as the end of the list.
    std::vector<char16_t> block(kPortEntryChars * ports.size() + 1, u'\0');
    std::size_t at = 0;
    for (const platform::PortInfo& p : ports) {
        if (!startsNoCase(p.portName, u"USB"))
            continue;
        std::u16string name = p.portName.substr(0, kPortEntryChars);
        AddUsbPortDesc(name);
        append(block, at, name);
    }
    // Keyed by number, so COM2 comes before COM10 whatever the spooler's order. Of two names with
    // the same number the later one stays.
    std::map<int, std::u16string> serial;
    for (const platform::PortInfo& p : ports) {
        int n = 0;
        if (startsNoCase(p.portName, u"COM") && serialNumber(p.portName, n))
            serial[n] = p.portName.substr(0, 8);
    }
    for (const auto& [n, name] : serial) {
        std::u16string entry = name;
        BLUETOOTH_DEVICE_INFO bt;
        const bool isVirtual = IsVirtualSerialPort(name);
        // Bluetooth is tried first, then a USB device id. Ports that are not virtual skip both
        // lookups and end up as "(COM)".
        if (isVirtual && GetComPortNameOrBthDevInfo(bt, name)) {
            const auto& a = bt.Address;
            const std::string s = "\t (Bluetooth:" + hexByte(a[0]) + ":" + hexByte(a[1]) + ":" +
                                  hexByte(a[2]) + ":" + hexByte(a[3]) + ":" + hexByte(a[4]) + ":" +
                                  hexByte(a[5]) + ")";
            entry += std::u16string(s.begin(), s.end());
        } else if (const std::u16string id = isVirtual ? VirtualPortDeviceId(name) : std::u16string();
                   startsNoCase(id, u"MFG:DNL;")) {
            // Searches behind the eight characters of "MFG:DNL;" for the value of the next field.
            // "MFG:DNL;MDL:X100;" has this colon at 11 and the semicolon at 16, which gives
            // "(USB:DNLX100)". Without a semicolon the rest of the text is taken, and without a
            // colon nothing is added.
            const std::size_t colon = id.find(u':', 8);
            const std::size_t end = colon == std::u16string::npos ? colon : id.find(u';', colon + 1);
            entry += u"\t (USB:DNL";
            if (colon != std::u16string::npos)
                entry += id.substr(colon + 1, end == std::u16string::npos ? end : end - colon - 1);
            entry += u")";
        } else {
            entry += u"\t (COM)";
        }
        append(block, at, entry);
    }
    for (const platform::PortInfo& p : ports) {
        if (platform::equalsNoCase(p.portName, u"SHRFAX:") || platform::equalsNoCase(p.portName, u"FILE:") ||
            platform::equalsNoCase(p.portName, u"XPSPort:"))
            continue;
        platform::PrinterHandle handle;
        // This pass does not select by port type: a port that cannot be opened this way or does
        // not answer GetConfigInfo is left out.
        if (OpenTcpPortLocal(p.portName.c_str(), handle) != 0)
            continue;
        std::array<BYTE, platform::kPortData1Size> data{};
        const DWORD e = GetTcpPortDataLocal(handle, data);
        // Closed before the result is tested, so the skipped ports do not leak their handles.
        platform::closePrinter(handle);
        if (e != 0)
            continue;
        const DWORD protocol = commlib::getU32(data, platform::kPortData1ProtocolOffset);
        if (protocol != platform::PROTOCOL_RAWTCP_TYPE && protocol != platform::PROTOCOL_LPR_TYPE)
            continue;
        std::u16string host;
        for (std::size_t i = 0; i < kHostAddressChars - 1; ++i) {
            const char16_t c = commlib::getU16(data, kHostAddressAt + 2 * i);
            if (!c)
                break;
            host += c;
        }
        std::u16string entry = p.portName;
        entry += u"\t (LAN:";
        entry += host;
        entry += u")";
        append(block, at, entry);
    }
    return block;
}

extern "C" {

// Returns null when the ports cannot be listed, when there are none or when memory runs out.
// Otherwise the caller owns the block and returns it through KbxVqApi_FreePortNameList.
char16_t* KbxVqApi_GetPortNameListEx(void) {
    std::vector<platform::PortInfo> ports;
    if (const DWORD e = platform::spoolerBackend().enumPorts(ports); e != 0) {
        // Codes from 0x10000 up, such as HRESULT values, are logged in hexadecimal.
        KBX_APILOG(LOG_ERROR,
                   e >= 0x10000 ? u"EnumPorts (system error:0x%08x)" : u"EnumPorts (system error:%d)",
                   int(e));
        return nullptr;
    }
    if (ports.empty()) {
        KBX_APILOG(LOG_ERROR, u"No Port");
        return nullptr;
    }
    const std::vector<char16_t> block = BuildPortNameList(ports);
    // The whole block is copied, not just the entries, so the closing empty entry goes with it.
    auto* out = new (std::nothrow) char16_t[block.size()];
    if (!out) {
        KBX_APILOG(LOG_ERROR, u"Memory error");
        return nullptr;
    }
    std::copy(block.begin(), block.end(), out);
    return out;
}

void KbxVqApi_FreePortNameList(char16_t* list) {
    // Matches the new[] above, so the block must not be released with free; null is allowed.
    delete[] list;
}

} // extern "C"
