// The RFCOMM channel read from the attribute lists of an SDP ServiceSearchAttribute answer, with the serial
// port record of a printer decoded by hand (Bluetooth Core, SDP data elements) and its malformed cousins.

#include "setup/discovery/RfcommLinks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A record's attribute list holding only the protocol descriptor list (attribute 0x0004).
Bytes listsWith(const Bytes& protocols) {
    Bytes pair = {0x09, 0x00, 0x04};
    pair.insert(pair.end(), protocols.begin(), protocols.end());
    Bytes record = {0x35, std::uint8_t(pair.size())};
    record.insert(record.end(), pair.begin(), pair.end());
    Bytes lists = {0x35, std::uint8_t(record.size())};
    lists.insert(lists.end(), record.begin(), record.end());
    return lists;
}

TEST(RfcommLinks, TheChannelOfTheProtocolDescriptorList) {
    // {L2CAP}, {RFCOMM, channel}: the serial port profile's descriptor.
    const Bytes l2cap = {0x35, 0x03, 0x19, 0x01, 0x00};
    const auto protocols = [&](const Bytes& rfcomm) {
        Bytes list = {0x35, std::uint8_t(l2cap.size() + rfcomm.size())};
        list.insert(list.end(), l2cap.begin(), l2cap.end());
        list.insert(list.end(), rfcomm.begin(), rfcomm.end());
        return list;
    };
    Bytes uuid128 = {0x35, 0x13, 0x1C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x10, 0x00,
                     0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB, 0x08, 0x05};
    Bytes wide = listsWith(protocols({0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02}));
    // The same list with the outer sequence's length in two bytes (size index 6).
    wide[0] = 0x36;
    wide.insert(wide.begin() + 1, 0x00);
    struct Case {
        Bytes lists;
        std::uint8_t channel;
        const char* source;
    } const cases[] = {
        {listsWith(protocols({0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02})), 2,
         "16-bit RFCOMM UUID, channel 2"},
        {listsWith(protocols({0x35, 0x07, 0x1A, 0x00, 0x00, 0x00, 0x03, 0x08, 0x0B})), 11, "32-bit UUID"},
        {listsWith(protocols(uuid128)), 5, "128-bit UUID of the base form"},
        {wide, 2, "a two-byte sequence length"},
        {listsWith(protocols({0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x00})), 0, "channel 0 is none"},
        {listsWith(protocols({0x35, 0x05, 0x19, 0x00, 0x05, 0x08, 0x02})), 0, "another protocol (0x0005)"},
        {listsWith(protocols({0x35, 0x05, 0x19, 0x00, 0x03, 0x09, 0x00, 0x02})), 0, "a 16-bit channel value"},
        {listsWith(l2cap), 0, "no RFCOMM entry"},
        {{0x35, 0x40, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02}, 0, "a sequence longer than the answer"},
        {{0x37, 0xFF, 0xFF, 0xFF, 0xFF}, 0, "a four-byte length past the end"},
        {{}, 0, "nothing"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(setupdisc::RfcommChannelOfAttributes(cases[i].lists), cases[i].channel)
            << "row " << i << ": " << cases[i].source;
}

} // namespace
