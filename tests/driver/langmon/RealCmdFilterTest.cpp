// The real-time command filter: the worked examples, every split point of the three sequences across two
// blocks, and sequences broken by a DLE or DC3 that starts a match afresh.

#include "driver/langmon/RealCmdFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The filter rewrites bytes in place and never changes the length, so the copy taken by value is
// also the result. The state carries a half-matched sequence from one call to the next; a new
// stream starts at 0.
Bytes filtered(Bytes data, std::uint8_t& state) {
    CheckRealCmd(state, data.data(), DWORD(data.size()));
    return data;
}

struct Case {
    const char* source;
    Bytes in;
    Bytes out;
};

// Only the last byte of a complete sequence changes. A pulse is rewritten for t from 1 to 8 by
// adding 0x10, so 0x08 becomes 0x18 while 0 and 9 pass through; a clear ends in 0x73 instead of
// 0x72, a reset in 0x76 instead of 0x74.
const Case kCases[] = {
    {"pulse, t 5", {0x10, 0x14, 0x01, 0x00, 0x05}, {0x10, 0x14, 0x01, 0x00, 0x15}},
    {"pulse, t 9 is no pulse", {0x10, 0x14, 0x01, 0x01, 0x09}, {0x10, 0x14, 0x01, 0x01, 0x09}},
    {"pulse, t 0 is no pulse", {0x10, 0x14, 0x01, 0x00, 0x00}, {0x10, 0x14, 0x01, 0x00, 0x00}},
    {"pulse, t 1 and 8",
     {0x10, 0x14, 0x01, 0x02, 0x01, 0x10, 0x14, 0x01, 0x02, 0x08},
     {0x10, 0x14, 0x01, 0x02, 0x11, 0x10, 0x14, 0x01, 0x02, 0x18}},
    {"clear", {0x13, 0x28, 0x63, 0x6C, 0x72, 0x29}, {0x13, 0x28, 0x63, 0x6C, 0x73, 0x29}},
    {"reset",
     {0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13, 0x72, 0x65, 0x73, 0x65, 0x74, 0x29},
     {0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13, 0x72, 0x65, 0x73, 0x65, 0x76, 0x29}},
    {"half a reset is left",
     {0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x29},
     {0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x29}},
    {"DLE inside a clear starts a pulse",
     {0x13, 0x28, 0x10, 0x14, 0x01, 0x00, 0x03},
     {0x13, 0x28, 0x10, 0x14, 0x01, 0x00, 0x13}},
    {"DC3 inside a pulse starts a clear",
     {0x10, 0x14, 0x13, 0x28, 0x63, 0x6C, 0x72},
     {0x10, 0x14, 0x13, 0x28, 0x63, 0x6C, 0x73}},
    {"DC3 twice", {0x13, 0x13, 0x28, 0x63, 0x6C, 0x72}, {0x13, 0x13, 0x28, 0x63, 0x6C, 0x73}},
    {"plain text", {'c', 'l', 'r', 'r', 'e', 's', 'e', 't'}, {'c', 'l', 'r', 'r', 'e', 's', 'e', 't'}},
};

TEST(RealCmdFilter, WorkedExamplesInOneBlock) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        std::uint8_t state = 0;
        EXPECT_EQ(filtered(kCases[i].in, state), kCases[i].out) << "row " << i << ": " << kCases[i].source;
        // A finished or broken sequence must leave no match pending, or the next bytes of the job
        // could be rewritten by mistake.
        EXPECT_EQ(state, 0) << "row " << i;
    }
}

TEST(RealCmdFilter, EverySplitIntoTwoOrThreeBlocksGivesTheSameBytes) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Bytes& in = kCases[i].in;
        for (std::size_t a = 1; a < in.size(); ++a) {
            // With b equal to a the middle block is empty, and with b at the end the last one is,
            // so empty blocks must keep the state too. A row of five bytes gives 14 splits.
            for (std::size_t b = a; b <= in.size(); ++b) {
                std::uint8_t state = 0;
                Bytes out = filtered(Bytes(in.begin(), in.begin() + std::ptrdiff_t(a)), state);
                // The three calls have to run in stream order, as each goes on from the state the
                // one before it left.
                const Bytes mid =
                    filtered(Bytes(in.begin() + std::ptrdiff_t(a), in.begin() + std::ptrdiff_t(b)), state);
                const Bytes end = filtered(Bytes(in.begin() + std::ptrdiff_t(b), in.end()), state);
                out.insert(out.end(), mid.begin(), mid.end());
                out.insert(out.end(), end.begin(), end.end());
                EXPECT_EQ(out, kCases[i].out) << "row " << i << " split at " << a << " and " << b;
            }
        }
    }
}

TEST(RealCmdFilter, AResetWhoseSecondDc3EndsABlockIsRewrittenInTheNext) {
    std::uint8_t state = 0;
    // The first block is already handed back when the match completes, so the state alone must
    // remember the eight matched bytes.
    const Bytes first = filtered({'x', 0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13}, state);
    EXPECT_EQ(first, (Bytes{'x', 0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13}));
    EXPECT_EQ(filtered({0x72, 0x65, 0x73, 0x65, 0x74}, state), (Bytes{0x72, 0x65, 0x73, 0x65, 0x76}));
    // A DC3 that ends a block after half a reset may also start a clear.
    state = 0;
    filtered({0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13}, state);
    // The last DC3 was both the eighth byte of a reset and the first of a clear; 0x28 settles it
    // as a clear, so the final 0x72 becomes 0x73.
    EXPECT_EQ(filtered({0x28, 0x63, 0x6C, 0x72}, state), (Bytes{0x28, 0x63, 0x6C, 0x73}));
}

} // namespace
