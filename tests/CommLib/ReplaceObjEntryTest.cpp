// The replacement table of a label-service request: its stored layout, the client's packing of the table and
// the data behind it, and the service's taking them out into buffers of its own.

#include "CommLib/ReplaceObjEntry.h"

#include "StoredBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Two entries with data (a text of entry 0, barcode data of entry 5) and one without (entry 9).
struct Request {
    ReplaceObjTable table{};
    std::vector<BYTE> text = {'A', 0, 'B', 0, 0, 0}; // u"AB" with its NUL
    std::vector<BYTE> barcode = {'1', 0, 0, 0};
    ReplaceObjData data{};

    Request() {
        table[0] = {0, kReplaceText, 3, static_cast<DWORD>(text.size()), 0};
        table[5] = {0, kReplaceBarcodeData, 7, static_cast<DWORD>(barcode.size()), 0};
        table[9] = {0, kReplaceImageFile, 8, 0, 0};
        data[0] = text.data();
        data[5] = barcode.data();
    }
    static constexpr DWORD kPacked = 480 + 6 + 4;
};

} // namespace

TEST(ReplaceObjEntry, FieldsSitAtTheirStoredOffsets) {
    // Hand layout: reserved, kind and 3 zero bytes, object id, data size, the writer's address.
    const ReplaceObjEntry e{0, kReplaceImageFile, 0x01020304, 6, 0x1122334455667788};
    BYTE stored[24];
    std::fill(std::begin(stored), std::end(stored), BYTE{0xEE});
    e.write(stored);
    EXPECT_EQ(hex(stored, 24), "00 00 00 00 02 00 00 00 04 03 02 01 06 00 00 00 88 77 66 55 44 33 22 11");
    const ReplaceObjEntry back = ReplaceObjEntry::read(stored);
    EXPECT_EQ(back.byKind, kReplaceImageFile);
    EXPECT_EQ(back.dwObjectId, 0x01020304u);
    EXPECT_EQ(back.dwDataSize, 6u);
    EXPECT_EQ(back.qwDataAddress, 0x1122334455667788u);
}

TEST(ReplaceObjEntry, ClientWritesTheTableThenTheDataInEntryOrder) {
    // Edge case: 20 empty entries write exactly 480 bytes.
    const ReplaceObjTable empty{};
    const ReplaceObjData none{};
    std::vector<BYTE> area(480, 0xEE);
    EXPECT_EQ(LabelObjReplaceData(area.data(), 480, &empty, &none), 480u);
    EXPECT_EQ(area, std::vector<BYTE>(480, 0));

    const Request r;
    area.assign(600, 0xEE);
    ASSERT_EQ(LabelObjReplaceData(area.data(), 600, &r.table, &r.data), Request::kPacked);
    EXPECT_EQ(hex(area.data(), 24),
              "00 00 00 00 01 00 00 00 03 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(area.data() + 5 * 24, 24),
              "00 00 00 00 03 00 00 00 07 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(area.data() + 480, 11), "41 00 42 00 00 00 31 00 00 00 EE")
        << "entry 0's data, then entry 5's, right behind the table";
}

TEST(ReplaceObjEntry, ClientRefusesWhatDoesNotFitAndWritesNothing) {
    const Request r;
    struct Row {
        const char* what;
        DWORD room;
        DWORD expected;
    };
    const Row rows[] = {
        {"one byte to spare behind the data", Request::kPacked + 1, Request::kPacked},
        {"the data fills the room, leaving none for a terminator", Request::kPacked, 0},
        {"one byte short of the last entry's data", Request::kPacked - 1, 0},
        {"no room for the table", 479, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<BYTE> area(600, 0xEE);
        EXPECT_EQ(LabelObjReplaceData(area.data(), rows[i].room, &r.table, &r.data), rows[i].expected)
            << "row " << i << ": " << rows[i].what;
        if (rows[i].expected == 0) {
            EXPECT_EQ(area, std::vector<BYTE>(600, 0xEE)) << "row " << i << ": nothing written";
        }
    }
    ReplaceObjData missing = r.data;
    missing[5] = nullptr;
    std::vector<BYTE> area(600);
    EXPECT_EQ(LabelObjReplaceData(area.data(), 600, &r.table, &missing), 0u) << "a size without data";
    EXPECT_EQ(LabelObjReplaceData(static_cast<BYTE*>(nullptr), 600, &r.table, &r.data), 0u);
    EXPECT_EQ(LabelObjReplaceData(area.data(), 600, nullptr, &r.data), 0u);
}

TEST(ReplaceObjEntry, ServiceTakesTheEntriesIntoItsOwnBuffers) {
    const Request r;
    std::vector<BYTE> area(600, 0);
    ASSERT_EQ(LabelObjReplaceData(area.data(), 600, &r.table, &r.data), Request::kPacked);

    ReplaceObjTable table{};
    ReplaceObjBuffers buffers{};
    buffers[3] = {1, 2, 3}; // left from the previous request
    table[3] = {0, kReplaceText, 1, 3, 0};
    ASSERT_EQ(LabelObjReplaceData(area.data(), 600, &table, &buffers), Request::kPacked);
    EXPECT_EQ(buffers[0], r.text);
    EXPECT_EQ(buffers[5], r.barcode);
    EXPECT_TRUE(buffers[3].empty()) << "the previous request's buffer is freed";
    EXPECT_EQ(table[3].dwDataSize, 0u);
    EXPECT_EQ(table[9].byKind, kReplaceImageFile);
    EXPECT_TRUE(buffers[9].empty());
    EXPECT_EQ(table[5].dwObjectId, 7u);
    EXPECT_EQ(table[5].qwDataAddress, reinterpret_cast<std::uintptr_t>(buffers[5].data()))
        << "the address field names the service's own buffer";
}

TEST(ReplaceObjEntry, ServiceRefusesDataBeyondTheAreaAndKeepsNothing) {
    const Request r;
    std::vector<BYTE> area(600, 0);
    ASSERT_EQ(LabelObjReplaceData(area.data(), 600, &r.table, &r.data), Request::kPacked);
    struct Row {
        const char* what;
        DWORD available;
        DWORD expected;
    };
    const Row rows[] = {
        {"the data ends at the area's end", Request::kPacked, Request::kPacked},
        {"the last entry's data passes the area's end", Request::kPacked - 1, 0},
        {"the table passes the area's end", 479, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ReplaceObjTable table{};
        ReplaceObjBuffers buffers{};
        EXPECT_EQ(LabelObjReplaceData(area.data(), rows[i].available, &table, &buffers), rows[i].expected)
            << "row " << i << ": " << rows[i].what;
        if (rows[i].expected == 0) {
            for (std::size_t e = 0; e < kReplaceObjEntryCount; ++e) {
                EXPECT_TRUE(buffers[e].empty()) << "row " << i << ", entry " << e;
                EXPECT_EQ(table[e].dwDataSize, 0u) << "row " << i << ", entry " << e;
            }
        }
    }
    // A size field near 4 GiB must not wrap the bounds check.
    ReplaceObjEntry huge{0, kReplaceText, 1, 0xFFFFFFF0u, 0};
    huge.write(area.data());
    ReplaceObjTable table{};
    ReplaceObjBuffers buffers{};
    EXPECT_EQ(LabelObjReplaceData(area.data(), 600, &table, &buffers), 0u);
    EXPECT_EQ(LabelObjReplaceData(static_cast<const BYTE*>(nullptr), 600, &table, &buffers), 0u);
    EXPECT_EQ(LabelObjReplaceData(static_cast<const BYTE*>(area.data()), 600, &table, nullptr), 0u);
}
