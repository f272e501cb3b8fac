// The code page editor's data: registration numbers, the cell layouts of the page image, the font data the
// printer takes, and the four file formats byte by byte (page files, Setup.bin, projects, font data and BMP
// files). No printer.

#include "utility/printer/CodePageListFunc.h"
#include "utility/printer/MainApp.h"

#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"

#include "TempRoot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

class CodePageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.model = FindModelDefinition(u"DNL KBX576VQ");
        func_.app = &app_;
        // The work folder is only named here, not created; the code under test makes it when it
        // writes a page. The string ends in a slash, as do the other folder strings handed to the
        // list functions in these tests.
        func_.workFolder = u16(root_.path() / "work") + u"/";
    }
    static std::u16string u16(const fs::path& p) { return platform::utf8ToUtf16(p.string()); }
    fs::path work() const { return root_.path() / "work"; }
    // Set_DefaultCodePage gives the page its number, file name and display name; form and type are
    // then set over it. Form 0 is 24x12 and form 1 is 16x8; type 0 is a standard page of 224
    // cells, type 1 an international page of 12.
    CodePageEntry entry(int form, int type) {
        CodePageEntry e;
        func_.Set_DefaultCodePage(e);
        e.form = form;
        e.type = type;
        return e;
    }

    // func_ keeps a pointer to app_, so app_ is declared before it and destroyed after it; root_
    // comes first and outlives both.
    kbxtest::TempRoot root_;
    CMainApp app_;
    CCodePageListFunc func_;
};

TEST_F(CodePageFilesTest, RegistrationNumbersGrowWrapAndSkipTakenOnes) {
    // Rows: numbers in the list, the next number before, the number handed out (the edge cases of the data
    // model: first page, wrap after 999, a taken number skipped).
    struct Row {
        std::vector<std::uint32_t> taken;
        int next;
        int expected;
    };
    // The second value is the last number handed out, so the search starts one above it. With {5,
    // 6} and 4, the numbers 5 and 6 are taken and 7 is given; with {1, 2} and 999, the search
    // wraps to 1, passes 1 and 2 and gives 3.
    const Row rows[] = {
        {{}, 0, 1}, {{1, 2}, 999, 3}, {{5, 6}, 4, 7}, {{998, 999}, 997, 1}, {{999, 1}, 998, 2},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        func_.list.clear();
        for (std::uint32_t n : rows[i].taken) {
            CodePageEntry e;
            e.registNo = n;
            func_.list.push_back(e);
        }
        func_.nextRegistNo = rows[i].next;
        EXPECT_EQ(func_.Get_CodePageRegistNo(), rows[i].expected) << "row " << i;
    }
    func_.list.clear();
    func_.nextRegistNo = 0;
    CodePageEntry e = entry(0, 0);
    EXPECT_EQ(e.fileNameText(), u"CP_001");
    EXPECT_EQ(e.dispNameText(), u"No Name");
    EXPECT_EQ(e.pageNo, 255u);
}

TEST_F(CodePageFilesTest, TheSixtyFirstPageIsRefusedAndTheListKeepsSixty) {
    for (int i = 0; i < kCodePageMax; ++i)
        ASSERT_EQ(func_.New_CodePage(), 0) << i;
    EXPECT_EQ(func_.New_CodePage(), 30);
    EXPECT_EQ(func_.list.size(), 60u);
    EXPECT_EQ(func_.Regist_CodePage(entry(0, 0)), 30);
    // -1 and 60 lie just outside the valid indexes 0 to 59. Index 59 is the page numbered 60,
    // since the numbers began at 1.
    func_.Delete_CodePage(-1);
    func_.Delete_CodePage(60);
    EXPECT_EQ(func_.list.size(), 60u) << "bad indexes change nothing";
    EXPECT_TRUE(fs::exists(work() / "CP_060.bin"));
    func_.Delete_CodePage(59);
    EXPECT_FALSE(fs::exists(work() / "CP_060.bin")) << "the page file goes with the page";
}

TEST_F(CodePageFilesTest, CellsOfBothFormsSitWhereTheLayoutPutsThem) {
    func_.list.push_back(entry(0, 0));
    auto& image = func_.list[0].image;
    // 24x12 cell (1, 0): the high four bits of byte 1 and all of byte 2 of rows 0 to 23.
    std::uint8_t font[48];
    // A 24x12 glyph row is two bytes: dots 0 to 7 in the first, dots 8 to 11 in the low four bits
    // of the second. Cell 1 starts at dot 12 of the image row, which is byte 1 bit 4, so all
    // twelve dots set give 0xF0 and 0xFF.
    for (int k = 0; k < 24; ++k) {
        font[2 * k] = 0xFF;
        font[2 * k + 1] = 0x0F;
    }
    image.fill(0);
    ASSERT_EQ(func_.Set_24dot_FontData(font, 48, image.data(), 1, 0), 0);
    for (int r = 0; r < kCodePageImageRows; ++r)
        for (int b = 0; b < kCodePageImageRow; ++b) {
            const std::uint8_t expected = r < 24 && b == 1 ? 0xF0 : r < 24 && b == 2 ? 0xFF : 0;
            ASSERT_EQ(image[static_cast<std::size_t>(r * 24 + b)], expected) << "row " << r << " byte " << b;
        }
    // Every cell of both forms reads back what was written, without touching its neighbours.
    image.fill(0);
    // All cells are written before any is read, because two neighbours can share a byte: damage
    // done to the first by writing the second would then show.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t data[48];
            // The value depends on cell and byte, and the odd bytes keep only their low four bits,
            // as a row has 12 dots. Cell (1, 0), byte 1: 31 + 13 = 44 = 0x2C, masked to 0x0C.
            for (int i = 0; i < 48; ++i)
                data[i] = static_cast<std::uint8_t>((x * 31 + y * 7 + i * 13) & (i % 2 ? 0x0F : 0xFF));
            ASSERT_EQ(func_.Set_24dot_FontData(data, 48, image.data(), x, y), 0);
        }
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t got[48];
            ASSERT_EQ(func_.Get_24dot_FontData(got, 48, 0, x, y), 0);
            for (int i = 0; i < 48; ++i)
                ASSERT_EQ(got[i], (x * 31 + y * 7 + i * 13) & (i % 2 ? 0x0F : 0xFF))
                    << x << "," << y << " " << i;
        }
    std::uint8_t got[48];
    EXPECT_EQ(func_.Get_24dot_FontData(got, 48, 0, 16, 0), 107);
    std::uint8_t small[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    image.fill(0);
    // A 16x8 cell has one byte a row. Cell (5, 2) starts at image row 32, so its fourth byte, 4,
    // stands at 35 * 24 + 5 = 845.
    func_.Set_16dot_FontData(small, 16, image.data(), 5, 2);
    EXPECT_EQ(image[(32 + 3) * 24 + 5], 4) << "row 16y + k, byte x";
    std::uint8_t back[16];
    ASSERT_EQ(func_.Get_16dot_FontData(back, 16, 0, 5, 2), 0);
    EXPECT_TRUE(std::equal(back, back + 16, small));
}

TEST_F(CodePageFilesTest, FontDataSizesAndTheInternationalCells) {
    struct Row {
        int form, type, size;
    };
    // Sizes are cells times bytes a cell: 224 * 48 = 10752, 224 * 16 = 3584, 12 * 48 = 576, and 12
    // * 16 = 192 with 4 more bytes, 196.
    const Row rows[] = {{0, 0, 10752}, {1, 0, 3584}, {0, 1, 576}, {1, 1, 196}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        func_.list.assign(1, entry(rows[i].form, rows[i].type));
        func_.list[0].image.fill(0xFF);
        // Without a buffer the call returns the size needed; with one it fills it and returns 0.
        EXPECT_EQ(func_.Convert_Cmd_FontData(nullptr, 0, 0, rows[i].form, rows[i].type), rows[i].size) << i;
        // Filled with 0xAA, so the zeros at the end of the 196 bytes must have been written by the
        // conversion; the image itself is all 0xFF.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(rows[i].size), 0xAA);
        EXPECT_EQ(func_.Convert_Cmd_FontData(data.data(), rows[i].size, 0, rows[i].form, rows[i].type), 0)
            << i;
        if (rows[i].size == 196) {
            EXPECT_EQ(Bytes(data.end() - 4, data.end()), Bytes(4, 0)) << "the last 4 bytes of 196 are zero";
        }
    }
    EXPECT_EQ(Is_EnableCel(12, 3), 1);
    EXPECT_EQ(Is_EnableCel(1, 0), 0);
    // An international page's font data holds its 12 cells in the table's order.
    func_.list.assign(1, entry(1, 1));
    auto& image = func_.list[0].image;
    image.fill(0);
    // Each cell is filled with its table index plus one, so the first byte of every 16-byte block
    // tells which cell it came from: the last block starts at 176 and holds 12.
    for (std::size_t i = 0; i < kInterCellTable.size(); ++i) {
        std::uint8_t glyph[16];
        std::fill(std::begin(glyph), std::end(glyph), static_cast<std::uint8_t>(i + 1));
        func_.Set_16dot_FontData(glyph, 16, image.data(), kInterCellTable[i].x, kInterCellTable[i].y);
    }
    std::vector<std::uint8_t> data(196);
    ASSERT_EQ(func_.Convert_Cmd_FontData(data.data(), 196, 0, 1, 1), 0);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(data[i * 16], i + 1) << "cell " << i;
}

TEST_F(CodePageFilesTest, CopyingTakesANewNumberAndTheTypesField) {
    CodePageEntry intl = entry(1, 1);
    intl.interSet = 4;
    intl.setDispName(u"");
    intl.image[7] = 0x5A;
    ASSERT_EQ(func_.Regist_CodePage(intl), 0);
    CodePageEntry standard = entry(0, 0);
    standard.setDispName(u"Mine");
    ASSERT_EQ(func_.Regist_CodePage(standard), 0);
    ASSERT_EQ(func_.Copy_CodePage(0), 0);
    ASSERT_EQ(func_.Copy_CodePage(1), 0);
    ASSERT_EQ(func_.list.size(), 4u);
    // Copies go to the end of the list, so entry 2 is the copy of entry 0 and entry 3 that of
    // entry 1; numbers 1 and 2 are taken, so they get 3 and 4.
    EXPECT_EQ(func_.list[2].fileNameText(), u"CP_003");
    EXPECT_EQ(func_.list[2].dispNameText(), u"");
    EXPECT_EQ(func_.list[2].interSet, 4u);
    EXPECT_EQ(func_.list[2].image[7], 0x5A);
    EXPECT_EQ(func_.list[3].dispNameText(), u"Mine");
    EXPECT_EQ(func_.list[3].interSet, 0u);
    EXPECT_TRUE(fs::exists(work() / "CP_004.bin"));
}

TEST_F(CodePageFilesTest, APageFileIsItsFieldsThenTheNameThenTheImage) {
    CodePageEntry e = entry(1, 1);
    e.interSet = 0x0C;
    e.setDispName(u"Ab\u00e9");
    // The first and the last image byte are marked to fix both ends: 4 + 128 + 8064 = 8196 bytes,
    // and image byte 8063 falls on 132 + 8063 = 8195.
    e.image[0] = 0x11;
    e.image[8063] = 0x22;
    ASSERT_EQ(func_.Create_CodePageFile(e, func_.workFolder, 1), 0);
    const Bytes file = kbxtest::readFileBytes(work() / "CP_001.bin");
    ASSERT_EQ(file.size(), 8196u);
    // Hand decode: FF 01 01 0C, "Ab\u00e9" in UTF-16LE zero-padded to 128 bytes, the image at 132.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), (Bytes{0xFF, 1, 1, 0x0C, 'A', 0, 'b', 0, 0xE9, 0}));
    EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 132), Bytes(122, 0));
    EXPECT_EQ(file[132], 0x11);
    EXPECT_EQ(file[8195], 0x22);
    CodePageEntry back;
    ASSERT_EQ(func_.Read_CodePageBIN(u16(work() / "CP_001.bin"), back), 0);
    EXPECT_EQ(back.form, 1);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(back.interSet, 12u);
    EXPECT_EQ(back.dispNameText(), u"Ab\u00e9");
    EXPECT_EQ(back.image, e.image);
}

TEST_F(CodePageFilesTest, SetupBinRestoresTheSelectionAndTheNextNumber) {
    struct Row {
        Bytes setup;
        int selection;
        int next;
    };
    // The data model's cases: FF 0A 00 no selection and 10; 02 E8 03 selection 2 and 1000 refused; a file of
    // another size is ignored.
    const Row rows[] = {{{0xFF, 0x0A, 0x00}, -1, 10}, {{0x02, 0xE8, 0x03}, 2, 5}, {{0x01, 0x02}, -7, 5}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        fs::remove_all(work());
        fs::create_directories(work());
        kbxtest::writeFileBytes(work() / "Setup.bin", rows[i].setup);
        func_.list.clear();
        // 5 and -7 are start values that no accepted file here gives, so they show what was left
        // alone. The number is stored low byte first: E8 03 is 0x03E8 = 1000, above 999, so 5
        // stays while the selection from the same file is still taken.
        func_.nextRegistNo = 5;
        int selection = -7;
        EXPECT_EQ(func_.Load_CodePageFiles(selection), 0) << i;
        EXPECT_EQ(selection, rows[i].selection) << i;
        EXPECT_EQ(func_.nextRegistNo, rows[i].next) << i;
    }
}

TEST_F(CodePageFilesTest, SavedPagesComeBackInNumberOrderWithSelectionAndNextNumber) {
    ASSERT_EQ(func_.New_CodePage(), 0);
    ASSERT_EQ(func_.New_CodePage(), 0);
    ASSERT_EQ(func_.New_CodePage(), 0);
    func_.Delete_CodePage(0);
    // Deleting entry 0 moves CP_003 to index 1, so the mark belongs to CP_003 and has to be found
    // with it after the load sorts the pages by number.
    func_.list[1].image[100] = 0x81;
    std::swap(func_.list[0], func_.list[1]); // list order CP_003, CP_002
    ASSERT_EQ(func_.Save_CodePage(1), 0);
    EXPECT_EQ(kbxtest::readFileBytes(work() / "Setup.bin"), (Bytes{1, 3, 0}));
    EXPECT_FALSE(fs::exists(work() / "CP_001.bin"));
    CCodePageListFunc again;
    again.app = &app_;
    again.workFolder = func_.workFolder;
    int selection = -1;
    ASSERT_EQ(again.Load_CodePageFiles(selection), 0);
    ASSERT_EQ(again.list.size(), 2u);
    EXPECT_EQ(again.list[0].fileNameText(), u"CP_002");
    EXPECT_EQ(again.list[1].fileNameText(), u"CP_003");
    EXPECT_EQ(again.list[1].image[100], 0x81);
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(again.nextRegistNo, 3);
}

// A file that cannot be made at all (here a folder holds its name) is 240, not a failed write (245), and the
// folder is left as it was.
TEST_F(CodePageFilesTest, AFileThatCannotBeMadeIs240) {
    ASSERT_EQ(func_.New_CodePage(), 0);
    ASSERT_EQ(func_.Save_CodePage(0), 0);
    fs::remove(work() / "CP_001.bin");
    // The folder holds an entry so that it cannot be taken away like a plain file or an empty
    // folder.
    fs::create_directories(work() / "CP_001.bin" / "inside");
    EXPECT_EQ(func_.Create_CodePageFile(func_.list[0], func_.workFolder, 1), 240);
    EXPECT_TRUE(fs::is_directory(work() / "CP_001.bin" / "inside"));

    fs::remove_all(work());
    fs::create_directories(work() / "Setup.bin" / "inside");
    // The work folder is emptied of files first; a folder of that name stays, and Setup.bin cannot be made.
    EXPECT_EQ(func_.Save_CodePage(0), 240);

    const fs::path project = root_.path() / "fonts.scp";
    fs::create_directories(project / "inside");
    EXPECT_EQ(func_.Save_Proj(u16(project)), 240);
    EXPECT_TRUE(fs::is_directory(project / "inside"));
}

TEST_F(CodePageFilesTest, AProjectIsItsHeaderAndTwoLinesAPageBesideItsPageFolder) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(func_.New_CodePage(), 0);
    const fs::path project = root_.path() / "fonts.scp";
    ASSERT_EQ(func_.Save_Proj(u16(project)), 0);
    const std::string text =
        "SCP\n[File1]\nName=CP_001.bin\n[File2]\nName=CP_002.bin\n[File3]\nName=CP_003.bin\n";
    EXPECT_EQ(kbxtest::readFileBytes(project), Bytes(text.begin(), text.end()));
    for (const char* name : {"CP_001.bin", "CP_002.bin", "CP_003.bin"})
        EXPECT_EQ(fs::file_size(root_.path() / "fonts.cpFiles" / name), 8196u) << name;

    // Only the copy in the project's page folder is rewritten. The work folder still has the old
    // image, so 0x77 in the other list shows which folder was read.
    func_.list[1].image[5] = 0x77;
    ASSERT_EQ(func_.Create_CodePageFile(func_.list[1], u16(root_.path() / "fonts.cpFiles") + u"/", 0), 0);
    CCodePageListFunc other;
    other.app = &app_;
    other.workFolder = u16(root_.path() / "work2") + u"/";
    ASSERT_EQ(other.Read_Proj(u16(project)), 0);
    ASSERT_EQ(other.list.size(), 3u);
    EXPECT_EQ(other.list[1].image[5], 0x77);
    EXPECT_EQ(other.nextRegistNo, 3);
    EXPECT_TRUE(fs::exists(root_.path() / "work2" / "CP_003.bin")) << "the pages go into the work folder";
}

TEST_F(CodePageFilesTest, ProjectReadingAcceptsTheOlderHeaderAndRefusesWhatIsNotAProject) {
    fs::create_directories(root_.path() / "p.cpFiles");
    // The same valid page is stored under three names, so the rows below differ in name and place
    // and not in page content.
    CodePageEntry e = entry(0, 0);
    ASSERT_EQ(func_.Create_CodePageFile(e, u16(root_.path() / "p.cpFiles") + u"/", 0), 0);
    fs::copy_file(root_.path() / "p.cpFiles" / "CP_001.bin", root_.path() / "p.cpFiles" / "mine.bin");
    fs::copy_file(root_.path() / "p.cpFiles" / "CP_001.bin", root_.path() / "CP_009.bin");
    // The literal is split because a hex escape takes every hex digit that follows, and the C of
    // CPF_HEAD is one.
    const std::string old = std::string("\x12\x6B\xFF", 3) + "CPF_HEAD\n";
    struct Row {
        std::string content;
        int result;
        std::size_t pages;
    };
    const Row rows[] = {
        {"SCP\n[File1]\nName=CP_001.bin\n", 0, 1},
        {old + "[File1]\nName=CP_001.bin\n", 0, 1},
        {"SCP[File1]\nName=CP_001.bin\n", 112, 0},    // "SCP" without its line feed
        {"", 244, 0},                                 // empty
        {"SCP\n[File1]\nName=mine.bin\n", 0, 0},      // read, but not a page of the list
        {"SCP\n[File1]\nName=CP_005.bin\n", 0, 0},    // missing: skipped
        {"SCP\n[File1]\nName=../CP_009.bin\n", 0, 0}, // never a file outside the page folder
        {"SCP\nName=CP_001.bin\n", 0, 0},             // a name without its [File] line
        {"SCP\n[File1]\nName=CP_001.bin\n[File2]\nName=CP_001.bin\n", 0, 1}, // one number once
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const fs::path project = root_.path() / "p.scp";
        kbxtest::writeFileBytes(project, Bytes(rows[i].content.begin(), rows[i].content.end()));
        // Two pages are in the list beforehand. An accepted project replaces them, even when it
        // gives no page at all; a refused one leaves both.
        func_.list.assign(2, entry(0, 0));
        EXPECT_EQ(func_.Read_Proj(u16(project)), rows[i].result) << "row " << i;
        const std::size_t expected = rows[i].result != 0 ? 2 : rows[i].pages;
        EXPECT_EQ(func_.list.size(), expected) << "row " << i << ": a refused project leaves the list";
    }
    kbxtest::writeFileBytes(root_.path() / "q.scp", Bytes{'S', 'C', 'P', '\n'});
    EXPECT_EQ(func_.Read_Proj(u16(root_.path() / "q.scp")), 185) << "no page folder";
}

TEST_F(CodePageFilesTest, FontDataFilesAreTakenByTheirSize) {
    struct Row {
        std::size_t size;
        int form, type;
        int lastFilledCell; // index of the last non-blank cell in reading order, -1 none
    };
    // The data model's cases: 200 bytes an international 24x12 page whose last characters are blank, 4000 a
    // standard 24x12 page with 83 characters, an empty file an all-blank international 16x8 page.
    const Row rows[] = {{0, 1, 1, -1},     {192, 1, 1, 11},  {200, 0, 1, 4},    {576, 0, 1, 11},
                        {3584, 1, 0, 223}, {4000, 0, 0, 82}, {12000, 0, 0, 223}};
    // 200 bytes are four cells of 48 and 8 more, which begin cell 4. 4000 bytes are 83 whole
    // cells, index 82 the last; the 16 bytes left over do not count as a cell. 12000 bytes are 250
    // cells, of which the page takes 224.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const fs::path file = root_.path() / ("font" + std::to_string(i) + ".bin");
        kbxtest::writeFileBytes(file, Bytes(rows[i].size, 0xFF));
        CodePageEntry e;
        ASSERT_EQ(func_.Read_CodePageBIN(u16(file), e), 0) << i;
        EXPECT_EQ(e.form, rows[i].form) << i;
        EXPECT_EQ(e.type, rows[i].type) << i;
        func_.list.assign(1, e);
        int last = -1;
        const int cells = rows[i].type == 1 ? 12 : 224;
        for (int c = 0; c < cells; ++c) {
            // An international page is walked in the table's order, a standard page row by row: c
            // = 82 is x = 2, y = 5.
            const int x = rows[i].type == 1 ? kInterCellTable[std::size_t(c)].x : c % 16;
            const int y = rows[i].type == 1 ? kInterCellTable[std::size_t(c)].y : c / 16;
            // Zeroed because the 16x8 call fills only 16 of the 48 bytes, and all 48 are then
            // looked at.
            std::uint8_t font[48] = {};
            if (rows[i].form == 0)
                func_.Get_24dot_FontData(font, 48, 0, x, y);
            else
                func_.Get_16dot_FontData(font, 16, 0, x, y);
            if (std::any_of(std::begin(font), std::end(font), [](std::uint8_t b) { return b != 0; }))
                last = c;
        }
        EXPECT_EQ(last, rows[i].lastFilledCell) << "row " << i;
    }
}

TEST_F(CodePageFilesTest, ABmpFillsThePageFromItsTopLeftCorner) {
    struct Row {
        int width, height;
    };
    const Row rows[] = {{300, 400}, {100, 50}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QImage picture(rows[i].width, rows[i].height, QImage::Format_RGB32);
        picture.fill(Qt::black);
        picture.setPixel(1, 0, qRgb(255, 255, 255)); // one light dot
        const fs::path file = root_.path() / ("page" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "BMP"));
        EXPECT_EQ(CCodePageListFunc::IsBmpImageFile(u16(file)), 1);
        const std::u16string path = u16(file);
        func_.list.clear();
        ASSERT_EQ(func_.Open_CodePage(&path), 0) << i;
        const auto& image = func_.list.back().image;
        EXPECT_EQ(image[0], 0xFD) << "dark dots set, leftmost in bit 0, the light dot 1 clear";
        // The page is 192 by 336 dots. A picture of 300 by 400 is cut to it, 64512 dots; one of
        // 100 by 50 fills 5000 and leaves the rest blank. The light dot takes one off each: 64511
        // and 4999.
        const int rows336 = std::min(rows[i].height, 336), cols = std::min(rows[i].width, 192);
        int black = 0;
        for (int r = 0; r < 336; ++r)
            for (int p = 0; p < 192; ++p)
                black += (image[std::size_t(r * 24 + p / 8)] >> (p % 8)) & 1;
        EXPECT_EQ(black, rows336 * cols - 1) << "row " << i;
    }
    // The first two bytes are those of a BMP, but no picture follows; the failed load is 122, a
    // null path 105.
    kbxtest::writeFileBytes(root_.path() / "bad.bmp", Bytes{'B', 'M', 1, 2, 3});
    const std::u16string bad = u16(root_.path() / "bad.bmp");
    EXPECT_EQ(func_.Open_CodePage(&bad), 122);
    EXPECT_EQ(func_.Open_CodePage(nullptr), 105);
}

} // namespace
