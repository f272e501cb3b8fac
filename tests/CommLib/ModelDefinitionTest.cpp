/*
 * Pins the literal contents of the model table: which driver names resolve to a definition, how
 * names are copied to a caller's buffer, and how the nested information, memory-switch, character
 * and paper lists are filled and closed. The two tests that need a printer add it under a
 * temporary root, and the others read the shared tableModel() record directly. Because the
 * expectations are plain numbers, a change to the table needs the matching change here.
 */
#include "DeviceTestSupport.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/Printer.h"

#include <gtest/gtest.h>

#include <string>

using kbxtest::tableModel;

TEST(ModelList, GetDevDataFindsTheDriverIgnoringCase) {
    kbxtest::TempRoot root;
    const auto ours = kbxtest::addPrinter(u"Receipts", u"dnl kbx576vq");
    const auto other = kbxtest::addPrinter(u"Office", u"Other Driver");
    // Compares addresses, so the lookup has to return the table's own record and not a copy. The
    // printer was added with a lower-case driver name while the table holds capitals.
    EXPECT_EQ(GetDevData(&ours), &tableModel());
    EXPECT_EQ(GetDevData(&other), nullptr);
    EXPECT_EQ(GetDevData(nullptr), nullptr);
    platform::PrinterHandle closed;
    EXPECT_EQ(GetDevData(&closed), nullptr);
    ASSERT_EQ(ModelList().size(), 1u);
    EXPECT_EQ(std::u16string(ModelList()[0].driverName), u"DNL KBX576VQ");
}

TEST(ModelList, DriverNameIsCutToTheCallersBuffer) {
    kbxtest::TempRoot root;
    const auto h = kbxtest::addPrinter(u"Receipts", u"DNL KBX576VQ");
    char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
    // The size counts characters with the terminator, so 5 leaves room for four. The cut is not
    // reported: the call still returns true.
    ASSERT_TRUE(Get_Driver_Name(&h, small, 5));
    EXPECT_EQ(std::u16string(small), u"DNL ") << "four characters and the terminator";
    char16_t name[260] = {};
    ASSERT_TRUE(Get_Printer_Name(&h, name, 260));
    EXPECT_EQ(std::u16string(name), u"Receipts");
    platform::PrinterHandle closed;
    // A non-zero first character makes it visible that the failing call itself empties the buffer.
    name[0] = u'x';
    EXPECT_FALSE(Get_Printer_Name(&closed, name, 260));
    EXPECT_EQ(name[0], 0) << "emptied first";
}

TEST(ModelList, InformationListsEndWithTheirClosingEntries) {
    const InformationRecord& info = *tableModel().option->information;
    struct Row {
        std::size_t group;
        const char16_t* label;
        std::uint32_t kind;
        std::size_t items; // closing item included
    };
    // The model's information groups: 13 status bits, 3 hardware texts, 8 counters.
    static const Row rows[] = {
        {0, u"Printer Status", kInfoGroupStatus, 14},
        {1, u"Hardware", kInfoGroupDevice, 4},
        {2, u"Maintenance Counter", kInfoGroupCounters, 9},
    };
    // Three real groups and the closing one. This is an assertion that stops the test, since
    // groups[3] and the rows below index into the list.
    ASSERT_EQ(info.groups.size(), 4u);
    EXPECT_EQ(std::u16string(info.groups[3].labelEn), u"") << "closing group";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const InfoGroup& g = info.groups[rows[i].group];
        EXPECT_EQ(std::u16string(g.labelEn), rows[i].label) << "row " << i;
        EXPECT_EQ(g.kind, rows[i].kind) << "row " << i;
        ASSERT_EQ(g.items.size(), rows[i].items) << "row " << i;
        const InfoItem& last = g.items.back();
        EXPECT_EQ(last.type, 0u) << "row " << i;
        EXPECT_EQ(std::u16string(last.firstText), u"") << "row " << i;
    }
    EXPECT_EQ(std::u16string(info.groups[0].items[7].secondText), u"On") << "FEED switch";
    EXPECT_EQ(info.groups[0].items[8].flag, 0u) << "Paper feed status";
    EXPECT_EQ(std::u16string(info.groups[2].items[7].firstText), u"MAIT_CNT_PRODUCT_TIMES_I");
    ASSERT_EQ(info.secondGroups.size(), 2u);
    EXPECT_EQ(info.secondGroups[0].items.size(), 15u);
}

TEST(ModelList, MemorySwitchesCarryTheirGroupsAndOptions) {
    const MemorySwitchRecord& ms = *tableModel().option->memorySwitches;
    ASSERT_EQ(ms.groupNames.size(), 11u);
    ASSERT_EQ(ms.entries.size(), 35u);
    // The closing entry's group 0xFF lies outside the 11 group names, so it must not be used as an
    // index into them.
    EXPECT_EQ(ms.entries.back().groupIndex, 0xFFu);
    struct Row {
        std::size_t entry;
        const char16_t* label;
        // For example 0x020044 splits into kind 0x44, switch 1 and mask 0x02, and 0x02074E into
        // kind 0x4E, switch 8 and top byte 0x02.
        std::uint32_t specification; // kind | (switch - 1) << 8 | mask or bytes << 16
        std::uint64_t group;
        std::uint64_t maximum;
        const char16_t* lastText;
    };
    // Rows of the memory-switch table; the group is the one whose name covers the switch number.
    static const Row rows[] = {
        {0, u"Taken Mode", 0x020044, 0, 1, u"Disable"},
        {20, u"Print Density", 0xFF0544, 5, 12, u"130%"},
        {22, u"Mark Position Correction", 0x02074E, 6, 2400, u"dot-line"},
        {27, u"International Character", 0xFF0E44, 8, 17, u"Arabia"},
        {28, u"Character Code Table", 0x010F4E, 8, 255, u""},
        {33, u"Buzzer Volume (at realtime)", 0x101144, 10, 1, u"Loud"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const MemorySwitchEntry& e = ms.entries[rows[i].entry];
        EXPECT_EQ(std::u16string(e.label), rows[i].label) << "row " << i;
        EXPECT_EQ(e.specification, rows[i].specification) << "row " << i;
        EXPECT_EQ(e.groupIndex, rows[i].group) << "row " << i;
        EXPECT_EQ(e.maximum, rows[i].maximum) << "row " << i;
        ASSERT_FALSE(e.texts.empty()) << "row " << i;
        EXPECT_EQ(std::u16string(e.texts.back()), rows[i].lastText) << "row " << i;
        // For a choice the maximum is the highest option index, so a maximum of 12 needs 13 texts.
        // For other kinds the number of texts is not tied to the maximum.
        if (e.kind() == kMemorySwitchChoice) {
            EXPECT_EQ(e.texts.size(), e.maximum + 1) << "row " << i << ": one text per option";
        }
    }
    EXPECT_EQ(ms.entries[22].minimum, -68);
}

TEST(ModelList, CharacterTablesAndValueLists) {
    const ModelDefinition& m = tableModel();
    EXPECT_EQ(m.option->charTables->internationalCharSets.size(), 15u);
    EXPECT_EQ(m.option->charTables->codePages.size(), 20u);
    EXPECT_EQ(std::u16string(m.option->charTables->internationalCharSets[14].shortName), u"AR*");
    EXPECT_EQ(m.option->speeds.size(), 5u);
    EXPECT_EQ(m.paper->papers.size(), 7u);
    // The last paper's id of -1 is also the value that the device mode's paper id takes by
    // default.
    EXPECT_EQ(m.paper->papers.back().paperId, -1);
    EXPECT_EQ(m.paper->fitList.size(), 5u);
    // The default and repair expectations of the device mode tests rest on these flags.
    EXPECT_EQ(m.device->flags, 0x17);
    EXPECT_EQ(m.option->barcode->maxDataLength, 1725u);
}
