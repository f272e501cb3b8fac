// The head and the bitmap description of the label-service channel: their stored layouts, byte by byte.

#include "CommLib/LabelBitmapInfo.h"
#include "CommLib/LabelRequestHeader.h"

#include "StoredBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

TEST(LabelRequestHeader, FieldsSitAtTheirStoredOffsets) {
    LabelRequestHeader h;
    h.dwWritten = 1;
    h.dwResult = LabelRequestHeader::kNoResult;
    h.dwLength = 0x00010203;
    h.dwLabelTypeId = 40001; // 0x9C41
    h.setPrinterName(u"VQ");
    std::array<BYTE, 544> stored;
    stored.fill(0xEE);
    h.write(stored.data());
    // Hand layout: written flag, result, length, label type id, then the name as UTF-16 with its NUL.
    EXPECT_EQ(hex(stored.data(), 22), "01 00 00 00 FF FF FF FF 03 02 01 00 41 9C 00 00 56 00 51 00 00 00");
    for (std::size_t i = 22; i < stored.size(); ++i)
        ASSERT_EQ(stored[i], 0) << "offset " << i << ": the name's other places are zero";

    // A reply carries the name place by place, whatever follows its NUL.
    stored[200] = 0x7A;
    const LabelRequestHeader back = LabelRequestHeader::read(stored.data());
    EXPECT_EQ(back.dwLength, 0x00010203u);
    EXPECT_EQ(back.dwLabelTypeId, 40001u);
    EXPECT_EQ(back.printerName(), u"VQ");
    std::array<BYTE, 544> again{};
    back.write(again.data());
    EXPECT_EQ(again, stored);
}

TEST(LabelRequestHeader, APrinterNameKeepsAtMost259Characters) {
    struct Row {
        std::size_t length;
        std::size_t kept;
    } const rows[] = {{0, 0}, {259, 259}, {260, 259}, {400, 259}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        LabelRequestHeader h;
        h.setPrinterName(std::u16string(rows[i].length, u'p'));
        EXPECT_EQ(h.printerName().size(), rows[i].kept) << "row " << i;
        EXPECT_EQ(h.szPrinterName[259], 0) << "row " << i << ": the 260th place is the NUL";
    }
}

TEST(LabelBitmapInfo, FieldsSitAtTheirStoredOffsets) {
    LabelBitmapInfo info;
    info.bmWidth = 384;
    info.bmHeight = 0x1234;
    info.bmWidthBytes = 48;
    info.qwBits = 0x1122334455667788;
    std::array<BYTE, 32> stored;
    stored.fill(0xEE);
    info.write(stored.data());
    // Hand layout: type 0, width, height, bytes per row, planes 1 and 2 zero bytes, bits per pixel 1 and 2
    // zero bytes, the writer's address.
    EXPECT_EQ(hex(stored.data(), 32), "00 00 00 00 80 01 00 00 34 12 00 00 30 00 00 00 "
                                      "01 00 00 00 01 00 00 00 88 77 66 55 44 33 22 11");
    const LabelBitmapInfo back = LabelBitmapInfo::read(stored.data());
    EXPECT_EQ(back.bmWidth, 384);
    EXPECT_EQ(back.bmHeight, 0x1234);
    EXPECT_EQ(back.bmWidthBytes, 48);
    EXPECT_EQ(back.bmPlanes, 1);
    EXPECT_EQ(back.bmBitsPixel, 1);
    EXPECT_EQ(back.qwBits, 0x1122334455667788u);
}
