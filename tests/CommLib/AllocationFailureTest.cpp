// Running out of memory: every allocation that a barcode command makes is failed in turn, and each failure
// must come back as the out-of-memory result, never as an exception. The program's operator new is
// replaced for this; it fails only while a test has armed it, on the arming thread.

#include "DeviceTestSupport.h"

#include "CommLib/BarcodeData.h"

#include "ReplacedNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

thread_local long t_failAfter = -1; // allocations left before the failing one; -1: off
thread_local bool t_failed = false;

} // namespace

bool kbxtest::failAllocation(std::size_t) {
    if (t_failAfter >= 0 && t_failAfter-- == 0) {
        t_failed = true;
        return true;
    }
    return false;
}

namespace {

using kbxtest::setting1D;
using kbxtest::setting2D;

// Calls step with its n-th allocation failing, for n = 0, 1, ... until a call makes no allocation fail;
// check judges each call (failed: whether an allocation was failed in it). The number of failed calls.
int failEachAllocationInTurn(const std::function<void()>& step,
                             const std::function<void(bool failed)>& check) {
    int failures = 0;
    for (long n = 0; n < 100000; ++n) {
        t_failed = false;
        t_failAfter = n;
        step();
        t_failAfter = -1;
        check(t_failed);
        if (!t_failed)
            return failures;
        ++failures;
    }
    ADD_FAILURE() << "the step never ran without a failed allocation";
    return failures;
}

} // namespace

TEST(BarcodeOutOfMemory, EveryFailedAllocationIsTheOutOfMemoryResult) {
    struct Row {
        const char* what;
        bool twoD;
        BarcodeFontSetting s1;
        Barcode2DFontSetting s2;
        std::u16string text;
    };
    BarcodeFontSetting hex = setting1D(0);
    hex.hexInput = 1;
    const Row rows[] = {
        {"UPC-A", false, setting1D(0), {}, u"01234567890"},
        {"CODE128 and its conversion buffer", false, setting1D(7), {}, u"{Babc"},
        {"CODE93 and its conversion buffer", false, setting1D(8), {}, u"abc"},
        {"hexadecimal text", false, hex, {}, u"3031323334353637383930"},
        {"QR Code", true, {}, setting2D(0), u"QR data"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        std::vector<BYTE> command;
        DWORD size = 0;
        BOOL ok = FALSE;
        DWORD error = 0;
        bool threw = false;
        auto step = [&] {
            command.clear();
            size = 0;
            SetLastError(0);
            try {
                ok = GetBarcodeCommand(r.twoD ? nullptr : &r.s1, r.twoD ? &r.s2 : nullptr, r.text.c_str(),
                                       static_cast<DWORD>(r.text.size()), &command, &size);
            } catch (...) {
                threw = true;
            }
            error = GetLastError();
        };
        std::vector<BYTE> expected;
        const int failures = failEachAllocationInTurn(step, [&](bool failed) {
            EXPECT_FALSE(threw) << "row " << i << " (" << r.what << "): an exception left the call";
            threw = false;
            if (!failed) {
                EXPECT_TRUE(ok) << "row " << i;
                expected = command;
            } else if (!ok) {
                // An allocation of the log only loses its line; one of the command fails it.
                EXPECT_EQ(error, ERROR_OUTOFMEMORY) << "row " << i << " (" << r.what << ")";
                EXPECT_TRUE(command.empty()) << "row " << i;
                EXPECT_EQ(size, 0u) << "row " << i;
            }
        });
        EXPECT_GT(failures, 0) << "row " << i << ": the command allocates";
        EXPECT_EQ(size, expected.size()) << "row " << i;
    }
}

TEST(BarcodeOutOfMemory, ConversionsGiveNoValueWithoutAnException) {
    const std::vector<BYTE> data = {'a', 'b', 'c'};
    const std::vector<BYTE> code128 = {'{', 'B', 'a', 'b'};
    struct Row {
        const char* what;
        std::function<bool()> convert; // true when a value came back
    };
    const Row rows[] = {
        {"CreateBufCode93", [&] { return CreateBufCode93(data.data(), 3).has_value(); }},
        {"CreateBufCode128", [&] { return CreateBufCode128(code128.data(), 4).has_value(); }},
        {"HexTextToBytes", [&] { return !HexTextToBytes(u"1B40").empty(); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        bool threw = false;
        bool value = false;
        failEachAllocationInTurn(
            [&] {
                SetLastError(0);
                try {
                    value = rows[i].convert();
                } catch (...) {
                    threw = true;
                }
            },
            [&](bool failed) {
                EXPECT_FALSE(threw) << "row " << i << " (" << rows[i].what << ")";
                threw = false;
                if (!failed) {
                    EXPECT_TRUE(value) << "row " << i;
                } else if (!value) {
                    EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY) << "row " << i;
                }
            });
    }
}
