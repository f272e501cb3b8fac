// The memory switch items of the profile: built from a definition, read from switch data (with the limits
// and the adjusted names), written back into a block; the memory switch file's bytes; the emulated printer's
// and display unit's switch blocks.

#include "PrintStreamDecoder.h"
#include "emulator/EmulatorDevice.h"

#include "utility/printer/MemorySwitchDefinition.h"
#include "utility/printer/MemorySwitchFile.h"
#include "utility/printer/MyProfile.h"
#include "utility/printer/PageFiles.h"

#include "CommLib/ModelDefinition.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::vector<std::uint8_t>;
using kbxfixture::bytesFromHex;

MemorySwitchRow row(std::uint8_t group, const char16_t* name, char type, std::uint8_t offset,
                    std::uint8_t mask, std::int32_t min, std::int32_t max,
                    std::vector<std::u16string> names) {
    MemorySwitchRow r;
    r.groupIndex = group;
    r.name = name;
    r.type = type;
    r.byteOffset = offset;
    r.maskOrLength = mask;
    r.minimum = min;
    r.maximum = max;
    r.valueNames = std::move(names);
    return r;
}

MemorySwitchDefinition definitionOf(std::vector<MemorySwitchRow> rows, std::uint32_t size = 8) {
    MemorySwitchDefinition d;
    d.groupNames = {u"MS 1", u"MS 2"};
    d.rows = std::move(rows);
    MemorySwitchRow end;
    end.valueNames = {u""};
    d.rows.push_back(end);
    d.switchDataSize = d.defaultDataSize = size;
    return d;
}

const ModelDefinition* servedModel() {
    return FindModelDefinition(u"DNL KBX576VQ");
}

class MemorySwitchItems : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlainMessageSink([this](const std::u16string& text) { messages.push_back(text); });
    }
    void TearDown() override { SetPlainMessageSink(nullptr); }
    std::vector<std::u16string> messages;
    CMyProfile profile;
};

TEST_F(MemorySwitchItems, TheServedModelBuildsElevenGroupsAndThirtyFourItems) {
    const MemorySwitchDefinition d = PrinterMemorySwitches(servedModel());
    EXPECT_EQ(d.switchDataSize, 40u);
    EXPECT_EQ(d.defaultDataSize, 64u);
    ASSERT_EQ(profile.Set_DispSW(d), 0);
    EXPECT_EQ(profile.memorySwitchGroups.size(), 11u);
    ASSERT_EQ(profile.memorySwitchItems.size(), 34u);
    const MemorySwitchItem& mark = profile.memorySwitchItems[22];
    EXPECT_EQ(mark.name, u"Mark Position Correction");
    EXPECT_EQ(mark.type, 'N');
    EXPECT_EQ(mark.byteOffset, 7) << "switch 8 is byte 7";
    EXPECT_EQ(mark.maskOrLength, 2);
    EXPECT_EQ(mark.minimum, -68);
    EXPECT_EQ(mark.valueNames, std::vector<std::u16string>{u"dot-line"});
    EXPECT_EQ(profile.memorySwitchItems[27].byteOffset, 14) << "International Character, switch 15";

    const MemorySwitchDefinition display = MemorySwitchesOfMode(servedModel(), 1);
    EXPECT_EQ(display.switchDataSize, 16u);
    ASSERT_EQ(profile.Set_DispSW(display), 0);
    EXPECT_EQ(profile.memorySwitchGroups,
              (std::vector<std::u16string>{u"MS 1", u"MS 4", u"MS 5", u"MS 8-9"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MemorySwitchItems, InvalidDefinitionsAreRefusedWithTheirMessage) {
    struct Case {
        MemorySwitchDefinition definition;
        const char16_t* message;
        std::size_t itemsLeft;
    };
    MemorySwitchDefinition noGroups = definitionOf({row(0, u"A", 'D', 0, 1, 0, 1, {u"a", u"b"})});
    noGroups.groupNames.clear();
    const Case cases[] = {
        {definitionOf({}), u"there are invalid item.", 0},
        {noGroups, u"there are invalid item.", 0},
        {definitionOf({row(0, u"A", 'D', 0, 1, 0, 1, {u"a", u"b"}), row(0, u"Five", 'N', 1, 1, 5, 5, {u""})}),
         u"\"Five\" is invalid item.", 1},
        {definitionOf({row(0, u"Kind", 'X', 0, 1, 0, 1, {u""})}), u"\"Kind\" is invalid item.", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        messages.clear();
        EXPECT_EQ(profile.Set_DispSW(cases[i].definition), 119) << "case " << i;
        ASSERT_EQ(messages.size(), 1u) << "case " << i;
        EXPECT_EQ(messages[0], cases[i].message) << "case " << i;
        EXPECT_EQ(profile.memorySwitchItems.size(), cases[i].itemsLeft) << "case " << i;
    }
}

TEST_F(MemorySwitchItems, ValueNamesCarryExplicitValuesAfterATab) {
    ASSERT_EQ(profile.Set_DispSW(definitionOf({row(0, u"Paper", 'D', 0, 0x0F, 0, 2,
                                                   {u"Receipt\tx00", u"Label\tx01", u"Black mark\tx03", u""}),
                                               row(0, u"Level", 'D', 1, 0x03, 0, 1, {u"Low\t7", u"High"})})),
              0);
    const MemorySwitchItem& paper = profile.memorySwitchItems[0];
    EXPECT_EQ(paper.hasExplicitValues, 1);
    EXPECT_EQ(paper.valueNames, (std::vector<std::u16string>{u"Receipt", u"Label", u"Black mark"}));
    EXPECT_EQ(paper.explicitValues, (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(profile.memorySwitchItems[1].explicitValues, (std::vector<std::int32_t>{7, 0}));

    // Read 3 -> index 2; read 2 -> not a value: maximum + 1, adjusted to the maximum.
    std::u16string adjusted;
    Bytes data = {0x03, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(profile.LoadValue_FromDipData(data.data(), data.size(), 1, 0, adjusted, 256), 0);
    EXPECT_EQ(paper.value, 2);
    data[0] = 0x02;
    EXPECT_EQ(profile.LoadValue_FromDipData(data.data(), data.size(), 1, 0, adjusted, 256), 0);
    EXPECT_EQ(paper.value, 2);
    EXPECT_EQ(adjusted, u"Paper");
    EXPECT_EQ(profile.memorySwitchItems[1].value, 1) << "raw 0 is the explicit value of choice 1";
    // Index 2 is written back as its explicit value 3.
    Bytes block(8, 0xF0);
    ASSERT_EQ(profile.Convert_SW_ValData_To_CmdData(definitionOf({}), block.data()), 0);
    EXPECT_EQ(block[0], 0xF3);
}

// Each kind of item read from a block and written back.
TEST_F(MemorySwitchItems, EachKindReadsAndWritesItsBytes) {
    const MemorySwitchDefinition d = definitionOf(
        {row(0, u"Standby LED", 'D', 0, 0x18, 0, 3, {u"Aqua", u"Green", u"Off", u"Blue"}),
         row(0, u"Mark", 'N', 1, 2, -68, 2400, {u"dot-line"}), row(1, u"Threshold", 'H', 3, 1, 1, 239, {u""}),
         row(1, u"Name", 'S', 4, 4, 0, 4, {u""})});
    ASSERT_EQ(profile.Set_DispSW(d), 0);
    struct Case {
        Bytes data;
        std::int32_t led, mark, threshold;
        const char16_t* name;
        const char* source;
    };
    const Case cases[] = {
        {{0x10, 0xBC, 0xFF, 0x05, 'A', 'B', 0, 'Z'},
         2,
         -68,
         5,
         u"AB",
         "mask 0x18 over 0x10 is 2; BC FF is -68"},
        {{0xE7, 0x60, 0x09, 0xEF, 'W', 'X', 'Y', 'Z'},
         0,
         2400,
         0xEF,
         u"WXYZ",
         "60 09 is 2400; a full text field"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::u16string adjusted;
        ASSERT_EQ(
            profile.LoadValue_FromDipData(cases[i].data.data(), cases[i].data.size(), 1, 0, adjusted, 256), 0)
            << "case " << i;
        const auto& items = profile.memorySwitchItems;
        EXPECT_EQ(items[0].value, cases[i].led) << "case " << i << ": " << cases[i].source;
        EXPECT_EQ(items[1].value, cases[i].mark) << "case " << i;
        EXPECT_EQ(items[2].value, cases[i].threshold) << "case " << i;
        EXPECT_EQ(items[3].textValue, cases[i].name) << "case " << i;
        EXPECT_EQ(adjusted, u"") << "case " << i;
        Bytes block = cases[i].data;
        ASSERT_EQ(profile.Convert_SW_ValData_To_CmdData(d, block.data()), 0) << "case " << i;
        if (i == 0)
            block[7] = 'Z'; // the text's pad byte after its 00 is not the item's
        EXPECT_EQ(block, cases[i].data) << "case " << i << ": values write back as read";
    }
    // Writing Standby LED 3: into E7 gives FF, into 00 gives 18; -68 is BC FF; a text is padded with 00.
    profile.memorySwitchItems[0].value = 3;
    profile.memorySwitchItems[1].value = -68;
    profile.memorySwitchItems[3].textValue = u"Q";
    Bytes block = {0xE7, 0, 0, 0, 'W', 'X', 'Y', 'Z'};
    ASSERT_EQ(profile.Convert_SW_ValData_To_CmdData(d, block.data()), 0);
    EXPECT_EQ(block, (Bytes{0xFF, 0xBC, 0xFF, 0xEF, 'Q', 0, 0, 0}));
    block.assign(8, 0);
    ASSERT_EQ(profile.Convert_SW_ValData_To_CmdData(d, block.data()), 0);
    EXPECT_EQ(block[0], 0x18);
}

TEST_F(MemorySwitchItems, OutOfRangeValuesAreAdjustedUpToThreeTimes) {
    std::vector<MemorySwitchRow> rows;
    const char16_t* names[] = {u"A", u"B", u"C", u"D"};
    for (std::uint8_t i = 0; i < 4; ++i)
        rows.push_back(row(0, names[i], 'N', i, 1, 1, 239, {u""}));
    rows.push_back(row(0, u"S", 'S', 4, 2, 0, 2, {u""}));
    ASSERT_EQ(profile.Set_DispSW(definitionOf(rows)), 0);
    std::u16string adjusted;
    const Bytes good = {5, 6, 7, 8, 'o', 'k', 0, 0};
    ASSERT_EQ(profile.LoadValue_FromDipData(good.data(), good.size(), 1, 0, adjusted, 256), 0);

    struct Case {
        Bytes data;
        int source;
        int result;
        std::vector<std::int32_t> values;
        const char16_t* adjusted;
    };
    const Case cases[] = {
        {{0, 6, 7, 8, 'o', 'k', 0, 0}, 0, 0, {1, 6, 7, 8}, u"A"},
        {{0, 0, 0xF0, 8, 'o', 'k', 0, 0}, 0, 0, {1, 1, 239, 8}, u"A, B, C"},
        {{0, 0, 0xF0, 0xFF, 'o', 'k', 0, 0}, 0, 112, {5, 6, 7, 8}, u"A, B, C, D"},
        {{0, 6, 7, 8, 'o', 'k', 0, 0}, 1, 0, {1, 6, 7, 8}, u"A"},
        {{5, 6, 7, 8, 0x07, 0, 0, 0}, 0, 107, {5, 6, 7, 8}, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(profile.LoadValue_FromDipData(good.data(), good.size(), 1, 0, adjusted, 256), 0);
        adjusted = u"?";
        EXPECT_EQ(profile.LoadValue_FromDipData(cases[i].data.data(), cases[i].data.size(), 1,
                                                cases[i].source, adjusted, 256),
                  cases[i].result)
            << "case " << i;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(profile.memorySwitchItems[k].value, cases[i].values[k])
                << "case " << i << " item " << k;
        EXPECT_EQ(adjusted, cases[i].adjusted) << "case " << i;
    }
    // An item past the end of the data stops reading with 105, and writing with 107.
    EXPECT_EQ(profile.LoadValue_FromDipData(good.data(), 3, 1, 0, adjusted, 256), 105);
    MemorySwitchDefinition small = definitionOf({}, 3);
    Bytes block(8, 0);
    EXPECT_EQ(profile.Convert_SW_ValData_To_CmdData(small, block.data()), 107);
}

TEST_F(MemorySwitchItems, AFileLeavesAdministratorItemsToAdministrators) {
    auto rows = std::vector<MemorySwitchRow>{row(0, u"Open", 'N', 0, 1, 0, 200, {u""}),
                                             row(0, u"Admin", 'N', 1, 1, 0, 200, {u""})};
    rows[1].administratorOnly = 1;
    ASSERT_EQ(profile.Set_DispSW(definitionOf(rows)), 0);
    std::u16string adjusted;
    const Bytes first = {1, 2, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(profile.LoadValue_FromDipData(first.data(), first.size(), 0, 0, adjusted, 256), 0);
    const Bytes file = {9, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(profile.LoadValue_FromDipData(file.data(), file.size(), 0, 1, adjusted, 260), 0);
    EXPECT_EQ(profile.memorySwitchItems[0].value, 9);
    EXPECT_EQ(profile.memorySwitchItems[1].value, 2) << "kept for a user who is no administrator";
    EXPECT_EQ(adjusted, u"Admin");
    EXPECT_TRUE(profile.memorySwitchItems[1].locked(0));
    EXPECT_EQ(profile.LoadValue_FromDipData(file.data(), file.size(), 1, 1, adjusted, 260), 0);
    EXPECT_EQ(profile.memorySwitchItems[1].value, 9);
}

TEST(MemorySwitchFile, BytesOfEachModeAndTheirChecks) {
    EXPECT_EQ(MakeDipFileHeader(0x28), "3238");
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const std::string file = MemorySwitchFileBytes(0x28, 0, data.data(), data.size());
    ASSERT_EQ(file.size(), 52u);
    EXPECT_EQ(file.substr(0, 11), std::string("\x13((3238)\x12\x77\x80", 11));
    EXPECT_EQ(file.back(), '\0');
    const std::string display = MemorySwitchFileBytes(0x28, 1, data.data(), 16);
    EXPECT_EQ(display.size(), 37u);

    struct Case {
        std::string bytes;
        int mode;
        std::uint8_t model;
        int result;
        const char* what;
    };
    const Case cases[] = {
        {file, 0, 0x28, 0, "the saved file"},
        {file + '\0', 0, 0x28, 112, "one byte appended"},
        {file.substr(0, 51), 0, 0x28, 112, "one byte short"},
        {file, 0, 0x29, 112, "another model"},
        {display, 0, 0x28, 112, "a display file in printer mode"},
        {file, 1, 0x28, 112, "a printer file in display mode"},
        {"", 0, 0x28, 244, "an empty file"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Bytes out;
        EXPECT_EQ(
            MemorySwitchFileData(cases[i].bytes, cases[i].model, cases[i].mode, cases[i].mode ? 16 : 40, out),
            cases[i].result)
            << "case " << i << ": " << cases[i].what;
        if (cases[i].result == 0) {
            EXPECT_EQ(out, data) << "case " << i;
        }
    }
    const Bytes command = MemorySwitchWriteCommand(1, data.data(), 16);
    ASSERT_EQ(command.size(), 5u + 12 + 16 + 1);
    EXPECT_EQ(command[9], 0x15) << "21 bytes follow the length";
    EXPECT_EQ(command.size() - 13, 21u);
}

TEST(EmulatedSwitches, ThePrinterAndTheDisplayKeepTheirBlocks) {
    using kbxfixture::EmulatorDevice;
    EmulatorDevice::Options options;
    options.answerInline = true;
    EmulatorDevice device(options);
    auto input = device.openInput();
    Bytes data(40, 0x11);
    data[39] = 0x5A;
    Bytes answers;
    device.take(input, MemorySwitchWriteCommand(0, data.data(), data.size()), answers);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), device.memorySwitches().begin())) << "the 49-byte write";
    device.take(input, bytesFromHex("12 6C FE 53 57 44 49 50 52 45 53 45 54"), answers);
    EXPECT_EQ(answers.size(), 2u * 64 + 2) << "64 bytes of factory defaults";

    Bytes display(16);
    for (std::size_t i = 0; i < display.size(); ++i)
        display[i] = static_cast<std::uint8_t>(0xA0 + i);
    answers.clear();
    device.take(input, MemorySwitchWriteCommand(1, display.data(), display.size()), answers);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(
        std::equal(display.begin(), display.end(), device.display().memorySwitches.switches().begin()));
    struct Case {
        const char* command;
        std::uint8_t first;
    };
    const Case cases[] = {{"1F 4C 44 31 04 00 00 00 44 53 54 00", 0xA0},
                          {"1F 4C 44 31 04 00 00 00 44 53 54 01", 0x09}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        answers.clear();
        device.take(input, bytesFromHex(cases[i].command), answers);
        ASSERT_EQ(answers.size(), 2u * 16 + 3) << "case " << i << ": 10 3E, 16 pairs, 00";
        EXPECT_EQ(answers[0], 0x10);
        EXPECT_EQ(answers[1], 0x3E);
        EXPECT_EQ(((answers[3] & 0x0F) << 4) | (answers[2] & 0x0F), cases[i].first) << "case " << i;
    }
}

} // namespace
