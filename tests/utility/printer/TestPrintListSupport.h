#pragma once
// A test-print command list over an application core without a printer: the utility's built resource
// library, the in-memory settings and a private root for the image data files.

#include "utility/printer/CmdListFunc.h"
#include "utility/printer/MainApp.h"

#include "platform/module/Module.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class TestPrintListTest : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;
    using Settings = std::initializer_list<std::pair<const char16_t*, std::u16string>>;

    void SetUp() override;
    void TearDown() override;

    // Sets the values, then registers kind at position.
    int add(int kind, Settings values = {}, int position = -1);
    // The bytes a command of the list sends (image commands through their data file).
    Bytes bytesOf(int index) const;
    // The list's items as "kind|CmdStr|StrVal|IntVal" lines, image texts read from their files.
    std::vector<std::string> describe(const CCmdListFunc& list) const;
    std::u16string folder() const { return app_.localDataFolder + u"TestPage\\"; }

    kbxtest::TempRoot root_;
    platform::Module resources_;
    CMainApp app_;
    CCmdListFunc list_;
};

// "1B 40" -> bytes.
std::vector<std::uint8_t> hexBytes(const char* text);
std::string hexText(const std::vector<std::uint8_t>& bytes);
