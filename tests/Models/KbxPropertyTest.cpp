// Property records: their stored forms byte for byte, read-back, copies and comparisons, the barcode record's
// versioned tail, and damaged data that must leave a record as it was.

#include "Models/core/Label/KbxProperty.h"
#include "SerializerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using kbxtest::firstDifference;
using serialtest::Bytes;
using serialtest::concat;
using serialtest::hex;
using serialtest::wstr;

namespace {

// These 12 bytes are the common part that opens the stored form of each positioned record here;
// LabelProperty, DateTimeValue and ReturnAddress have no such part. In the hex text, bars only
// separate groups and a semicolon starts a note up to the end of the line.
const Bytes kZeroCommon = hex("00 00 00 00 | 00 00 00 00 | 00 00 00 00"); // x 0, y 0, rotation 0
// The 30-byte font block that barcode, date and address records share. TextProperty spells out its
// own font bytes because it stores effect, underline, strikeout and inverse in between.
const Bytes kDefaultShortFont = hex(R"(
    00 00 00 00 ; faceName null
    00 00 00 00 ; fullName null
    00 00 00 00 ; fontStyle 0
    0C 00       ; pointSize 12
    65 00 00 00 ; horizontalAlign 101
    C9 00 00 00 ; verticalAlign 201
    01 00 00 00 ; charSet 1
    00 00 00 00 ; fontWidth 0
)");

// Reads a stored record the way its owners do: the common part, then the record's own part.
template <typename R>
std::uint32_t loadRecord(R& record, const Bytes& bytes, std::uint32_t* left = nullptr,
                         std::array<std::uint8_t, 4> version = {}) {
    auto reader = Serializer::memoryReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The version must be set before loading, since the barcode record decides from it whether to
    // read its tail. The default of four zeros means no version, which reads everything.
    reader.setFormatVersion(version);
    std::uint32_t result = 0;
    // The qualified call is needed because the record's own loadSerializeData hides the one of its
    // base. Records without a common part, such as the 10-byte DateTimeValue, skip this at compile
    // time.
    if constexpr (std::is_base_of_v<CommonProperty, R>)
        result = record.CommonProperty::loadSerializeData(reader);
    // The own part is read only after the common part succeeded, so the first error is the one
    // returned.
    if (result == 0)
        result = record.loadSerializeData(reader);
    // Filled in on failure too; a caller must check the result before it reads meaning into the
    // count.
    if (left)
        *left = reader.remaining();
    return result;
}

// One record kind in a golden row: writes it, checks the bytes and the measure, reads them back into a
// default record, compares, and writes again. Returns "" or what went wrong.
struct GoldenRow {
    // Names the row in the failure trace.
    const char* source;
    Bytes stored;
    // Hides the record type, so that rows of different record kinds fit in one array.
    std::function<std::string(const Bytes&)> check;
};

// The lambda keeps its own copy of the record, so a row stays valid after the argument is gone.
// The steps run from cheapest to strictest and the first failing one supplies the message.
template <typename R> GoldenRow golden(const char* source, R record, Bytes stored) {
    return {source, std::move(stored), [record](const Bytes& expected) -> std::string {
                const auto first = serialtest::writeRecord(record);
                if (first.result != 0)
                    return "write failed";
                // storedSize must agree with the real output; a default LabelProperty, for
                // example, has to measure 19 and write 19 bytes.
                if (record.storedSize() != first.bytes.size())
                    return "measured " + std::to_string(record.storedSize()) + ", wrote " +
                           std::to_string(first.bytes.size());
                if (auto d = firstDifference(expected, first.bytes); !d.empty())
                    return "first write: " + d;
                R loaded;
                // Starts at 1 so that only a load which really reports zero remaining bytes can
                // pass.
                std::uint32_t left = 1;
                if (loadRecord(loaded, first.bytes, &left) != 0 || left != 0)
                    return "read back failed or left bytes";
                if (!(loaded == record))
                    return "read back differs";
                // Writing the loaded record again is a check that does not depend on operator==: a
                // field that both the load and the comparison overlooked would still show up as
                // different bytes.
                if (auto d = firstDifference(expected, serialtest::writeRecord(loaded).bytes); !d.empty())
                    return "second write: " + d;
                return "";
            }};
}

TextProperty defaultText() {
    return TextProperty();
}

// Two links add 8 bytes after the count: 02 00 00 00, then 3 and 7 as 32-bit values.
BarcodeProperty linkedBarcode() {
    BarcodeProperty p;
    p.fieldLinks = {3, 7};
    return p;
}

// Stored as five 16-bit little-endian numbers, 10 bytes in all: 2024 is 0x07E8 and gives E8 07,
// day 30 gives 1E 00.
DateTimeValue june30() {
    DateTimeValue v;
    v.year = 2024;
    v.month = 6;
    v.day = 30;
    v.hour = 13;
    v.minute = 5;
    return v;
}

// Density takes two bytes in two's complement, so -5 is 0xFFFB and is stored as FB FF.
LabelProperty densityMinus5() {
    LabelProperty p;
    p.density = -5;
    p.labelTypeId = 0x2345;
    p.useOwnDensity = 1;
    return p;
}

// The floats are stored as IEEE bits, low byte first: 1.5 is 0x3FC00000, giving 00 00 C0 3F, and
// -2 is 0xC0000000. The name "F1" is stored as its length in bytes, 4, followed by two UTF-16
// units.
DecoProperty placedFrame() {
    DecoProperty p;
    p.x = 1.5f;
    p.y = -2.0f;
    p.rotation = 90;
    p.frameName.assign(u"F1");
    p.keepAspect = 1;
    return p;
}

// Only stampValue is filled while userValue stays zero, so a mix-up of the two neighbouring dates
// would change the bytes.
DateTimeProperty stampedDate() {
    DateTimeProperty p;
    p.stampValue = june30();
    return p;
}

} // namespace

TEST(PropertyRecords, StoredFormsAreExactAndReadBack) {
    const Bytes defaultTextBytes = concat({kZeroCommon, wstr(u"NONE"), hex(R"(
        00 00 00 00 ; postalBarcodeType
        00 00 00 00 ; postalBarcodePosition
        00 00 00 00 ; mailerId
        00 00 00 00 ; mailSerialNumber
        00 00 00 00 ; barcodeIdentifier
        BC 02 00 00 ; serviceType 700
        01 00 00 00 ; textControl 1 (wrap)
        00 00 00 00 | 00 00 00 00 ; faceName, fullName null
        00 00 00 00 | 0C 00       ; fontStyle 0, pointSize 12
        00 00 00 00 | 00 00 00 00 | 00 00 00 00 ; effect, underline, strikeout
        65 00 00 00 | C9 00 00 00 ; alignments 101, 201
        00 | 01 00 00 00 | 00 00 00 00 ; inverse, charSet 1, fontWidth
        00          ; serialEnabled
        00 00 00 00 ; serialReplace null
        01 00 00 00 | 01 00 00 00 ; serialStart 1, serialIncrement 1
        00 | 01 00 | 00 ; leading zeros, digits 1, prompt
    )")});
    // Everything before the field-link count. The rows with and without links share it and differ
    // only in what follows.
    const Bytes defaultBarcodeHead =
        concat({kZeroCommon, hex(R"(
        02 00 00 00 ; barcodeKind 2
        1C 00       ; barHeight 28
        00 00 00 00 ; data null
        00 00       ; extraValue
        02 00 00 00 ; barRatio 2
        00 00 00 00 ; extraText null
        01          ; showText
        00 00 | FF FF ; mode2D 0, security2D -1
    )"),
                kDefaultShortFont,
                hex("00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 | 00 00 | 00 ; serial group")});
    // Three null texts of 4 bytes each and three 16-bit links, 18 bytes together. The
    // damaged-count test cuts off the same 18 bytes.
    const Bytes emptyMaxiTail = hex("00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 | 00 00 | 00 00");

    // An empty ReturnAddress is 12 zero bytes: 4 for the null name and 8 for the styled text,
    // which stores a null text and a record count of zero.
    const GoldenRow rows[] = {
        golden("edge case: default LabelProperty", LabelProperty(),
               hex("00 00 00 00 | 00 00 | 00 | 00 | 4D 04 00 00 | B1 04 00 00 | 00 00 | 00")),
        golden("edge case: density -5", densityMinus5(),
               hex("00 00 00 00 | 45 23 | 00 | 00 | 4D 04 00 00 | B1 04 00 00 | FB FF | 01")),
        golden("edge case: default IllustProperty", IllustProperty(),
               concat({kZeroCommon, hex("01 00 00 00 | 01 00 00 00 | 00")})),
        golden("hand decode: default TextProperty", defaultText(), defaultTextBytes),
        golden("hand decode: default PictureProperty", PictureProperty(), concat({kZeroCommon, hex(R"(
                   02 00 00 00 | 00 00 00 00 | 00 ; scaleMode 2, borderStyle 0, trackImageSize
                   00 00 00 00 | 01 | 00 00       ; imageSource 0, keepBrightness 1, brightness
                   01 | 00 00 | 02 00 00 00       ; keepContrast 1, contrast, dither 2
               )")})),
        golden("hand decode: placed DecoProperty", placedFrame(),
               hex("00 00 C0 3F | 00 00 00 C0 | 5A 00 00 00 | 04 00 00 00 46 00 31 00 | 01")),
        golden("edge case: default BarcodeProperty", BarcodeProperty(),
               concat({defaultBarcodeHead, hex("00 00 00 00 ; no field links"), emptyMaxiTail})),
        golden("edge case: field links 3 and 7", linkedBarcode(),
               concat({defaultBarcodeHead, hex("02 00 00 00 | 03 00 00 00 | 07 00 00 00"), emptyMaxiTail})),
        golden("edge case: DateTimeValue 2024-06-30 13:05", june30(), hex("E8 07 06 00 1E 00 0D 00 05 00")),
        golden("hand decode: DateTimeProperty with a stamp", stampedDate(),
               concat({kZeroCommon, hex(R"(
                   01 00 00 00 | 01 00 00 00 | 01 00 00 00 ; dateSource, displayKind, dateFormat
                   E8 07 06 00 1E 00 0D 00 05 00           ; stampValue
                   00 00 00 00 00 00 00 00 00 00           ; userValue
               )"),
                       kDefaultShortFont})),
        golden("edge case: empty ReturnAddress", ReturnAddress(), Bytes(12, 0)),
        golden("hand decode: default AddressProperty", AddressProperty(),
               concat({kZeroCommon, Bytes(12, 0), kDefaultShortFont})),
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << rows[i].source << ")");
        // An empty string means success, so on failure the test output shows which step went
        // wrong.
        EXPECT_EQ(rows[i].check(rows[i].stored), "");
    }
}

TEST(LabelProperty, TypeIdIsStoredInSixteenBits) {
    LabelProperty wide;
    // Needs 17 bits; the stored form keeps the low 16, so 0x12345 becomes 0x2345, written as 45 23
    // at offset 4.
    wide.labelTypeId = 0x12345;
    const auto written = serialtest::writeRecord(wide);
    ASSERT_EQ(written.result, 0u);
    EXPECT_EQ(
        firstDifference(hex("00 00 00 00 | 45 23"), Bytes(written.bytes.begin(), written.bytes.begin() + 6)),
        "");
    LabelProperty loaded;
    // All bits are set beforehand so that the load must replace the whole field. Overwriting just
    // the low half would leave 0xFFFF2345.
    loaded.labelTypeId = 0xFFFFFFFF;
    ASSERT_EQ(loadRecord(loaded, written.bytes), 0u);
    EXPECT_EQ(loaded.labelTypeId, 0x2345u);
}

TEST(PropertyRecords, MeasuredBuffersOfCommonPartAndDateTimeValue) {
    std::uint32_t size = 0;
    DecoProperty frame = placedFrame();
    // A null buffer asks for the size only. For a DecoProperty this call covers just the 12-byte
    // common part, not the frame name or keepAspect.
    ASSERT_EQ(frame.serializeToBuffer(nullptr, &size), 0u);
    EXPECT_EQ(size, 12u);
    Bytes buffer(size);
    // Here size goes in as the capacity of the buffer, which the measuring call has just set to
    // the exact need.
    ASSERT_EQ(frame.serializeToBuffer(buffer.data(), &size), 0u);
    EXPECT_EQ(firstDifference(hex("00 00 C0 3F | 00 00 00 C0 | 5A 00 00 00"), buffer), "");

    ASSERT_EQ(june30().serializeToBuffer(nullptr, &size), 0u);
    EXPECT_EQ(size, 10u);
    buffer.assign(9, 0);
    // One byte less than the 10 needed must be refused with an error instead of a shortened write.
    size = 9;
    EXPECT_EQ(june30().serializeToBuffer(buffer.data(), &size), kbx::kResultNoMemory);
}

TEST(PropertyRecords, CopiesDuplicateAndAssignTakesOnlyItsOwnKind) {
    TextProperty text;
    text.x = 4;
    text.faceName.assign(u"Arial");
    text.serialReplace.assign(u"#");
    TextProperty copy(text);
    EXPECT_TRUE(copy == text);
    // Equal text at different addresses: each record owns its own string, so freeing or editing
    // one leaves the other intact.
    EXPECT_NE(copy.faceName.get(), text.faceName.get());

    // assign through the base: every field of its own kind, only the common part of another kind.
    CommonProperty& base = copy;
    TextProperty other;
    other.rotation = 180;
    other.postalFieldLink.assign(u"FLD02");
    // The static type is CommonProperty, yet the text fields must arrive as well, so the call has
    // to act on the run-time types of both sides.
    base.assign(other);
    EXPECT_TRUE(copy == other);
    PictureProperty picture;
    picture.x = 9;
    picture.rotation = 270;
    copy.assign(picture);
    EXPECT_EQ(copy.x, 9);
    EXPECT_EQ(copy.rotation, 270);
    EXPECT_EQ(copy.postalFieldLink.view(), u"FLD02");
    // After the assignment x, y and rotation agree in both records, so it is the difference in
    // kind that makes equals false.
    EXPECT_FALSE(copy.equals(picture));

    // Edge case: a record assigned to itself through the base assignment changes nothing.
    CommonProperty& self = copy;
    self = self;
    // A full self-assignment would lose the text if the old string were freed before the source
    // was copied.
    copy.assign(copy);
    EXPECT_EQ(copy.postalFieldLink.view(), u"FLD02");

    BarcodeProperty links = linkedBarcode();
    BarcodeProperty target;
    // Longer than the source list, so the result shows that assign replaces the links and does not
    // merge them or leave 1 to 4 behind.
    target.fieldLinks = {1, 2, 3, 4};
    target.assign(links);
    EXPECT_EQ(target.fieldLinks, (std::vector<std::int32_t>{3, 7}));

    AddressProperty address;
    address.returnAddress.name.assign(u"Home");
    address.returnAddress.text.initialize(u"1 Road");
    AddressProperty addressCopy(address);
    EXPECT_TRUE(addressCopy == address);
    // Edits the copy's nested text only. If the two records shared that text, both would change
    // and still compare equal.
    addressCopy.returnAddress.text.setText(u"2 Road");
    EXPECT_FALSE(addressCopy == address);
}

TEST(BarcodeProperty, MaxiCodeTailDependsOnTheFormatVersion) {
    BarcodeProperty stored = linkedBarcode();
    stored.maxiServiceClass.assign(u"001");
    stored.maxiCountryCode.assign(u"276");
    stored.maxiPostalCode.assign(u"12345");
    stored.maxiServiceClassLink = 1;
    stored.maxiCountryCodeLink = 2;
    stored.maxiPostalCodeLink = 22;
    const Bytes bytes = serialtest::writeRecord(stored).bytes;
    // Each text is a 4-byte length plus two bytes per character: 4 + 6 for "001", 4 + 6 for "276",
    // 4 + 10 for "12345". The three 16-bit links add 6, for a total of 40.
    const std::uint32_t tail = 4 + 6 + 4 + 6 + 4 + 10 + 6;

    struct Row {
        const char* source;
        std::array<std::uint8_t, 4> version;
        bool readsTail;
    };
    static const Row rows[] = {
        {"edge case: version 1.0.0.0 stops after the field links", {1, 0, 0, 0}, false},
        {"edge case: version 1.0.0.1 reads everything", {1, 0, 0, 1}, true},
        {"edge case: no version reads everything", {0, 0, 0, 0}, true},
        {"hand decode: 0.255.0.0 is older", {0, 255, 0, 0}, false},
        {"hand decode: 5.0.0.0 is newer (its packed value does not fit in 32 bits)", {5, 0, 0, 0}, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        BarcodeProperty loaded;
        // Old values are put in place first, to show that a load which stops before the tail
        // resets these fields and does not keep them.
        loaded.maxiPostalCode.assign(u"old");
        loaded.maxiPostalCodeLink = 9;
        std::uint32_t left = 0;
        ASSERT_EQ(loadRecord(loaded, bytes, &left, row.version), 0u);
        // Stopping early is still a success; the 40 unread bytes simply remain in the reader.
        EXPECT_EQ(left, row.readsTail ? 0u : tail);
        EXPECT_EQ(loaded.fieldLinks, stored.fieldLinks);
        if (row.readsTail) {
            EXPECT_TRUE(loaded == stored);
        } else {
            EXPECT_TRUE(loaded.maxiServiceClass.isNull());
            EXPECT_TRUE(loaded.maxiPostalCode.isNull());
            EXPECT_EQ(loaded.maxiPostalCodeLink, 0);
        }
    }
}

// Every cut of a valid stream fails, leaves the record exactly as it was, and makes deserialize give null.
TEST(PropertyRecords, EveryCutOfAValidStreamFailsCleanly) {
    struct Row {
        const char* source;
        std::function<std::string()> check;
    };
    // Takes a record to store and a different starting record of the same type, and returns the
    // first problem as text or an empty string.
    auto everyCut = [](auto stored, auto before) -> std::string {
        using R = decltype(stored);
        const Bytes bytes = serialtest::writeRecord(stored).bytes;
        // Runs from the empty stream to one byte short of the whole, so each length tried has to
        // fail.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            R record = before;
            if (loadRecord(record, part) == 0)
                return "cut at " + std::to_string(cut) + " was read";
            // loadRecord may already have replaced x, y and rotation when the own part fails, so
            // the full record cannot be compared with its starting state. For these kinds the own
            // part is loaded separately, from offset 12, and must change nothing.
            if constexpr (std::is_base_of_v<CommonProperty, R>) {
                // The own part alone, after a common part that arrived whole.
                if (cut >= CommonProperty::kStoredSize) {
                    R own = before;
                    auto reader = Serializer::memoryReader(
                        part.data() + CommonProperty::kStoredSize,
                        static_cast<std::uint32_t>(cut - CommonProperty::kStoredSize));
                    if (own.loadSerializeData(reader) == 0 || !(own == before))
                        return "own part cut at " + std::to_string(cut) + " changed the record";
                }
            } else if (!(record == before)) {
                return "cut at " + std::to_string(cut) + " changed the record";
            }
            // A fresh reader at the start of the cut data is needed, because loadRecord consumed a
            // reader of its own.
            auto reader = Serializer::memoryReader(part.data(), static_cast<std::uint32_t>(part.size()));
            // Compiled only for the kinds that offer a static deserialize; for the others the
            // block is dropped.
            if constexpr (requires { R::deserialize(reader); }) {
                if (R::deserialize(reader))
                    return "deserialize of cut " + std::to_string(cut) + " gave a record";
            }
        }
        // Counterpart to the cuts: the uncut stream must give a record equal to the stored one,
        // which shows that the failures above come from the missing bytes.
        auto reader = Serializer::memoryReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if constexpr (requires { R::deserialize(reader); }) {
            auto whole = R::deserialize(reader);
            if (!whole || !(*whole == stored))
                return "deserialize of the whole stream failed";
        }
        return "";
    };
    TextProperty text;
    text.faceName.assign(u"Arial");
    text.serialReplace.assign(u"###");
    text.serialDigits = 5;
    // The starting record differs from the stored one in its link and point size, "FLD09" against
    // "NONE" and 40 against 12, so a half-finished load would be noticed.
    TextProperty textBefore;
    textBefore.postalFieldLink.assign(u"FLD09");
    textBefore.pointSize = 40;
    BarcodeProperty barcode = linkedBarcode();
    barcode.data.assign(u"12345678");
    barcode.maxiCountryCode.assign(u"276");
    BarcodeProperty barcodeBefore;
    // One link against the stored two, and other data text, for the same reason.
    barcodeBefore.fieldLinks = {1};
    barcodeBefore.data.assign(u"keep");
    AddressProperty address;
    address.returnAddress.name.assign(u"Office");
    address.returnAddress.text.initialize(u"Main St");
    address.faceName.assign(u"Gothic");
    AddressProperty addressBefore;
    addressBefore.returnAddress.text.initialize(u"old");
    ReturnAddress returnAddress = address.returnAddress;
    ReturnAddress returnBefore;
    returnBefore.name.assign(u"keep");

    // Each row wraps its call because everyCut takes a different type each time. The lambdas refer
    // to the locals above, so they must run inside this test.
    const Row rows[] = {
        {"LabelProperty", [&] { return everyCut(densityMinus5(), LabelProperty()); }},
        {"TextProperty", [&] { return everyCut(text, textBefore); }},
        {"PictureProperty", [&] { return everyCut(PictureProperty(), PictureProperty()); }},
        {"IllustProperty", [&] { return everyCut(IllustProperty(), IllustProperty()); }},
        {"DecoProperty", [&] { return everyCut(placedFrame(), DecoProperty()); }},
        {"BarcodeProperty", [&] { return everyCut(barcode, barcodeBefore); }},
        {"DateTimeValue", [&] { return everyCut(june30(), DateTimeValue()); }},
        {"DateTimeProperty", [&] { return everyCut(stampedDate(), DateTimeProperty()); }},
        {"ReturnAddress", [&] { return everyCut(returnAddress, returnBefore); }},
        {"AddressProperty", [&] { return everyCut(address, addressBefore); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << rows[i].source << ")");
        EXPECT_EQ(rows[i].check(), "");
    }
}

// Counts that the data cannot hold are refused before they are used, and wrong versions do not misread.
TEST(PropertyRecords, DamagedCountsAndVersionsFailCleanly) {
    const Bytes barcodeHead = [] {
        Bytes b = serialtest::writeRecord(BarcodeProperty()).bytes;
        // Drops the 18-byte tail and the 4-byte count, so that each row can append a count of its
        // own.
        b.resize(b.size() - 18 - 4); // up to the field-link count
        return b;
    }();
    const Bytes emptyTail(18, 0);
    struct Row {
        const char* source;
        Bytes stored;
        std::array<std::uint8_t, 4> version;
    };
    const Row rows[] = {
        {"field-link count 0x40000000 (x 4 is 0 in 32 bits)",
         concat({barcodeHead, hex("00 00 00 40 | 01 00 00 00"), emptyTail}),
         {}},
        {"field-link count 0xFFFFFFFF", concat({barcodeHead, hex("FF FF FF FF"), emptyTail}), {}},
        {"field-link count one beyond the data",
         concat({barcodeHead, hex("05 00 00 00"), Bytes(16, 0)}),
         {1, 0, 0, 0}},
        {"data text count 0xFFFFFFFE (count + 2 is 0 in 32 bits)",
         concat({Bytes(12, 0), hex("02 00 00 00 | 1C 00 | FE FF FF FF"), Bytes(64, 0)}),
         {}},
        {"current-form reader over a stream without the MaxiCode tail",
         concat({barcodeHead, hex("00 00 00 00")}),
         {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        // Links and data text are filled in, so that a load which cleared or partly replaced them
        // before failing would show.
        BarcodeProperty record = linkedBarcode();
        record.data.assign(u"keep");
        const BarcodeProperty before = record;
        EXPECT_NE(loadRecord(record, row.stored, nullptr, row.version), 0u);
        // The whole record can be compared here although its common part was loaded: these streams
        // hold zeros there, the same as the starting record.
        EXPECT_TRUE(record == before);
    }

    // A text record whose postal field link claims more text than the stream holds.
    const Bytes text = concat({Bytes(12, 0), hex("00 00 00 7F | 4E 00")});
    // The length field reads 0x7F000000 bytes while only two follow. The record must keep its
    // defaults, including the postal field link "NONE".
    TextProperty record;
    EXPECT_EQ(loadRecord(record, text), kbx::kResultNoMemory);
    EXPECT_TRUE(record == TextProperty());
}
