// The discovery request and reply, the broadcast addresses of a pass and the address check of typed and
// discovered addresses.

#include "platform/lan/LanDiscovery.h"
#include "EmulatorDiscovery.h"
#include "setup/discovery/UtilTcp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace setupdisc;
using namespace platform;

namespace {

// A reply with the given length, magic and command, and texts at their offsets.
std::vector<std::uint8_t> reply(std::size_t size, const char* mac, const char* address, const char* name,
                                std::uint8_t command = 0x88, char magic0 = 'D') {
    // The buffer has at least 128 bytes while it is filled, whatever size is asked for, so the
    // texts can be copied to their fixed offsets without running past the end. The longest one, a
    // name of 40 characters at 57, ends at 97.
    std::vector<std::uint8_t> r(std::max<std::size_t>(size, 128), 0);
    const auto request = LanDiscoveryRequest();
    // The reply starts as a copy of the request's 13 bytes; the magic and the command are then
    // written over it, so a row that changes one of them differs from a good reply in that byte
    // alone.
    std::memcpy(r.data(), request.data(), request.size());
    r[0] = static_cast<std::uint8_t>(magic0);
    r[6] = command;
    // Copies the characters without their zero byte; an end mark comes only from the zeros already
    // in the buffer. A device address of 12 characters fills 29 to 40 and touches the address at
    // 41, and an address of 16 fills 41 to 56 and touches the name at 57, so a reader has to stop
    // at the field's length too.
    auto put = [&](std::size_t at, const char* text) { std::memcpy(r.data() + at, text, std::strlen(text)); };
    put(29, mac);
    put(41, address);
    put(57, name);
    // The cut comes last. With size 13 only the copied header is left and all three texts are
    // gone; with size 12 the header itself is one byte short.
    r.resize(size);
    return r;
}

TEST(LanDiscoveryTest, RequestIsTheThirteenBytesOfTheWireFormat) {
    const std::vector<std::uint8_t> expected = {0x44, 0x4E, 0x4C, 0x00, 0x00, 0xC0, 0x88,
                                                0x00, 0x00, 0x00, 0x00, 0x73, 0x00};
    const auto request = LanDiscoveryRequest();
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
}

// The limit lies between 12 and 13 bytes: a complete header is enough, and a text beyond the
// datagram's end reads as empty instead of making the reply invalid. Overlong texts are cut,
// control characters replaced one for one, and the device address gets a colon after every two
// characters as far as they go.
TEST(LanDiscoveryTest, RepliesAreReadAtTheirOffsetsAndCheckedBeforeUse) {
    const std::string longName(40, 'N');
    struct Row {
        const char* what;
        std::vector<std::uint8_t> datagram;
        bool taken;
        std::u16string name, address, mac;
    } rows[] = {
        {"a full reply", reply(128, "001B44113AB7", "192.0.2.10", "KBX576VQ"), true, u"KBX576VQ",
         u"192.0.2.10", u"00:1B:44:11:3A:B7"},
        {"exactly 13 bytes: every text empty", reply(13, "001B44113AB7", "1.2.3.4", "X"), true, u"", u"",
         u""},
        {"12 bytes", reply(12, "", "", ""), false, u"", u"", u""},
        {"another magic", reply(128, "001B44113AB7", "192.0.2.10", "P", 0x88, 'X'), false, u"", u"", u""},
        {"another command", reply(128, "001B44113AB7", "192.0.2.10", "P", 0x40), false, u"", u"", u""},
        {"address of 16 characters without a zero byte is cut to 15",
         reply(128, "001B44113AB7", "1234567890123456", "P"), true, u"P", u"123456789012345",
         u"00:1B:44:11:3A:B7"},
        {"name cut to 31 characters", reply(128, "001B44113AB7", "192.0.2.1", longName.c_str()), true,
         std::u16string(31, u'N'), u"192.0.2.1", u"00:1B:44:11:3A:B7"},
        {"control characters of name and address shown as '?'",
         reply(128, "00\n", "10.0.0.1\r\n", "Bad\x1b[2Jname"), true, u"Bad?[2Jname", u"10.0.0.1??", u"00:?"},
        {"a short device address ends at its first missing character", reply(128, "00112", "10.0.0.2", "P"),
         true, u"P", u"10.0.0.2", u"00:11:2"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        const auto parsed = ParseLanDiscoveryReply(r.datagram);
        // This has to be an ASSERT: if the parser refused a row that should be taken, the loop
        // would otherwise skip it without comparing any text.
        ASSERT_EQ(parsed.has_value(), r.taken) << "row " << i << ": " << r.what;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->name, r.name) << "row " << i << ": " << r.what;
        EXPECT_EQ(parsed->address, r.address) << "row " << i << ": " << r.what;
        EXPECT_EQ(parsed->mac, r.mac) << "row " << i << ": " << r.what;
    }
}

TEST(LanDiscoveryTest, TheEmulatorsAnswerReadsAsItsNameAddressAndDeviceAddress) {
    const auto request = LanDiscoveryRequest();
    const auto answer = kbxfixture::EmulatorDiscovery::answer(request, "127.0.0.9", {});
    ASSERT_EQ(answer.size(), 128u);
    // 115 is 0x73, the value that the request carries at the same offset, 11.
    EXPECT_EQ(answer[11], 115);
    const auto parsed = ParseLanDiscoveryReply(answer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, u"KBX576VQ");
    EXPECT_EQ(parsed->address, u"127.0.0.9");
    EXPECT_EQ(parsed->mac, u"00:1B:44:11:3A:B7");
    // Anything but the request gets no answer.
    auto other = std::vector<std::uint8_t>(request.begin(), request.end());
    // Offset 6 is the command byte, the same one that reply() sets. The other twelve bytes stay as
    // in the request, so the empty answer is due to the command alone.
    other[6] = 0x40;
    EXPECT_TRUE(kbxfixture::EmulatorDiscovery::answer(other, "127.0.0.9", {}).empty());
}

constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(LanDiscoveryTest, BroadcastAddressesOfTheSubnets) {
    // Worked examples: a /24 and a /20 subnet, a prefix of 32 and loopback skipped.
    const std::vector<InterfaceAddress> interfaces = {
        {ip(127, 0, 0, 1), 8},     {ip(192, 0, 2, 0), 24}, {ip(10, 1, 16, 0), 20},
        {ip(198, 51, 100, 7), 32}, {ip(10, 9, 8, 7), 0},
    };
    EXPECT_EQ(BroadcastAddressesOf(interfaces, 10),
              (std::vector<std::uint32_t>{ip(192, 0, 2, 255), ip(10, 1, 31, 255), 0xFFFFFFFFu}));
    // Twelve equal interfaces give ten results and not one: the limit cuts the list, and equal
    // addresses are not merged.
    std::vector<InterfaceAddress> many(12, {ip(192, 0, 2, 1), 24});
    EXPECT_EQ(BroadcastAddressesOf(many, CUtilTcp::kMaxBroadcastAddresses).size(), 10u);
}

// The listening sockets that take a connection to an address's print port, from the kernel's tables: bound
// to it, to its IPv4-mapped form or to a wildcard; not other addresses, ports, or states.
TEST(LanDiscoveryTest, TheListenersOfAPortAreReadFromTheKernelsTables) {
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0102007F:238C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 11 1\n"
        "   1: 00000000:238C 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 12 1\n"
        "   2: 0202007F:238C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002        0 13 1\n"
        "   3: 0102007F:238D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1003        0 14 1\n"
        "   4: 0102007F:238C 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1004        0 15 1\n"
        "   5: garbage\n";
    // The owners come in table order, with the socket bound to the address and the wildcard both
    // counted; uid 0 is a real owner here and not a mark for "none".
    EXPECT_EQ(TcpListenerOwners(tcp, ip(127, 0, 2, 1), 9100), (std::vector<unsigned>{1001, 0}));
    EXPECT_EQ(TcpListenerOwners(tcp, ip(127, 0, 9, 9), 9100), (std::vector<unsigned>{0})) << "the wildcard";
    const std::string tcp6 = "  sl  local_address                         remote_address                     "
                             "   st tx_queue rx_queue "
                             "tr tm->when retrnsmt   uid  timeout inode\n"
                             "   0: 00000000000000000000000000000000:238C "
                             "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                             "00:00000000 00000000  2001        0 21 1\n"
                             "   1: 0000000000000000FFFF00000102007F:238C "
                             "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                             "00:00000000 00000000  2002        0 22 1\n"
                             "   2: 00000000000000000000000001000000:238C "
                             "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                             "00:00000000 00000000  2003        0 23 1\n";
    EXPECT_EQ(TcpListenerOwners(tcp6, ip(127, 0, 2, 1), 9100), (std::vector<unsigned>{2001, 2002}));
    EXPECT_TRUE(TcpListenerOwners("", ip(127, 0, 2, 1), 9100).empty());
}

// Accepted are exactly four decimal parts from 0 to 255 without leading zeros, although a lone 0
// is fine. Nothing may follow the last part, not even a blank, and a null text is refused like an
// empty one.
TEST(LanDiscoveryTest, AddressCheck) {
    const struct {
        const char16_t* text;
        bool valid;
    } rows[] = {
        {u"192.168.0.100", true},
        {u"0.0.0.0", true},
        {u"255.255.255.255", true},
        {u"1.2.3.256", false},
        {u"1.2.3.01", false},
        {u"1.2.3", false},
        {u"1.2.3.4.5", false},
        {u"1..3.4", false},
        {u"1.2.3.a", false},
        {u"", false},
        {nullptr, false},
        {u"1.2.3.4 ", false},
        {u"0001.2.3.4", false},
        {u"1.2.3.4\\x", false},
        {u"100.100.100.1000", false}, // 16 characters: refused whole, not read by its first 15
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CUtilTcp::CheckTcpPortParam(rows[i].text), rows[i].valid) << "row " << i;
}

} // namespace
