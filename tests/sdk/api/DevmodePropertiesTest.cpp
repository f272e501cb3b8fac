// The printer properties over a caller's device mode: get and set as a table (stored bytes checked), the
// preset defaults, the private part found only at the end of a driver-extra area that can hold it, the
// features a model lacks (and a synthetic model that has them all), the label-stock feed adjustment.

#include "DevmodeProperties.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include "CommLib/ByteFields.h"
#include "CommLib/OEMDevmode.h"

#include "platform/spooler/PrinterRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using commlib::getI16;
using commlib::getU16;
using commlib::getU8;

constexpr std::size_t kPublicSize = 220; // the wide public device mode
// Byte offsets in the public part. Table rows add 10000 to them to tell them from offsets in the
// private part.
constexpr std::size_t kOrientation = 76, kPaperSize = 78, kColor = 92;

const ModelDefinition& servedModel() {
    // The lookup result is dereferenced unchecked, so this name has to stay in the model list or
    // every test here fails at once.
    return *FindModelDefinition(u"DNL KBX576VQ");
}

// The served model with every feature: buzzer, external buzzer, drawer, cutter, marks and watermark.
const ModelDefinition& everyFeature() {
    // The records are static because the model keeps only their addresses, and contexts keep the
    // address of the model. Each starts as a copy of the served record, so only the flags differ;
    // the paper record is shared unchanged.
    static const DeviceRecord device = [] {
        DeviceRecord d = *servedModel().device;
        d.flags = 0xFF;
        return d;
    }();
    static const OptionRecord option = [] {
        OptionRecord o = *servedModel().option;
        o.featureFlags |= kFeatureWatermark;
        return o;
    }();
    static const ModelDefinition model = {&device, &option, servedModel().paper};
    return model;
}

DevmodeContext contextFor(const ModelDefinition& model) {
    DevmodeContext c;
    // Only the address is kept, so the model must outlive the context. Both models used here last
    // for the whole run.
    c.model = &model;
    // Replaces the caller's list and reports success. The ids matter to the tests: 9 is the paper
    // that devmodeWith stores, 300 is what preset 1 selects, and 302 is what form value 8 selects.
    // A test can swap this callback to make the form query fail.
    c.forms = [](std::vector<FormEntry>& out) {
        out = {{u"Letter", 1},
               {u"A4", 9},
               {u"58 mm(54x3276mm)", 300},
               {u"58 mm(52x3276mm)", 301},
               {u"40 mm(36x3276mm)", 302},
               {u"", 0}};
        return DWORD(0);
    };
    return c;
}

// A wide device mode with the model's default private part at the end of its driver-extra area.
std::vector<std::uint8_t> devmodeWith(std::size_t driverExtra = kOEMDevmodeSize) {
    // The private part sits at the end, not right after the public part. With the default extra of
    // 1844 bytes the two coincide: 2064 bytes in all, part at 220. With 3000 the buffer has 3220
    // bytes and the part starts at 1376.
    std::vector<std::uint8_t> dm(kPublicSize + driverExtra, 0);
    // Offsets 68 and 70 hold dmSize and dmDriverExtra. The code under test locates the private
    // part through them, so they have to add up to the buffer's length; the tests break that on
    // purpose.
    commlib::putU16(dm, 68, kPublicSize);
    commlib::putU16(dm, 70, static_cast<std::uint16_t>(driverExtra));
    commlib::putI16(dm, kOrientation, 1);
    commlib::putU16(dm, kPaperSize, 9);
    commlib::putI16(dm, kColor, 1);
    OEMDevmode part;
    // The defaults are those of the served model even when a test later uses a context with every
    // feature.
    SetDefaultOEMDevmode(part, servedModel());
    part.write(
        std::span<std::uint8_t, kOEMDevmodeSize>(dm.data() + dm.size() - kOEMDevmodeSize, kOEMDevmodeSize));
    return dm;
}

std::span<std::uint8_t> part(std::vector<std::uint8_t>& dm) {
    // A view into dm, not a copy: writes through it change the device mode, and resizing dm
    // invalidates it. dm must hold at least kOEMDevmodeSize bytes, since the subtraction is
    // unsigned and would wrap.
    return std::span<std::uint8_t>(dm).subspan(dm.size() - kOEMDevmodeSize);
}

// One set call and what it must leave behind. For a refused value, stored is what the field must
// still hold afterwards, so a setter that writes before it validates is caught.
struct SetRow {
    const char* source;
    DWORD id;
    std::vector<std::uint8_t> value;
    DWORD result;
    std::size_t offset; // in the private part, or in the public part when at least 10000 (minus 10000)
    int stored;         // the byte (or 16-bit word at offsets marked wide) expected there
    bool wide;
};

// Offsets written as 48 + n, 368 + n or 528 + n keep the block and the field within it apart.
// Stored bytes often differ from the value passed: init on is stored as 0, a drawer on time of 25
// as 50, and a back feed of 68 as -68.
TEST(DevmodeProperties, SetThenGetAsATable) {
    const SetRow rows[] = {
        {"init on is stored 0 (inverse flags)", 1, {1}, 0, 16, 0, false},
        {"init off is stored 1", 1, {0}, 0, 16, 1, false},
        {"speed from the speed list", 2, {1}, 0, 17, 1, false},
        {"speed not in the list", 2, {9}, 87, 17, 255, false},
        {"margin", 3, {3}, 0, 19, 3, false},
        {"density 130", 4, {130}, 0, 18, 130, false},
        {"density 69", 4, {69}, 87, 18, 255, false},
        {"direction back to front", 5, {1}, 0, 20, 2, false},
        {"second direction byte follows", 5, {1}, 0, 21, 2, false},
        {"reduction 14 is refused", 6, {14}, 87, 22, 0, false},
        {"reduction 15: percentage", 6, {15}, 0, 22, 255, false},
        {"reduction percentage stored", 6, {15}, 0, 24, 15, true},
        {"cut mode 5", 7, {5}, 0, 26, 5, false},
        {"cut mode 6", 7, {6}, 87, 26, 1, false},
        {"mark mode 2", 8, {2}, 0, 28, 2, false},
        {"cut feed on is stored 0", 9, {1}, 0, 27, 0, false},
        {"start logo at the right", 10, {3}, 0, 48 + 3, 2, false},
        {"page logo on", 20, {1}, 0, 208, 1, false},
        {"logo key", 11, {'1', '2'}, 0, 48 + 1, '1', false},
        {"logo key outside 0x20..0x39", 11, {'A', '1'}, 87, 48 + 1, '0', false},
        {"drawer on time doubled", 13, {25}, 0, 48 + 10, 50, true},
        {"drawer off time 0", 14, {0}, 87, 48 + 12, 200, true},
        {"back feed 68", 16, {68}, 0, 48 + 6, -68, true},
        {"back feed 69 beyond the limit", 16, {69}, 87, 48 + 6, 0, true},
        {"forward feed", 47, {200}, 0, 528 + 6, 200, true},
        {"end-of-page drawer is not a property", 32, {1}, 87, 368 + 8, 0, false},
        {"buzzer needs feature 0x08", 18, {1}, 87, 48 + 4, 0, false},
        {"external buzzer pattern 0xFF", 110, {0xFF}, 0, 48 + 148, 255, false},
        {"external buzzer pattern 4", 110, {4}, 87, 48 + 148, 255, false},
        {"external buzzer count 0", 141, {0}, 87, 528 + 149, 1, false},
        {"watermark needs its feature", 53, {1}, 87, 1154, 0, false},
        {"orientation landscape", 51, {1}, 0, 10000 + kOrientation, 2, true},
        {"colour", 52, {1}, 0, 10000 + kColor, 2, true},
        {"form 40 mm", 50, {8}, 0, 10000 + kPaperSize, 302, true},
        {"form value not listed", 50, {2}, 87, 10000 + kPaperSize, 9, true},
        {"a two-byte size for a one-byte property", 4, {100, 0}, 87, 18, 255, false},
        {"unlisted id", 99, {0}, 87, 16, 1, false},
    };
    const DevmodeContext context = contextFor(servedModel());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SetRow& r = rows[i];
        // A fresh device mode per row, so no row depends on what an earlier one stored.
        std::vector<std::uint8_t> dm = devmodeWith();
        // Plants a preset paper id that the check further down can see replaced by -1 after a
        // successful set.
        commlib::putI16(part(dm), 14, 54);
        // The size goes in by pointer and is set anew for each call. Its value matters: the row
        // with two bytes for density is refused although its first byte, 100, is a valid density.
        DWORD size = static_cast<DWORD>(r.value.size());
        EXPECT_EQ(SetDevmodeValue(context, dm, r.id, r.value.data(), &size), r.result)
            << "row " << i << " (" << r.source << ")";
        std::span<const std::uint8_t> where =
            r.offset >= 10000 ? std::span<const std::uint8_t>(dm) : std::span<const std::uint8_t>(part(dm));
        // Orientation, for example, is given as 10076, which selects the whole device mode and
        // offset 76 in it.
        const std::size_t at = r.offset >= 10000 ? r.offset - 10000 : r.offset;
        // Words are read as signed so that a back feed stored as -68 compares directly with the
        // row.
        const int stored = r.wide ? getI16(where, at) : getU8(where, at);
        EXPECT_EQ(stored, r.stored) << "row " << i << " (" << r.source << ")";
        // A refused row ends here: its result and the untouched field are checked, and there is no
        // new value to read back.
        if (r.result != 0)
            continue;
        // Changing any property of the table gives up the preset, which is stored as -1; colour,
        // id 52, is the exception and keeps 54.
        EXPECT_EQ(getI16(part(dm), 14), r.id == 52 ? 54 : -1) << "row " << i << ": the preset paper id";
        std::uint8_t back[4] = {};
        // Goes in as the capacity of the buffer and comes back as the length of the value, which
        // must equal the length that was set.
        DWORD backSize = sizeof back;
        ASSERT_EQ(GetDevmodeValue(context, dm, r.id, back, &backSize), 0u) << "row " << i;
        ASSERT_EQ(backSize, r.value.size()) << "row " << i;
        EXPECT_EQ(std::vector<std::uint8_t>(back, back + backSize), r.value) << "row " << i << " read back";
    }
}

// Puts values into the private part that the setter would refuse and checks what the getter makes
// of them: it answers with a fallback or the limit and still returns 0.
TEST(DevmodeProperties, GettersOfStoredValues) {
    const DevmodeContext context = contextFor(servedModel());
    std::vector<std::uint8_t> dm = devmodeWith();
    auto p = part(dm);
    // 'A' is outside the range allowed for a logo key, so the whole key reads as "00", including
    // the valid second character.
    p[48 + 1] = 'A';
    p[48 + 2] = '1';
    commlib::putI16(p, 48 + 6, -100);
    commlib::putU8(p, 17, 7); // not a speed of the list
    // Stores preset paper 54 directly, without the other changes that setting property 60 would
    // make.
    commlib::putI16(p, 14, 54);
    std::uint8_t v[4] = {};
    DWORD n = sizeof v;
    ASSERT_EQ(GetDevmodeValue(context, dm, 11, v, &n), 0u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(v[0], '0');
    EXPECT_EQ(v[1], '0');
    n = sizeof v;
    ASSERT_EQ(GetDevmodeValue(context, dm, 16, v, &n), 0u);
    EXPECT_EQ(v[0], 68) << "a back feed beyond the limit reads as the limit";
    n = sizeof v;
    ASSERT_EQ(GetDevmodeValue(context, dm, 2, v, &n), 0u) << "an unknown stored value is read as 0";
    EXPECT_EQ(v[0], 0);
    n = sizeof v;
    ASSERT_EQ(GetDevmodeValue(context, dm, 60, v, &n), 0u);
    EXPECT_EQ(v[0], 1) << "preset paper 54 has code 1";
    n = sizeof v;
    ASSERT_EQ(GetDevmodeValue(context, dm, 50, v, &n), 0u);
    EXPECT_EQ(v[0], 1) << "form id 9 is A4, value 1";
    // The low byte is the property id.
    n = sizeof v;
    // 0x100 | 11 is 0x10B; its low byte 0x0B is property 11, so the call succeeds like the one
    // above.
    EXPECT_EQ(GetDevmodeValue(context, dm, 0x100 | 11, v, &n), 0u);

    // A custom command of 10 bytes into a 1-byte buffer.
    std::uint8_t command[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    n = 10;
    ASSERT_EQ(SetDevmodeValue(context, dm, 45, command, &n), 0u);
    // One byte is too little for the stored 10. The call fails but writes the needed length to n,
    // so a caller can allocate and ask again.
    n = 1;
    EXPECT_EQ(GetDevmodeValue(context, dm, 45, v, &n), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(n, 10u);
    std::uint8_t back[10] = {};
    n = 10;
    ASSERT_EQ(GetDevmodeValue(context, dm, 45, back, &n), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 10), std::vector<std::uint8_t>(command, command + 10));
    // Length 0 needs no bytes and clears the command.
    n = 0;
    ASSERT_EQ(SetDevmodeValue(context, dm, 45, nullptr, &n), 0u);
    n = 10;
    ASSERT_EQ(GetDevmodeValue(context, dm, 45, back, &n), 0u);
    EXPECT_EQ(n, 0u);
    // 129 bytes is refused by the setter, and the buffer really has that many, so the refusal
    // concerns the length alone.
    n = 129;
    std::vector<std::uint8_t> tooLong(129, 1);
    EXPECT_EQ(SetDevmodeValue(context, dm, 45, tooLong.data(), &n), ERROR_INVALID_PARAMETER);
    // A stored length beyond the command area is not read past it.
    commlib::putU32(part(dm), 528 + 16, 500);
    n = 255;
    std::uint8_t big[255];
    EXPECT_EQ(GetDevmodeValue(context, dm, 45, big, &n), ERROR_INVALID_DATA);
}

TEST(DevmodeProperties, DrawerOfStartOrEndOfDocumentMovesBetweenThem) {
    const DevmodeContext context = contextFor(servedModel());
    std::vector<std::uint8_t> dm = devmodeWith();
    // Starts with the drawer set in the block at 48. Setting property 42 must switch on the field
    // in the block at 528 and clear this one, so that the two are not active together.
    commlib::putU8(part(dm), 48 + 8, 2);
    const std::uint8_t one = 1;
    DWORD n = 1;
    ASSERT_EQ(SetDevmodeValue(context, dm, 42, &one, &n), 0u);
    EXPECT_EQ(getU8(part(dm), 48 + 8), 0);
    EXPECT_EQ(getU8(part(dm), 528 + 8), 1);
}

TEST(DevmodeProperties, PresetSelectsItsPaperAndDefaults) {
    const DevmodeContext context = contextFor(servedModel());
    std::vector<std::uint8_t> dm = devmodeWith();
    auto p = part(dm);
    // Density, logo and orientation are moved away from what the preset gives; otherwise the
    // checks below would pass even if the preset reset nothing.
    commlib::putU8(p, 18, 120);
    commlib::putU8(p, 48 + 0, 1);
    commlib::putI16(dm, kOrientation, 2);
    const std::uint8_t code = 116; // the second code of preset 1
    DWORD n = 1;
    // Code 116 leads to the same row as code 1. The row gives paper id 54, which goes into the
    // private part, and form id 300, which goes into the public part.
    ASSERT_EQ(SetDevmodeValue(context, dm, 60, &code, &n), 0u);
    EXPECT_EQ(getI16(p, 14), 54);
    EXPECT_EQ(getU16(dm, kPaperSize), 300);
    EXPECT_EQ(getI16(dm, kOrientation), 1);
    EXPECT_EQ(getU8(p, 18), 255) << "density back to the printer's";
    EXPECT_EQ(getU8(p, 16), 1);
    EXPECT_EQ(getU8(p, 19), 2);
    EXPECT_EQ(getU8(p, 48 + 0), 0) << "logos off";
    EXPECT_EQ(getU8(p, 48 + 1), '0');
    EXPECT_EQ(getU8(p, 48 + 148), 255);
    EXPECT_EQ(getU8(p, 528 + 149), 1);
    EXPECT_EQ(getU16(p, 528 + 10), 50);
    EXPECT_EQ(getU16(p, 528 + 12), 200);
    std::uint8_t v = 0;
    n = 1;
    ASSERT_EQ(GetDevmodeValue(context, dm, 60, &v, &n), 0u);
    EXPECT_EQ(v, 1) << "read back as the row's first code";
    const std::uint8_t none = 6; // the row without paper
    n = 1;
    // Code 6 is known but has no paper to select, so setting it is refused like an invalid value.
    EXPECT_EQ(SetDevmodeValue(context, dm, 60, &none, &n), ERROR_INVALID_PARAMETER);
}

// Two kinds of failure are kept apart. Sizes that are zero or exceed the buffer give
// ERROR_INVALID_PARAMETER; consistent sizes without a private part at the end give
// ERROR_INVALID_DATA.
TEST(DevmodeProperties, ThePrivatePartIsLookedForOnlyAtTheEndOfALargeEnoughArea) {
    const DevmodeContext context = contextFor(servedModel());
    std::uint8_t v = 0;
    struct Row {
        const char* source;
        std::vector<std::uint8_t> dm;
        DWORD expected;
    };
    std::vector<Row> rows;
    rows.push_back({"exactly 1844 bytes of driver extra", devmodeWith(), 0});
    rows.push_back({"a larger area with the part at its end", devmodeWith(3000), 0});
    {
        // The part at the start of a double-size area, the end holding something else.
        std::vector<std::uint8_t> dm = devmodeWith(2 * kOEMDevmodeSize);
        // The copy must come before the fill, which wipes the source. In this 3908-byte buffer the
        // part moves from 2064 to 220, and the two ranges only touch, so nothing is overwritten
        // while copying.
        std::copy(dm.end() - kOEMDevmodeSize, dm.end(), dm.begin() + kPublicSize);
        std::fill(dm.end() - kOEMDevmodeSize, dm.end(), 0);
        rows.push_back({"the signature elsewhere than the end", dm, ERROR_INVALID_DATA});
    }
    {
        std::vector<std::uint8_t> dm = devmodeWith();
        // The field and the buffer shrink together, 220 + 1843 = 2063, so the sizes still agree
        // and only the room for the private part is lacking.
        commlib::putU16(dm, 70, kOEMDevmodeSize - 1);
        dm.pop_back();
        rows.push_back({"an area of 1843 bytes", dm, ERROR_INVALID_DATA});
    }
    {
        std::vector<std::uint8_t> dm = devmodeWith();
        commlib::putU16(dm, 68, 0);
        rows.push_back({"dmSize 0", dm, ERROR_INVALID_PARAMETER});
    }
    {
        std::vector<std::uint8_t> dm = devmodeWith();
        commlib::putU16(dm, 70, 0);
        rows.push_back({"dmDriverExtra 0", dm, ERROR_INVALID_PARAMETER});
    }
    {
        std::vector<std::uint8_t> dm = devmodeWith();
        // Here only the buffer shrinks: the fields still add up to 2064 while 2063 bytes are
        // there.
        dm.resize(dm.size() - 1);
        rows.push_back({"shorter than its sizes say", dm, ERROR_INVALID_PARAMETER});
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DWORD n = 1;
        EXPECT_EQ(GetDevmodeValue(context, rows[i].dm, 4, &v, &n), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
        n = 1;
        const std::uint8_t density = 100;
        // The setter has to reach the same verdict as the getter. 100 is a valid density, so an
        // error can only come from the layout.
        EXPECT_EQ(SetDevmodeValue(context, rows[i].dm, 4, &density, &n), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
    }
}

// A support engineer reads which field held what the getter did not know, and which call refused sizes.
TEST(DevmodeProperties, TheLogNamesTheFieldThatHeldAnUnknownValue) {
    // The root is declared before the log, so it is also destroyed after it.
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // Property 53 is refused on a model without the watermark feature, so the unknown values would
    // not be reached with the served model.
    const DevmodeContext context = contextFor(everyFeature());
    struct Row {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool set;
        const char* line;
    } const rows[] = {
        {"an NV image position past 9",
         [](std::vector<std::uint8_t>& dm) {
             // Mode 1 has to be set as well, since the position at 1157 is what the getter must
             // trip over here; the next row breaks the mode itself.
             part(dm)[1154] = 1;
             part(dm)[1157] = 12;
         },
         false, "Unknown devmode value. [propID:53, WmPos:12]"},
        {"an unknown watermark mode", [](std::vector<std::uint8_t>& dm) { part(dm)[1154] = 3; }, false,
         "Unknown devmode value. [propID:53, WmMode:3]"},
        {"the getter's zero dmSize", [](std::vector<std::uint8_t>& dm) { commlib::putU16(dm, 68, 0); }, false,
         "Invalid devmode parameter. [dmSize:0, dmDriverExtra:1844]"},
        {"the setter's zero dmSize", [](std::vector<std::uint8_t>& dm) { commlib::putU16(dm, 68, 0); }, true,
         "Invalid devmode parameters [dmSize:0, dmDriverExtra:1844]"},
    };
    for (const Row& r : rows) {
        std::vector<std::uint8_t> dm = devmodeWith();
        r.change(dm);
        std::uint8_t v = 1;
        DWORD n = 1;
        // Return values are left unchecked on purpose of the table: only the log text
        // distinguishes the rows. Getter and setter word the size error differently, so the line
        // also shows which of them ran.
        if (r.set)
            SetDevmodeValue(context, dm, 53, &v, &n);
        else
            GetDevmodeValue(context, dm, 53, &v, &n);
        const std::string written = log.taken();
        EXPECT_NE(written.find(r.line), std::string::npos) << r.what << ": no \"" << r.line << "\" in:\n"
                                                           << written;
    }
}

// The counterpart of the table's refused rows: buzzer and watermark, which fail on the served
// model, work once the context's model has the features.
TEST(DevmodeProperties, ASyntheticModelWithEveryFeatureOffersTheirProperties) {
    const DevmodeContext context = contextFor(everyFeature());
    std::vector<std::uint8_t> dm = devmodeWith();
    const std::uint8_t on = 1, position = 9;
    DWORD n = 1;
    ASSERT_EQ(SetDevmodeValue(context, dm, 18, &on, &n), 0u) << "buzzer";
    EXPECT_EQ(getU8(part(dm), 48 + 4), 0) << "on is stored 0";
    n = 1;
    // One property value fills two fields: 9 gives mode 1 at 1154 and position 8 at 1157, so
    // positions are stored one lower than they are passed.
    ASSERT_EQ(SetDevmodeValue(context, dm, 53, &position, &n), 0u) << "watermark";
    EXPECT_EQ(getU8(part(dm), 1154), 1);
    EXPECT_EQ(getU8(part(dm), 1157), 8);
    const std::uint8_t key[2] = {'2', '3'};
    n = 2;
    ASSERT_EQ(SetDevmodeValue(context, dm, 54, key, &n), 0u);
    std::uint8_t back[2] = {};
    n = 2;
    ASSERT_EQ(GetDevmodeValue(context, dm, 54, back, &n), 0u);
    EXPECT_EQ(back[0], '2');
    EXPECT_EQ(back[1], '3');
}

TEST(DevmodeProperties, FormLookupAndSdkErrorsPassThrough) {
    DevmodeContext context = contextFor(servedModel());
    // A name that is not empty is looked up without regard to case and yields the id; an empty
    // name turns the lookup round and yields the name for the id.
    std::u16string name = u"a4";
    std::uint16_t id = 0;
    ASSERT_EQ(LookupFormInfo(context, name, id), 0u);
    EXPECT_EQ(id, 9);
    name.clear();
    id = 302;
    ASSERT_EQ(LookupFormInfo(context, name, id), 0u);
    EXPECT_EQ(name, u"40 mm(36x3276mm)");
    // id still holds 302, which is in the list, yet the call fails: a given name decides and the
    // id is no fallback.
    name = u"B5";
    EXPECT_EQ(LookupFormInfo(context, name, id), 1902u);
    // The form property needs the list, so a failing query must surface with its own code instead
    // of as an unknown form.
    context.forms = [](std::vector<FormEntry>&) { return DWORD(1460); };
    std::vector<std::uint8_t> dm = devmodeWith();
    std::uint8_t v = 0;
    DWORD n = 1;
    EXPECT_EQ(GetDevmodeValue(context, dm, 50, &v, &n), 1460u);
}

TEST(GetDevAjustFeed, FindsTheStockOfALabelType) {
    const struct {
        std::int32_t id;
        int result;
        std::int16_t feed;
    } rows[] = {{42003, 1, 11}, {40001, 1, 3},  {40201, 1, 19}, {49003, 1, 19},
                {49002, 1, 3},  {47201, 1, 15}, {12345, 0, -7}, {0, 0, -7}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // -7 is not a feed of any expected stock, so finding it afterwards proves that an unknown
        // id leaves the output alone.
        std::int16_t feed = -7;
        EXPECT_EQ(GetDevAjustFeed(rows[i].id, &feed), rows[i].result) << "row " << i;
        EXPECT_EQ(feed, rows[i].feed) << "row " << i;
    }
    // A null output gives -1 even for a known id, which keeps a bad call apart from the 0 for an
    // id that is not found.
    EXPECT_EQ(GetDevAjustFeed(42003, nullptr), -1);

    PFEED_ADJUST_INFO info = nullptr;
    EXPECT_EQ(SetLabelAdjust(42003, nullptr), -1);
    // Hands back a pointer to the matching record instead of copying the feed; the value agrees
    // with the 11 that GetDevAjustFeed gives for this id.
    ASSERT_EQ(SetLabelAdjust(42003, &info), 1);
    EXPECT_EQ(info->adjustFeed, 11);
    EXPECT_EQ(SetLabelAdjust(0, &info), 0) << "the first id of a row is never compared";
}

} // namespace

namespace exports {

// The SDK library's answers for the property exports: the printer name record and the form list.
std::vector<std::uint8_t> g_forms;
// A variable of its own because the form request copies the pointer's bytes out, not the list; it
// must point at a g_forms that no longer grows.
const std::uint8_t* g_formsPointer = nullptr;

DWORD fakeDevIoCtrl(DWORD handle, const char16_t* name, const void*, DWORD, DWORD* written, void* out,
                    DWORD outLength, DWORD* returned, DWORD) {
    *written = 0;
    // Only handle 3 is known, so the tests use other handles to provoke an SDK error.
    if (handle != 3)
        return ERROR_INVALID_HANDLE;
    const std::u16string value = name ? name : u"";
    if (value == u"SDK_GET_PRINTER_INFO2" && outLength == 136) {
        // Static because the record carries only a pointer to the name, which the caller reads
        // after this function has returned.
        static std::u16string printer = u"Receipt";
        platform::PRINTER_INFO_2W info{};
        info.pPrinterName = printer.data();
        std::memcpy(out, &info, sizeof info);
        *returned = 136;
        return 0;
    }
    // The 8 bytes are the size of a pointer in a 64-bit build; the caller follows it to the
    // entries.
    if (value == u"SDK_GET_FORM_INFO" && outLength == 8) {
        std::memcpy(out, &g_formsPointer, sizeof g_formsPointer);
        *returned = 8;
        return 0;
    }
    return ERROR_NOT_SUPPORTED;
}

void addForm(const std::u16string& formName, std::uint16_t id) {
    // An entry is 130 bytes: 128 for the name, which is 64 UTF-16 units padded with zeros, and the
    // id at 128. A name of 64 units would leave no terminator, and longer ones would run into the
    // id.
    std::vector<std::uint8_t> entry(130, 0);
    std::memcpy(entry.data(), formName.data(), formName.size() * 2);
    commlib::putU16(entry, 128, id);
    g_forms.insert(g_forms.end(), entry.begin(), entry.end());
}

TEST(PropertyExports, ReachThePrinterThroughTheSdkLibrary) {
    kbxtest::TempRoot root;
    platform::PrinterInfo printer;
    printer.printerName = u"Receipt";
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = u"USB001";
    // The name must equal the one the fake reports for handle 3, as that is the link from a handle
    // to this printer and its driver's model.
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), 0u);
    g_forms.clear();
    addForm(u"A4", 9);
    addForm(u"40 mm(36x3276mm)", 302);
    // The request passes no count, so this empty record is what marks the end of the list.
    addForm(u"", 0);
    // Taken only after the last addForm, because each insert may move the vector's storage.
    g_formsPointer = g_forms.data();
    SdkEntryPoints table;
    table.DevIoCtrl = fakeDevIoCtrl;
    SetSdkEntryPointsForTesting(&table);

    std::vector<std::uint8_t> dm = devmodeWith();
    std::uint8_t v = 8;
    std::uint32_t n = 1;
    EXPECT_EQ(SetProperty(3, dm.data(), 50, &v, &n), 0);
    EXPECT_EQ(getU16(dm, kPaperSize), 302);
    n = 1;
    EXPECT_EQ(GetProperty(3, dm.data(), 50, &v, &n), 0);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(GetProperty(9, dm.data(), 50, &v, &n), -60);
    EXPECT_EQ(GetProperty(2, dm.data(), 50, &v, &n), -60) << "the SDK library's error, converted";
    n = 1;
    EXPECT_EQ(GetProperty(3, dm.data(), 18, &v, &n), -90) << "the served model has no buzzer";
    // 220 + 100 stays inside the real buffer, so nothing is read past it, but 100 bytes cannot
    // hold the private part.
    commlib::putU16(dm, 70, 100);
    EXPECT_EQ(GetProperty(3, dm.data(), 4, &v, &n), -1020) << "no private part";
    // The table is a local, so the library must let go of it before the test returns. Only EXPECT
    // checks stand between installing it and here, so a failure cannot skip this line.
    SetSdkEntryPointsForTesting(nullptr);
}

} // namespace exports
