#include "platform/win32/ByteOrder.h"
#include "platform/win32/Hex.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ByteOrder, LittleEndianFieldsStayInsideTheirBuffer) {
    std::vector<std::uint8_t> b(10, 0);
    putU16(b, 0, 0x1234);
    putU32(b, 2, 0xA1B2C3D4);
    putU32(b, 8, 0x55667788); // two bytes fit, two are dropped
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0x88, 0x77}));
    EXPECT_EQ(getU32(b, 2), 0xA1B2C3D4u);
    EXPECT_EQ(getU32(b, 8), 0x7788u) << "bytes beyond the buffer read as zero";
    EXPECT_EQ(getI16(b, 2), std::int16_t(0xC3D4));
    std::uint8_t q[8];
    putU64(q, 0, 0x0102030405060708ull);
    EXPECT_EQ(q[0], 0x08);
    EXPECT_EQ(getU64(q, 0), 0x0102030405060708ull);
    EXPECT_EQ(utf16FromLe(utf16leBytes(u"K\u00e9\u4e2d")), u"K\u00e9\u4e2d");
    EXPECT_EQ(utf16leBytes(u"A\u20ac"), (std::vector<std::uint8_t>{0x41, 0, 0xAC, 0x20}));
}

TEST(Hex, BytesAsTextAndBack) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x7f, 0xab, 0xFF};
    EXPECT_EQ(toHex(bytes), "007fabff");
    EXPECT_EQ(toHex(bytes, HexCase::Upper), "007FABFF");
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(fromHex(std::string_view("007FabfF"), out));
    EXPECT_EQ(out, bytes);
    EXPECT_TRUE(fromHex(std::u16string_view(u"007fABff"), out));
    EXPECT_EQ(out, bytes);
    for (const char* bad : {"0", "0g", "  ", "0x1F"}) {
        EXPECT_FALSE(fromHex(std::string_view(bad), out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

} // namespace
