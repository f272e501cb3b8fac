// The response filters on the worked examples: framed ASCII and HEX responses, scanner frames, byte masks,
// the status value of a block.

#include "sdk/client/RespFilter.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<BYTE>;

TEST(RespFilter, SelectorsTakeTheirResponse) {
    struct Row {
        sdk::CmdRespSelector selector;
        Bytes input;
        DWORD result;
        Bytes output;
    };
    const Row rows[] = {
        {{0, 0xFF, 0x02}, {0x41, 0x42, 0x02, 0x4B, 0x43, 0x31, 0x00}, 0, {0x4B, 0x43, 0x31, 0x00}},
        {{0, 0xFF, 0x0E}, {0x0E, 0xE3, 0xF1, 0xE0, 0xFF, 0x00}, 0, {0x13, 0xF0}},
        {{0, 0xFF, 0x2E}, {0x12, 0x20, 0x00}, 0, {0x20}},
        {{0, 0xFF, 0x2E}, {0x12, 0x3E, 0xE1}, 996, {}},
        {{0, 0xFF, 0x2E}, {0x12}, 996, {}},
        {{4, 0xE0, 0xC0}, {0x00, 0xC1, 0xC2, 0x05, 0xC3}, 0, {0xC1, 0xC2}},
        {{0, 0xE0, 0xC0}, {0x00, 0x05}, 30, {}},
        {{0, 0xFF, 0x0E}, {0x0E, 0xE3, 0x13, 0x00}, 30, {}}, // a HEX pair whose second byte is not Fx
        {{0, 0xFF, 0x02}, {0x02, 0x41, 0x42}, 30, {}},       // no ending zero
        {{0, 0xFF, 0x12}, {0x10, 0x32, 0x41, 0x00}, 0, {0x41, 0x00}}, // customer display, ASCII
        {{0, 0xFF, 0x12}, {0x10, 0x33, 0x41, 0x00}, 30, {}},
        {{0, 0xFF, 0x12}, {0x41, 0x42}, 30, {}},
        {{0, 0, 0}, {0x00, 0x01, 0xFF}, 0, {0x00, 0x01, 0xFF}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Bytes in = rows[i].input;
        Bytes out(16, 0xAA);
        DWORD needed = 0;
        const DWORD r = FilterRespData(rows[i].selector, in.data(), DWORD(in.size()), out.data(),
                                       DWORD(out.size()), &needed, nullptr);
        EXPECT_EQ(r, rows[i].result) << "row " << i;
        if (r == 0) {
            EXPECT_EQ(needed, rows[i].output.size()) << "row " << i;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + needed), rows[i].output) << "row " << i;
        }
    }
}

TEST(RespFilter, ASmallBufferTellsTheSizeAndInPlaceWorks) {
    Bytes in = {0x02, 0x41, 0x42, 0x43, 0x00};
    BYTE out[2];
    DWORD needed = 0;
    EXPECT_EQ(FilterRespData({0, 0xFF, 0x02}, in.data(), DWORD(in.size()), out, 2, &needed, nullptr), 122u);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(FilterRespData({0, 0xFF, 0x02}, in.data(), DWORD(in.size()), in.data(), DWORD(in.size()),
                             &needed, nullptr),
              0u);
    EXPECT_EQ(Bytes(in.begin(), in.begin() + needed), (Bytes{0x41, 0x42, 0x43, 0x00}));
}

TEST(RespFilter, ScannerFramesAndStatus) {
    struct Row {
        Bytes input;
        DWORD result;
        LONG length;
        Bytes data;
    };
    const Row rows[] = {
        {{0x12, 0x3E, 0xEE, 0xFF, 0xE1, 0xF4, 0xE2, 0xF4, 0x00, 0x12, 0x3E, 0xEF, 0xFF, 0xE3, 0xF4, 0x00},
         0,
         3,
         {0x41, 0x42, 0x43}},
        {{0x12, 0x21, 0x00}, 0, 0, {}},
        {{0x12, 0x20, 0x00}, 0, -1, {}},
        {{0x55, 0x12, 0x3E, 0xEF, 0xFF, 0xE1}, 996, 0, {}},
        {{0x55}, 232, 0, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const BYTE* in = rows[i].input.data();
        DWORD count = DWORD(rows[i].input.size());
        Bytes out(64);
        LONG length = LONG(out.size());
        const DWORD r = ConvertRawDataToScnValue(&in, &count, out.data(), &length);
        EXPECT_EQ(r, rows[i].result) << "row " << i;
        if (r == 0) {
            EXPECT_EQ(length, rows[i].length) << "row " << i;
            if (length > 0) {
                EXPECT_EQ(Bytes(out.begin(), out.begin() + length), rows[i].data) << "row " << i;
            }
        }
    }
    // An incomplete frame uses up the input; the caller keeps the bytes from the step's start.
    const Bytes split = {0x55, 0x12, 0x3E, 0xEF, 0xFF, 0xE1};
    const BYTE* in = split.data();
    DWORD count = DWORD(split.size());
    Bytes out(64);
    LONG length = 64;
    ASSERT_EQ(ConvertRawDataToScnValue(&in, &count, out.data(), &length), 996u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(in, split.data() + split.size());
}

TEST(RespFilter, StatusValueFromABlock) {
    const BYTE block[8] = {0xC1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8};
    DWORD value = 0;
    DWORD size = 4;
    ASSERT_EQ(ConvertRawAsbToAsbValue(&value, &size, block, 8), 0u);
    EXPECT_EQ(value, 0x87654321u);
    size = 3;
    EXPECT_EQ(ConvertRawAsbToAsbValue(&value, &size, block, 8), 122u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(ConvertRawAsbToAsbValue(&value, &size, block, 7), 1235u);
}
