// The label-file exports: the replacement table of a handle, the character sets of the ANSI forms, and the
// print through the label-service channel, here against a label service of the test's own in this process
// that answers a bitmap of the size a case asks for.

#include "ApiTestModels.h"
#include "FakeLabelService.h"
#include "KbxVqApi.h"
#include "LabelFileClient.h"
#include "TempRoot.h"

#include "CommLib/ByteFields.h"
#include "CommLib/ProcessCtrl.h"
#include "CommLib/SharedMem.h"

#include "platform/kernel/KernelObjects.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace apitest;
namespace fs = std::filesystem;

namespace {

// Every test starts with handle 1 open as type 3 on a model that has the label-file feature. No
// label file is selected yet, so a test has to select one before it replaces or prints anything.
class LabelFileTest : public ApiSessionTest {
protected:
    void SetUp() override {
        ApiSessionTest::SetUp();
        open(1, 3, &full.definition);
        fs::create_directories(root.path() / "C" / "labels");
        // Both files hold only the first bytes of their format, which is enough here because the
        // fake service never opens them.
        kbxtest::writeFileBytes(root.path() / "C" / "labels" / "shop.kx", {'P', 'K'});
        kbxtest::writeFileBytes(root.path() / "C" / "labels" / "logo.png", {0x89, 'P', 'N', 'G'});
    }
    kbxtest::TempRoot root;
    const char16_t* label = u"C:\\labels\\shop.kx";
};

TEST_F(LabelFileTest, ReplacementsFillTwentySlotsByKindAndId) {
    EXPECT_EQ(ReplaceKabrixTextDataW(1, 1, u"x"), -80) << "no label file selected";
    EXPECT_EQ(SelectKabrixFileW(1, u"C:\\labels\\missing.kx"), -220);
    EXPECT_EQ(SelectKabrixFileW(1, u"C:\\labels\\logo.png"), -90) << "not a label file";
    EXPECT_EQ(SelectKabrixFileW(1, nullptr), -220);
    ASSERT_EQ(SelectKabrixFileW(1, label), 0);
    // Nineteen texts and the barcode below fill all 20 slots. Text 21 then needs a new slot and
    // gets -190, while text 5 finds its own slot again and is accepted although the table is full.
    for (int id = 1; id <= 19; ++id)
        ASSERT_EQ(ReplaceKabrixTextDataW(1, id, u"text"), 0) << id;
    // The same id as text and as barcode data takes two slots.
    EXPECT_EQ(ReplaceKabrixBarcodeDataW(1, 1, u"4901234567894"), 0);
    EXPECT_EQ(ReplaceKabrixTextDataW(1, 21, u"one too many"), -190);
    EXPECT_EQ(ReplaceKabrixTextDataW(1, 5, u"replaced"), 0) << "same kind and id reuses its slot";
    EXPECT_EQ(ReplaceKabrixTextDataW(1, 0, u"x"), -90) << "object ids start at 1";
    // Selecting the file again drops every replacement.
    ASSERT_EQ(SelectKabrixFileW(1, label), 0);
    EXPECT_EQ(ReplaceKabrixTextDataW(1, 21, u"fits again"), 0);
}

TEST_F(LabelFileTest, ArgumentLimitsOfTheReplacementExports) {
    ASSERT_EQ(SelectKabrixFileW(1, label), 0);
    // The limit is 9999 characters without the terminator, so these two lie on either side of it.
    // Beyond it the wide form answers -90 and the ANSI form -220.
    const std::u16string longest(9999, u'a'), tooLong(10000, u'a');
    const std::string tooLongA(10000, 'a');
    struct Row {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    const Row rows[] = {
        {"9999 characters", [&] { return ReplaceKabrixTextDataW(1, 1, longest.c_str()); }, 0},
        {"10000 characters", [&] { return ReplaceKabrixTextDataW(1, 1, tooLong.c_str()); }, -90},
        {"null text", [] { return ReplaceKabrixTextDataW(1, 1, nullptr); }, -90},
        {"empty ANSI text", [] { return ReplaceKabrixTextDataA(1, 1, ""); }, -220},
        {"ANSI text of 10000 bytes", [&] { return ReplaceKabrixTextDataA(1, 1, tooLongA.c_str()); }, -220},
        {"empty ANSI barcode data", [] { return ReplaceKabrixBarcodeDataA(1, 1, ""); }, -220},
        {"null barcode data", [] { return ReplaceKabrixBarcodeDataW(1, 1, nullptr); }, -90},
        {"picture", [] { return ReplaceKabrixImageDataW(1, 2, u"C:\\labels\\logo.png"); }, 0},
        {"picture of another kind", [] { return ReplaceKabrixImageDataW(1, 2, u"C:\\labels\\shop.kx"); },
         -90},
        {"null picture path", [] { return ReplaceKabrixImageDataW(1, 2, nullptr); }, -220},
        {"empty ANSI picture path", [] { return ReplaceKabrixImageDataA(1, 2, ""); }, -220},
        {"handle not open", [] { return ReplaceKabrixTextDataW(6, 1, u"x"); }, -60},
    };
    // The rows share one handle and run in order. The accepted ones take just two slots, text 1
    // and picture 2, so the table's size plays no part in the results.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].call(), rows[i].expected) << "row " << i << ": " << rows[i].what;
}

TEST_F(LabelFileTest, TheLabelFileFeatureIsNeeded) {
    // Handle 2 has no model at all and handle 3 has one without the feature; both have to be
    // refused with the same code.
    open(2, 1, nullptr);
    open(3, 3, &bare.definition);
    for (DWORD h : {2u, 3u}) {
        EXPECT_EQ(SelectKabrixFileW(int32_t(h), label), -100) << h;
        EXPECT_EQ(ReplaceKabrixTextDataW(int32_t(h), 1, u"x"), -100) << h;
        EXPECT_EQ(PrintKabrixImageData(int32_t(h), 3000, 0), -100) << h;
        EXPECT_EQ(SetKabrixCharacterSet(int32_t(h), 2), 0) << "the character set needs no feature";
    }
}

TEST_F(LabelFileTest, CharacterSetsSelectTheCodePageOfTheAnsiForms) {
    CSession* s = nullptr;
    ASSERT_EQ(ObjectFetch(1, &s), 0u);
    const struct {
        uint8_t index;
        int32_t result;
        std::int32_t codePage;
    } rows[] = {{2, 0, 932},  {14, 0, 1258}, {0, 0, 0},      {1, 0, 874},
                {20, -90, 0}, {8, 0, 1252},  {40, -90, 1252}};
    // The order of the rows matters, because each one also checks what the call left behind. Index
    // 20 is refused and the code page goes from 874 to 0, while index 40 is refused and the 1252
    // of the row before stays.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(SetKabrixCharacterSet(1, rows[i].index), rows[i].result) << "row " << i;
        EXPECT_EQ(s->characterSet, rows[i].codePage) << "row " << i;
    }
}

TEST_F(LabelFileTest, PrintSendsTheServicesBitmapAsOneRasterCommand) {
    // Has to exist before the first print, since that is when the library starts the service. Its
    // destructor also drops the channel, so the next test begins without one.
    FakeLabelService service;
    CSession* s = nullptr;
    ASSERT_EQ(ObjectFetch(1, &s), 0u);

    ASSERT_EQ(SelectKabrixFileW(1, label), 0);
    ASSERT_EQ(ReplaceKabrixTextDataW(1, 7, u"Price 120"), 0);
    ASSERT_EQ(ReplaceKabrixImageDataW(1, 3, u"C:\\labels\\logo.png"), 0);
    // A label type without a feed adjustment: the print engine's feeds, the position that centres 16 dots on
    // the stock's 432, and a separate label's end and cut.
    ASSERT_EQ(PrintKabrixImageData(1, 5000, 0), 0);
    EXPECT_EQ(service.path, label);
    EXPECT_EQ(service.printer, u"VQ test printer");
    // The whole table is sent, including the slots that hold no replacement. The two made above
    // come first, in the order they were made.
    ASSERT_EQ(service.entries.size(), kReplaceObjEntryCount);
    EXPECT_EQ(service.entries[0].byKind, kReplaceText);
    EXPECT_EQ(service.entries[0].dwObjectId, 7u);
    // The size is in bytes and counts the terminator: "Price 120" has 9 characters, so (9 + 1) * 2
    // = 20.
    EXPECT_EQ(service.entries[0].dwDataSize, 20u);
    EXPECT_EQ(service.entries[1].byKind, kReplaceImageFile);
    EXPECT_EQ(service.entries[1].dwDataSize, 2u * (std::u16string_view(u"C:\\labels\\logo.png").size() + 1));
    // 2 rows of 2 bytes, F0 F0: uncompressed is shorter than the run-length form.
    const Bytes plain = {0x1B, 0x6A, 0x44, 0x1B, 0x4A, 0x05, 0x1B, 0x24, 0xD0, 0x00,
                         0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02,
                         0x00, 0xF0, 0xF0, 0xF0, 0xF0, 0x1D, 0x0C, 0x1D, 0x56, 0x00};
    {
        // The lock guards the bytes the fake printer collects. The block ends before the next
        // print so that the lock is not held while the library writes.
        std::lock_guard held(fake().lock);
        // The position bytes D0 00 are 208, low byte first, from (432 - 16) / 2. The raster
        // command's 02 00 02 00 are 2 bytes per row and 2 rows.
        EXPECT_EQ(hex(fake().wire), hex(plain));
        fake().wire.clear();
    }

    struct Row {
        const char* what;
        std::uint32_t width, height, labelTypeId;
        DWORD result;
        int32_t expected;
        std::size_t streamBytes; // 0: nothing sent
    };
    // The sums follow the stream: 6 bytes of feeds, 4 of position, 11 up to the dots, the dots,
    // then 5 for a separate label's end and cut or 4 for the continuous cut. Eight dots make one
    // byte per row, so 4094 rows give 4120 bytes in all.
    const Row rows[] = {
        {"4094 lines print", 8, 4094, 0, 0, 0, 6 + 4 + 11 + 4094 + 5},
        {"4095 lines are out of range", 8, 4095, 0, 0, -1020, 0},
        {"an empty image", 8, 0, 0, 0, -250, 0},
        {"the service's error comes back converted", 8, 2, 0, 2, -220, 0},
        {"a continuous label type: its feed adjustment and the cut", 8, 2, 48005, 0, 0, 6 + 4 + 11 + 2 + 4},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        service.width = rows[i].width;
        service.height = rows[i].height;
        service.labelTypeId = rows[i].labelTypeId;
        service.result = rows[i].result;
        service.rowByte = {0x81};
        EXPECT_EQ(PrintKabrixImageData(1, 5000, 0), rows[i].expected) << "row " << i << ": " << rows[i].what;
        std::lock_guard held(fake().lock);
        EXPECT_EQ(fake().wire.size(), rows[i].streamBytes) << "row " << i << ": " << rows[i].what;
        // Only the continuous row has a type here. The size test keeps the iterators below inside
        // the stream if too little was sent. The sixth byte, the feed adjustment, is left out of
        // the comparison.
        if (rows[i].labelTypeId && fake().wire.size() > 6) {
            EXPECT_EQ(hex(Bytes(fake().wire.begin(), fake().wire.begin() + 5)), "1B 6A 44 1B 4A")
                << "row " << i;
            EXPECT_EQ(hex(Bytes(fake().wire.end() - 4, fake().wire.end())), "1D 56 41 00") << "row " << i;
        }
        fake().wire.clear();
    }
    // Every row reached the service, even those that sent nothing, so the size limits are applied
    // to the reply and not before the request. The extra one is the first print.
    EXPECT_EQ(service.requests.load(), int(std::size(rows)) + 1);

    // A reply that claims more rows than the area holds is refused, nothing is sent.
    service.width = 8 * 4096;
    service.height = 4000;
    // 32768 dots are 4096 bytes per row, so 4000 rows would take 16384000 bytes. The check has to
    // use the announced size, because the service stops filling at the area's end.
    EXPECT_EQ(PrintKabrixImageData(1, 5000, 0), -280);
    // Nor one whose rows do not fit the raster command's 16-bit row size.
    service.width = 8 * 65536;
    service.height = 1;
    // 65536 bytes per row is one more than 16 bits hold; cut to 16 bits it would be sent as 0.
    EXPECT_EQ(PrintKabrixImageData(1, 5000, 0), -1020);
    EXPECT_TRUE(fake().wire.empty());

    ObjectDelete(1, s);
}

TEST(LabelPrintStream, RowsAreCompressedWhenThatIsShorter) {
    // 8 white rows of 72 dots: each row compresses to a zero group count.
    const Bytes rows(9 * 8, 0x00);
    // Each row shrinks from 9 bytes to 1, so 8 bytes of data replace 72 and the raster mode byte
    // is 40 instead of 00. The width and row count, 09 00 08 00, still describe the unpacked
    // bitmap. The position B4 00 is 180, from (432 - 72) / 2.
    const Bytes stream = BuildLabelPrintStream(rows.data(), 72, 9, 8, 40001, false, 0);
    const Bytes expected = {0x1B, 0x6A, 0x44, 0x1B, 0x4A, 0x05, 0x1B, 0x24, 0xB4, 0x00, 0x12, 0x3D,
                            0x01, 0x1D, 0x76, 0x30, 0x40, 0x09, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x0C, 0x1D, 0x56, 0x00};
    EXPECT_EQ(hex(stream), hex(expected));
    // The adjustment 2A takes the place of the usual 05 in the second feed command; the position
    // does not change.
    const Bytes adjusted = BuildLabelPrintStream(rows.data(), 72, 9, 8, 48005, true, 0x2A);
    EXPECT_EQ(hex(Bytes(adjusted.begin(), adjusted.begin() + 10)), "1B 6A 44 1B 4A 2A 1B 24 B4 00");
    EXPECT_EQ(hex(Bytes(adjusted.end() - 4, adjusted.end())), "1D 56 41 00") << "continuous paper is cut";
    // A label wider than the stock starts at the head's first dot.
    const Bytes wide(60 * 1, 0x00);
    // 480 dots exceed the stock's 432, so centring would give a negative position; it is held at
    // 0.
    const Bytes across = BuildLabelPrintStream(wide.data(), 480, 60, 1, 40001, false, 0);
    EXPECT_EQ(hex(Bytes(across.begin() + 6, across.begin() + 10)), "1B 24 00 00");
}

} // namespace
