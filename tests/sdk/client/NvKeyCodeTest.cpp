// The key-code list of the printer's logos comes in ASCII frames (02, a block, 00): blocks of kind 0x41 are
// acknowledged and followed by more, the block of kind 0x40 ends the list. What the collection keeps, what
// it answers and which bytes go back to the printer, for lists that fill the collection exactly or overflow
// it, against printer replies played by the test.

#include "sdk/client/ApiObj.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// One ASCII frame whose block (kind byte, keys, closing 00) is `length` bytes long.
Bytes frame(BYTE kind, DWORD length) {
    Bytes f{0x02, kind};
    f.insert(f.end(), length - 2, 0x4B);
    f.push_back(0x00);
    return f;
}

struct Row {
    const char* what;
    std::vector<Bytes> replies; // the first reply, then the reply to each acknowledgement that reads
    DWORD outSize;
    DWORD result;
    DWORD needed;
    Bytes sent; // the single bytes that went back to the printer
};

TEST(SdkNvKeyCode, BlocksAreCollectedUpToTheCollectionsSize) {
    const Row rows[] = {
        {"a last block that fills the collection exactly", {frame(0x40, 0x5000)}, 0x5000, 0, 0x5000, {0x06}},
        {"a last block one byte larger", {frame(0x40, 0x5001)}, 0x5000, 122, 0, {0x18}},
        {"two blocks", {frame(0x41, 100), frame(0x40, 50)}, 0x5000, 0, 150, {0x06, 0x06}},
        {"a first block that leaves no room", {frame(0x41, 0x5000)}, 0x5000, 122, 0, {0x18}},
        {"a last block that fills the rest exactly",
         {frame(0x41, 0x4000), frame(0x40, 0x1000)},
         0x5000,
         0,
         0x5000,
         {0x06, 0x06}},
        {"the caller's buffer is smaller than the list", {frame(0x40, 200)}, 100, 122, 200, {0x06}},
        {"a block of an unknown kind", {frame(0x42, 10)}, 0x5000, 13, 0, {}},
    };
    for (const Row& row : rows) {
        std::deque<Bytes> later(row.replies.begin() + 1, row.replies.end());
        std::vector<BYTE> reply(65535);
        DWORD got = DWORD(row.replies.front().size());
        std::copy(row.replies.front().begin(), row.replies.front().end(), reply.begin());
        Bytes sent;
        auto exchange = [&](BYTE byte, bool read) -> DWORD {
            sent.push_back(byte);
            got = 0;
            if (read && !later.empty()) {
                std::copy(later.front().begin(), later.front().end(), reply.begin());
                got = DWORD(later.front().size());
                later.pop_front();
            }
            return 0;
        };
        Bytes out(row.outSize);
        DWORD needed = 0;
        EXPECT_EQ(CollectNvKeyCodeBlocks(1, reply, got, exchange, out.data(), row.outSize, &needed),
                  row.result)
            << row.what;
        EXPECT_EQ(needed, row.needed) << row.what;
        EXPECT_EQ(sent, row.sent) << row.what;
        if (row.result == 0) {
            EXPECT_EQ(out[0], row.replies.front()[1])
                << row.what << ": the collection starts with the first block";
            EXPECT_EQ(out[row.needed - 1], 0x00) << row.what << ": and ends with the last block's 00";
        }
    }
}

} // namespace
