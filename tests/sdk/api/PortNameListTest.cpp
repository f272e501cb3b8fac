// The port name list: its order and entry forms over the spooler's ports, the USB descriptions from the
// registry, the block's size with room for the empty entry that ends it.

#include "PortNameList.h"
#include "KbxVqApi.h"

#include "TempRoot.h"

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    std::size_t at = 0;
    for (;;) {
        EXPECT_LT(at, chars) << "the list runs past its block";
        if (at >= chars)
            return out;
        const std::u16string e(block + at);
        if (e.empty())
            return out;
        EXPECT_LE(e.size(), 127u);
        at += e.size() + 1;
        out.push_back(e);
    }
}

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST(PortNameList, UsbThenSerialByNumberThenLan) {
    kbxtest::TempRoot root;
    auto& spooler = platform::spoolerBackend();
    for (const auto& p :
         {localPort(u"USB001"), localPort(u"COM3:"), localPort(u"COM1:"), tcpPort(u"TCP1", 1, u"192.168.0.5"),
          localPort(u"FILE:"), localPort(u"COM256:"), localPort(u"com2:"),
          tcpPort(u"LPR9", 2, u"printer.local"), tcpPort(u"OTHER", 7, u"10.0.0.1"), localPort(u"COM1")})
        ASSERT_EQ(spooler.setPort(p), 0u) << narrow(p.portName);
    char16_t* list = KbxVqApi_GetPortNameListEx();
    ASSERT_NE(list, nullptr);
    std::vector<platform::PortInfo> ports;
    spooler.enumPorts(ports);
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
    EXPECT_EQ(lanText.size(), 2u);
    EXPECT_NE(std::find(lanText.begin(), lanText.end(), "TCP1\t (LAN:192.168.0.5)"), lanText.end());
    EXPECT_NE(std::find(lanText.begin(), lanText.end(), "LPR9\t (LAN:printer.local)"), lanText.end());
}

TEST(PortNameList, UsbDescriptionsComeFromTheDeviceParameters) {
    kbxtest::TempRoot root;
    const std::u16string base =
        u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const struct {
        const char16_t* device;
        DWORD port;
        std::u16string description;
    } devices[] = {{u"##?#USB#VID_1#1", 2, u"KBX576VQ"}, {u"##?#USB#VID_1#2", 1, std::u16string(200, u'd')}};
    for (const auto& d : devices) {
        platform::RegistryKey key;
        std::u16string path = base + u"\\" + d.device + u"\\#\\Device Parameters";
        ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, path, key), 0u);
        key.setDword(u"Port Number", d.port);
        key.setString(u"Port Description", d.description);
    }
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
    EXPECT_EQ(got[0].size(), 127u) << "a long description is cut at the entry's size";
    EXPECT_EQ(narrow(got[0].substr(0, 14)), "USB001\t (USB:d");
    EXPECT_EQ(narrow(got[2]), "USB003");
}

TEST(PortNameList, EveryEntryAtItsFullLengthStillLeavesRoomForTheEnd) {
    kbxtest::TempRoot root;
    std::vector<platform::PortInfo> ports;
    for (int i = 0; i < 3; ++i) {
        std::u16string name = u"USB00";
        name += char16_t(u'1' + i);
        name += std::u16string(140, u'x');
        ports.push_back(localPort(name));
    }
    const std::vector<char16_t> block = BuildPortNameList(ports);
    ASSERT_EQ(block.size(), 128u * 3 + 1);
    EXPECT_EQ(entries(block.data(), block.size()).size(), 3u);
    EXPECT_EQ(block[128 * 3 - 1], u'\0');
    EXPECT_EQ(block[128 * 3], u'\0') << "the empty entry that ends the list";
    EXPECT_TRUE(BuildPortNameList({}).empty());
}

TEST(PortNameList, NoPortsGiveNoList) {
    kbxtest::TempRoot root;
    std::vector<platform::PortInfo> ports;
    platform::spoolerBackend().enumPorts(ports);
    for (const auto& p : ports)
        platform::spoolerBackend().deletePort(p.portName);
    EXPECT_EQ(KbxVqApi_GetPortNameListEx(), nullptr);
    KbxVqApi_FreePortNameList(nullptr);
}

} // namespace
