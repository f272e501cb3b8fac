// The NV images without a printer: key texts, the conversions and their files, the project and work file.

#include "utility/printer/NVImageConversion.h"
#include "utility/printer/NVImageItem.h"
#include "utility/printer/NVImageProjectFile.h"
#include "utility/printer/NVImageRegistrySheet.h"

#include "utility/controls/CMyDibSection2.h"

#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each UTF-16 unit is cut down to one char, which keeps ASCII intact and nothing beyond it. That
// is enough for the key texts and paths compared here.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Bytes above 0x7F keep their value, which the row with the legacy header needs for its 0xFF.
std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// An 8-bit gray picture filled with one value.
CMyDibSection2 gray(int w, int h, int value = 128) {
    CMyDibSection2 d;
    // EXPECT is used because an ASSERT contains a plain return, which does not compile in a
    // function that returns a value.
    EXPECT_EQ(d.Alloc(w, h, 8, 96), 0);
    // The multiplication repeats the value in all three colour bytes: 128 becomes 0x808080.
    d.Fill(static_cast<std::uint32_t>(value * 0x010101));
    return d;
}

// The settings a conversion needs, with just the printable width left to the test. The work folder
// stays unset, so a test that creates files has to fill it in.
NvConversionContext context(int printableWidth) {
    NvConversionContext c;
    c.printableWidth = printableWidth;
    // PaperFitting is the index into this list and the entries are bytes per row: 1 gives 54 bytes
    // or 432 dots, 4 gives 72 bytes or 576 dots, and 0 means no fitting.
    c.fitWidths = {0, 54, 52, 36, 72, 255};
    c.stripWidth = 160;
    c.stripHeight = 120;
    return c;
}

TEST(NVImageKeys, DisplayTextsAndTheirNumbers) {
    // Worked examples of the key display text (key 12 of the page's description, one digit, the letters AB).
    struct Row {
        std::u16string key;
        const char* display;
        int number;
    } rows[] = {{u"12", "12 ( 0x31, 0x32 )", 12},
                {u"5", "05 ( 0x30, 0x35 )", 5},
                {u"AB", "AB ( 0x41, 0x42 )", 0},
                {u"00", "00 ( 0x30, 0x30 )", 0}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::u16string out;
        // A single digit gets a 0 in front before the codes are formed, so "5" is shown as 05 with
        // 0x30 and 0x35.
        Convert_DispHex(rows[i].key, out);
        EXPECT_EQ(narrow(out), rows[i].display) << "row " << i;
        // Letters give 0, the same number as the key "00", so a 0 does not tell these two apart.
        EXPECT_EQ(Get_Hex_From_DispHex(out), rows[i].number) << "row " << i;
        std::uint8_t kc1 = 0, kc2 = 0;
        // The display text is taken apart into its two key bytes and built again from them, so
        // both directions must agree on the format.
        ASSERT_TRUE(ParseNvDisplayKey(out, kc1, kc2)) << "row " << i;
        EXPECT_EQ(narrow(NvDisplayTextOfBytes(kc1, kc2)), rows[i].display)
            << "row " << i << ": the printer's form";
    }
    std::uint8_t kc1 = 0, kc2 = 0;
    EXPECT_FALSE(ParseNvDisplayKey(u"12 0x31, 0x32", kc1, kc2)) << "no parentheses";
    EXPECT_FALSE(ParseNvDisplayKey(u"12 ( 0x31 )", kc1, kc2)) << "one value only";
    // The first character is the low byte: '1' is 0x31 and '2' is 0x32, which together make
    // 0x3231.
    EXPECT_EQ(NvKeyNumber(u"12"), 0x3231);
    EXPECT_EQ(narrow(NvKeyText(0x3231)), "12");
    EXPECT_EQ(narrow(NvKeyText(0x0031)), "1") << "a zero second character ends the text";
}

// The order of the steps shows in the sizes. In the first row 100 x 400 is turned to 400 x 100 and
// then widened to 576, so the height is 100 * 576 / 400 = 144; fitting before turning would give
// another size.
TEST(NVImageConversion, SizesOfTheGrayPicture) {
    // Edge cases of the conversion's description: fit widths, scaling, rotation before fitting, the limits.
    struct Row {
        int w, h;
        int fitting, scaleX, scaleY, rotate;
        int printable;
        int expectW, expectH;
        const char* why;
    } rows[] = {
        {100, 400, 4, 100, 100, 1, 576, 576, 144, "rotated 90 degrees before fitting to 72 bytes"},
        {300, 100, 4, 100, 100, 0, 576, 576, 192, "fitting to 72 bytes, the height follows"},
        {5, 5, 0, 10, 10, 0, 432, 1, 1, "10 % of 5 dots is never 0"},
        {200, 3000, 0, 100, 100, 0, 432, 200, 1624, "the top 1624 rows are kept"},
        {1000, 100, 0, 100, 100, 0, 432, 432, 100, "the left printable width is kept"},
        {3000, 8000, 0, 100, 100, 0, 432, 432, 1624, "a large picture is cut down before the scaling"},
        {100, 50, 1, 100, 100, 0, 432, 432, 216, "fit to the first entry, 54 bytes"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // The conversion replaces the picture it is given, so each row starts from a new one.
        CMyDibSection2 image = gray(r.w, r.h);
        NVImageItem item;
        item.PaperFitting = r.fitting;
        item.ScaleX = r.scaleX;
        item.ScaleY = r.scaleY;
        item.Rotate = r.rotate;
        ASSERT_EQ(Conv_NVImageResize(&image, item, context(r.printable)), 0) << "row " << i;
        EXPECT_EQ(image.Width(), r.expectW) << "row " << i << ": " << r.why;
        EXPECT_EQ(image.Height(), r.expectH) << "row " << i << ": " << r.why;
        // Resizing leaves the picture at 8 bits; the step to one bit belongs to Conv_NVImagePrint.
        EXPECT_EQ(image.BitCount(), 8) << "row " << i;
    }
    // A picture that was never allocated is refused by both conversions with the same code, 105.
    CMyDibSection2 none;
    EXPECT_EQ(Conv_NVImageResize(&none, NVImageItem{}, context(432)), 105);
    EXPECT_EQ(Conv_NVImagePrint(&none, NVImageItem{}, context(432)), 105);
}

TEST(NVImageConversion, TheOneBitPictureFollowsTheGrayValues) {
    // Black and white stay as they are whatever the dither; a set bit is white.
    CMyDibSection2 image;
    // Ten dots put the second byte of a row partly out of use, and the colour change after five
    // dots falls inside the first byte.
    ASSERT_EQ(image.Alloc(10, 2, 8, 96), 0);
    for (int x = 0; x < 10; ++x) {
        // The two rows are opposites, so a result with its rows swapped would not pass.
        image.Get_LinePtr(0, 0)[x] = x < 5 ? 0 : 255;
        image.Get_LinePtr(0, 1)[x] = x < 5 ? 255 : 0;
    }
    for (int dither = 0; dither <= 4; ++dither) {
        // The conversion turns its argument into a one-bit picture, so every dither setting gets
        // its own copy of the gray one.
        CMyDibSection2 copy = image;
        NVImageItem item;
        item.Dither = dither;
        ASSERT_EQ(Conv_NVImagePrint(&copy, item, context(432)), 0) << "dither " << dither;
        ASSERT_EQ(copy.BitCount(), 1);
        // Row 0: five black dots, then white: 0000 0111 11.. as set bits.
        EXPECT_EQ(copy.Get_LinePtr(0, 0)[0], 0x07) << "dither " << dither;
        // Row 1 starts with five white dots, 1111 1 in the top bits. The mask F8 leaves the other
        // three bits of the byte out of the check.
        EXPECT_EQ(copy.Get_LinePtr(0, 1)[0] & 0xF8, 0xF8) << "dither " << dither;
        int size = 0, w = 0, h = 0;
        ASSERT_EQ(CNVImageRegistrySheet::Get_ImgDataInfo(copy, size, w, h), 0);
        // Ten dots need two bytes, so two rows make 4. Rows in a DIB are padded to four bytes
        // each, and that fill must not reach the printer's data.
        EXPECT_EQ(size, 4) << "two rows of two bytes, no fill between rows";
        std::uint8_t data[4] = {};
        ASSERT_EQ(CNVImageRegistrySheet::Get_ImgData(copy, data, size, w, h), 0);
        // The first byte of row 0 is 0x07 in the picture, where a set bit is white; its complement
        // is 0xF8, the five black dots.
        EXPECT_EQ(data[0], 0xF8) << "complemented: a set bit is a black dot";
    }
}

TEST(NVImageConversion, RasterRowsAreMaskedPastTheWidth) {
    // 100 dots: rows of 13 bytes, the last masked with F0; 96 dots: 12 bytes untouched.
    std::vector<std::uint8_t> rows(26, 0xFF);
    // The row length follows from the width: 100 dots need 13 bytes, so the 26 bytes are two rows.
    // The last byte of each holds 100 - 96 = 4 dots, which leaves its upper half.
    CNVImageRegistrySheet::Convert_RasterData(rows.data(), 26, 100);
    // Bytes 12 and 25 are the row ends; all others must come through unchanged.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], i % 13 == 12 ? 0xF0 : 0xFF) << "byte " << i;
}

TEST(NVImageFiles, TheBmpLayoutAndTheSizeReadBack) {
    kbxtest::TempRoot root;
    // Thirteen dots are not a multiple of four, so the 8-bit rows are padded to 16 bytes and a
    // wrong stride would show in the sizes.
    CMyDibSection2 image = gray(13, 7, 200);
    const std::u16string path = u"C:\\work\\x_i.bmp";
    platform::createFolders(platform::toNativePath(u"C:\\work\\"));
    ASSERT_EQ(WriteNvBmpFile(image, path), 0);
    std::ifstream in(platform::toNativePath(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The two headers take 14 + 40 = 54 bytes, and the field reads below rely on at least that
    // many being there.
    ASSERT_GE(bytes.size(), 54u);
    // BMP fields are little-endian. Each char is made unsigned first, since a negative one would
    // spread its sign over the higher bytes.
    auto le32 = [&](int at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                          static_cast<unsigned char>(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(le32(2), bytes.size()) << "the file size field";
    // The pixels start after the headers and a colour table of 256 entries of four bytes: 54 +
    // 1024 = 1078.
    EXPECT_EQ(le32(10), 1078u) << "the pixels of an 8-bit picture";
    EXPECT_EQ(le32(34), 16u * 7u) << "stride 16";
    // The field counts dots per metre: 96 / 0.0254 is 3779.5, cut to 3779.
    EXPECT_EQ(le32(38), 3779u) << "96 dpi";
    // The result is the size of the picture as one-bit data, not the length of the file: 13 dots
    // take 2 bytes, times 7 rows. A missing file gives -1.
    EXPECT_EQ(fgFile_GetSize(path), 2 * 7);
    EXPECT_EQ(fgFile_GetSize(u"C:\\work\\missing.bmp"), -1);
}

TEST(NVImageFiles, ANewItemGetsItsThreeFilesAndADamagedImageLeavesNone) {
    kbxtest::TempRoot root;
    NvConversionContext c = context(432);
    c.workFolder = u"C:\\nv\\";
    const std::filesystem::path source = root.path() / "logo.png";
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 110; ++x)
            picture.setPixelColor(x, y, Qt::black);
    ASSERT_TRUE(picture.save(QString::fromStdString(source.string())));
    NVImageItem item;
    // The key name becomes the base name of all three files, so two items in one work folder need
    // different names.
    item.KeyName = u"NV_001";
    const std::u16string src = platform::pathTextOf(source);
    ASSERT_EQ(CreateNewDataFile(src, u".png", item, c), 0);
    EXPECT_EQ(narrow(item.FullFilePath), "C:\\nv\\NV_001.png");
    EXPECT_EQ(narrow(item.GrayFilePath), "C:\\nv\\NV_001_i.bmp");
    EXPECT_EQ(narrow(item.BWFilePath), "C:\\nv\\NV_001_bw.bmp");
    // Width and height are those of the source picture, while ImageSize below counts the bytes of
    // the converted one.
    EXPECT_EQ(item.ImageWidth, 120);
    EXPECT_EQ(item.ImageHeight, 60);
    // 432 dots are 54 bytes, and the height follows the width: 60 * 432 / 120 = 216 rows.
    EXPECT_EQ(item.ImageSize, 54 * 216) << "fitted to 432 dots: 432 x 216";

    const std::filesystem::path damaged = root.path() / "damaged.png";
    // The file begins like a PNG but holds no picture, so it fails in decoding rather than for its
    // extension. The temporary stream closes at the end of the statement, so the content is on
    // disk before it is read.
    std::ofstream(damaged) << "\x89PNG\r\n\x1a\n not a picture";
    NVImageItem bad;
    bad.KeyName = u"NV_002";
    EXPECT_EQ(CreateNewDataFile(platform::pathTextOf(damaged), u".png", bad, c), 122);
    // A failure must take back whatever was already created for the item, the copy of the source
    // included.
    for (const auto& p : {bad.FullFilePath, bad.GrayFilePath, bad.BWFilePath})
        EXPECT_FALSE(std::filesystem::exists(platform::toNativePath(p))) << narrow(p);
    EXPECT_TRUE(std::filesystem::exists(platform::toNativePath(item.GrayFilePath))) << "the first item stays";
}

// Gives two items, for n = 1 and n = 2, that differ in most fields, so a value read into the wrong
// item shows up.
NVImageItem sample(int n) {
    NVImageItem item;
    // The second key, "A5", is not a number, which the check of the key counter relies on.
    item.KeyNumber = NvKeyNumber(n == 1 ? u"01" : u"A5");
    item.KeyName = n == 1 ? u"NV_001" : u"NV_007";
    item.FullFilePath = u"C:\\nv\\" + item.KeyName + u".png";
    item.GrayFilePath = u"C:\\nv\\" + item.KeyName + u"_i.bmp";
    item.BWFilePath = u"C:\\nv\\" + item.KeyName + u"_bw.bmp";
    item.PaperFitting = n;
    item.ScaleX = 50 + n;
    item.ScaleY = 60 + n;
    item.Rotate = n;
    item.Dither = 4;
    // A negative value makes sure that the sign survives writing and reading.
    item.Contrast = -20 * n;
    item.Lightness = 15;
    item.ImageSize = 1234 * n;
    item.ImageWidth = 300;
    item.ImageHeight = 200 + n;
    return item;
}

TEST(NVImageProjectFile, WorkAndProjectFilesReadBackWhatWasWritten) {
    const std::vector<NVImageItem> items = {sample(1), sample(2)};
    for (int mode : {kNvWorkFile, kNvProjectFile}) {
        const auto bytes = NVImageProjectFileBytes(items, mode, u"NV_007", 7);
        std::vector<NVImageItem> read;
        std::u16string select;
        NvListCounters counters;
        ASSERT_EQ(ParseNVImageProjectFile(mode, bytes, read, select, counters), 0) << "mode " << mode;
        ASSERT_EQ(read.size(), 2u) << "mode " << mode;
        for (std::size_t i = 0; i < 2; ++i) {
            NVImageItem expected = items[i];
            // A project file does not carry the paths, so they come back empty, while the work
            // file returns them in full.
            if (mode == kNvProjectFile)
                expected.FullFilePath = expected.GrayFilePath = expected.BWFilePath = u"";
            EXPECT_EQ(read[i], expected) << "mode " << mode << " item " << i;
        }
        EXPECT_EQ(narrow(select), mode == kNvWorkFile ? "NV_007" : "") << "mode " << mode;
        // Here 7 is both the counter handed to the writer and the number in the name NV_007, so
        // either source gives the same result.
        EXPECT_EQ(counters.nameCounter, 7) << "mode " << mode;
        // The key "01" counts as 1 and "A5" adds nothing.
        EXPECT_EQ(counters.keyCounter, 1) << "mode " << mode << ": A5 is no number";
    }
    // A project file of one item: header, section, key, name, the eleven numbers, an empty line.
    const auto one = NVImageProjectFileBytes({sample(1)}, kNvProjectFile, u"", 0);
    EXPECT_EQ(std::count(one.begin(), one.end(), 0x0A), 1 + 1 + 2 + 11 + 1);
    const std::string text(one.begin(), one.end());
    EXPECT_TRUE(text.starts_with("SNV\n[File1]\nKeyNumber=01\nKeyName=NV_001\nPaper Fitting=1\n")) << text;
    EXPECT_TRUE(text.ends_with("ImageHeight=201\n\n")) << text;
    // With no items and no selected name, a work file is just the header and its counter line.
    const auto empty = NVImageProjectFileBytes({}, kNvWorkFile, u"", 3);
    EXPECT_EQ(std::string(empty.begin(), empty.end()), "SNV\nRegistKeyNo=3\n");
}

TEST(NVImageProjectFile, KeyLinesSectionsAndHeaders) {
    // The key code table of the file's description and its edge cases, one file per row.
    struct Row {
        const char* text;
        std::size_t items;
        // The first character is in the low byte, as in NvKeyNumber: "5" is completed to "05",
        // 0x30 and 0x35, which gives 0x3530.
        int key; // of the last item
        int dither;
        int result;
        const char* why;
    } rows[] = {
        {"SNV\nKeyNumber=5\n\n", 1, 0x3530, 0, 0, "one character: a 0 in front"},
        {"SNV\nKeyNumber=12\n\n", 1, 0x3231, 0, 0, "two characters"},
        {"SNV\nKeyNumber=123\n\n", 1, 0x3030, 0, 0, "three characters: 00"},
        {"SNV\nKeyNumber= 5\n\n", 1, 0x3520, 0, 0, "a space before 5 stays"},
        {"SNV\nKeyNumber=\n\n", 1, 0, 0, 0, "no key: nothing changes"},
        {"SNV\n[File1]\nDither=3\n\n[File2]\nKeyNumber=02\n\n", 2, 0x3230, 3, 0,
         "a missing key keeps the value"},
        {"SNV\n[File1]\nKeyNumber=01\n", 0, 0, 0, 0, "a section without its empty line is not read"},
        {"\x12\x6B\xFFNVI_HEAD\nKeyNumber=07\n\n", 1, 0x3730, 0, 0, "the legacy header"},
        {"SNX\nKeyNumber=07\n\n", 0, 0, 0, 112, "neither header"},
        {"", 0, 0, 0, 244, "an empty file"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<NVImageItem> read;
        std::u16string select;
        NvListCounters counters;
        EXPECT_EQ(ParseNVImageProjectFile(kNvProjectFile, bytesOf(rows[i].text), read, select, counters),
                  rows[i].result)
            << "row " << i << ": " << rows[i].why;
        // The count must be right before the last item is examined; rows that expect no item end
        // with it, since back() on an empty list is undefined.
        ASSERT_EQ(read.size(), rows[i].items) << "row " << i << ": " << rows[i].why;
        if (!read.empty()) {
            EXPECT_EQ(read.back().KeyNumber, rows[i].key) << "row " << i << ": " << rows[i].why;
            EXPECT_EQ(read.back().Dither, rows[i].dither) << "row " << i << ": " << rows[i].why;
        }
    }
    NvListCounters counters;
    std::vector<NVImageItem> read;
    std::u16string select;
    // The result is not looked at here, as the counters alone matter. The name NV_012 raises the
    // name counter to 12, and 1000 is out of range, so 12 stays.
    ParseNVImageProjectFile(kNvWorkFile, bytesOf("SNV\nKeyName=NV_012\n\nRegistKeyNo=1000\n"), read, select,
                            counters);
    EXPECT_EQ(counters.nameCounter, 12) << "a name counter of 1000 is ignored";
    // The counters still hold 12 from the parse before. Ending at 4 shows that the stored number
    // replaces the one from the names even when it is lower.
    ParseNVImageProjectFile(kNvWorkFile, bytesOf("SNV\nKeyName=NV_012\n\nRegistKeyNo=4\n"), read, select,
                            counters);
    EXPECT_EQ(counters.nameCounter, 4) << "the stored counter comes last and wins";
}

// A hostile file within the reader's size limit: 8 MiB of line feeds is 8 million sections, which cost
// gigabytes when every one became an item. Only the list's 20 are kept, while the file is read, and a
// work file's trailer after them still counts. Run in a child with a small address space: a reader that
// keeps every section runs out of it.
TEST(NVImageProjectFile, AFileOfLineFeedsYieldsTwentyImagesInLittleMemory) {
    // One named section comes first, so the items made from the bare line feeds can be recognised
    // by the name they inherit.
    std::string text = "SNV\n[File1]\nKeyName=NV_007\n\n";
    text.append(std::size_t(8) << 20, '\n');
    text += "RegistKeyNo=9\n";
    const auto bytes = bytesOf(text);
    // The address space limit is set in a child process because it would otherwise stay in force
    // for the tests that follow. The input is built before the fork, so the child has to allocate
    // for the parsing alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // With AddressSanitizer the limit is left out, since its shadow memory reserves far more
    // address space than 1 GiB.
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // Room for the file and the program, not for millions of items.
        const rlimit limit{std::size_t(1) << 30, std::size_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::vector<NVImageItem> read;
        std::u16string select;
        NvListCounters counters;
        // The child reports through its exit code and leaves by _exit, so it does not go on into
        // the parent's tests or cleanup. The size is tested before read[0] and read[19] are
        // touched. Both carry NV_007 because a section without a KeyName keeps the previous one.
        const int r = ParseNVImageProjectFile(kNvWorkFile, bytes, read, select, counters);
        ::_exit(r == 0 && read.size() == std::size_t(kNvImageLimit) && read[0].KeyName == u"NV_007" &&
                        read[19].KeyName == u"NV_007" && counters.nameCounter == 9
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally; one stopped by a signal, as
    // after an uncaught std::bad_alloc, counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "20 items and the trailer, in 1 GiB (status " << status << ")";
}

TEST(NVImageProjectFile, FilesThatCannotBeReadAreRefusedAndNamesWithFoldersAreNoFileNames) {
    kbxtest::TempRoot root;
    std::vector<NVImageItem> read;
    std::u16string select;
    NvListCounters counters;
    // A file that does not exist gives 244, the same code as an empty one.
    EXPECT_EQ(Read_ImageDataInfo(kNvProjectFile, u"C:\\none\\x.snv", read, select, counters), 244);
    platform::createFolders(platform::toNativePath(u"C:\\p\\"));
    std::ofstream(platform::toNativePath(u"C:\\p\\bad.snv"), std::ios::binary) << "PK\x03\x04garbage";
    // This file can be opened but has neither known header, hence 112 and an unchanged, empty
    // list.
    EXPECT_EQ(Read_ImageDataInfo(kNvProjectFile, u"C:\\p\\bad.snv", read, select, counters), 112);
    EXPECT_TRUE(read.empty());
    // The key name becomes part of a file name, so separators, a drive colon, the dot names and
    // the empty text are refused: any of them could lead out of the work folder or name no file.
    for (const char16_t* name : {u"", u"..\\x", u"a/b", u"c:x", u"..", u"."})
        EXPECT_FALSE(IsPlainNvKeyName(name)) << narrow(name);
    EXPECT_TRUE(IsPlainNvKeyName(u"NV_001"));
    // The image folder lies beside the project file and takes its name, with the extension
    // replaced by .nvFiles.
    EXPECT_EQ(narrow(NvProjectImageFolder(u"C:\\Logos\\Shop.snv")), "C:\\Logos\\Shop.nvFiles\\");
}

} // namespace
