// Zip archives: what packFolder writes (checked field by field and by standard tools), what extractArchive
// makes of archives from standard tools and of hostile or damaged ones, entry-name code pages, comments.

#include "KbxFileTestSupport.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/ZipWriter.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kbxfiletest::CentralDirectory;
using kbxfiletest::readCentralDirectory;
using kbxfiletest::readText;
using kbxfiletest::ScopedEnv;
using kbxfiletest::treeEntries;
using kbxfiletest::treeFiles;
using kbxfiletest::win;
using kbxfiletest::writeText;
using Files = std::map<std::string, std::string>;

namespace {

// The 2000 bytes after the tag are i * 7 modulo 256. As 7 is odd, the sequence passes through all
// 256 byte values before it repeats (i = 37 gives 259, stored as 3), so zero, CR and LF occur and
// any text conversion on the way would show. The result has 2004 bytes.
std::string labelBytes() {
    std::string b = "LBL0";
    for (int i = 0; i < 2000; ++i)
        b.push_back(char(i * 7));
    return b;
}

// Each test gets its own root and an empty work folder below it, so archives of one test cannot be
// seen by another. The English locale holds unless a test nests a ScopedEnv of its own over it, as
// the table tests do row by row.
class ZipArchive : public ::testing::Test {
protected:
    kbxtest::TempRoot root;
    // Built from root, so root must stay declared before it: members are initialised in
    // declaration order.
    fs::path work = root.path() / "C" / "work";
    ScopedEnv lang{"KBX_LANG", "en_US.UTF-8"};
    void SetUp() override { fs::create_directories(work); }

    // The worked example's folder: Contents with Label.bin, X\a.png and an empty folder.
    fs::path makeContents() {
        // The last path component matters: packFolder puts the folder's own name in front of each
        // entry, so the tests expect names that begin with Contents and a backslash.
        const fs::path contents = work / "Contents";
        writeText(contents / "Label.bin", labelBytes());
        writeText(contents / "X" / "a.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'p'));
        fs::create_directories(contents / "Empty");
        return contents;
    }

    // A committed fixture, copied under the test root so that it has Windows path text.
    std::u16string fixture(const char* name) {
        // Overwriting lets a test ask for the same fixture twice; the second call restores the
        // committed bytes instead of failing on the existing copy.
        const fs::path copy = root.path() / "C" / "fixtures" / name;
        fs::create_directories(copy.parent_path());
        fs::copy_file(kbxfiletest::zipFixtures() / name, copy, fs::copy_options::overwrite_existing);
        return win(copy);
    }

    // Returns a value, so it cannot use the ASSERT macros, which need a void function. An
    // unreadable archive records a failure and gives an empty directory; callers that index
    // entries must therefore assert the count first.
    CentralDirectory central(const fs::path& archive) {
        std::string error;
        auto dir = readCentralDirectory(archive, error);
        EXPECT_TRUE(dir) << error;
        return dir ? *dir : CentralDirectory{};
    }
};

TEST_F(ZipArchive, PackWritesTheModelsEntryProperties) {
    const fs::path contents = makeContents();
    const fs::path kx = work / "label.kx";
    ASSERT_TRUE(packFolder(win(contents), win(kx), std::string_view("KX.\x01", 4)));

    const CentralDirectory dir = central(kx);
    // Fatal on purpose: the loop below indexes names by entry number, and names has two elements.
    ASSERT_EQ(dir.entries.size(), 2u) << "the empty folder leaves no trace";
    // The order is part of the check: the file of the top folder comes before the one in the
    // subfolder.
    const char* names[] = {"Contents\\Label.bin", "Contents\\X\\a.png"}; // worked example
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const auto& e = dir.entries[i];
        EXPECT_EQ(e.name, names[i]) << "entry " << i;
        EXPECT_EQ(e.method, 8) << "entry " << i << ": deflate";
        EXPECT_EQ(e.localMethod, 8) << "entry " << i;
        // A DOS date keeps the day in bits 0 to 4, the month in bits 5 to 8 and the years since
        // 1980 above them. A zeroed time has month 0, stored as 1, and day 0, which gives 1 << 5 =
        // 0x0020. A fixed date also keeps the files' real times out of the archive.
        EXPECT_EQ(e.dosDate, 0x0020) << "entry " << i << ": the all-zero file info";
        EXPECT_EQ(e.dosTime, 0) << "entry " << i;
        EXPECT_EQ(e.localDosDate, 0x0020) << "entry " << i;
        EXPECT_EQ(e.localDosTime, 0) << "entry " << i;
        // 20 means version 2.0, which is enough for deflate; an entry that needs zip64 would say
        // 45.
        EXPECT_EQ(e.versionNeeded, 20) << "entry " << i << ": no zip64";
        EXPECT_EQ(e.localVersionNeeded, 20) << "entry " << i;
        EXPECT_EQ(e.extraLength, 0) << "entry " << i << ": no zip64 extra field";
        EXPECT_EQ(e.localExtraLength, 0) << "entry " << i;
        // Bits 1 and 2 are masked out because they merely hint at the deflate level used, so a
        // change of level does not fail the test. Bit 0 would be encryption, bit 3 a data
        // descriptor and bit 11 a UTF-8 name.
        EXPECT_EQ(e.flags & ~0x0006u, 0u)
            << "entry " << i << ": no encryption, data descriptor or UTF-8 flag";
        EXPECT_EQ(e.internalAttributes, 0u) << "entry " << i;
        EXPECT_EQ(e.externalAttributes, 0u) << "entry " << i;
    }
    EXPECT_EQ(dir.entries[0].uncompressedSize, labelBytes().size());
    EXPECT_EQ(dir.comment, std::string("KX.\x01", 4));

    const fs::path out = work / "out";
    // The round trip shows that the backslashes in the stored names turn into real folders again,
    // since the expected keys have one path component per level.
    ASSERT_TRUE(extractArchive(win(kx), win(out)));
    EXPECT_EQ(treeFiles(out), (Files{{"Contents/Label.bin", readText(contents / "Label.bin")},
                                     {"Contents/X/a.png", readText(contents / "X" / "a.png")}}));
}

TEST_F(ZipArchive, TextMembersAreNotMarkedAsText) {
    // Outside tools act on the text bit ("unzip -a" rewrites line ends): every member keeps attribute 0,
    // also text that zlib would take for text, short or longer than one read.
    const fs::path contents = work / "Contents";
    std::string lines;
    // The line has 17 bytes, so the loop stops after 11765 of them, at 200005 bytes.
    while (lines.size() < 200000)
        lines += "Label name line\r\n";
    writeText(contents / "LabelName.txt", "English\r\nDeutsch\r\n");
    writeText(contents / "Long.txt", lines);
    writeText(contents / "Label.bin", labelBytes());
    // An empty file still has to get an entry, and the loop below expects method 8 for it too, not
    // a switch to stored.
    writeText(contents / "Empty.txt", "");
    const fs::path kx = work / "text.kx";
    ASSERT_TRUE(packFolder(win(contents), win(kx), "KX."));
    const CentralDirectory dir = central(kx);
    ASSERT_EQ(dir.entries.size(), 4u);
    for (const auto& e : dir.entries) {
        EXPECT_EQ(e.internalAttributes, 0u) << e.name;
        EXPECT_EQ(e.method, 8) << e.name;
        EXPECT_EQ(e.versionNeeded, 20) << e.name;
    }
    const fs::path out = work / "out";
    ASSERT_TRUE(extractArchive(win(kx), win(out)));
    EXPECT_EQ(treeFiles(out), (Files{{"Contents/Empty.txt", ""},
                                     {"Contents/Label.bin", labelBytes()},
                                     {"Contents/LabelName.txt", "English\r\nDeutsch\r\n"},
                                     {"Contents/Long.txt", lines}}));
    if (kbxfiletest::haveTool("zipinfo")) {
        // zipinfo's type column: "b" for binary, "t" for text.
        std::string listing;
        // The quotes protect spaces in the path from the shell; the path itself must not contain a
        // single quote.
        ASSERT_EQ(kbxfiletest::run("zipinfo '" + kx.string() + "'", &listing), 0) << listing;
        // The character after the type tells whether the entry has an extra field: "x" with one,
        // "-" without. Both forms of a text entry are looked for.
        EXPECT_EQ(listing.find(" tx "), std::string::npos) << listing;
        EXPECT_EQ(listing.find(" t- "), std::string::npos) << listing;
        // Guards the two checks above, which would also pass on an empty listing.
        EXPECT_NE(listing.find("LabelName.txt"), std::string::npos) << listing;
    }
}

// The views are built with explicit lengths because a plain literal would end at its first zero,
// and packFolder would never get the bytes behind it. In the second case the zero is the fourth of
// four bytes, so three are stored.
TEST_F(ZipArchive, CommentEndsAtItsFirstZeroByte) {
    const fs::path contents = makeContents();
    const fs::path kx = work / "label.kx";
    // Worked example: "AB", a zero byte and more bytes store the two-byte comment.
    ASSERT_TRUE(packFolder(win(contents), win(kx), std::string_view("AB\0xyz", 6)));
    EXPECT_EQ(central(kx).comment, "AB");
    ASSERT_TRUE(packFolder(win(contents), win(kx), std::string_view("KX.\0", 4)));
    EXPECT_EQ(central(kx).comment, "KX.") << "a label without database use";
}

TEST_F(ZipArchive, PackedArchivesOpenWithStandardTools) {
    const fs::path contents = makeContents();
    // A long run that deflates to very little, followed by mixed bytes, 102004 bytes in all, gives
    // the outside tools more to decode than the small files do.
    writeText(contents / "Database.kxdb", std::string(100000, 'd') + labelBytes());
    const fs::path kx = work / "label.kx";
    ASSERT_TRUE(packFolder(win(contents), win(kx), "KX."));
    // Becomes true when at least one tool was found; the test counts as skipped only if neither
    // was, so a pass means that some other program has read the archive.
    bool ran = false;
    std::string output;
    if (kbxfiletest::haveTool("unzip")) {
        ran = true;
        EXPECT_EQ(kbxfiletest::run("unzip -t '" + kx.string() + "'", &output), 0) << output;
    }
    if (kbxfiletest::haveTool("python3")) {
        ran = true;
        const std::string script = "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "assert z.testzip() is None\n"
                                   "assert z.comment == b'KX.', z.comment\n"
                                   "print(sorted(z.namelist()))\n";
        writeText(work / "check.py", script);
        EXPECT_EQ(
            kbxfiletest::run("python3 '" + (work / "check.py").string() + "' '" + kx.string() + "'", &output),
            0)
            << output;
        // Python prints the list with each backslash doubled, so the output holds two of them and
        // the C++ literal needs four.
        EXPECT_NE(output.find("Contents\\\\Database.kxdb"), std::string::npos) << output;
    }
    if (!ran)
        GTEST_SKIP() << "neither unzip nor python3 is installed";
}

// The first pack must succeed, as its bytes are what the failed second one is compared with.
TEST_F(ZipArchive, UnreadableFileFailsThePackAndKeepsTheOldArchive) {
    const fs::path contents = makeContents();
    const fs::path kx = work / "label.kx";
    ASSERT_TRUE(packFolder(win(contents), win(kx), "KX."));
    const std::string before = readText(kx);

    // A dangling link is listed by the folder but cannot be opened, whoever runs the test; taking
    // away read permission would not stop root.
    fs::create_symlink(work / "nowhere", contents / "X" / "held.png"); // opens with an error
    EXPECT_FALSE(packFolder(win(contents), win(kx), "KX."))
        << "an entry whose source cannot be read fails the pack instead of staying empty";
    EXPECT_EQ(readText(kx), before) << "the old archive stays as it was";
    // The failed pack must also remove its half-written temporary file, whose name contains
    // "kbxtmp".
    for (const std::string& entry : treeEntries(work))
        EXPECT_EQ(entry.find("kbxtmp"), std::string::npos) << "left behind " << entry;
}

TEST_F(ZipArchive, PackRefusesAMissingFolderOrArchiveFolder) {
    const fs::path contents = makeContents();
    // The folder for the archive is not created on demand, so a path through missing folders
    // fails.
    EXPECT_FALSE(packFolder(win(contents), win(work / "no" / "such" / "label.kx"), "KX."));
    EXPECT_FALSE(packFolder(win(work / "Missing"), win(work / "missing.kx"), "KX."))
        << "a missing source is a file that cannot be read";
    // The failed pack must not leave an empty archive either, which a later reader could take for
    // a label without files.
    EXPECT_FALSE(fs::exists(work / "missing.kx"));
}

// One file name packed and unpacked under one locale. The locale chooses the code page of the
// stored bytes, and a name which that page cannot express is stored as UTF-8 with the flag set.
struct NameRow {
    const char* lang;
    std::u16string name;
    const char* storedHex; // the entry name's bytes after "Contents\"
    bool utf8Flag;
    const char* source;
};

// The same Japanese name stands in two rows to show both outcomes: under ja_JP its first character
// is stored as 93 FA without the flag, under de_DE as E6 97 A5 with it.
const NameRow kNameRows[] = {
    {"de_DE.UTF-8", u"\u00DCbersicht.txt", "DC 62 65 72 73 69 63 68 74 2E 74 78 74", false,
     "1252: U with diaeresis"},
    {"ja_JP.UTF-8", u"\u65E5\u672C.txt", "93 FA 96 7B 2E 74 78 74", false, "932: Shift-JIS"},
    {"ru_RU.UTF-8", u"\u0410.txt", "C0 2E 74 78 74", false, "1251: capital A"},
    {"de_DE.UTF-8", u"\u65E5\u672C.txt", "E6 97 A5 E6 9C AC 2E 74 78 74", true,
     "1252 cannot hold it: UTF-8 with the flag, never '?'"},
};

// Gives upper-case pairs separated by spaces, the form of storedHex. The loop variable is unsigned
// because a negative char would index before the digit table: 0xDC must give 13 and 12, thus "DC".
std::string hexBytes(const std::string& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST_F(ZipArchive, EntryNamesUseOneCodePageBothWays) {
    for (std::size_t i = 0; i < std::size(kNameRows); ++i) {
        const NameRow& row = kNameRows[i];
        // Lives for the whole row, so that packing and extracting see the same code page; an
        // unflagged name read with another page would come out different.
        ScopedEnv rowLang("KBX_LANG", row.lang);
        const fs::path base = work / ("names" + std::to_string(i));
        const fs::path contents = base / "Contents";
        const std::u16string file = win(contents) + u"\\" + row.name;
        writeText(platform::toNativePath(file), "text " + std::to_string(i));
        const fs::path kx = base / "n.kx";
        ASSERT_TRUE(packFolder(win(contents), win(kx), "")) << "row " << i;
        const CentralDirectory dir = central(kx);
        ASSERT_EQ(dir.entries.size(), 1u) << "row " << i;
        // "Contents\" takes 9 bytes, being ASCII and thus the same in each code page used here;
        // the rest is the name under test.
        EXPECT_EQ(hexBytes(dir.entries[0].name.substr(9)), row.storedHex)
            << "row " << i << " (" << row.source << ")";
        // 0x0800 is bit 11 of the general purpose flags, which declares the name to be UTF-8.
        EXPECT_EQ((dir.entries[0].flags & 0x0800) != 0, row.utf8Flag) << "row " << i;
        const fs::path out = base / "out";
        ASSERT_TRUE(extractArchive(win(kx), win(out))) << "row " << i;
        EXPECT_EQ(readText(platform::toNativePath(win(out) + u"\\Contents\\" + row.name)),
                  "text " + std::to_string(i))
            << "row " << i << " (" << row.source << "): read back with the same page";
    }
}

// The expected files are given also where result is false: a refused or damaged entry fails the
// call, yet the good entries around it are still expected on disk.
struct ExtractRow {
    const char* fixture;
    const char* lang;
    bool result;
    Files files;
    const char* source;
};

// 20 lines of 15 bytes, 300 bytes in all; this must equal what the fixture holds, as must the two
// functions below.
std::string streamed() {
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += "streamed entry\n";
    return s;
}

// 4 bytes of tag and the values 0 to 63 four times over, 260 bytes.
std::string fixtureLabel() {
    std::string s = "LBL0";
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 64; ++i)
            s.push_back(char(i));
    return s;
}

// The 8-byte PNG signature and 40 times 7 bytes, 288 in all. The signature holds both CR LF and a
// lone LF, so a line-end conversion would damage it.
std::string fixturePng() {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 40; ++i)
        s += "picture";
    return s;
}

// Each row unpacks one fixture into a fresh folder and compares the return value, the file
// contents and the full list of entries. In the 1252 row the literal is split after \x9c because
// the following "b" and "e" are hex digits and would be taken into the escape.
TEST_F(ZipArchive, ExtractsStandardAndHostileArchives) {
    // clang-format off
    const ExtractRow rows[] = {
        {"deflated.zip", "en_US", true,
         {{"Contents/Label.bin", fixtureLabel()}, {"Contents/X/a.png", fixturePng()}},
         "worked example: forward slashes and a folder entry (zipfile, deflated)"},
        {"stored.zip", "en_US", true,
         {{"Contents/Label.bin", fixtureLabel()}, {"Contents/X/a.png", fixturePng()}},
         "stored entries with backslashes (zipfile)"},
        {"zip64_zipfile.zip", "en_US", true,
         {{"Contents/Label.bin", fixtureLabel()}, {"Contents/big.bin", std::string(5000, 'z')}},
         "zip64 local and central records (zipfile force_zip64)"},
        {"zip64_stream.zip", "en_US", true, {{"-", streamed()}},
         "zip64 end records and a data descriptor (zip streaming a pipe)"},
        {"names_cp1252.zip", "de_DE", true, {{"Contents/\xC3\x9c" "bersicht.txt", "western"}},
         "a 1252 name without the UTF-8 flag on a Western system"},
        {"names_cp932.zip", "ja_JP", true, {{"Contents/\xE6\x97\xA5\xE6\x9C\xAC.txt", "japanese"}},
         "a 932 name without the UTF-8 flag on a Japanese system"},
        {"names_utf8.zip", "ja_JP", true, {{"Contents/\xC3\x9cn\xC3\xAF\xE6\x97\xA5\xE6\x9C\xAC.txt", "utf8"}},
         "a flagged name is UTF-8 whatever the system page"},
        {"traversal.zip", "en_US", false,
         {{"Contents/good.txt", "good"}, {"Contents/fine.txt", "fine"}, {"Contents/after.txt", "after"}},
         "names leaving the destination are refused, the rest still extracts"},
        {"absolute.zip", "en_US", false, {{"Contents/good.txt", "good"}, {"Contents/after.txt", "after"}},
         "absolute, rooted and drive names are refused"},
        {"truncated_central.zip", "en_US", false, {},
         "a central directory cut short does not open"},
        {"wrong_crc.zip", "en_US", false,
         {{"Contents/first.txt", "first entry"}, {"Contents/third.txt", "third entry"}},
         "worked example: a corrupt entry; an entry with a wrong CRC-32 is not left on disk"},
        {"damaged_data.zip", "en_US", false, {{"Contents/b.txt", "fine"}},
         "damaged deflate data: no half-written file"},
        {"short_stream.zip", "en_US", false, {{"Contents/b.txt", "fine"}},
         "data shorter than its announced size is not taken for the entry"},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ExtractRow& r = rows[i];
        ScopedEnv rowLang("KBX_LANG", r.lang);
        // One level deeper than needed, so that a name climbing out by a single ".." lands in a
        // folder which belongs to this row alone and is counted below.
        const fs::path dest = work / ("dest" + std::to_string(i)) / "unpacked";
        fs::create_directories(dest);
        EXPECT_EQ(extractArchive(fixture(r.fixture), win(dest)), r.result)
            << "row " << i << " " << r.fixture << " (" << r.source << ")";
        EXPECT_EQ(treeFiles(dest), r.files) << "row " << i << " " << r.fixture << " (" << r.source << ")";
        std::vector<std::string> expected;
        // Adds each file and all the folders above it: "Contents/X/a.png" gives itself,
        // "Contents/X" and "Contents". The loop ends because the parent of a single component is
        // empty.
        for (const auto& [name, content] : r.files)
            for (fs::path p = name; !p.empty(); p = p.parent_path())
                expected.push_back(p.string());
        // Folders shared by several files were added once per file. Sorting comes first because
        // unique drops adjacent equals only, and the result has to be in the order treeEntries
        // gives.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(treeEntries(dest), expected)
            << "row " << i << " " << r.fixture << ": nothing else, no temporary files";
        // The one extra entry is the "unpacked" folder itself; a higher count means that something
        // was written next to it.
        EXPECT_EQ(treeEntries(dest.parent_path()).size(), treeEntries(dest).size() + 1)
            << "row " << i << " " << r.fixture << ": nothing beside the destination";
    }
    // Catches names that climb further than one level, anywhere under the test root; the absolute
    // path checked after it lies outside that root.
    for (const std::string& entry : treeEntries(root.path()))
        EXPECT_EQ(entry.find("evil"), std::string::npos) << "written outside the destination: " << entry;
    EXPECT_FALSE(fs::exists("/tmp/kbx-absolute-evil.txt"));
}

// The bytes of an archive with the helpers to rewrite its central directory the way zip bombs do.
struct RawZip {
    // Edited in place by the helpers, which trust the offsets they find. They suit the plain
    // archives packFolder makes here: no zip64, no data descriptors, no comments on single
    // entries.
    std::string bytes;

    // Searches from the back because compressed data may hold the same four bytes by chance, while
    // the real end record is followed only by the short archive comment.
    std::size_t endRecord() const { return bytes.rfind(std::string("PK\x05\x06", 4)); }
    // Little-endian, as all zip numbers are. Each byte goes through uint8_t first, since a
    // negative char would spread its sign over the higher bytes.
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = char(v & 0xFF);
        bytes[at + 1] = char(v >> 8);
    }
    // Offset 16 of the end record holds the position of the central directory, counted from the
    // start of the archive.
    std::size_t centralStart() const { return u32(endRecord() + 16); }
    // The offset of the i-th central record.
    std::size_t central(std::size_t index) const {
        // A record has 46 fixed bytes, then the name (length at 28) and the extra field (length at
        // 30). For "Contents\a.bin" that is 46 + 14 + 0 = 60. An index equal to the number of
        // entries gives the end of the directory, which repeatFirstEntry uses on an archive of one
        // entry.
        std::size_t at = centralStart();
        for (std::size_t i = 0; i < index; ++i)
            at += 46 + std::uint8_t(bytes[at + 28]) + 256 * std::uint8_t(bytes[at + 29]) +
                  std::uint8_t(bytes[at + 30]) + 256 * std::uint8_t(bytes[at + 31]);
        return at;
    }
    // Announced uncompressed size of entry index, in its central record and its local header.
    void announce(std::size_t index, std::uint32_t size) {
        // Both copies of the size are changed so that the two headers still agree and the lie
        // cannot be found by comparing them. The record's field at 42 leads to the local header,
        // whose size field is at 22. CRC and compressed size stay true.
        const std::size_t record = central(index);
        put32(record + 24, size);
        put32(u32(record + 42) + 22, size);
    }
    // Repeats the first central record copies times under names that differ in their last letter: every
    // entry then points at the one block of data.
    void repeatFirstEntry(int copies) {
        // All positions and pieces are taken before bytes is replaced, because each helper reads
        // the current bytes.
        const std::size_t end = endRecord();
        const std::size_t start = centralStart();
        const std::size_t first = central(1) - start;
        const std::string record = bytes.substr(start, first);
        const std::string tail = bytes.substr(end);
        std::string directory;
        for (int i = 0; i < copies; ++i) {
            std::string copy = record;
            // Five back from the end of the name is the letter before ".bin": 46 + 14 - 5 = 55.
            // Twenty copies run from a to t. The low length byte suffices for a name this short.
            copy[46 + std::uint8_t(copy[28]) - 5] = char('a' + i); // "Contents\\a.bin" -> b.bin, ...
            directory += copy;
        }
        bytes = bytes.substr(0, start) + directory + tail;
        // The end record moves behind the longer directory and must describe it: entry counts at 8
        // and 10, size in bytes at 12 (20 records of 60 make 1200). The directory's start at 16
        // stays right, as nothing before it moved.
        const std::size_t newEnd = start + directory.size();
        put16(newEnd + 8, std::uint16_t(copies));
        put16(newEnd + 10, std::uint16_t(copies));
        put32(newEnd + 12, std::uint32_t(directory.size()));
    }
};

// Each row changes only announced figures, never the compressed data, so the refusal has to come
// from the directory. Unlike a single damaged entry, this stops the whole archive and leaves the
// destination empty.
TEST_F(ZipArchive, ZipBombsAreRefusedBeforeAnythingIsWritten) {
    // An incompressible block, so that its data is as large as it is.
    std::string block(1 << 20, '\0');
    // A fixed seed gives the same block in each run. The top byte of the state is used because the
    // low bits of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (char& c : block) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    const fs::path contents = work / "Contents";
    writeText(contents / "a.bin", block);
    const fs::path plain = work / "plain.kx";
    // Packed before the other three files exist, so plain.kx has exactly one entry, as
    // repeatFirstEntry expects.
    ASSERT_TRUE(packFolder(win(contents), win(plain), "KX."));
    for (int i = 1; i < 4; ++i)
        writeText(contents / (std::string(1, char('a' + i)) + ".bin"), block);
    const fs::path four = work / "four.kx";
    ASSERT_TRUE(packFolder(win(contents), win(four), "KX."));

    struct Row {
        const char* source;
        fs::path from;
        std::function<void(RawZip&)> damage;
    };
    // The rows differ in what gives them away. Twenty entries of 1 MiB are modest in size but
    // overlap. 0xF0000000 bytes from 1 MiB is a ratio of 3840, where deflate reaches about 1030. A
    // ratio of 300 is possible for each entry, so in the last row the total is what stands out.
    const Row rows[] = {
        {"twenty entries share one block of data", plain, [](RawZip& z) { z.repeatFirstEntry(20); }},
        {"an entry announces 3.7 GiB from 1 MiB of data (beyond what deflate makes)", plain,
         [](RawZip& z) { z.announce(0, 0xF0000000u); }},
        {"four entries of 300 MiB each from 1 MiB each: 1.2 GiB in all", four,
         [](RawZip& z) {
             for (std::size_t i = 0; i < 4; ++i)
                 z.announce(i, 300u << 20);
         }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A fresh copy for each row, so the damage of one does not reach the next or the source
        // archive.
        RawZip zip{readText(rows[i].from)};
        rows[i].damage(zip);
        const fs::path bomb = work / ("bomb" + std::to_string(i) + ".kx");
        writeText(bomb, zip.bytes);
        const fs::path dest = work / ("dest" + std::to_string(i));
        fs::create_directories(dest);
        EXPECT_FALSE(extractArchive(win(bomb), win(dest))) << "row " << i << " " << rows[i].source;
        EXPECT_EQ(treeEntries(dest), std::vector<std::string>{}) << "row " << i << " " << rows[i].source;
    }
    // The undamaged archives unpack: 4 MiB is far below the limits.
    EXPECT_TRUE(extractArchive(win(four), win(work / "fine")));
    EXPECT_EQ(treeFiles(work / "fine").size(), 4u);
}

// More members or deeper folders than any archive of ours has: refused before anything is written, at no
// more cost than reading the directory.
TEST_F(ZipArchive, ArchivesOfTooManyOrTooDeepMembersAreRefusedUnwritten) {
    // The archives come from python3 because the test wants exact member names without creating
    // thousands of source files first.
    if (!kbxfiletest::haveTool("python3"))
        GTEST_SKIP() << "python3 writes the archives";
    struct Row {
        const char* name;
        const char* members; // a Python expression of the member names
        bool result;
    };
    // The rows sit on both sides of each limit: 10000 members pass and 10001 do not; 31 folders
    // and a file, 32 components, pass and one folder more does not. A change of either limit has
    // to change both of its rows.
    const Row rows[] = {
        {"many.kx", "['Contents/%d.bin' % i for i in range(10001)]", false},
        {"deep.kx", "['/'.join(['d'] * 32) + '/x.bin']", false},
        {"enough.kx", "['Contents/%d.bin' % i for i in range(10000)]", true},
        {"deep-enough.kx", "['/'.join(['d'] * 31) + '/x.bin']", true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const fs::path archive = work / rows[i].name;
        const fs::path script = work / "make.py";
        writeText(script,
                  std::string("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\nfor n in ") +
                      rows[i].members + ":\n    z.writestr(n, 'x')\nz.close()\n");
        ASSERT_EQ(kbxfiletest::run("python3 '" + script.string() + "' '" + archive.string() + "'"), 0);
        const fs::path dest = work / ("dest" + std::to_string(i));
        fs::create_directories(dest);
        EXPECT_EQ(extractArchive(win(archive), win(dest)), rows[i].result)
            << "row " << i << " " << rows[i].name;
        if (!rows[i].result) {
            EXPECT_EQ(treeEntries(dest), std::vector<std::string>{}) << "row " << i << " " << rows[i].name;
        }
        // Removes up to 10000 small files before the next row rather than at the end of the test.
        fs::remove_all(dest);
    }
}

// The callback decides entry by entry, in archive order, and gets names with backslashes.
// Declining an entry is no failure: the call still returns true, and no folder is expected for it,
// here X.
TEST_F(ZipArchive, ExtractingChosenEntriesSeesEveryNameAndWritesOnlyThose) {
    writeText(work / "Contents" / "Label.bin", labelBytes());
    writeText(work / "Contents" / "LabelName.txt", "names");
    writeText(work / "Contents" / "X" / "a.png", "png");
    const fs::path kx = work / "label.kx";
    ASSERT_TRUE(packFolder(win(work / "Contents"), win(kx), "KX."));
    std::vector<std::u16string> seen;
    const fs::path dest = work / "chosen";
    ASSERT_TRUE(extractArchiveEntries(win(kx), win(dest), [&](std::u16string_view name) {
        // Copies the text, so the list does not depend on how long the view passed in stays valid.
        seen.emplace_back(name);
        return name == u"Contents\\Label.bin";
    }));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Contents\\Label.bin", u"Contents\\LabelName.txt",
                                                 u"Contents\\X\\a.png"}));
    EXPECT_EQ(treeFiles(dest), (Files{{"Contents/Label.bin", labelBytes()}}));
}

// A leftover goes only if everything fits: the name is a dot, this target's name, ".kbxtmp-" and
// six characters, it is a regular file, old enough, and not locked. Each planted file but the
// first breaks one of these conditions.
TEST_F(ZipArchive, APackSweepsTheTemporaryFilesOfKilledPacksOfItsTarget) {
    const fs::path contents = makeContents();
    const fs::path kx = work / "label.kx";
    auto planted = [&](const std::string& name, int ageSeconds) {
        const fs::path file = work / name;
        writeText(file, std::string(1000, 'x'));
        // The time is set back after writing, since writing would make the file new again.
        const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
        fs::last_write_time(file, when);
        return file;
    };
    const fs::path killed = planted(".label.kx.kbxtmp-Ab12Cd", 3600);
    const fs::path writing = planted(".label.kx.kbxtmp-Ef34Gh", 3600);
    const fs::path fresh = planted(".label.kx.kbxtmp-Ij56Kl", 0);
    const fs::path otherTarget = planted(".other.kx.kbxtmp-Mn78Op", 3600);
    const fs::path notOurs = planted(".label.kx.kbxtmp-Qr90", 3600);
    // The name has the right form, so what must save it is being a link.
    fs::create_symlink(killed.filename(), work / ".label.kx.kbxtmp-Link00");
    // A save still running holds its file locked (on a description of its own, as another process would).
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Must be held until packFolder has returned; closing the descriptor gives up the lock, and
    // the file would look abandoned.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(packFolder(win(contents), win(kx), "KX."));
    EXPECT_FALSE(fs::exists(killed)) << "left by a killed pack: swept";
    EXPECT_TRUE(fs::exists(writing)) << "a pack still writing it";
    EXPECT_TRUE(fs::exists(fresh)) << "too new to be sure";
    EXPECT_TRUE(fs::exists(otherTarget)) << "another target's";
    EXPECT_TRUE(fs::exists(notOurs)) << "not a name we make";
    // Asks about the link itself: its target has just been swept, so exists, which follows links,
    // would say false here.
    EXPECT_TRUE(fs::is_symlink(work / ".label.kx.kbxtmp-Link00")) << "a link is not ours";
    ::close(held);
    EXPECT_TRUE(extractArchive(win(kx), win(work / "out")));
}

// Work folders carry a note of the process that made them: those of a program that ended without removing
// them (killed) go when the next program makes one there; those of running programs and foreign entries stay.
TEST_F(ZipArchive, WorkFoldersOfEndedProgramsAreSweptWhenTheNextIsMade) {
    const fs::path parent = work / "Temp";
    // Supplies a process number that belonged to a real process and is free again. The child
    // leaves through _exit so that it neither runs the test program's exit handlers nor flushes
    // its buffers a second time; waitpid is needed because an ended child keeps its number until
    // it is collected.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Makes a work folder with content and, unless note is empty, the note beside it as
    // "<name>.owner". The note is a process number, a space, a second number and a line end.
    auto planted = [&](const std::string& name, const std::string& note) {
        writeText(parent / name / "KXD_Contents" / "Label.bin", "x");
        if (!note.empty())
            writeText(parent / (name + ".owner"), note);
        return parent / name;
    };
    const std::string self = std::to_string(::getpid());
    const fs::path killed = planted("{A}", std::to_string(ended) + " 12345\n");
    const fs::path reused = planted("{B}", self + " 1\n"); // our number, an earlier start: not ours
    // Here the process number is alive and the second number is 0, which does not count as a
    // mismatch, unlike the 1 above; the folder has to stay.
    const fs::path running = planted("{C}", self + " 0\n");
    const fs::path foreign = planted("{D}", "not a note\n");
    const fs::path bare = planted("{E}", "");

    std::u16string made;
    // The call under test: it sweeps the parent and then makes the new folder, whose Windows path
    // it returns in made.
    ASSERT_TRUE(kbxpaths::createUniqueFolder(win(parent), made));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(parent / "{A}.owner"));
    EXPECT_FALSE(fs::exists(reused));
    // Looks for the file inside, so a folder that was emptied but not removed fails too.
    for (const fs::path& kept : {running, foreign, bare})
        EXPECT_TRUE(fs::exists(kept / "KXD_Contents" / "Label.bin")) << kept;

    const fs::path ours = platform::toNativePath(made);
    ASSERT_EQ(ours.parent_path(), parent);
    ASSERT_TRUE(fs::is_directory(ours));
    fs::path note = ours;
    // Appends to the last component; the / operator would name a file inside the folder instead of
    // the note beside it.
    note += ".owner";
    // The space is compared as well, so that process 12 is not confused with 123. The number after
    // it varies from run to run and is left out.
    EXPECT_EQ(readText(note).substr(0, self.size() + 1), self + " ");
    EXPECT_TRUE(kbxpaths::removePath(made));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_FALSE(fs::exists(note)) << "the note goes with its folder";
}

// The text is longer than the 22 bytes of the smallest zip file, so it has to be refused for its
// content and not for its length. A missing archive must not create the destination either.
TEST_F(ZipArchive, ExtractMissingOrForeignFiles) {
    writeText(work / "not.zip", "this is not an archive at all, just some text that is long enough");
    EXPECT_FALSE(extractArchive(win(work / "missing.zip"), win(work / "d1")));
    EXPECT_FALSE(extractArchive(win(work / "not.zip"), win(work / "d2")));
    EXPECT_FALSE(fs::exists(work / "d1"));
}

TEST_F(ZipArchive, ExtractingAgainReplacesTheFiles) {
    const std::u16string archive = fixture("deflated.zip");
    const fs::path dest = work / "again";
    ASSERT_TRUE(extractArchive(archive, win(dest)));
    // Shorter than the 260 bytes it replaces, so the second extraction has to write the file anew
    // and not keep what it finds.
    writeText(dest / "Contents" / "Label.bin", "changed");
    ASSERT_TRUE(extractArchive(archive, win(dest)));
    EXPECT_EQ(readText(dest / "Contents" / "Label.bin"), fixtureLabel());
    // An exact list, so a temporary or backup file left by the replacement would show.
    EXPECT_EQ(treeEntries(dest),
              (std::vector<std::string>{"Contents", "Contents/Label.bin", "Contents/X", "Contents/X/a.png"}));
}

// With no entries the archive is little more than an end record. That is valid: extraction
// succeeds with nothing to write, and the comment can still be read.
TEST_F(ZipArchive, ExtractsAnEmptyArchive) {
    fs::create_directories(work / "Nothing");
    ASSERT_TRUE(packFolder(win(work / "Nothing"), win(work / "empty.kx"), "KX."));
    EXPECT_TRUE(extractArchive(win(work / "empty.kx"), win(work / "d")));
    EXPECT_TRUE(central(work / "empty.kx").entries.empty());
    char comment[8] = {};
    ASSERT_TRUE(readArchiveComment(win(work / "empty.kx"), comment, sizeof comment));
    EXPECT_STREQ(comment, "KX.");
}

TEST_F(ZipArchive, ReadArchiveComment) {
    const std::u16string archive = fixture("comment.zip");
    char buffer[8];
    // The filler shows which bytes a call has touched, and is renewed before each case that looks
    // at the buffer.
    std::memset(buffer, 'x', sizeof buffer);
    // Worked example: a 4-byte buffer gets "abcd" and no terminator.
    ASSERT_TRUE(readArchiveComment(archive, buffer, 4));
    EXPECT_EQ(std::string(buffer, 5), "abcdx");

    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(readArchiveComment(archive, buffer, 8));
    // Six comment bytes and the terminator fill seven places; the eighth keeps its filler, so the
    // rest of the buffer is not cleared.
    EXPECT_EQ(std::string(buffer, 8), std::string("abcdef\0x", 8)) << "a shorter comment is terminated";

    std::memset(buffer, 'x', sizeof buffer);
    // An archive without a comment is a success with an empty string; false is kept for failures
    // such as those at the end of this test.
    ASSERT_TRUE(readArchiveComment(fixture("stored.zip"), buffer, 5));
    EXPECT_EQ(buffer[0], '\0') << "no comment";

    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(readArchiveComment(archive, buffer, 0));
    EXPECT_EQ(buffer[0], 'x') << "a zero-size buffer is not written";

    EXPECT_FALSE(readArchiveComment(archive, nullptr, 4));
    EXPECT_FALSE(readArchiveComment(win(work / "missing.zip"), buffer, 4));
    // A directory that cannot be read fails the call, although only the comment was asked for.
    EXPECT_FALSE(readArchiveComment(fixture("truncated_central.zip"), buffer, 4));
}

TEST_F(ZipArchive, LabelCommentSaysWhetherTheLabelUsesADatabase) {
    const fs::path contents = makeContents();
    char buffer[5] = {};
    ASSERT_TRUE(packFolder(win(contents), win(work / "db.kx"), std::string_view("KX.\x01", 4)));
    ASSERT_TRUE(readArchiveComment(win(work / "db.kx"), buffer, sizeof buffer));
    // The four comment bytes fit with their terminator. A reader tells the cases apart by the
    // fourth byte: 1 here, while a label packed with a zero there has a comment of three bytes.
    EXPECT_EQ(std::string(buffer, 5), std::string("KX.\x01\0", 5));
}

TEST_F(ZipArchive, CompressFolderWithoutAnEntryName) {
    const fs::path contents = makeContents();
    ZipWriter writer;
    ASSERT_TRUE(writer.create(work / "flat.zip"));
    // The order is fixed: create opens the archive, compressFolder adds the entries, commit takes
    // the comment and puts the result in place. An empty entry name must not leave a leading
    // backslash, which would make the names rooted.
    ASSERT_TRUE(compressFolder(win(contents), u"", writer));
    ASSERT_TRUE(writer.commit(""));
    const CentralDirectory dir = central(work / "flat.zip");
    ASSERT_EQ(dir.entries.size(), 2u);
    EXPECT_EQ(dir.entries[0].name, "Label.bin") << "a child's entry name is its name alone";
    EXPECT_EQ(dir.entries[1].name, "X\\a.png");
}

TEST_F(ZipArchive, UncommittedWriterLeavesNothing) {
    writeText(work / "keep.zip", "old");
    {
        // The inner block ends the writer's life without a commit, as an early return on an error
        // would. Until commit the existing file has to stay untouched, and the destructor has to
        // remove whatever create made.
        ZipWriter writer;
        ASSERT_TRUE(writer.create(work / "keep.zip"));
    }
    EXPECT_EQ(readText(work / "keep.zip"), "old");
    EXPECT_EQ(treeEntries(work), (std::vector<std::string>{"keep.zip"}));
}

} // namespace
