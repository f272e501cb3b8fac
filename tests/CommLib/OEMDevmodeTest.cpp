/*
 * Checks the stored byte image of the device mode and the rules around it: field offsets, defaults
 * taken from a model, repair of invalid fields, merging of a part stored by another driver
 * version, and the paper preset lookups. The repair and merge cases start from a part filled by
 * SetDefaultOEMDevmode, change a few fields, run MakeOEMDevmodeValid or MergeOEMDevmode and look
 * at the result. They therefore rely on the defaults being valid for the model in use, which the
 * default tests establish. Model flags decide many of the values, so tableModel() stands beside
 * ModelVariant objects with chosen flags.
 */
#include "DeviceTestSupport.h"

#include "CommLib/OEMDevmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using kbxtest::ModelVariant;
using kbxtest::tableModel;

namespace {

// Turns the fixed array into the vector that firstDifference compares; that helper yields an empty
// string when both sides match.
std::vector<unsigned char> toVector(const std::array<BYTE, kOEMDevmodeSize>& a) {
    return {a.begin(), a.end()};
}

// Builds a new part on each call, so damage done by one row cannot reach the next.
OEMDevmode defaults(const ModelDefinition& m) {
    OEMDevmode d;
    SetDefaultOEMDevmode(d, m);
    return d;
}

// Puts the low byte first whatever the host's byte order. Short fields are not sign-extended: a
// two-byte -68 reads as 0xFFBC, which is why the rows hold 0xFFBC and 0xFFFF and not negative
// numbers.
long le(const std::array<BYTE, kOEMDevmodeSize>& b, std::size_t at, int width) {
    unsigned long v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<unsigned long>(b[at + i]) << (8 * i);
    return static_cast<long>(v);
}

// One stored field: offset, width in bytes, expected little-endian value.
struct FieldRow {
    // Counted from the start of the stored part. Offset plus width must stay within
    // kOEMDevmodeSize, since le indexes without a check.
    std::size_t offset;
    int width;
    long expected;
};

// Uses expectations that do not stop the test, so a single run lists every misplaced field with
// its row and hexadecimal offset.
void expectFields(const std::array<BYTE, kOEMDevmodeSize>& b, std::span<const FieldRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(le(b, rows[i].offset, rows[i].width), rows[i].expected)
            << "row " << i << " offset 0x" << std::hex << rows[i].offset;
}

} // namespace

// ---- layout ---------------------------------------------------------------------------------------------

TEST(OEMDevmodeLayout, EveryNamedFieldSitsAtItsStoredOffset) {
    // The numeric fields other than the signature get rising byte values, so a field stored at a
    // neighbour's offset, in the wrong width or with its bytes swapped reads back wrong. Several
    // values, such as 0x14 for sendReset, would not survive the repair; bytes() writes them as
    // they are.
    OEMDevmode d;
    d.size = 0x01020304;
    d.signature = kOEMDevmodeSignature;
    d.version = 0x0A0B0C0D;
    d.headDivision = 0x11;
    d.paperId = 0x1213;
    d.sendReset = 0x14;
    d.printSpeed = 0x15;
    d.printDensity = 0x16;
    d.paperValue1 = 0x17;
    d.paperValue2 = 0x18;
    d.paperValue3 = 0x19;
    d.fitToWidth = 0x1A;
    d.scale = 0x1B1C;
    d.cutTiming = 0x1D;
    d.cutKind = 0x1E;
    d.markMode = 0x1F;
    d.markAdjustment = 0x2021;
    d.internationalCharSet = 0x2223;
    d.codePage = 0x2425;
    d.fitOption = 0x26;
    // Event records are 160 bytes long and start at 0x030, so record 3 begins at 0x030 + 3 x 0xA0
    // = 0x210.
    d.events[1].paperFeed = 0x2728;
    d.events[3].drawerOffTime = 0x292A;
    d.events[3].userCommandLength = 0x2B2C2D2E;
    d.events[3].userCommand[127] = 0x2F;
    d.events[3].externalBuzzerCount = 0x30;
    // 1D slots take 25 bytes from 0x2B5 and 2D slots 40 bytes from 0x3B0. Setting a field in the
    // first slot and another in slot 9 or slot 4 shows a wrong stride, because the error grows
    // with the slot number.
    d.barcodes1D[0].type = 0x31;
    d.barcodes1D[9].defaultModuleWidth = 0x32;
    d.barcodes2D[0].type = 0x33;
    d.barcodes2D[4].maxDataLength = 0x34353637;
    d.watermarkMode = 0x38;
    d.watermarkKey = {0x39, 0x3A};
    d.watermarkPosition = 0x3B;
    d.watermarkValue = 0x3C;
    d.watermarkScale = 0x3D3E;
    d.watermarkOption = 0x3F;
    d.watermarkPath[0] = u'C';
    // At two bytes a character, index 259 lands at 0x48C + 518 = 0x692. The character 0x4E00 has a
    // zero low byte, so swapped bytes would show.
    d.watermarkPath[259] = u'\u4E00';
    d.startBackFeed = 0x4142;
    d.printableWidth = 0x43444546;
    d.modelValue1 = 0x47;
    d.backFeedLimit = 0x4849;
    d.modelValue2 = 0x4A;
    const auto b = d.bytes();

    // Expected offsets and widths: the device mode's layout table.
    static const FieldRow rows[] = {
        {0x000, 4, 0x01020304},
        {0x004, 4, 0x444E4C55},
        {0x008, 4, 0x0A0B0C0D},
        {0x00C, 1, 0x11},
        {0x00E, 2, 0x1213},
        {0x010, 1, 0x14},
        {0x011, 1, 0x15},
        {0x012, 1, 0x16},
        {0x013, 1, 0x17},
        {0x014, 1, 0x18},
        {0x015, 1, 0x19},
        {0x016, 1, 0x1A},
        {0x018, 2, 0x1B1C},
        {0x01A, 1, 0x1D},
        {0x01B, 1, 0x1E},
        {0x01C, 1, 0x1F},
        {0x01E, 2, 0x2021},
        {0x020, 2, 0x2223},
        {0x022, 2, 0x2425},
        {0x024, 1, 0x26},
        {0x0D0 + 6, 2, 0x2728},  // event record 1 at 0x0D0, feed at +6
        {0x210 + 12, 2, 0x292A}, // event record 3 at 0x210, off time at +12
        {0x210 + 16, 4, 0x2B2C2D2E},
        {0x210 + 20 + 127, 1, 0x2F},
        {0x210 + 149, 1, 0x30},
        {0x2B5, 1, 0x31},
        {0x2B5 + 25 * 9 + 19, 1, 0x32},
        {0x3B0, 1, 0x33},
        {0x3B0 + 40 * 4 + 28, 4, 0x34353637},
        {0x482, 1, 0x38},
        {0x483, 1, 0x39},
        {0x484, 1, 0x3A},
        {0x485, 1, 0x3B},
        {0x486, 1, 0x3C},
        {0x488, 2, 0x3D3E},
        {0x48A, 1, 0x3F},
        {0x48C, 2, u'C'},
        {0x48C + 2 * 259, 2, 0x4E00},
        {0x71E, 2, 0x4142},
        {0x720, 4, 0x43444546},
        {0x724, 1, 0x47},
        {0x726, 2, 0x4849},
        {0x728, 1, 0x4A},
    };
    expectFields(b, rows);

    // The size field holds 0x01020304 at this point and read still succeeds, so it goes by the
    // length of the span. Only the merge takes the size field into account.
    const auto again = OEMDevmode::read(b);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(kbxtest::firstDifference(toVector(b), toVector(again->bytes())), "") << "read and written back";
}

TEST(OEMDevmodeLayout, UnnamedBytesAreCarriedThroughReadAndWrite) {
    // The factor 7 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes
    // differ. A byte that was dropped, cleared or moved by one place therefore shows. Byte 0x00D,
    // for instance, gets 13 x 7 + 3 = 94.
    std::array<BYTE, kOEMDevmodeSize> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<BYTE>(i * 7 + 3);
    const auto d = OEMDevmode::read(raw);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(kbxtest::firstDifference(toVector(raw), toVector(d->bytes())), "");
    // A field the system names elsewhere inside an unnamed range: the utility's GUID text at 0x69E.
    OEMDevmode copy = *d;
    // Changing one named field must leave the unnamed bytes alone, including the gap at 0x00D
    // between the head division and the paper id. Writing zeros to such gaps would lose data that
    // other code keeps there.
    copy.scale = 50;
    const auto b = copy.bytes();
    EXPECT_EQ(b[0x69E], raw[0x69E]);
    EXPECT_EQ(b[0x00D], raw[0x00D]);
    EXPECT_EQ(b[0x2B5 + 7], raw[0x2B5 + 7]) << "unnamed byte inside a 1D slot";

    // read takes nothing shorter than a full part. Shorter stored parts go through
    // MergeOEMDevmode, which copies as far as they reach.
    EXPECT_FALSE(OEMDevmode::read(std::span<const BYTE>(raw).first(kOEMDevmodeSize - 1)).has_value());
}

// ---- defaults -------------------------------------------------------------------------------------------

TEST(OEMDevmodeDefaults, TableModelGetsTheDefaultsOfEachField) {
    const OEMDevmode d = defaults(tableModel());
    // The defaults are checked in the byte image and not through the members, so a wrong default
    // and a wrong offset both fail here.
    const auto b = d.bytes();
    // Offset, width, expected: the defaults column of the layout, with this model's values (flags 0x17,
    // barcode flags 0x01, default module width 2, back feeds -68, first printable width 54, model bytes 0,
    // 5).
    static const FieldRow rows[] = {
        {0x000, 4, 1844},
        {0x004, 4, 0x444E4C55},
        {0x008, 4, 4},
        {0x00C, 1, 0xFF},
        {0x00E, 2, 0xFFFF},
        {0x010, 1, 1},
        {0x011, 1, 0xFF},
        {0x012, 1, 0xFF},
        {0x013, 1, 2},
        {0x014, 1, 0},
        {0x016, 1, 0},
        {0x018, 2, 100},
        {0x01A, 1, 1},
        {0x01B, 1, 1},
        {0x01C, 1, 0},
        {0x01E, 2, 0},
        {0x020, 2, 0xFFFF},
        {0x022, 2, 0xFFFF},
        {0x024, 1, 0},
        {0x030 + 1, 1, '0'},
        {0x030 + 10, 2, 50},
        {0x030 + 12, 2, 200},
        {0x030 + 148, 1, 0xFF},
        {0x030 + 149, 1, 1},
        {0x210 + 10, 2, 50},
        {0x2B5 + 0, 1, 0},
        {0x2B5 + 3, 1, 2},
        {0x2B5 + 4, 1, 162},
        {0x2B5 + 12, 1, 0xFF},
        {0x2B5 + 19, 1, 2},
        {0x2B5 + 25 * 4 + 6, 1, 1},
        {0x2B5 + 25 * 7 + 6, 1, 0},
        {0x2B5 + 25 * 9, 1, 9},
        {0x3B0 + 1, 1, 2},
        {0x3B0 + 3, 1, 77},
        {0x3B0 + 7, 1, 6},
        {0x3B0 + 16, 1, 0xFF},
        {0x3B0 + 23, 1, 16},
        {0x3B0 + 24, 1, 8},
        {0x3B0 + 28, 4, 1725},
        {0x3B0 + 40 + 7, 1, 3},
        {0x3B0 + 40 + 8, 1, 10},
        {0x3B0 + 120 + 3, 1, 4},
        {0x3B0 + 120 + 7, 1, 0},
        {0x3B0 + 160, 1, 4},
        {0x3B0 + 160 + 7, 1, 6},
        {0x482, 1, 0},
        {0x483, 1, '0'},
        {0x486, 1, 100},
        {0x488, 2, 100},
        {0x48C, 2, 0},
        {0x71E, 2, 0xFFBC},
        {0x720, 4, 54},
        {0x724, 1, 0},
        {0x726, 2, 0xFFBC},
        {0x728, 1, 5},
    };
    expectFields(b, rows);
    // Validation writes its repairs into the part it is given, so it runs on a copy. True means
    // that nothing had to be repaired; a default outside its own rule would fail here.
    OEMDevmode again = d;
    EXPECT_TRUE(MakeOEMDevmodeValid(again, tableModel())) << "the defaults are valid";
}

TEST(OEMDevmodeDefaults, ModelFlagsChooseCutTimingAndDirectionDefaults) {
    // The arguments are the device, barcode and feature flags, in that order.
    ModelVariant plain(0, 0, 0);
    ModelVariant rotating(kDeviceCutTiming, kBarcodeDirection, kFeatureWatermark);
    const OEMDevmode p = defaults(plain.model());
    const OEMDevmode r = defaults(rotating.model());
    // A field whose flag is missing gets the neutral 0xFF, and a supported one gets a real value:
    // 1 for the cut timing, 0 for the direction. The repair has to use the same pairs, otherwise
    // the defaults of such a model would fail the validation at the end of this test.
    EXPECT_EQ(p.cutTiming, 0xFF) << "without the cut-timing flag";
    EXPECT_EQ(r.cutTiming, 1);
    EXPECT_EQ(p.barcodes1D[3].direction, 0xFF);
    EXPECT_EQ(r.barcodes1D[3].direction, 0) << "barcode flag 0x02";
    EXPECT_EQ(r.barcodes2D[2].direction, 0);
    OEMDevmode pv = p, rv = r;
    EXPECT_TRUE(MakeOEMDevmodeValid(pv, plain.model()));
    EXPECT_TRUE(MakeOEMDevmodeValid(rv, rotating.model()));
}

TEST(OEMDevmodeDefaults, OldGs1SlotKeepsItsHeightAndOutOfRangeSlotsAreRefused) {
    const ModelDefinition& m = tableModel();
    BarcodeFontSetting s;
    // The height comes from the type and module width still in the slot, so the call must read
    // both before it overwrites them. Here the type ends as the slot number 2, while the height of
    // 204 still reflects type 14 at width 6.
    s.type = 14;
    s.moduleWidth = 6; // least height 6 x 34 = 204
    EXPECT_EQ(SetDefaultBarcodeFont(2, &s, &m), 0u);
    EXPECT_EQ(s.height, 204);
    EXPECT_EQ(s.type, 2);
    // The first call has rewritten the slot, so the type and width are set again. Type 11 counts
    // 33 dots for each step of module width, type 14 counts 34.
    s.type = 11;
    s.moduleWidth = 4; // 132, below 163: becomes 162
    SetDefaultBarcodeFont(2, &s, &m);
    EXPECT_EQ(s.height, 162);
    // Slot number 15 is refused, although 15 as a stored type passes the repair. A null setting
    // gives the same error code.
    EXPECT_EQ(SetDefaultBarcodeFont(15, &s, &m), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetDefaultBarcodeFont(0, nullptr, &m), ERROR_INVALID_PARAMETER);

    Barcode2DFontSetting t;
    // The error comes after the common fields have been written, so a caller must not take a
    // failure to mean that the setting is unchanged.
    EXPECT_EQ(SetDefaultBarcode2DFont(8, &t, &m), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(t.maxDataLength, 1725u) << "the common fields are set first";
}

TEST(OEMDevmodeDefaults, ThroughThePrinterHandle) {
    kbxtest::TempRoot root;
    const auto ours = kbxtest::addPrinter(u"Receipts", u"dnl kbx576vq");
    const auto other = kbxtest::addPrinter(u"Office", u"Other Driver");
    OEMDevmode d;
    // 55 is within the valid range but differs from the default of 100, so it shows whether a call
    // wrote to the part.
    d.scale = 55;
    EXPECT_FALSE(bSetDefaultOEMDevmode(&d, &other));
    EXPECT_EQ(d.scale, 55) << "without a model the part stays untouched";
    EXPECT_FALSE(bSetDefaultOEMDevmode(nullptr, &ours));
    EXPECT_TRUE(bSetDefaultOEMDevmode(&d, &ours));
    EXPECT_EQ(d.scale, 100);
    EXPECT_EQ(d.printableWidth, 54);
    // 14 is one below the smallest valid scale. The wrapper returns false both when it repaired
    // something and when the driver has no model, so the result alone does not tell the two cases
    // apart; the scale does.
    d.scale = 14;
    EXPECT_FALSE(bMakeOEMDevmodeValid(&d, &ours));
    EXPECT_EQ(d.scale, 100);
    d.scale = 14;
    EXPECT_FALSE(bMakeOEMDevmodeValid(&d, &other));
    EXPECT_EQ(d.scale, 14) << "a missing model repairs nothing";
}

// ---- repair ---------------------------------------------------------------------------------------------

namespace {

// One damaged field and the value it must be repaired to. Damage and field are functions so that a
// row can reach any member, also inside the event and barcode arrays, and can damage several
// fields at once.
struct RepairRow {
    const char* what; // the field and the rule of the layout table it breaks
    std::function<void(OEMDevmode&)> damage;
    // Reads the member, not the stored bytes, so a signed field keeps its sign: a repaired paper
    // id is -1 here, where le would give 0xFFFF.
    std::function<long(const OEMDevmode&)> field;
    long repaired;
};

// Each row starts from new defaults, and three things must hold: the first pass reports false, the
// field has its repair value, and a second pass reports true. The last one proves that a single
// pass is enough and that no repair value breaks another rule. The defaults of the given model
// must be valid, or the first check would pass without any damage.
void runRepairRows(const std::vector<RepairRow>& rows, const ModelDefinition& m) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        OEMDevmode d = defaults(m);
        rows[i].damage(d);
        EXPECT_FALSE(MakeOEMDevmodeValid(d, m)) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(rows[i].field(d), rows[i].repaired) << "row " << i << ": " << rows[i].what;
        EXPECT_TRUE(MakeOEMDevmodeValid(d, m)) << "row " << i << ": repaired part is valid";
    }
}

// The expression is pasted into a lambda whose parameter is d, so rows must use that name. The
// result is widened to long so that signed and unsigned fields fit one column.
#define FIELD(expr) [](const OEMDevmode& d) -> long { return (expr); }
// Several statements may be given with semicolons between them. A comma outside parentheses would
// split the macro argument, so a braced list such as {' ', '9'} cannot be used in a row.
#define DAMAGE(stmt) [](OEMDevmode& d) { stmt; }

} // namespace

// The type of a 2D slot decides what its other fields may hold, which is why many rows set the
// type first. Row height must be 0 in a type 4 slot, while type 5 raises 32 to 33 and type 6 turns
// 21 into 2. For type 7 the layer limit depends on the mode: 33 is too many in mode 0, and 5 is
// already too many in mode 1.
TEST(OEMDevmodeRepair, EachDamagedFieldGetsItsRepairValue) {
    // The two GS1 height rows follow the least height and its cap: type 11 at width 3 needs 3 x 33
    // = 99 dots, so 50 becomes 99; type 14 at width 6 would need 6 x 34 = 204, so 100 is raised
    // only to 162. In the row for the rewritten model values, scale 1 provides the failing first
    // pass that runRepairRows expects.
    const std::vector<RepairRow> rows = {
        {"head division not in a one-entry list", DAMAGE(d.headDivision = 0), FIELD(d.headDivision), 0xFF},
        {"paper id not in the model's list", DAMAGE(d.paperId = 48), FIELD(d.paperId), -1},
        {"reset 2", DAMAGE(d.sendReset = 2), FIELD(d.sendReset), 1},
        {"speed 4 not in the list", DAMAGE(d.printSpeed = 4), FIELD(d.printSpeed), 0xFF},
        {"density 69", DAMAGE(d.printDensity = 69), FIELD(d.printDensity), 0xFF},
        {"density 131", DAMAGE(d.printDensity = 131), FIELD(d.printDensity), 0xFF},
        {"paper value 1 of 4", DAMAGE(d.paperValue1 = 4), FIELD(d.paperValue1), 2},
        {"paper value 2 of 1", DAMAGE(d.paperValue2 = 1), FIELD(d.paperValue2), 0},
        {"fit width 53 not listed", DAMAGE(d.fitToWidth = 53), FIELD(d.fitToWidth), 0},
        {"fit option cleared with the fit", DAMAGE(d.fitToWidth = 53; d.fitOption = 7), FIELD(d.fitOption),
         0},
        {"scale 14", DAMAGE(d.scale = 14), FIELD(d.scale), 100},
        {"scale 101", DAMAGE(d.scale = 101), FIELD(d.scale), 100},
        {"cut timing 6", DAMAGE(d.cutTiming = 6), FIELD(d.cutTiming), 1},
        {"cut kind 2", DAMAGE(d.cutKind = 2), FIELD(d.cutKind), 1},
        {"mark mode 3", DAMAGE(d.markMode = 3), FIELD(d.markMode), 0},
        {"mark adjustment below -68", DAMAGE(d.markAdjustment = -69), FIELD(d.markAdjustment), 0},
        {"mark adjustment 256", DAMAGE(d.markAdjustment = 256), FIELD(d.markAdjustment), 0},
        {"event logo flag 2", DAMAGE(d.events[0].printLogo = 2), FIELD(d.events[0].printLogo), 0},
        {"event key 0x3A", DAMAGE(d.events[1].logoKey[1] = 0x3A), FIELD(d.events[1].logoKey[1]), '0'},
        {"event alignment 3", DAMAGE(d.events[2].logoAlignment = 3), FIELD(d.events[2].logoAlignment), 0},
        {"event buzzer without the buzzer flag", DAMAGE(d.events[3].buzzer = 1), FIELD(d.events[3].buzzer),
         0},
        {"event feed below -68", DAMAGE(d.events[0].paperFeed = -69), FIELD(d.events[0].paperFeed), 0},
        {"event feed 256", DAMAGE(d.events[0].paperFeed = 256), FIELD(d.events[0].paperFeed), 0},
        {"drawer 3", DAMAGE(d.events[0].drawer = 3), FIELD(d.events[0].drawer), 0},
        {"drawer on time 511", DAMAGE(d.events[0].drawerOnTime = 511), FIELD(d.events[0].drawerOnTime), 50},
        {"drawer off time 511", DAMAGE(d.events[0].drawerOffTime = 511), FIELD(d.events[0].drawerOffTime),
         200},
        {"user command length 129", DAMAGE(d.events[2].userCommandLength = 129),
         FIELD(d.events[2].userCommandLength), 0},
        {"user command length -1", DAMAGE(d.events[2].userCommandLength = -1),
         FIELD(d.events[2].userCommandLength), 0},
        {"external buzzer pattern 4", DAMAGE(d.events[1].externalBuzzerPattern = 4),
         FIELD(d.events[1].externalBuzzerPattern), 0xFF},
        {"1D type 16 becomes the slot number", DAMAGE(d.barcodes1D[5].type = 16), FIELD(d.barcodes1D[5].type),
         5},
        {"1D CODABAR start 5", DAMAGE(d.barcodes1D[6].codabarStart = 5), FIELD(d.barcodes1D[6].codabarStart),
         0},
        {"1D CODABAR stop 5", DAMAGE(d.barcodes1D[6].codabarStop = 5), FIELD(d.barcodes1D[6].codabarStop), 0},
        {"1D module width 7", DAMAGE(d.barcodes1D[0].moduleWidth = 7), FIELD(d.barcodes1D[0].moduleWidth), 2},
        {"1D GS1 type 11 at width 3 below 99 dots",
         DAMAGE(d.barcodes1D[1].type = 11; d.barcodes1D[1].moduleWidth = 3; d.barcodes1D[1].height = 50),
         FIELD(d.barcodes1D[1].height), 99},
        {"1D GS1 type 14 at width 6 below 204 dots: at most 162",
         DAMAGE(d.barcodes1D[1].type = 14; d.barcodes1D[1].moduleWidth = 6; d.barcodes1D[1].height = 100),
         FIELD(d.barcodes1D[1].height), 162},
        {"1D height 0", DAMAGE(d.barcodes1D[2].height = 0), FIELD(d.barcodes1D[2].height), 1},
        {"1D text setting 7", DAMAGE(d.barcodes1D[3].hriPosition = 7), FIELD(d.barcodes1D[3].hriPosition), 0},
        {"1D direction without the barcode flag", DAMAGE(d.barcodes1D[3].direction = 0),
         FIELD(d.barcodes1D[3].direction), 0xFF},
        {"1D hex flag 2", DAMAGE(d.barcodes1D[3].hexInput = 2), FIELD(d.barcodes1D[3].hexInput), 0},
        {"2D type 8 becomes the slot number", DAMAGE(d.barcodes2D[3].type = 8), FIELD(d.barcodes2D[3].type),
         3},
        {"2D type 9 becomes the slot's type, whose rules mend the rest in the same pass",
         DAMAGE(d.barcodes2D[0].type = 9; d.barcodes2D[0].qrModel = 0), FIELD(d.barcodes2D[0].qrModel), 2},
        {"2D model values written again", DAMAGE(d.barcodes2D[0].maxDataLength = 7; d.scale = 1),
         FIELD(d.barcodes2D[0].maxDataLength), 1725},
        {"QR module size 1", DAMAGE(d.barcodes2D[0].moduleSize = 1), FIELD(d.barcodes2D[0].moduleSize), 6},
        {"QR module size 17 above the largest 16", DAMAGE(d.barcodes2D[0].moduleSize = 17),
         FIELD(d.barcodes2D[0].moduleSize), 6},
        {"QR model 1 becomes 2", DAMAGE(d.barcodes2D[0].qrModel = 1), FIELD(d.barcodes2D[0].qrModel), 2},
        {"QR version cleared", DAMAGE(d.barcodes2D[0].qrVersion = 5), FIELD(d.barcodes2D[0].qrVersion), 0},
        {"PDF417 module width 9 above 8", DAMAGE(d.barcodes2D[1].moduleSize = 9),
         FIELD(d.barcodes2D[1].moduleSize), 3},
        {"PDF417 error correction 9", DAMAGE(d.barcodes2D[1].errorCorrection = 9),
         FIELD(d.barcodes2D[1].errorCorrection), 0},
        {"PDF417 row height 1", DAMAGE(d.barcodes2D[1].rowHeight = 1), FIELD(d.barcodes2D[1].rowHeight), 10},
        {"Data Matrix module size 0", DAMAGE(d.barcodes2D[2].moduleSize = 0),
         FIELD(d.barcodes2D[2].moduleSize), 6},
        {"Data Matrix byte 5 cleared", DAMAGE(d.barcodes2D[2].columns = 3), FIELD(d.barcodes2D[2].columns),
         0},
        {"MaxiCode mode 6", DAMAGE(d.barcodes2D[3].mode = 6), FIELD(d.barcodes2D[3].mode), 4},
        {"Stacked row height cleared", DAMAGE(d.barcodes2D[4].rowHeight = 9),
         FIELD(d.barcodes2D[4].rowHeight), 0},
        {"Stacked Omni height 32", DAMAGE(d.barcodes2D[4].type = 5; d.barcodes2D[4].rowHeight = 32),
         FIELD(d.barcodes2D[4].rowHeight), 33},
        {"Expanded Stacked elements 21", DAMAGE(d.barcodes2D[4].type = 6; d.barcodes2D[4].rowHeight = 21),
         FIELD(d.barcodes2D[4].rowHeight), 2},
        {"Aztec kind 2", DAMAGE(d.barcodes2D[4].type = 7; d.barcodes2D[4].mode = 2),
         FIELD(d.barcodes2D[4].mode), 0},
        {"Aztec full-range layers 33", DAMAGE(d.barcodes2D[4].type = 7; d.barcodes2D[4].columns = 33),
         FIELD(d.barcodes2D[4].columns), 0},
        {"Aztec compact layers 5",
         DAMAGE(d.barcodes2D[4].type = 7; d.barcodes2D[4].mode = 1; d.barcodes2D[4].columns = 5),
         FIELD(d.barcodes2D[4].columns), 0},
        {"Aztec error correction 4", DAMAGE(d.barcodes2D[4].type = 7; d.barcodes2D[4].errorCorrection = 4),
         FIELD(d.barcodes2D[4].errorCorrection), 0},
        {"2D direction without the barcode flag", DAMAGE(d.barcodes2D[1].direction = 3),
         FIELD(d.barcodes2D[1].direction), 0xFF},
        {"2D hex flag 2", DAMAGE(d.barcodes2D[1].hexInput = 2), FIELD(d.barcodes2D[1].hexInput), 0},
        {"watermark mode without the watermark flag", DAMAGE(d.watermarkMode = 1), FIELD(d.watermarkMode), 0},
        {"watermark scale without the flag", DAMAGE(d.watermarkScale = 50), FIELD(d.watermarkScale), 100},
        {"watermark key without the flag", DAMAGE(d.watermarkKey[0] = '5'), FIELD(d.watermarkKey[0]), '0'},
    };
    // The row with 2D type 9 fixes an order: the type must be mended before the fields that depend
    // on it. Type 9 becomes 0, and only then can the QR rule turn model 0 into 2 within the same
    // pass.
    runRepairRows(rows, tableModel());
}

TEST(OEMDevmodeRepair, RulesThatDependOnTheModelsFlags) {
    // No drawer, mark sensor or cut timing: only the neutral values are valid; pulse times keep their values.
    ModelVariant plain(0, 0, 0);
    // In the pulse time row it is drawer 2 that makes the first pass fail. The time of 511 stays
    // and passes the second check, whereas the table model, which has the drawer flag, resets 511
    // to 50.
    runRepairRows(
        {
            {"drawer 1 without the drawer flag", DAMAGE(d.events[0].drawer = 1), FIELD(d.events[0].drawer),
             0},
            {"pulse time kept without the drawer flag",
             DAMAGE(d.events[0].drawer = 2; d.events[0].drawerOnTime = 511), FIELD(d.events[0].drawerOnTime),
             511},
            {"mark mode 1 without the mark flag", DAMAGE(d.markMode = 1), FIELD(d.markMode), 0},
            {"mark adjustment without the mark flag", DAMAGE(d.markAdjustment = 5), FIELD(d.markAdjustment),
             0},
            {"cut timing 1 without the flag", DAMAGE(d.cutTiming = 1), FIELD(d.cutTiming), 0xFF},
            {"external buzzer 2 without the flag", DAMAGE(d.events[0].externalBuzzerPattern = 2),
             FIELD(d.events[0].externalBuzzerPattern), 0xFF},
        },
        plain.model());

    // With the flags set, the fields have real ranges and other repair values: direction 4 goes
    // back to 0 and not to 0xFF. Watermark option and scale are linked, since 300 is valid with
    // option 0 but not with option 1. The last row damages both; 100 is valid under either option,
    // so the second pass finds nothing left to mend.
    ModelVariant rich(kDeviceBuzzer | kDeviceDrawer, kBarcodeDirection, kFeatureWatermark);
    runRepairRows(
        {
            {"buzzer 2 with the buzzer flag", DAMAGE(d.events[0].buzzer = 2), FIELD(d.events[0].buzzer), 0},
            {"1D direction 4 with the barcode flag", DAMAGE(d.barcodes1D[0].direction = 4),
             FIELD(d.barcodes1D[0].direction), 0},
            {"2D direction 4 with the barcode flag", DAMAGE(d.barcodes2D[0].direction = 4),
             FIELD(d.barcodes2D[0].direction), 0},
            {"watermark mode 3", DAMAGE(d.watermarkMode = 3), FIELD(d.watermarkMode), 0},
            {"watermark key 0x3A", DAMAGE(d.watermarkKey[1] = 0x3A), FIELD(d.watermarkKey[1]), '0'},
            {"watermark position 9", DAMAGE(d.watermarkPosition = 9), FIELD(d.watermarkPosition), 0},
            {"watermark value 0", DAMAGE(d.watermarkValue = 0), FIELD(d.watermarkValue), 100},
            {"watermark scale 301", DAMAGE(d.watermarkScale = 301), FIELD(d.watermarkScale), 100},
            {"watermark option 2", DAMAGE(d.watermarkOption = 2), FIELD(d.watermarkOption), 0},
            {"watermark scale 300 with option 1 is only 100",
             DAMAGE(d.watermarkScale = 300; d.watermarkOption = 1), FIELD(d.watermarkScale), 100},
            {"watermark scale 5 with option 2: one pass is final",
             DAMAGE(d.watermarkScale = 5; d.watermarkOption = 2), FIELD(d.watermarkScale), 100},
        },
        rich.model());

    // Valid values of the flagged fields stay.
    OEMDevmode d = defaults(rich.model());
    // The table model would reset the buzzer and the watermark mode to 0. Direction 3 and scale
    // 300 lie one step inside the values 4 and 301 that the rows above reject.
    d.events[0].buzzer = 1;
    d.barcodes1D[0].direction = 3;
    d.watermarkMode = 2;
    d.watermarkScale = 300;
    d.watermarkOption = 0;
    // A key character may be a space as well as a digit. 0x3A, the character right after '9', is
    // refused.
    d.watermarkKey = {' ', '9'};
    EXPECT_TRUE(MakeOEMDevmodeValid(d, rich.model()));
    d.watermarkScale = 100;
    d.watermarkOption = 1;
    EXPECT_TRUE(MakeOEMDevmodeValid(d, rich.model())) << "option 1 with the scale at 100";
}

TEST(OEMDevmodeRepair, ValuesAtTheEdgesOfTheirRangesStay) {
    OEMDevmode d = defaults(tableModel());
    // Each limit here lies next to a value that the repair rows reject: density 69 and 131, scale
    // 14 and 101, mark adjustment -69 and 256. Moving a limit means changing both tests.
    d.printDensity = 70;
    d.scale = 15;
    d.markAdjustment = -68;
    d.events[0].paperFeed = -68;
    d.events[0].drawerOnTime = 510;
    d.events[0].userCommandLength = 128;
    // The paper id and the fit width are checked against accepted values, not a range: 48 and 53
    // are refused although larger numbers pass.
    d.paperId = 1332;
    d.fitToWidth = 0xFF;
    d.barcodes1D[0].type = 15; // at most 15 passes the repair
    EXPECT_TRUE(MakeOEMDevmodeValid(d, tableModel()));
    // The upper ends need a second pass, because a field can hold only one of its limits at a
    // time.
    d.printDensity = 130;
    d.scale = 100;
    d.markAdjustment = 255;
    EXPECT_TRUE(MakeOEMDevmodeValid(d, tableModel()));
}

TEST(OEMDevmodeRepair, UnknownCharacterSetOrCodePageStaysButFails) {
    OEMDevmode d = defaults(tableModel());
    // These two fields break the usual pattern: an unknown value makes the validation fail but is
    // not replaced, so every later pass fails as well. That is why they cannot be rows of
    // runRepairRows, which expects the second pass to succeed.
    d.internationalCharSet = 6;
    d.codePage = 16;
    EXPECT_TRUE(MakeOEMDevmodeValid(d, tableModel())) << "Italy and Code Page1252 are in the tables";
    d.codePage = 6;
    EXPECT_FALSE(MakeOEMDevmodeValid(d, tableModel()));
    EXPECT_EQ(d.codePage, 6) << "left unchanged";
    // Only the code page changes, so the character set 6 was not the cause of the failure above.
    d.codePage = -1;
    EXPECT_TRUE(MakeOEMDevmodeValid(d, tableModel())) << "-1 matches the stored 0xFFFF of Specified Value";
}

// ---- merge ----------------------------------------------------------------------------------------------

namespace {

// Builds the bytes that another driver version might have stored. The number of bytes and the size
// field are set separately so that they can contradict each other. The length must be at least 4,
// since the size field is written in any case, and bytes past a full part hold 0xEE.
std::vector<BYTE> storedPart(const OEMDevmode& d, std::size_t length, DWORD sizeField) {
    const auto full = d.bytes();
    std::vector<BYTE> b(length, 0xEE);
    std::copy_n(full.begin(), std::min(length, full.size()), b.begin());
    // Low byte first, as in the stored layout: 2000 becomes D0 07 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<BYTE>(sizeField >> (8 * i));
    return b;
}

} // namespace

TEST(OEMDevmodeMerge, ShortOlderPartIsCopiedAsFarAsItGoes) {
    OEMDevmode incoming = defaults(tableModel());
    incoming.version = 3;
    incoming.printDensity = 90;   // within the first 100 bytes
    incoming.watermarkValue = 10; // beyond them
    OEMDevmode own = defaults(tableModel());
    // A null printer is enough here: the signature matches, so no model is needed to supply
    // defaults.
    ASSERT_TRUE(MergeOEMDevmode(storedPart(incoming, 100, 100), &own, nullptr));
    EXPECT_EQ(own.printDensity, 90);
    EXPECT_EQ(own.watermarkValue, 100) << "bytes past the incoming size keep the own part's value";
    // Size and version lie within the 100 copied bytes, so the merge must put its own values back
    // afterwards. Otherwise the part would claim to be 100 bytes long and of version 3.
    EXPECT_EQ(own.size, 1844u);
    EXPECT_EQ(own.version, 4u);
}

TEST(OEMDevmodeMerge, TheIncomingSizeFieldIsNeverTrusted) {
    struct Row {
        const char* what;
        std::size_t given;
        DWORD sizeField;
        bool densityCopied; // density at 0x012
        bool tailCopied;    // model value at 0x728
    };
    // The copy ends at the smallest of three lengths: the bytes given, the size field and the own
    // part. With 40 given bytes the density at 0x012 arrives and the value at 0x728 does not; a
    // size field of 16 stops before both, even though a full part was given.
    static const Row rows[] = {
        {"size field 1844 over 40 given bytes", 40, 1844, true, false},
        {"size field 0xFFFFFFFF over a full part", kOEMDevmodeSize, 0xFFFFFFFF, true, true},
        {"longer part from a newer driver", 2000, 2000, true, true},
        {"size field 16 over a full part", kOEMDevmodeSize, 16, false, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        OEMDevmode incoming = defaults(tableModel());
        // 90 and 9 differ from the defaults 0xFF and 5, so finding them in the own part proves
        // that they were copied.
        incoming.printDensity = 90;
        incoming.modelValue2 = 9;
        OEMDevmode own = defaults(tableModel());
        const auto bytes = storedPart(incoming, rows[i].given, rows[i].sizeField);
        ASSERT_TRUE(MergeOEMDevmode(bytes, &own, nullptr)) << "row " << i;
        EXPECT_EQ(own.printDensity == 90, rows[i].densityCopied) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(own.modelValue2 == 9, rows[i].tailCopied) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(own.size, 1844u) << "row " << i;
    }
}

TEST(OEMDevmodeMerge, AnotherSignatureGivesTheDefaultsAndNullPartsFail) {
    kbxtest::TempRoot root;
    const auto printer = kbxtest::addPrinter(u"Receipts", u"DNL KBX576VQ");
    OEMDevmode incoming = defaults(tableModel());
    incoming.signature = 0x12345678;
    incoming.printDensity = 90;
    OEMDevmode own = defaults(tableModel());
    own.scale = 50;
    // A foreign signature means that nothing is taken over: density 90 is dropped, and the own
    // scale of 50 is replaced by the default as well. The defaults come from the printer's model,
    // so this path needs the handle.
    ASSERT_TRUE(MergeOEMDevmode(&incoming, &own, &printer));
    EXPECT_EQ(own.scale, 100);
    EXPECT_EQ(own.printDensity, 0xFF);

    // Four bytes end where the signature would begin, at offset 4, so the part is treated like one
    // with a foreign signature and the call still succeeds.
    const BYTE tiny[4] = {1, 2, 3, 4};
    own.scale = 50;
    ASSERT_TRUE(MergeOEMDevmode(tiny, &own, &printer)) << "too short to hold a signature";
    EXPECT_EQ(own.scale, 100);

    // The cast picks the overload that takes a pointer to a part; the other overload takes a span
    // of bytes.
    EXPECT_FALSE(MergeOEMDevmode(static_cast<const OEMDevmode*>(nullptr), &own, &printer));
    EXPECT_FALSE(MergeOEMDevmode(&incoming, nullptr, &printer));
}

// ---- paper preset table ---------------------------------------------------------------------------------

TEST(PaperPresets, LookupsByPaperId) {
    struct Row {
        std::int16_t id;
        bool found;
        std::int32_t kind;
        std::int32_t nameId;
        DWORD fitWidth;
        BYTE fitOption;
    };
    // Rows of the preset table; 55 is not in it and yields the end row.
    static const Row rows[] = {
        {-1, true, 16384, 310, 65535, 0}, {40, true, 0, 561, 0, 0},     {304, true, 1, 550, 0, 0},
        {1352, true, 3, 373, 0, 0},       {583, true, 256, 560, 72, 2}, {616, true, 256, 105, 104, 0},
        {55, false, 32768, -1, 65535, 0},
    };
    // 39 presets and the end row, which is the one an unknown id falls back to.
    ASSERT_EQ(PaperPresetTable().size(), 40u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::size_t index = 0;
        EXPECT_EQ(FindPaperIndex(rows[i].id, &index), rows[i].found) << "row " << i;
        EXPECT_EQ(FindPaperIndexById(rows[i].id), rows[i].kind) << "row " << i;
        // The outputs are written even when the id is not found: they receive the end row's
        // values, such as name id -1. Callers have to look at the return value to tell a miss from
        // a hit.
        std::int32_t name = 0, r2 = 0, r3 = 0;
        EXPECT_EQ(GetPaperNameIds(rows[i].id, &tableModel(), &name, &r2, &r3), rows[i].found) << "row " << i;
        EXPECT_EQ(name, rows[i].nameId) << "row " << i;
        // No row expects 0xAA, so it shows up if the call leaves the option unwritten.
        BYTE option = 0xAA;
        EXPECT_EQ(GetPaperFitWidth(rows[i].id, &option), rows[i].fitWidth) << "row " << i;
        EXPECT_EQ(option, rows[i].fitOption) << "row " << i;
        BYTE high = 0xAA;
        // The same width is returned as a signed 16-bit number: 65535 turns into -1, while 72
        // stays 72.
        EXPECT_EQ(GetPaperReduction(rows[i].id, &high), static_cast<std::int16_t>(rows[i].fitWidth))
            << "row " << i << ": the other part's name, -1 for the user setting and an unknown id";
        EXPECT_EQ(high, rows[i].fitOption) << "row " << i;
    }
    std::size_t end = 0;
    // The index is set on a miss too and points to the last of the 40 rows.
    FindPaperIndex(55, &end);
    EXPECT_EQ(end, 39u);
}

TEST(PaperPresets, SecondNameIdWithMarkAndAltNameFlags) {
    // Paper 304 has two name ids, 550 and 362, and the second is chosen only when the mark sensor
    // and the alternative name flag are both set.
    ModelVariant alt(kDeviceMarkSensor | kDeviceAltPaperNames, 0, 0);
    ModelVariant onlyAlt(kDeviceAltPaperNames, 0, 0);
    std::int32_t name = 0;
    // The last two outputs are optional and may be null.
    GetPaperNameIds(304, &alt.model(), &name, nullptr, nullptr);
    EXPECT_EQ(name, 362);
    GetPaperNameIds(304, &onlyAlt.model(), &name, nullptr, nullptr);
    EXPECT_EQ(name, 550) << "0x40 alone does not choose the second name";
}
