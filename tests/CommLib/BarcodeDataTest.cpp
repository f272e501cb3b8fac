#include "DeviceTestSupport.h"

#include "CommLib/BarcodeData.h"
#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kbxtest::setting1D;
using kbxtest::setting2D;

namespace {

// Annotated bytes: hex pairs, and 'quoted text' for runs of characters ('|' and spaces separate).
std::vector<unsigned char> bytes(const std::string& spec) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < spec.size();) {
        const char c = spec[i];
        if (c == ' ' || c == '|') {
            ++i;
        } else if (c == '\'') {
            const std::size_t end = spec.find('\'', i + 1);
            out.insert(out.end(), spec.begin() + static_cast<long>(i) + 1,
                       spec.begin() + static_cast<long>(end));
            i = end + 1;
        } else {
            out.push_back(static_cast<unsigned char>(std::stoul(spec.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

std::u16string text(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

struct Outcome {
    BOOL ok;
    DWORD error;
    std::vector<unsigned char> command;
};

Outcome run(const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d, const std::u16string& t) {
    std::vector<BYTE> cmd;
    DWORD size = 99;
    SetLastError(0);
    const BOOL ok = GetBarcodeCommand(p1d, p2d, t.data(), static_cast<DWORD>(t.size()), &cmd, &size);
    Outcome o{ok, ok ? 0 : GetLastError(), {cmd.begin(), cmd.end()}};
    EXPECT_EQ(size, cmd.size());
    return o;
}

// The common 1D head of a default setting (no text, height 162, width 2, no direction).
const std::string kHead = "1D 48 00 | 1D 68 A2 | 1D 77 02 |";
const std::string kHeadRatio = kHead + " 12 3A 01 |";

struct Row1D {
    const char* source;
    BYTE type;
    std::function<void(BarcodeFontSetting&)> tweak;
    std::string data;
    DWORD error;
    std::string command; // expected when error is 0
};

void none(BarcodeFontSetting&) {}

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

} // namespace

TEST(BarcodeCommand1D, EveryTypeWithValidAndInvalidData) {
    const std::vector<Row1D> rows = {
        {"UPC-A, 11 digits (worked example)", 0, none, "01234567890", 0,
         kHead + " 1D 6B 41 0B '01234567890'"},
        {"UPC-A, 10 digits", 0, none, "0123456789", ERROR_BAD_LENGTH, ""},
        {"UPC-A, a letter", 0, none, "0123456789A", ERROR_INVALID_DATA, ""},
        {"UPC-E, 12 digits", 1, none, "012345678905", 0, kHead + " 1D 6B 42 0C '012345678905'"},
        {"EAN13, 13 digits", 2, none, "4901234567894", 0, kHead + " 1D 6B 43 0D '4901234567894'"},
        {"EAN13, 14 digits", 2, none, "49012345678941", ERROR_BAD_LENGTH, ""},
        {"EAN8, 7 digits", 3, none, "4901234", 0, kHead + " 1D 6B 44 07 '4901234'"},
        {"CODE39 with the ratio command", 4, none, "AB-1 $", 0, kHeadRatio + " 1D 6B 45 06 'AB-1 $'"},
        {"CODE39, lowercase letter", 4, none, "ABc", ERROR_INVALID_DATA, ""},
        {"CODE39, ratio 3", 4, [](BarcodeFontSetting& s) { s.wideNarrowRatio = 3; }, "AB",
         ERROR_INVALID_PARAMETER, ""},
        {"ITF, even length", 5, none, "1234", 0, kHeadRatio + " 1D 6B 46 04 '1234'"},
        {"ITF, odd length", 5, none, "123", ERROR_BAD_LENGTH, ""},
        {"CODABAR with its own A and B around the data", 6, none, "A123B", 0,
         kHeadRatio + " 1D 6B 47 07 'A' 'A123B' 'A'"},
        {"CODABAR digits with the setting's start C and stop D", 6,
         [](BarcodeFontSetting& s) { s.codabarStart = 2, s.codabarStop = 3; }, "123", 0,
         kHeadRatio + " 1D 6B 47 05 'C123D'"},
        {"CODABAR begins with A but ends with a digit", 6, none, "A123", ERROR_INVALID_DATA, ""},
        {"CODABAR digits without a start character", 6, [](BarcodeFontSetting& s) { s.codabarStart = 0xFF; },
         "123", ERROR_INVALID_DATA, ""},
        {"CODABAR digits may have 148 bytes", 6, none, repeat('1', 148), 0,
         kHeadRatio + " 1D 6B 47 96 'A' '" + repeat('1', 148) + "' 'A'"},
        {"CODABAR digits, 149 bytes", 6, none, repeat('1', 149), ERROR_BAD_LENGTH, ""},
        {"CODE128 {B abc (worked example)", 7, none, "{Babc", 0, kHead + " 1D 6B 49 05 68 41 42 43 67"},
        {"CODE128 {B and 149 characters convert to 151 values", 7, none, "{B" + repeat('a', 149),
         ERROR_BAD_LENGTH, ""},
        {"CODE128 without a code set", 7, none, "abc", ERROR_INVALID_DATA, ""},
        {"CODE128, one byte", 7, none, "{", ERROR_BAD_LENGTH, ""},
        {"CODE93 a (worked example)", 8, none, "a", 0, kHead + " 1D 6B 48 03 2E 0A 2F"},
        {"CODE93, 74 lowercase letters give 149 values", 8, none, repeat('a', 74), 0, ""},
        {"CODE93, 75 lowercase letters give 151 values", 8, none, repeat('a', 75), ERROR_BAD_LENGTH, ""},
        {"JAN13 add-on 2, 15 digits (worked example)", 9, none, "490123456789412", 0,
         kHead + " 1D 6B 57 0D '4901234567894' 02 '12'"},
        {"JAN13 add-on 2, 16 digits", 9, none, "4901234567894123", ERROR_BAD_LENGTH, ""},
        {"JAN13 add-on 5, 18 digits", 10, none, "490123456789412345", 0,
         kHead + " 1D 6B 57 0D '4901234567894' 05 '12345'"},
        {"GS1 DataBar Omni-directional", 11, none, "0123456789012", 0,
         kHead + " 1D 6B 4B 0D '0123456789012'"},
        {"GS1 DataBar Omni-directional at width 6 needs 198 dots", 11,
         [](BarcodeFontSetting& s) { s.moduleWidth = 6; }, "0123456789012", ERROR_BAD_LENGTH, ""},
        {"GS1 DataBar Truncated", 12, none, "0123456789012", 0, kHead + " 1D 6B 4C 0D '0123456789012'"},
        {"GS1 DataBar Limited, 12 digits", 13, none, "012345678901", ERROR_BAD_LENGTH, ""},
        {"GS1 DataBar Expanded", 14, none, "(01)234", 0, kHead + " 1D 6B 4E 07 '(01)234'"},
        {"GS1 DataBar Expanded, an excluded #", 14, none, "12#4", ERROR_INVALID_DATA, ""},
        {"unknown type 15", 15, none, "1", ERROR_INVALID_PARAMETER, ""},
        {"module width 7", 0, [](BarcodeFontSetting& s) { s.moduleWidth = 7; }, "01234567890",
         ERROR_BAD_LENGTH, ""},
        {"module width 0 takes the default width", 0, [](BarcodeFontSetting& s) { s.moduleWidth = 0; },
         "01234567890", 0, kHead + " 1D 6B 41 0B '01234567890'"},
        {"height 0 takes the least height", 0, [](BarcodeFontSetting& s) { s.height = 0; }, "01234567890", 0,
         "1D 48 00 | 1D 68 01 | 1D 77 02 | 1D 6B 41 0B '01234567890'"},
        {"text setting 7", 0, [](BarcodeFontSetting& s) { s.hriPosition = 7; }, "01234567890",
         ERROR_INVALID_PARAMETER, ""},
        {"text below in font B, direction 1", 0,
         [](BarcodeFontSetting& s) { s.hriPosition = 5, s.direction = 1; }, "01234567890", 0,
         "1D 48 02 | 1D 66 01 | 1D 68 A2 | 1D 77 02 | 1D 6A 01 | 1D 6B 41 0B '01234567890'"},
        {"a bad width and bad data: the data's 13 wins", 0, [](BarcodeFontSetting& s) { s.moduleWidth = 9; },
         "0123456789A", ERROR_INVALID_DATA, ""},
        {"hex text 1B40 of CODE39 holds a byte outside the set", 4,
         [](BarcodeFontSetting& s) { s.hexInput = 1; }, "1B40", ERROR_INVALID_DATA, ""},
        {"hex text of CODE128 with a byte above 0x7F", 7, [](BarcodeFontSetting& s) { s.hexInput = 1; },
         "7B426180", ERROR_INVALID_DATA, ""},
        {"hex text of CODE128", 7, [](BarcodeFontSetting& s) { s.hexInput = 1; }, "7B426162", 0,
         kHead + " 1D 6B 49 04 68 41 42 67"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        BarcodeFontSetting s = setting1D(rows[i].type < 15 ? rows[i].type : 0);
        s.type = rows[i].type;
        rows[i].tweak(s);
        const BarcodeFontSetting before = s;
        const Outcome o = run(&s, nullptr, text(rows[i].data));
        EXPECT_EQ(o.error, rows[i].error) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(o.ok, rows[i].error == 0) << "row " << i;
        if (rows[i].error == 0 && !rows[i].command.empty()) {
            EXPECT_EQ(kbxtest::firstDifference(bytes(rows[i].command), o.command), "")
                << "row " << i << ": " << rows[i].source;
        }
        if (rows[i].error != 0) {
            EXPECT_TRUE(o.command.empty()) << "row " << i << ": no command is left with the caller";
        }
        EXPECT_EQ(s.moduleWidth, before.moduleWidth)
            << "row " << i << ": the caller's setting is not changed";
    }
}

namespace {

struct Row2D {
    const char* source;
    BYTE type;
    std::function<void(Barcode2DFontSetting&)> tweak;
    std::string data;
    DWORD error;
    std::string command;
};

void none2(Barcode2DFontSetting&) {}

} // namespace

TEST(BarcodeCommand2D, EveryTypeWithValidAndInvalidSettingsAndData) {
    const std::vector<Row2D> rows = {
        {"QR Code", 0, none2, "ABC", 0, "12 3B 06 | 1D 70 01 02 'L' 00 'M' 03 00 'ABC'"},
        {"QR Code, module size 0 is sent as 6 (worked example)", 0,
         [](Barcode2DFontSetting& s) { s.moduleSize = 0; }, "ABC", 0,
         "12 3B 06 | 1D 70 01 02 'L' 00 'M' 03 00 'ABC'"},
        {"QR Code, level H, version 40, direction 2", 0,
         [](Barcode2DFontSetting& s) { s.errorCorrection = 3, s.qrVersion = 40, s.direction = 2; }, "A", 0,
         "1D 6A 02 | 12 3B 06 | 1D 70 01 02 'H' 28 'M' 01 00 'A'"},
        {"QR Code, model 3", 0, [](Barcode2DFontSetting& s) { s.qrModel = 3; }, "A", ERROR_INVALID_DATA, ""},
        {"QR Code, version 41", 0, [](Barcode2DFontSetting& s) { s.qrVersion = 41; }, "A", ERROR_INVALID_DATA,
         ""},
        {"QR Code, mode X", 0, [](Barcode2DFontSetting& s) { s.mode = 'X'; }, "A", ERROR_INVALID_DATA, ""},
        {"QR Code, level 4", 0, [](Barcode2DFontSetting& s) { s.errorCorrection = 4; }, "A",
         ERROR_INVALID_DATA, ""},
        {"QR Code, module size 17 above the model's 16", 0,
         [](Barcode2DFontSetting& s) { s.moduleSize = 17; }, "A", ERROR_INVALID_DATA, ""},
        {"QR Code, 1726 bytes above the model's 1725", 0, none2, repeat('A', 1726), ERROR_BAD_LENGTH, ""},
        {"PDF417", 1, none2, "AB", 0, "1D 6E 03 | 1D 6F 0A | 1D 70 00 00 00 00 00 02 00 'AB'"},
        {"PDF417, error correction 9", 1, [](Barcode2DFontSetting& s) { s.errorCorrection = 9; }, "AB",
         ERROR_INVALID_DATA, ""},
        {"PDF417, 2 rows", 1, [](Barcode2DFontSetting& s) { s.rows = 2; }, "AB", ERROR_INVALID_DATA, ""},
        {"PDF417, 31 columns", 1, [](Barcode2DFontSetting& s) { s.columns = 31; }, "AB", ERROR_INVALID_DATA,
         ""},
        {"PDF417, row height 128", 1, [](Barcode2DFontSetting& s) { s.rowHeight = 128; }, "AB",
         ERROR_BAD_LENGTH, ""},
        {"PDF417, 500 bytes", 1, none2, repeat('A', 500), ERROR_BAD_LENGTH, ""},
        {"Data Matrix", 2, none2, "AB", 0, "12 3B 06 | 1D 70 02 00 00 00 02 00 'AB'"},
        {"Data Matrix, module count 31", 2, [](Barcode2DFontSetting& s) { s.rowHeight = 31; }, "AB",
         ERROR_INVALID_DATA, ""},
        {"MaxiCode mode 4", 3, none2, "AB", 0, "1D 70 03 04 02 'AB'"},
        {"MaxiCode mode 2: 15 bytes, a length, the rest", 3, [](Barcode2DFontSetting& s) { s.mode = 2; },
         "123456789ABCDEFG", 0, "1D 70 03 02 '123456789ABCDEF' 01 'G'"},
        {"MaxiCode mode 3: 12 bytes, a length, the rest", 3, [](Barcode2DFontSetting& s) { s.mode = 3; },
         "123456789ABCD", 0, "1D 70 03 03 '123456789ABC' 01 'D'"},
        {"MaxiCode mode 2, a letter among the first 6", 3, [](Barcode2DFontSetting& s) { s.mode = 2; },
         "12345X789ABCDEFG", ERROR_INVALID_DATA, ""},
        {"MaxiCode mode 3, 12 bytes", 3, [](Barcode2DFontSetting& s) { s.mode = 3; }, "123456789ABC",
         ERROR_BAD_LENGTH, ""},
        {"MaxiCode mode 6", 3, [](Barcode2DFontSetting& s) { s.mode = 6; }, "AB", ERROR_INVALID_DATA, ""},
        {"GS1 DataBar Stacked", 4, none2, "0123456789012", 0, "12 3B 06 | 1D 70 04 00 0D '0123456789012'"},
        {"GS1 DataBar Stacked, a letter", 4, none2, "012345678901A", ERROR_INVALID_DATA, ""},
        {"GS1 DataBar Stacked, 12 digits", 4, none2, "012345678901", ERROR_BAD_LENGTH, ""},
        {"GS1 DataBar Stacked Omni-directional", 5, none2, "0123456789012", 0,
         "12 3B 06 | 1D 70 04 01 21 0D '0123456789012'"},
        {"Stacked Omni-directional, height 32", 5, [](Barcode2DFontSetting& s) { s.rowHeight = 32; },
         "0123456789012", ERROR_BAD_LENGTH, ""},
        {"GS1 DataBar Expanded Stacked, 5 elements sent as 4", 6,
         [](Barcode2DFontSetting& s) { s.rowHeight = 5; }, "(01)2", 0,
         "12 3B 06 | 1D 70 04 02 04 05 '(01)2'"},
        {"Expanded Stacked, 21 elements", 6, [](Barcode2DFontSetting& s) { s.rowHeight = 21; }, "1",
         ERROR_INVALID_DATA, ""},
        {"Expanded Stacked, an excluded ~", 6, none2, "12~", ERROR_INVALID_DATA, ""},
        {"Aztec Code", 7, none2, "AB", 0, "12 3B 06 | 1D 70 05 00 00 00 02 00 'AB'"},
        {"Aztec Code, compact with 4 layers and 23%", 7,
         [](Barcode2DFontSetting& s) { s.mode = 1, s.columns = 4, s.errorCorrection = 23; }, "AB", 0,
         "12 3B 06 | 1D 70 05 01 04 17 02 00 'AB'"},
        {"Aztec Code, kind 2", 7, [](Barcode2DFontSetting& s) { s.mode = 2; }, "AB", ERROR_INVALID_DATA, ""},
        {"Aztec Code, error correction 4", 7, [](Barcode2DFontSetting& s) { s.errorCorrection = 4; }, "AB",
         ERROR_INVALID_DATA, ""},
        {"Aztec Code, 33 layers", 7, [](Barcode2DFontSetting& s) { s.columns = 33; }, "AB",
         ERROR_INVALID_DATA, ""},
        {"Aztec Code, compact with 5 layers", 7, [](Barcode2DFontSetting& s) { s.mode = 1, s.columns = 5; },
         "AB", ERROR_INVALID_DATA, ""},
        {"unknown 2D type 8", 8, none2, "AB", ERROR_INVALID_PARAMETER, ""},
        {"hex text 1B40 (worked example)", 2, [](Barcode2DFontSetting& s) { s.hexInput = 1; }, "1B40", 0,
         "12 3B 06 | 1D 70 02 00 00 00 02 00 1B 40"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Barcode2DFontSetting s = setting2D(rows[i].type < 8 ? rows[i].type : 0);
        s.type = rows[i].type;
        rows[i].tweak(s);
        const Outcome o = run(nullptr, &s, text(rows[i].data));
        EXPECT_EQ(o.error, rows[i].error) << "row " << i << ": " << rows[i].source;
        if (rows[i].error == 0) {
            EXPECT_EQ(kbxtest::firstDifference(bytes(rows[i].command), o.command), "")
                << "row " << i << ": " << rows[i].source;
        }
    }
}

TEST(BarcodeCommand, BadArgumentsFailWith87) {
    const BarcodeFontSetting s = setting1D(0);
    std::vector<BYTE> cmd;
    DWORD size = 0;
    const std::u16string t = u"01234567890";
    struct Row {
        const char* what;
        const BarcodeFontSetting* setting;
        const char16_t* text;
        DWORD length;
        std::vector<BYTE>* command;
        DWORD* size;
    };
    const Row rows[] = {
        {"no setting", nullptr, t.data(), 11, &cmd, &size},
        {"no command out", &s, t.data(), 11, nullptr, &size},
        {"no size out", &s, t.data(), 11, &cmd, nullptr},
        {"empty text", &s, t.data(), 0, &cmd, &size},
        {"null text with a length", &s, nullptr, 4, &cmd, &size},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SetLastError(0);
        EXPECT_FALSE(GetBarcodeCommand(rows[i].setting, nullptr, rows[i].text, rows[i].length,
                                       rows[i].command, rows[i].size))
            << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "row " << i;
    }
    BarcodeFontSetting hex = s;
    hex.hexInput = 1;
    SetLastError(0);
    EXPECT_FALSE(GetBarcodeCommand(&hex, nullptr, u"zz", 2, &cmd, &size)) << "hex text without a pair";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(BarcodeValues, Code128) {
    struct Row {
        const char* source;
        std::string data;
        bool ok;
        std::string values;
    };
    static const Row rows[] = {
        {"worked example {B abc", "{Babc", true, "68 41 42 43 67"},
        {"set C takes byte values 0 to 99", std::string("{C") + char(12) + char(99), true, "69 0C 63 67"},
        {"set C refuses 100", std::string("{C") + char(100), false, ""},
        {"set A control character CR", "{A\r", true, "67 4D 67"},
        {"set A refuses a lowercase letter", "{Aa", false, ""},
        {"switching B to C to A", "{Ba{C\x01{AB", true, "68 41 63 01 65 22 67"},
        {"selecting the current set again", "{A{A", false, ""},
        {"{{ in set B", "{B{{", true, "68 5B 67"},
        {"{{ in set A", "{A{{", false, ""},
        {"FNC1 after the start", "{C{1\x01", true, "69 66 01 67"},
        {"FNC1 before a start", "{1", false, ""},
        {"FNC2, FNC3 and FNC4 in set B", "{B{2{3{4a", true, "68 61 60 64 41 67"},
        {"FNC4 in set A", "{A{4A", true, "67 65 21 67"},
        {"FNC2 in set C", "{C{2", false, ""},
        {"shift in set B takes a set A character", "{B{S\r", true, "68 62 4D 67"},
        {"shift in set C", "{C{S", false, ""},
        {"unknown code", "{B{Z", false, ""},
        {"{ at the very end", "{B{", false, ""},
        {"data before a code set", "abc", false, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto* d = reinterpret_cast<const BYTE*>(rows[i].data.data());
        const auto v = CreateBufCode128(d, static_cast<DWORD>(rows[i].data.size()));
        ASSERT_EQ(v.has_value(), rows[i].ok) << "row " << i << ": " << rows[i].source;
        if (v) {
            EXPECT_EQ(kbxtest::firstDifference(bytes(rows[i].values), {v->begin(), v->end()}), "")
                << "row " << i << ": " << rows[i].source;
        }
    }
}

TEST(BarcodeValues, Code93FullAscii) {
    struct Row {
        const char* source;
        std::string data;
        std::string values;
    };
    // Full-ASCII pairs: ($)=43, (%)=44, (/)=45, (+)=46 followed by the letter's value (A=10 ... Z=35).
    static const Row rows[] = {
        {"worked example a", "a", "2E 0A 2F"},
        {"base characters", "Z9-. $/+%", "23 09 24 25 26 27 28 29 2A 2F"},
        {"NUL is (%)U", std::string(1, '\0'), "2C 1E 2F"},
        {"SOH is ($)A, SUB is ($)Z", "\x01\x1A", "2B 0A 2B 23 2F"},
        {"ESC is (%)A, US is (%)E", "\x1B\x1F", "2C 0A 2C 0E 2F"},
        {"! is (/)A, : is (/)Z", "!:", "2D 0A 2D 23 2F"},
        {"; is (%)F, @ is (%)V, [ is (%)K, ` is (%)W", ";@[`", "2C 0F 2C 1F 2C 14 2C 20 2F"},
        {"{ is (%)P, DEL is (%)T", "{\x7F", "2C 19 2C 1D 2F"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto* d = reinterpret_cast<const BYTE*>(rows[i].data.data());
        const auto v = CreateBufCode93(d, static_cast<DWORD>(rows[i].data.size()));
        ASSERT_TRUE(v.has_value()) << "row " << i;
        EXPECT_EQ(kbxtest::firstDifference(bytes(rows[i].values), {v->begin(), v->end()}), "")
            << "row " << i << ": " << rows[i].source;
    }
    const BYTE high[] = {'A', 0x80};
    EXPECT_FALSE(CreateBufCode93(high, 2).has_value());
}

TEST(BarcodeValues, HexText) {
    struct Row {
        const char16_t* text;
        std::string bytes;
    };
    static const Row rows[] = {
        {u"1B40", "1B 40"},  // worked example
        {u"1b 4f", "1B 4F"}, // a blank where a pair starts is skipped
        {u"1G40", "40"},     // a pair whose second character is no digit gives nothing
        {u"ff0", "FF"},      // a lone last digit gives nothing
        {u"xyz", ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto b = HexTextToBytes(rows[i].text);
        EXPECT_EQ(kbxtest::firstDifference(bytes(rows[i].bytes), {b.begin(), b.end()}), "") << "row " << i;
    }
}

// A character the symbology cannot take is named with its position; the excluded characters of the GS1
// DataBar Expanded types have a text of their own.
TEST(BarcodeLog, ACharacterFaultNamesTheTypeTheByteAndItsPosition) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    BarcodeFontSetting code39 = setting1D(4);
    EXPECT_EQ(run(&code39, nullptr, u"A1b").error, DWORD(ERROR_INVALID_DATA));
    BarcodeFontSetting expanded = setting1D(14);
    EXPECT_EQ(run(&expanded, nullptr, u"12#4").error, DWORD(ERROR_INVALID_DATA));
    Barcode2DFontSetting stacked = setting2D(6);
    EXPECT_EQ(run(nullptr, &stacked, u"12~").error, DWORD(ERROR_INVALID_DATA));
    const std::string lines = log.taken();
    for (const char* line :
         {"4 CODE39 bad data [0x62(3th byte)]", "14 GS1 Databar Expanded bad data.[0x23(3th byte)]",
          "6 GS1 Databar Expanded Stacked bad data.[0x7e(3th byte)]"})
        EXPECT_NE(lines.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << lines;
}
