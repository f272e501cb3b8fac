#include "SerialDevices.h"

#include "SerialLine.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex folderLock;
std::string ttyFolder = "/sys/class/tty";

std::string sysfsFolder() {
    std::lock_guard lock(folderLock);
    return ttyFolder;
}

// The first line of a sysfs attribute, empty when there is none.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line.size() > 256 ? line.substr(0, 256) : line;
}

std::uint16_t hexAttribute(const fs::path& file) {
    const std::string text = attribute(file);
    unsigned v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v, 16);
    return std::uint16_t(v);
}

// "ttyUSB12" with prefix "ttyUSB": 12.
bool numbered(const std::string& name, std::string_view prefix, unsigned& n) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last;
}

// The USB interface and device folders above a tty's device: the nearest folder holding idVendor is the
// device, the one below it the interface.
bool usbParent(const fs::path& ttyEntry, SerialDevice& d) {
    std::error_code ec;
    fs::path at = fs::canonical(ttyEntry / "device", ec);
    if (ec)
        return false;
    fs::path below;
    for (; !at.empty() && at != at.root_path(); below = at, at = at.parent_path()) {
        if (!fs::exists(at / "idVendor", ec))
            continue;
        d.vendorId = hexAttribute(at / "idVendor");
        d.productId = hexAttribute(at / "idProduct");
        d.product = attribute(at / "product");
        d.manufacturer = attribute(at / "manufacturer");
        d.identity = "usb:" + (below.empty() ? at.filename().string() : below.filename().string());
        return true;
    }
    return false;
}

std::u16string wide(const std::string& s) {
    return utf8ToUtf16(s);
}

std::u16string comName(unsigned n) {
    return u"COM" + wide(std::to_string(n));
}

// The COM number of a name "COM<n>" (0 for another).
unsigned comNumber(std::u16string_view name) {
    if (name.size() < 4 || !equalsNoCase(name.substr(0, 3), u"COM"))
        return 0;
    unsigned n = 0;
    const std::string digits = utf16ToUtf8(name.substr(3));
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

// The SERIALCOMM value name of a device.
std::u16string mapName(const SerialDevice& d) {
    const std::u16string n = wide(std::to_string(d.number));
    switch (d.kind) {
    case SerialDeviceKind::Uart:
        return u"\\Device\\Serial" + n;
    case SerialDeviceKind::UsbSerial:
        return (d.name.rfind("ttyACM", 0) == 0 ? u"\\Device\\SerialACM" : u"\\Device\\SerialUSB") + n;
    case SerialDeviceKind::MakerUsb:
        return wide(d.devicePath);
    case SerialDeviceKind::Bluetooth:
        return u"\\Device\\BthModem" + n;
    }
    return {};
}

constexpr std::u16string_view kSerialComm = u"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr std::u16string_view kArbiter = u"SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter\\Devices";

std::u16string keyNameOf(const std::string& identity) {
    std::u16string k = wide(identity);
    for (char16_t& c : k)
        if (c == u'\\' || c == u'/')
            c = u'#';
    return k;
}

// The device interface values the port list reads.
void writeInterfaceValues(const SerialDevice& d, const std::u16string& com) {
    RegistryKey params;
    const std::u16string path =
        std::u16string(kComPortInterfaceKey) + u"\\" + keyNameOf(d.identity) + u"\\#\\Device Parameters";
    if (RegistryKey::create(RegistryHive::LocalMachine, path, params) != ERROR_SUCCESS)
        return;
    params.setString(u"PortName", com);
    if (d.kind == SerialDeviceKind::Bluetooth) {
        std::u16string hex;
        // The kernel gives the address in lower case; the stack's names carry it in upper case.
        for (char c : d.bluetoothAddress)
            if (c != ':')
                hex += char16_t(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
        // The serial port profile's service id, the address and a local part, as the Bluetooth stack
        // names its links.
        params.setString(u"Bluetooth_UniqueID",
                         u"{00001101-0000-1000-8000-00805f9b34fb}#" + hex + u"_C00000000");
    } else if (d.kind == SerialDeviceKind::MakerUsb) {
        // No device id can be asked of a serial function: it is made of what the device says of itself.
        params.setString(u"DeviceId", u"MFG:" + wide(std::string(kMakerUsbManufacturer)) + u";MDL:" +
                                          wide(d.product) + u";");
    }
}

} // namespace

void setSysfsTtyFolder(const std::string& folder) {
    std::lock_guard lock(folderLock);
    ttyFolder = folder;
}

std::vector<SerialDevice> findSerialDevices() {
    std::vector<SerialDevice> out;
    std::error_code ec;
    const fs::path root = sysfsFolder();
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        SerialDevice d;
        d.name = it->path().filename().string();
        d.devicePath = "/dev/" + d.name;
        if (numbered(d.name, "ttyS", d.number)) {
            // Every possible UART has an entry; only one with a type is there.
            const std::string type = attribute(it->path() / "type");
            if (type.empty() || type == "0")
                continue;
            d.kind = SerialDeviceKind::Uart;
            d.identity = d.name;
        } else if (numbered(d.name, "ttyUSB", d.number) || numbered(d.name, "ttyACM", d.number)) {
            if (!usbParent(it->path(), d))
                continue;
            d.kind = d.manufacturer.rfind(kMakerUsbManufacturer, 0) == 0 ? SerialDeviceKind::MakerUsb
                                                                         : SerialDeviceKind::UsbSerial;
        } else if (numbered(d.name, "rfcomm", d.number)) {
            d.kind = SerialDeviceKind::Bluetooth;
            d.bluetoothAddress = attribute(it->path() / "address");
            d.identity = "bt:" + (d.bluetoothAddress.empty() ? d.name : d.bluetoothAddress);
        } else {
            continue;
        }
        out.push_back(std::move(d));
    }
    std::sort(out.begin(), out.end(), [](const SerialDevice& a, const SerialDevice& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    return out;
}

namespace {

// The COM names of the devices found, as registered or as the registration gives them; with record set
// it also records them (see the header), else it only reads.
DWORD assignComNames(bool record, std::vector<std::u16string>* comNames) {
    static std::mutex registering;
    std::lock_guard lock(registering);
    const std::vector<SerialDevice> devices = findSerialDevices();
    RegistryKey arbiter, map;
    if (record) {
        if (const DWORD e = RegistryKey::create(RegistryHive::LocalMachine, kArbiter, arbiter);
            e != ERROR_SUCCESS)
            return e;
        if (const DWORD e = RegistryKey::create(RegistryHive::LocalMachine, kSerialComm, map);
            e != ERROR_SUCCESS)
            return e;
    } else {
        // Nothing recorded yet: every device takes the name its registration would give.
        RegistryKey::open(RegistryHive::LocalMachine, kArbiter, arbiter);
        RegistryKey::open(RegistryHive::LocalMachine, kSerialComm, map);
    }
    std::map<std::u16string, std::u16string> given; // identity -> COM name
    std::set<unsigned> used;
    std::vector<RegistryValue> values;
    arbiter.enumValues(values);
    for (const RegistryValue& v : values) {
        const std::u16string com = registryDataToString(v.data);
        given[registryFold(v.name)] = com;
        used.insert(comNumber(com));
    }
    std::vector<RegistryValue> mapped;
    map.enumValues(mapped);
    for (const RegistryValue& v : mapped)
        used.insert(comNumber(registryDataToString(v.data)));
    // A UART keeps the number of its place (ttyS0 is COM1), as the system numbers them.
    for (const SerialDevice& d : devices)
        if (d.kind == SerialDeviceKind::Uart)
            used.insert(d.number + 1);

    std::set<std::u16string> present; // SERIALCOMM value names of the devices here
    for (const SerialDevice& d : devices) {
        const std::u16string id = wide(d.identity);
        std::u16string com;
        if (d.kind == SerialDeviceKind::Uart) {
            com = comName(d.number + 1);
        } else if (auto g = given.find(registryFold(id)); g != given.end() && comNumber(g->second) != 0) {
            com = g->second;
        } else {
            unsigned n = 1;
            while (used.count(n))
                ++n;
            if (n > 255)
                continue;
            used.insert(n);
            com = comName(n);
        }
        if (comNames)
            comNames->push_back(com);
        if (!record)
            continue;
        arbiter.setString(id, com);
        const std::u16string name = mapName(d);
        map.setString(name, com);
        present.insert(registryFold(name));
        writeInterfaceValues(d, com);
        PortInfo existing;
        if (spoolerBackend().findPort(com + u":", existing) != ERROR_SUCCESS &&
            spoolerBackend().findPort(com, existing) != ERROR_SUCCESS) {
            PortInfo port;
            port.portName = com + u":";
            port.monitorName = std::u16string(kLocalPortMonitor);
            port.description =
                d.kind == SerialDeviceKind::Bluetooth ? u"Bluetooth serial link" : u"Serial port";
            port.configuration = u"9600,n,8,1";
            port.device = wide(d.devicePath);
            spoolerBackend().setPort(port);
        }
    }
    if (!record)
        return ERROR_SUCCESS;
    // Entries this registration makes, of devices that have gone.
    for (const RegistryValue& v : mapped) {
        const std::u16string& n = v.name;
        const bool ours = n.rfind(u"\\Device\\Serial", 0) == 0 || n.rfind(u"\\Device\\BthModem", 0) == 0 ||
                          n.rfind(u"/dev/tty", 0) == 0;
        bool fromArbiter = false;
        const std::u16string com = registryDataToString(v.data);
        for (const auto& [id, c] : given)
            fromArbiter = fromArbiter || equalsNoCase(c, com);
        if (ours && fromArbiter && !present.count(registryFold(n)))
            map.deleteValue(n);
    }
    return ERROR_SUCCESS;
}

} // namespace

DWORD registerSerialDevices(std::vector<std::u16string>* comNames) {
    return assignComNames(true, comNames);
}

DWORD serialComNames(std::vector<std::u16string>& comNames) {
    comNames.clear();
    return assignComNames(false, &comNames);
}

} // namespace platform
