// Test-print command files, the model's preset sets and the image commands with their data files.

#include "TestPrintListSupport.h"

#include "utility/printer/TestPrintOutput.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A 1-bit picture from rows of '#' (a dot, pixel 0) and '.' (blank, pixel 1).
CMyDibSection2 picture(const std::vector<std::string>& rows) {
    CMyDibSection2 d;
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    EXPECT_EQ(d.Alloc(w, h, 1, 203), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = d.Get_LinePtr(0, y) + x / 8;
            const BYTE bit = BYTE(0x80 >> (x % 8));
            *p = rows[std::size_t(y)][std::size_t(x)] == '#' ? BYTE(*p & ~bit) : BYTE(*p | bit);
        }
    return d;
}

class TestPrintFile : public TestPrintListTest {
protected:
    std::u16string path(const char* name) const {
        return platform::utf8ToUtf16((root_.path() / name).string());
    }
};

TEST_F(TestPrintFile, AListIsWrittenAndReadBackIntoTheSameList) {
    // Initialize, center justification and a line feed.
    ASSERT_EQ(add(TP_CMD_PRINTER_INIT), 0);
    ASSERT_EQ(add(TP_CMD_POS, {{u"PRO_INT_TP_POS", u"1"}}), 0);
    ASSERT_EQ(add(TP_CMD_LF), 0);
    ASSERT_EQ(list_.WriteFile_TestPrintCmd(path("three.stp")), 0);
    EXPECT_EQ(fileText(root_.path() / "three.stp"), "STP\n1b\"@\"\x0B\x0CPrint init\n1b\"a\"01\x0B\x0C"
                                                    "Center justified\n0A\x0B\x0CLF\n");
    const auto before = describe(list_);
    CCmdListFunc read;
    read.mainApp = &app_;
    ASSERT_EQ(read.ReadFile_TestPrintCmd(path("three.stp")), 0);
    EXPECT_EQ(describe(read), before);
    EXPECT_EQ(read.Get_CmdType(0), TP_CMD_PRINTER_INIT);
}

TEST_F(TestPrintFile, EveryKindComesBackWithItsValues) {
    list_.codeTable = 0;
    ASSERT_EQ(add(TP_CMD_PRINTER_INIT), 0);
    ASSERT_EQ(add(TP_CMD_POS, {{u"PRO_INT_TP_POS", u"2"}}), 0);
    ASSERT_EQ(add(TP_CMD_DECORAT, {{u"PRO_INT_TP_FONT_SIZE", u"1"},
                                   {u"PRO_INT_TP_DECORAT_HORIZON", u"1"},
                                   {u"PRO_INT_TP_DECORAT_UNDER", u"1"}}),
              0);
    ASSERT_EQ(add(TP_CMD_CHAR, {{u"PRO_STR_TP_CHAR_DATA", u"He said \"hi\""}}), 0);
    ASSERT_EQ(add(TP_CMD_LF), 0);
    for (int kind : {9, 7, 8, 12, 11, 17, 18, 19, 20, 21, 22, 13, 3})
        ASSERT_EQ(
            add(TP_CMD_BARCODE, {{u"PRO_INT_TP_BARCODE_TYPE", platform::utf8ToUtf16(std::to_string(kind))},
                                 {u"PRO_STR_TP_BARCODE_VAL", kind == 8   ? u"490123456789401234"
                                                             : kind == 7 ? u"490123456789401"
                                                                         : u"1491234567890"}}),
            0)
            << kind;
    ASSERT_EQ(add(TP_CMD_CUT, {{u"PRO_INT_TP_CUT", u"1"}}), 0);
    ASSERT_EQ(add(TP_CMD_CUSTOM, {{u"PRO_STR_TP_CUSTOM_CMD", u"1B 40 0A"}}), 0);
    ASSERT_EQ(add(TP_CMD_DOROA, {{u"PRO_INT_TP_DOROA_OPEN", u"1"},
                                 {u"PRO_INT_TP_DOROA_ON_TIME", u"100"},
                                 {u"PRO_INT_TP_DOROA_OFF_TIME", u"510"}}),
              0);
    list_.Set_MyDib(picture({"#.#.#.#.#.", "..........", "##########"}));
    ASSERT_EQ(list_.Make_ImageDataCmd(1), 0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"1"},
                                 {u"PRO_STR_TP_IMAGE_TYPE", u"2"},
                                 {u"PRO_STR_TP_IMAGE_MODE", u"OTHER_MODE"}}),
              0);
    ASSERT_EQ(list_.Make_ImageDataCmd(0), 0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"0"},
                                 {u"PRO_STR_TP_IMAGE_TYPE", u"0"},
                                 {u"PRO_STR_TP_IMAGE_MODE", u"OTHER_MODE"}}),
              0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"2"}, {u"PRO_STR_TP_IMAGE_TYPE", u"1"}}), 0);
    const auto before = describe(list_);
    const auto settings = app_.settings;
    ASSERT_EQ(list_.WriteFile_TestPrintCmd(path("all.stp")), 0);

    CCmdListFunc read;
    read.mainApp = &app_;
    read.codeTable = 0;
    ASSERT_EQ(read.ReadFile_TestPrintCmd(path("all.stp")), 0);
    EXPECT_EQ(describe(read), before);
    EXPECT_EQ(app_.settings, settings) << "reading leaves the settings as they were";
    const std::size_t bitImage = read.items().size() - 2;
    EXPECT_EQ(read.items()[bitImage].IntVal, 0) << "the bit image";
    EXPECT_NE(read.items()[bitImage].CmdStr, list_.items()[bitImage].CmdStr) << "a data file of its own";
    for (std::size_t i = 0; i < read.items().size(); ++i) {
        Bytes a, b;
        const int kind = read.items()[i].CmdType == TP_CMD_BARCODE ? read.items()[i].IntVal : -1;
        std::u16string ta = list_.items()[i].CmdStr, tb = read.items()[i].CmdStr;
        if (read.items()[i].CmdType == TP_CMD_IMAGE && read.items()[i].IntVal != 2) {
            ASSERT_EQ(list_.ReadFile_ImageCmdData(ta), 0);
            ASSERT_EQ(read.ReadFile_ImageCmdData(tb), 0);
        }
        ASSERT_EQ(Convert_TestPrintCmd(ta, kind, 1252, a), 0);
        ASSERT_EQ(Convert_TestPrintCmd(tb, kind, 1252, b), 0);
        EXPECT_EQ(a, b) << "command " << i << " sends the same bytes";
    }
}

TEST_F(TestPrintFile, LineEndsHeadersAndLinesThatAreNotRead) {
    const std::string lines = "1b\"@\"\x0B\x0CPrint init\r\n1b\"a\"01\x0B\x0C"
                              "Center justified\r\nno tab here\r\n\x0B\x0CLF\r\n0A\x0B\x0CNo such name\r\n"
                              "1D6B16\"4901234567894\"00\"01234\"00\x0B\x0C"
                              "Barcode\n1C2D001B2D01\x0B\x0CPrint Mode\r0A\x0B\x0CLF\n0A\x0B\x0CLF";
    struct Row {
        const char* source;
        std::string content;
        int result;
        std::vector<int> kinds;
    } rows[] = {
        {"CR LF, CR and LF ends; unread lines skipped",
         "STP\n" + lines,
         0,
         {TP_CMD_PRINTER_INIT, TP_CMD_POS, TP_CMD_BARCODE, TP_CMD_DECORAT, TP_CMD_LF}},
        {"the legacy header",
         std::string("\x12\x6B\xFFWQTPRESET\n") + lines,
         0,
         {TP_CMD_PRINTER_INIT, TP_CMD_POS, TP_CMD_BARCODE, TP_CMD_DECORAT, TP_CMD_LF}},
        {"only the header", "STP\n", 0, {}},
        {"another header", "STQ\n0A\x0B\x0CLF\n", 112, {TP_CMD_CUT}},
        {"an empty file", "", 244, {TP_CMD_CUT}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        list_.DelAll_Cmd();
        ASSERT_EQ(add(TP_CMD_CUT), 0);
        writeText(root_.path() / "case.stp", rows[i].content);
        EXPECT_EQ(list_.ReadFile_TestPrintCmd(path("case.stp")), rows[i].result) << "row " << i;
        std::vector<int> kinds;
        for (const auto& item : list_.items())
            kinds.push_back(item.CmdType);
        EXPECT_EQ(kinds, rows[i].kinds) << "row " << i << " " << rows[i].source;
    }
    // The JAN13 line with a 5-digit add-on, and the underline read from the last group alone.
    writeText(root_.path() / "case.stp", "STP\n" + lines);
    ASSERT_EQ(list_.ReadFile_TestPrintCmd(path("case.stp")), 0);
    EXPECT_EQ(list_.items()[2].IntVal, 8);
    EXPECT_EQ(list_.items()[2].StrVal, u"490123456789401234");
    EXPECT_EQ(platform::utf16ToUtf8(list_.items()[3].DispStr), "Font A, Underline");
    EXPECT_EQ(list_.ReadFile_TestPrintCmd(path("missing.stp")), 244);
}

TEST_F(TestPrintFile, ASaveThatFailsLeavesNoFile) {
    ASSERT_EQ(add(TP_CMD_LF), 0);
    EXPECT_EQ(list_.WriteFile_TestPrintCmd(path("no-such-folder/list.stp")), 240);
    EXPECT_FALSE(fs::exists(root_.path() / "no-such-folder"));
    // A list whose image data file went missing is not saved half.
    list_.Set_MyDib(picture({"#"}));
    ASSERT_EQ(list_.Make_ImageDataCmd(1), 0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"1"}, {u"PRO_STR_TP_IMAGE_TYPE", u"2"}}), 0);
    fs::remove(platform::toNativePath(list_.items().back().CmdStr));
    writeText(root_.path() / "old.stp", "STP\n");
    EXPECT_EQ(list_.WriteFile_TestPrintCmd(path("old.stp")), 246);
    EXPECT_EQ(fileText(root_.path() / "old.stp"), "STP\n") << "the old file stays whole";
}

ModelDefinition withWidths(const ModelDefinition& base, DeviceRecord& device,
                           std::span<const PaperWidthPair> widths, BYTE flags) {
    device = *base.device;
    device.paperWidths = widths;
    device.flags = flags;
    ModelDefinition m = base;
    m.device = &device;
    return m;
}

TEST_F(TestPrintFile, PresetsPerModel) {
    const ModelDefinition& served = *FindModelDefinition(u"DNL KBX576VQ");
    static constexpr PaperWidthPair k80[] = {{80, 72}, {0, 0}};
    static constexpr PaperWidthPair k58and60[] = {{58, 54}, {60, 56}, {0, 0}};
    DeviceRecord d80, d60;
    const ModelDefinition wide = withWidths(served, d80, k80, 0x00);
    const ModelDefinition odd = withWidths(served, d60, k58and60, 0x43);
    struct Row {
        const char* source;
        const ModelDefinition* model;
        int presetKind;
        int resourceId;
        bool cut; // the set ends with a cut
    } rows[] = {
        // The served model: 58 mm and 40 mm (print 36 mm), a cutter, flags 0x17.
        {"58 mm, cutter, second print 36 mm: column 9", &served, 0, 393, true},
        {"second paper width 40 mm, column 9", &served, 1, 391, true},
        {"preset 2 with flags 0x02 and 0x40 clear: column 13 of the 40 mm row", &served, 2, 103, true},
        // One 80 mm width, no cutter.
        {"80 mm, no cutter", &wide, 0, 375, false},
        {"preset 2, 80 mm", &wide, 2, 371, false},
        // 58 mm and 60 mm, flags 0x02 and 0x40 set.
        {"preset 2 on a 60 mm second width takes the default row", &odd, 2, 386, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ModelPaperWidths w = PaperWidthsOf(rows[i].model);
        const int key = rows[i].presetKind == 0 ? w.firstPaper : w.secondPaper;
        EXPECT_EQ(Get_PresetCmdValue(key, rows[i].model, rows[i].presetKind == 2), rows[i].resourceId)
            << "row " << i << " " << rows[i].source;
        CCmdListFunc preset;
        preset.mainApp = &app_;
        const auto settings = app_.settings;
        ASSERT_EQ(preset.Set_PresetCmd(rows[i].presetKind, rows[i].model), 0) << "row " << i;
        EXPECT_EQ(app_.settings, settings) << "row " << i;
        ASSERT_GT(preset.Get_CmdCount(), 3) << "row " << i << " " << rows[i].source;
        EXPECT_EQ(preset.Get_CmdType(0), TP_CMD_PRINTER_INIT) << "row " << i;
        EXPECT_EQ(preset.items().back().CmdType == TP_CMD_CUT, rows[i].cut) << "row " << i;
        if (rows[i].presetKind == 2) {
            const auto image =
                std::find_if(preset.items().begin(), preset.items().end(),
                             [](const TestPrintCmdItem& item) { return item.CmdType == TP_CMD_IMAGE; });
            ASSERT_NE(image, preset.items().end()) << "row " << i << ": the preset's picture A";
            EXPECT_EQ(image->StrVal, kPresetMode) << "row " << i;
            EXPECT_EQ(image->IntVal, 1) << "row " << i << ": a raster";
            EXPECT_EQ(platform::utf16ToUtf8(image->DispStr), "Raster image: Picture A") << "row " << i;
        }
    }
    // A second width without a row: preset 1 loads nothing and keeps the list.
    CCmdListFunc kept;
    kept.mainApp = &app_;
    ASSERT_EQ(add(TP_CMD_LF), 0);
    kept = list_;
    EXPECT_EQ(kept.Set_PresetCmd(1, &odd), 0);
    EXPECT_EQ(kept.Get_CmdCount(), 1);
    kept.Clear_Items();
    // A preset missing from the library leaves an empty list.
    SetResourceModule(nullptr);
    EXPECT_EQ(kept.Set_PresetCmd(0, &served), 0);
    EXPECT_EQ(kept.Get_CmdCount(), 0);
}

TEST_F(TestPrintFile, BitImageBands) {
    // 10 x 30 gives two bands; rows 30 to 47 are blank.
    std::vector<std::string> rows(30, std::string(10, '.'));
    rows[0] = "#.........";
    rows[29] = ".........#";
    list_.Set_MyDib(picture(rows));
    ASSERT_EQ(list_.Make_ImageDataCmd(0), 0);
    ASSERT_EQ(list_.bands().size(), 2u);
    for (const auto& band : list_.bands()) {
        const std::string b = platform::utf16ToUtf8(band);
        EXPECT_TRUE(b.starts_with("1b2a210a00")) << b.substr(0, 10);
        EXPECT_TRUE(b.ends_with("1b4a00"));
        EXPECT_EQ(b.size(), 10u + 10u * 6u + 6u);
    }
    const std::string first = platform::utf16ToUtf8(list_.bands()[0]);
    EXPECT_EQ(first.substr(10, 6), "800000") << "column 0: its top dot is bit 7 of the first byte";
    const std::string second = platform::utf16ToUtf8(list_.bands()[1]);
    EXPECT_EQ(second.substr(10 + 9 * 6, 6), "040000")
        << "column 9, row 29: bit 2 of the second band's first byte";
    EXPECT_EQ(second.substr(10, 6 * 9), std::string(54, '0')) << "rows 30 to 47 and empty columns";
    EXPECT_EQ(list_.Make_ImageDataCmd(2), 105);
    CCmdListFunc empty;
    EXPECT_EQ(empty.Make_ImageDataCmd(0), 104);
    EXPECT_EQ(empty.Make_ImageDataCmd(1), 104);
    // A registration of mode 0 without bands.
    empty.mainApp = &app_;
    EXPECT_EQ(empty.Regist_Cmd_To_DataList(TP_CMD_IMAGE, -1), 101);
}

TEST_F(TestPrintFile, RasterImage) {
    // One band, 2 bytes a row, 30 rows; the bits past the width are left as the picture has them.
    std::vector<std::string> rows(30, std::string(10, '.'));
    rows[1] = "#########.";
    list_.Set_MyDib(picture(rows));
    ASSERT_EQ(list_.Make_ImageDataCmd(1), 0);
    ASSERT_EQ(list_.bands().size(), 1u);
    const std::string b = platform::utf16ToUtf8(list_.bands()[0]);
    EXPECT_TRUE(b.starts_with("1d76300002001e00"));
    EXPECT_TRUE(b.ends_with("1b4a00"));
    // Row 0: all blank; pixels 10-15 of the padding byte are 0 in a fresh picture and are not inverted.
    EXPECT_EQ(b.substr(16, 4), "0000");
    EXPECT_EQ(b.substr(20, 4), "ff80") << "row 1: nine dots";
    // All white, a width of 8: every image byte is 00 in both modes.
    list_.Set_MyDib(picture({"........", "........"}));
    ASSERT_EQ(list_.Make_ImageDataCmd(1), 0);
    EXPECT_EQ(platform::utf16ToUtf8(list_.bands()[0]), "1d76300001000200"
                                                       "0000"
                                                       "1b4a00");
    ASSERT_EQ(list_.Make_ImageDataCmd(0), 0);
    EXPECT_EQ(platform::utf16ToUtf8(list_.bands()[0]), "1b2a210800" + std::string(48, '0') + "1b4a00");
}

TEST_F(TestPrintFile, ImageDataFilesTakeTheLowestFreeNumber) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 3; ++i) {
        std::u16string text = u"0A\x0B\x0C"
                              u"Bit Image";
        ASSERT_EQ(list_.WriteFile_ImageCmdData(text), 0);
        names.push_back(text);
    }
    EXPECT_EQ(names[2], folder() + u"ImgData_003.bin");
    std::u16string text = u"1B40\x0B\x0CRaster Image";
    ASSERT_EQ(list_.WriteFile_ImageCmdData(text), 0);
    EXPECT_EQ(text, folder() + u"ImgData_004.bin");
    ASSERT_TRUE(fs::remove(platform::toNativePath(names[1])));
    text = u"1B40\x0B\x0CRaster Image";
    ASSERT_EQ(list_.WriteFile_ImageCmdData(text), 0);
    EXPECT_EQ(text, folder() + u"ImgData_002.bin");
    EXPECT_EQ(fileText(platform::toNativePath(text)), "1B40\x0B\x0CRaster Image\n");
    ASSERT_EQ(list_.ReadFile_ImageCmdData(text), 0);
    EXPECT_EQ(text, u"1B40\x0B\x0CRaster Image\n");
    std::u16string missing = folder() + u"ImgData_999.bin";
    EXPECT_EQ(list_.ReadFile_ImageCmdData(missing), 246);
}

TEST_F(TestPrintFile, DeletingRemovesImageFilesButNotAPresetsFile) {
    list_.Set_MyDib(picture({"#"}));
    ASSERT_EQ(list_.Make_ImageDataCmd(1), 0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"1"},
                                 {u"PRO_STR_TP_IMAGE_TYPE", u"2"},
                                 {u"PRO_STR_TP_IMAGE_MODE", u"OTHER_MODE"}}),
              0);
    ASSERT_EQ(add(TP_CMD_IMAGE, {{u"PRO_STR_TP_IMAGE", u"1"},
                                 {u"PRO_STR_TP_IMAGE_TYPE", u"0"},
                                 {u"PRO_STR_TP_IMAGE_MODE", u"PRESET_MODE"}}),
              0);
    const fs::path own = platform::toNativePath(list_.items()[0].CmdStr);
    const fs::path preset = platform::toNativePath(list_.items()[1].CmdStr);
    list_.DelAll_Cmd();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(preset)) << "shared by the preset list's copies";
    {
        CCmdListFunc last;
        last.mainApp = &app_;
        last.Set_MyDib(picture({"#"}));
        ASSERT_EQ(last.Make_ImageDataCmd(1), 0);
        ASSERT_EQ(last.Regist_Cmd_To_DataList(TP_CMD_IMAGE, -1), 0);
        EXPECT_TRUE(fs::exists(platform::toNativePath(last.items()[0].CmdStr)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(preset.parent_path()), fs::directory_iterator()), 1)
        << "the list's own end removes every file it holds";
}

TEST_F(TestPrintFile, ImageBComesFromTheLibrary) {
    std::uint32_t size = 0;
    ASSERT_EQ(list_.Get_BinData(104, nullptr, size), 0);
    ASSERT_GT(size, 8u);
    Bytes bytes(size);
    ASSERT_EQ(list_.Get_BinData(0, bytes.data(), size), 0);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x1D, 0x76, 0x30, 0x00})) << "a raster";
    SetResourceModule(nullptr);
    EXPECT_EQ(list_.Get_BinData(104, nullptr, size), 101);
}

} // namespace
