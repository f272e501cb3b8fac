// The port name list: its order and entry forms over the spooler's ports, the USB descriptions from the
// registry, the block's size with room for the empty entry that ends it.

#include "PortNameList.h"
#include "KbxVqApi.h"

#include "TempRoot.h"

#include "platform/registry/Registry.h"
#include "platform/serial/SerialDevices.h"
#include "platform/serial/SerialLine.h"
#include "platform/spooler/UsbPortMonitor.h"
#include "platform/usb/UsbPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

platform::PortInfo localPort(const std::u16string& name) {
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = std::u16string(platform::kLocalPortMonitor);
    return p;
}

platform::PortInfo tcpPort(const std::u16string& name, DWORD protocol, const std::u16string& host) {
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    p.protocol = protocol;
    p.hostAddress = host;
    return p;
}

// The entries of a block up to its empty entry; the block must end inside itself.
std::vector<std::u16string> entries(const char16_t* block, std::size_t chars) {
    std::vector<std::u16string> out;
    // Entries lie one behind the other, not at fixed steps: after "USB001" and its terminator the
    // next one starts at 7.
    std::size_t at = 0;
    for (;;) {
        EXPECT_LT(at, chars) << "the list runs past its block";
        // EXPECT_LT only records the failure, so the bound is tested again to keep the string from
        // being read past the block.
        if (at >= chars)
            return out;
        const std::u16string e(block + at);
        if (e.empty())
            return out;
        // 127 characters and a terminator make up the 128 that each port contributes to the block.
        EXPECT_LE(e.size(), 127u);
        at += e.size() + 1;
        out.push_back(e);
    }
}

// Keeps only the low byte of each unit, which is enough for the ASCII texts here and lets them
// print in failure messages.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST(PortNameList, UsbThenSerialByNumberThenLan) {
    kbxtest::TempRoot root;
    auto& spooler = platform::spoolerBackend();
    // The ports are set out of order, and some must not be listed: with three leading and two LAN
    // entries expected, FILE:, COM256:, the lower-case com2: and the port with protocol 7 drop
    // out.
    for (const auto& p :
         {localPort(u"USB001"), localPort(u"COM3:"), localPort(u"COM1:"), tcpPort(u"TCP1", 1, u"192.168.0.5"),
          localPort(u"FILE:"), localPort(u"COM256:"), localPort(u"com2:"),
          tcpPort(u"LPR9", 2, u"printer.local"), tcpPort(u"OTHER", 7, u"10.0.0.1"), localPort(u"COM1")})
        ASSERT_EQ(spooler.setPort(p), 0u) << narrow(p.portName);
    char16_t* list = KbxVqApi_GetPortNameListEx();
    ASSERT_NE(list, nullptr);
    std::vector<platform::PortInfo> ports;
    spooler.enumPorts(ports);
    // The export returns a bare pointer, so the walk is bounded by the most a list can take: 128
    // characters a port and the final empty entry.
    const std::vector<std::u16string> got = entries(list, 128 * ports.size() + 1);
    KbxVqApi_FreePortNameList(list);
    // COM1 and COM1: share number 1: the later in the enumeration stands.
    std::u16string com1;
    for (const auto& p : ports)
        if (p.portName == u"COM1" || p.portName == u"COM1:")
            com1 = p.portName;
    const std::vector<std::u16string> expected = {
        u"USB001",
        com1 + u"\t (COM)",
        u"COM3:\t (COM)",
    };
    ASSERT_GE(got.size(), 5u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(narrow(got[i]), narrow(expected[i])) << "entry " << i;
    std::vector<std::string> lanText;
    for (const auto& e : std::vector<std::u16string>(got.begin() + 3, got.end()))
        lanText.push_back(narrow(e));
    // The LAN entries are looked up, not compared by position, so their order among themselves is
    // left open. The count of 2 shows that OTHER is not listed.
    EXPECT_EQ(lanText.size(), 2u);
    EXPECT_NE(std::find(lanText.begin(), lanText.end(), "TCP1\t (LAN:192.168.0.5)"), lanText.end());
    EXPECT_NE(std::find(lanText.begin(), lanText.end(), "LPR9\t (LAN:printer.local)"), lanText.end());
}

TEST(PortNameList, UsbDescriptionsAreThoseTheUsbLayerRecords) {
    kbxtest::TempRoot root;
    // The USB layer numbers the printers as it sees them and records their product texts.
    const struct {
        const char16_t* identity;
        DWORD port;
        std::u16string description;
    } devices[] = {{u"VID_1234&PID_0002#1-3", 1, std::u16string(200, u'd')},
                   {u"VID_1234&PID_0001#1-2", 2, u"KBX576VQ"}};
    // The order of these calls gives the numbers: the device at 1-3 is seen first and gets 1, the
    // one at 1-2 gets 2.
    for (const auto& d : devices)
        ASSERT_EQ(platform::usbPortNumber(d.identity, d.description), d.port);
    std::vector<platform::PortInfo> ports;
    for (int i = 1; i <= 8; ++i) {
        std::u16string name = u"USB00";
        name += char16_t(u'0' + i);
        ports.push_back(localPort(name));
    }
    const std::vector<char16_t> block = BuildPortNameList(ports);
    ASSERT_EQ(block.size(), 128u * 8 + 1) << "128 characters a port and the end";
    const std::vector<std::u16string> got = entries(block.data(), block.size());
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(narrow(got[1]), "USB002\t (USB:KBX576VQ)");
    // Uncut, the entry would be 13 + 200 + 1 = 214 characters; the cut drops the closing bracket
    // and keeps the start.
    EXPECT_EQ(got[0].size(), 127u) << "a long description is cut at the entry's size";
    EXPECT_EQ(narrow(got[0].substr(0, 14)), "USB001\t (USB:d");
    EXPECT_EQ(narrow(got[2]), "USB003");
}

// A sysfs tty tree: a UART, a UART place without a device, a USB-serial adapter, a CDC-ACM function of one of
// the maker's printers and a Bluetooth link, laid out as the kernel lays them out.
class SerialTree {
public:
    // The folder setting is process-wide and is switched only once the tree is complete. The test
    // declares the TempRoot before this object, so the setting is put back before the root is
    // destroyed.
    explicit SerialTree(const std::filesystem::path& root) : sys_(root / "sys") {
        namespace fs = std::filesystem;
        fs::create_directories(tty());
        uart("ttyS0", "4");
        // Type 0 marks the UART place with no device behind it: it gets no COM name in the test,
        // while ttyS0 with type 4 does.
        uart("ttyS1", "0");
        usbTty("ttyUSB0", "1-2", "Some Maker", "USB-Serial Controller", "067b");
        usbTty("ttyACM0", "1-3", "DNL", "KBX576VQ", "1234");
        const fs::path bt = tty() / "rfcomm0";
        fs::create_directories(bt);
        write(bt / "address", "00:11:22:aa:bb:cc");
        platform::setSysfsTtyFolder(tty().string());
    }
    ~SerialTree() { platform::setSysfsTtyFolder("/sys/class/tty"); }
    std::filesystem::path tty() const { return sys_ / "class" / "tty"; }
    // Removes the class entry with its link; the link is not followed, so the device's own folder
    // stays. Only after this can usbTty be called again for the same name, because creating a link
    // that exists fails.
    void unplug(const std::string& name) { std::filesystem::remove_all(tty() / name); }
    void usbTty(const std::string& name, const std::string& place, const std::string& maker,
                const std::string& product, const std::string& vendor) {
        namespace fs = std::filesystem;
        // The texts belong to the USB device, above the interface folder that holds the tty:
        // 1-2/product against 1-2/1-2:1.0/ttyUSB0. A reader that starts from the device link has
        // to go up to find them.
        const fs::path device = sys_ / "devices" / "usb1" / place;
        const fs::path port = device / (place + ":1.0") / name;
        fs::create_directories(port);
        write(device / "idVendor", vendor);
        write(device / "idProduct", "0001");
        write(device / "manufacturer", maker);
        write(device / "product", product);
        fs::create_directories(tty() / name);
        fs::create_directory_symlink(port, tty() / name / "device");
    }

private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        // The newline ends the text as in sysfs; a reader has to strip it, since the expected
        // entries hold none.
        std::ofstream(file) << text << "\n";
    }
    void uart(const std::string& name, const std::string& type) {
        std::filesystem::create_directories(tty() / name);
        write(tty() / name / "type", type);
    }
    std::filesystem::path sys_;
};

TEST(PortNameList, SerialDevicesAreFoundAndListedAsWhatTheyAre) {
    kbxtest::TempRoot root;
    SerialTree tree(root.path());
    std::vector<std::u16string> names;
    ASSERT_EQ(platform::registerSerialDevices(&names), 0u);
    // The UART keeps the number of its place; the others take the lowest free ones.
    ASSERT_EQ(names, (std::vector<std::u16string>{u"COM1", u"COM2", u"COM3", u"COM4"}));
    // The bracketed text depends on the device: maker and product joined without a space for the
    // maker's USB port, and the Bluetooth address in upper case although the tree holds it in
    // lower case.
    const struct {
        const char16_t* port;
        std::string device;
        bool isVirtual;
        std::string entry;
    } rows[] = {
        {u"COM1:", "/dev/ttyS0", false, "COM1:\t (COM)"},
        {u"COM2:", "/dev/ttyUSB0", false, "COM2:\t (COM)"},            // any other adapter: a serial port
        {u"COM3:", "/dev/ttyACM0", true, "COM3:\t (USB:DNLKBX576VQ)"}, // the maker's virtual port
        {u"COM4:", "/dev/rfcomm0", true, "COM4:\t (Bluetooth:00:11:22:AA:BB:CC)"}, // a Bluetooth link
    };
    std::vector<platform::PortInfo> ports;
    // The test sets no ports itself; registerSerialDevices has to have added them.
    ASSERT_EQ(platform::spoolerBackend().enumPorts(ports), 0u);
    ASSERT_EQ(ports.size(), 4u) << "every device found is a port of the spooler's list";
    const std::vector<char16_t> block = BuildPortNameList(ports);
    const std::vector<std::u16string> got = entries(block.data(), block.size());
    ASSERT_EQ(got.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(platform::comDevicePath(rows[i].port), rows[i].device) << "row " << i;
        EXPECT_EQ(IsVirtualSerialPort(rows[i].port), rows[i].isVirtual) << "row " << i;
        EXPECT_EQ(narrow(got[i]), rows[i].entry) << "row " << i;
    }
    // A port no serial interface names: the walk runs out of interfaces.
    BLUETOOTH_DEVICE_INFO device;
    // Cleared first, so an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(GetComPortNameOrBthDevInfo(device, u"COM9:"));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

    // Unplugged, the adapter leaves the map; plugged in again at its place, it has its name back.
    tree.unplug("ttyUSB0");
    ASSERT_EQ(platform::registerSerialDevices(), 0u);
    // Without a device in the map, COM n falls back to ttyS(n - 1), which makes COM2 the empty
    // UART place.
    EXPECT_EQ(platform::comDevicePath(u"COM2"), "/dev/ttyS1") << "no device: the plain COM place";
    tree.usbTty("ttyUSB0", "1-2", "Some Maker", "USB-Serial Controller", "067b");
    names.clear();
    ASSERT_EQ(platform::registerSerialDevices(&names), 0u);
    EXPECT_EQ(names.at(1), u"COM2");
    EXPECT_EQ(platform::comDevicePath(u"COM2"), "/dev/ttyUSB0");
}

TEST(PortNameList, EveryEntryAtItsFullLengthStillLeavesRoomForTheEnd) {
    kbxtest::TempRoot root;
    std::vector<platform::PortInfo> ports;
    // Each name has 146 characters, so each entry is cut to 127 and fills its 128 together with
    // the terminator.
    for (int i = 0; i < 3; ++i) {
        std::u16string name = u"USB00";
        name += char16_t(u'1' + i);
        name += std::u16string(140, u'x');
        ports.push_back(localPort(name));
    }
    const std::vector<char16_t> block = BuildPortNameList(ports);
    ASSERT_EQ(block.size(), 128u * 3 + 1);
    EXPECT_EQ(entries(block.data(), block.size()).size(), 3u);
    // Of the 385 characters, index 383 ends the third entry and 384 is the empty one. Without that
    // extra character, a walk over three full entries would run past the block.
    EXPECT_EQ(block[128 * 3 - 1], u'\0');
    EXPECT_EQ(block[128 * 3], u'\0') << "the empty entry that ends the list";
    EXPECT_TRUE(BuildPortNameList({}).empty());
}

TEST(PortNameList, NoPortsGiveNoList) {
    kbxtest::TempRoot root;
    std::vector<platform::PortInfo> ports;
    platform::spoolerBackend().enumPorts(ports);
    // Removes whatever ports the spooler starts with. The loop walks the vector filled by
    // enumPorts, so deleting from the spooler does not disturb it.
    for (const auto& p : ports)
        platform::spoolerBackend().deletePort(p.portName);
    EXPECT_EQ(KbxVqApi_GetPortNameListEx(), nullptr);
    KbxVqApi_FreePortNameList(nullptr);
}

} // namespace
