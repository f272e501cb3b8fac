// A system library loaded at its first use: its calls bound by name and working, and one that is missing, or
// lacks a call, giving the dynamic loader's own message once and failing every use after.

#include "platform/module/SystemLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

using platform::SystemLibrary;

namespace {

#define KBX_TEST_ZLIB_CALLS(X) X(crc32) X(zlibVersion)
struct ZlibCalls {
    KBX_TEST_ZLIB_CALLS(KBX_SYSTEM_CALL_POINTER)
    decltype(&::crc32) missing = nullptr;
};

} // namespace

TEST(SystemLibrary, ItsCallsAreBoundAtTheFirstLoadAndWork) {
    SystemLibrary library("libz.so.1");
    ZlibCalls c;
    int binds = 0;
    const auto bindAll = [&](SystemLibrary& l) {
        ++binds;
        return true KBX_TEST_ZLIB_CALLS(KBX_SYSTEM_CALL_BIND);
    };
    ASSERT_TRUE(library.load(bindAll)) << library.error();
    ASSERT_TRUE(library.load(bindAll));
    EXPECT_EQ(binds, 1) << "the calls are bound once";
    EXPECT_TRUE(library.error().empty());
    const char text[] = "123456789";
    EXPECT_EQ(c.crc32(0, reinterpret_cast<const Bytef*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(std::string(c.zlibVersion()).substr(0, 2), "1.");
}

TEST(SystemLibrary, AMissingLibraryOrCallGivesTheLoadersMessageOnceAndFailsEveryUse) {
    struct Case {
        const char* soname;
        const char* call;
        std::string message;
    };
    const Case cases[] = {
        {"libkbx-never-installed.so.7", "crc32",
         "error while loading shared libraries: libkbx-never-installed.so.7: cannot open shared object file: "
         "No "
         "such file or directory"},
        {"libz.so.1", "kbxNoSuchCall", "symbol lookup error: libz.so.1: undefined symbol: kbxNoSuchCall"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.soname);
        SystemLibrary library(t.soname);
        ZlibCalls c;
        const auto bindAll = [&](SystemLibrary& l) {
            return l.bind(c.crc32, "crc32") && l.bind(c.missing, t.call);
        };
        testing::internal::CaptureStderr();
        EXPECT_FALSE(library.load(bindAll));
        EXPECT_FALSE(library.load(bindAll)) << "a failed load stays failed";
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(library.error(), t.message);
        EXPECT_EQ(written, std::string(program_invocation_name) + ": " + t.message + "\n") << "written once";
    }
}
