// Decoration packages: the eight pieces by position, the four bands for a target size (the worked examples),
// and packages that are damaged or hostile.

#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/ZipWriter.h"
#include "Models/core/KbxDecoImage.h"
#include "SettingsTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace settingstest;

namespace {

using Pixel = std::function<int(int x, int y)>;

// An 8-bit palette bitmap whose index at (x, y) is value(x, y) (a gray palette, so the file reads the same
// in any viewer).
void writePiece(const fs::path& file, int width, int height, const Pixel& value) {
    // In this format a pixel is its palette index, so the number returned by value is what the
    // file stores. The palette has to be set before the pixels, because Qt checks each index given
    // to setPixel against it.
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> gray;
    for (int i = 0; i < 256; ++i)
        gray.push_back(qRgb(i, i, i));
    image.setColorTable(gray);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint(value(x, y)));
    // QImage::save makes no folders, so missing parents are created first. The case that puts a
    // file below a folder named 3.bmp depends on this too.
    fs::create_directories(file.parent_path());
    // A fatal assertion needs a function returning void and ends this helper alone; the calling
    // test carries on with the failure recorded.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

// The pieces of the worked example: corners 20 x 20, top and bottom edges 10 x 20, left and right edges
// 20 x 10. Corners are flat (10, 30, 60, 80); edges count along their length (top 100 + x, left 150 + y,
// right 170 + y, bottom 200 + x), so tiling and stretching show in the bands.
void writeExamplePieces(const fs::path& folder) {
    // The numbers run row by row around the frame: 1 2 3 on top, 4 and 5 at the sides, 6 7 8
    // below. After loading, the empty centre takes position 4, so files 1 to 4 are found at
    // positions 0 to 3 and files 5 to 8 at positions 5 to 8.
    writePiece(folder / "1.bmp", 20, 20, [](int, int) { return 10; });
    writePiece(folder / "2.bmp", 10, 20, [](int x, int) { return 100 + x; });
    writePiece(folder / "3.bmp", 20, 20, [](int, int) { return 30; });
    writePiece(folder / "4.bmp", 20, 10, [](int, int y) { return 150 + y; });
    writePiece(folder / "5.bmp", 20, 10, [](int, int y) { return 170 + y; });
    writePiece(folder / "6.bmp", 20, 20, [](int, int) { return 60; });
    writePiece(folder / "7.bmp", 10, 20, [](int x, int) { return 200 + x; });
    writePiece(folder / "8.bmp", 20, 20, [](int, int) { return 80; });
}

// Each test builds real archives in the Decoration folder of its own settings root and loads them
// through setDecoFile, so unpacking is part of what is tested. Leftovers of the unpacking are
// looked for in the work folder.
struct DecoFixture : ::testing::Test {
    SettingsRoot root;
    // Members are initialized in the order of declaration: root has to come first, then f, then
    // decoration, as each is computed from the one before.
    Folders f = root.folders();
    fs::path decoration = f.settings() / "Decoration";

    // Packs a Contents folder filled by fill into Decoration/name.
    fs::path package(const std::string& name, const std::function<void(const fs::path&)>& fill) {
        const fs::path stage = root.path() / "C" / ("stage-" + name) / "Contents";
        fill(stage);
        // This comes after fill so that there is a folder to pack even if fill wrote nothing; an
        // existing folder is no error.
        fs::create_directories(stage);
        fs::create_directories(decoration);
        const fs::path archive = decoration / name;
        EXPECT_TRUE(packFolder(kbxfiletest::win(stage), kbxfiletest::win(archive), ""));
        // Contents is the packed folder and its parent is the stage, so removing the parent clears
        // both and leaves the archive alone.
        fs::remove_all(stage.parent_path());
        return archive;
    }
    fs::path example(const std::string& name) { return package(name, writeExamplePieces); }

    // An archive with the given entries (name -> source file), as a hostile packer could make it.
    fs::path rawArchive(const std::string& name,
                        const std::vector<std::pair<std::u16string, fs::path>>& entries) {
        fs::create_directories(decoration);
        const fs::path archive = decoration / name;
        // Entry names go to the writer as given, whereas package takes them from a real folder
        // tree. That is how names with ".." or with two top-level folders get into an archive.
        ZipWriter writer;
        EXPECT_TRUE(writer.create(archive));
        for (const auto& [entry, source] : entries)
            EXPECT_TRUE(writer.addFile(entry, source));
        EXPECT_TRUE(writer.commit(""));
        return archive;
    }

    bool load(KbxDecoImage& deco, const fs::path& package) {
        // The converted path is held in a local so that the pointer from c_str() stays valid for
        // the whole call.
        const std::u16string path = kbxfiletest::win(package);
        return deco.setDecoFile(path.c_str());
    }

    // treeEntries lists folders as well as files, so even an empty extraction folder left behind
    // turns this false.
    bool workFolderEmpty() const { return kbxfiletest::treeEntries(f.work()).empty(); }
};

// Place and size of a band as a plain value. The bands themselves are shared pointers, which
// compare by address, while the defaulted comparison here covers all four numbers.
struct Rect {
    std::int32_t x, y;
    std::uint32_t width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// gtest picks this operator up for its messages, so a mismatch reads like (0, 20, 20 x 20) and not
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

// The order of the bands is kept, so comparing the result also fixes the order top, left, right,
// bottom.
std::vector<Rect> rects(const std::vector<KBXGrayImagePtr>& bands) {
    std::vector<Rect> out;
    for (const auto& b : bands)
        out.push_back({b->x, b->y, b->width, b->height});
    return out;
}

// Pixels lie row after row with no padding: in a band 100 wide, (99, 19) is element 19 x 100 + 99
// = 1999. There is no range check, so x and y must lie inside the band. The cast keeps the product
// from being computed in 32 bits.
int at(const KBXGrayImagePtr& band, std::uint32_t x, std::uint32_t y) {
    return band->pixels[std::size_t(y) * band->width + x];
}

TEST_F(DecoFixture, PiecesLoadByPositionWithAnEmptyCentre) {
    KbxDecoImage deco;
    EXPECT_EQ(deco.kind, KbxDecoImage::kKindNone);
    // Tiling is the default, so the false expected after loading shows that the letter in the file
    // name was really read.
    EXPECT_TRUE(deco.tiled);
    ASSERT_TRUE(load(deco, example("Leavesi.kxdc")));
    EXPECT_EQ(deco.kind, KbxDecoImage::kKindPieces);
    EXPECT_FALSE(deco.tiled) << "'i' before the extension: edges stretched";
    ASSERT_EQ(deco.pieces.size(), 9u);
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{20, 20}, {10, 20}, {20, 20}, {20, 10}, {0, 0},
                                                             {20, 10}, {20, 20}, {10, 20}, {20, 20}};
    // Both tables are indexed by position. -1 marks the centre, whose pixels pointer is null, so
    // the loop must skip reading it.
    const int firstPixel[] = {10, 100, 30, 150, -1, 170, 60, 200, 80};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(deco.pieces[i]->width, sizes[i].first) << "position " << i;
        EXPECT_EQ(deco.pieces[i]->height, sizes[i].second) << "position " << i;
        if (firstPixel[i] >= 0) {
            EXPECT_EQ(deco.pieces[i]->pixels[0], firstPixel[i]) << "position " << i;
        }
    }
    EXPECT_EQ(deco.pieces[KbxDecoImage::kCentre]->pixels, nullptr);
    EXPECT_TRUE(workFolderEmpty()) << "the extraction folder is removed";

    // A second package on the same object replaces the pieces.
    ASSERT_TRUE(load(deco, example("Leavesp.kxdc")));
    // The letter p switches tiling back on, and a count of 9 instead of 18 shows that the earlier
    // pieces were dropped.
    EXPECT_TRUE(deco.tiled);
    EXPECT_EQ(deco.pieces.size(), 9u);
}

// The worked examples of the bands' sizes and offsets, and the growth and cut of fit 0.
TEST_F(DecoFixture, BandsForTargetSizes) {
    // Two corners and one edge piece make the minimum, 20 + 10 + 20 = 50 in both directions. A
    // target of 100 x 60 leaves a middle of 60 columns and 20 rows. The corners belong to the top
    // and bottom bands, so the side bands cover the middle rows alone.
    static const struct {
        const char* source;
        const char* package;
        std::int32_t width, height;
        // With fit 1 the bands fill the target exactly: at 30 x 30 a corner shrinks to 12 and
        // leaves 30 - 24 = 6 for the middle. With fit 0 the pieces keep their size, so the same
        // target grows to 50 x 50. At width 105 the middle is 65: tiling cuts it to six whole
        // copies, 60, and the right band starts at 80; stretching keeps 65 and starts it at 85.
        std::uint8_t fit;
        std::vector<Rect> bands; // top, left, right, bottom
    } cases[] = {
        {"large enough: columns 20 60 20, rows 20 20 20",
         "Ap.kxdc",
         100,
         60,
         1,
         {{0, 0, 100, 20}, {0, 20, 20, 20}, {80, 20, 20, 20}, {0, 40, 100, 20}}},
        {"below the minimum 50 x 50: 20 x 30 / 50 = 12",
         "Ap.kxdc",
         30,
         30,
         1,
         {{0, 0, 30, 12}, {0, 12, 12, 6}, {18, 12, 12, 6}, {0, 18, 30, 12}}},
        {"fit 0, tiled: middle 65 cut to 60, width 100",
         "Ap.kxdc",
         105,
         60,
         0,
         {{0, 0, 100, 20}, {0, 20, 20, 20}, {80, 20, 20, 20}, {0, 40, 100, 20}}},
        {"fit 0, stretched: nothing cut",
         "Ai.kxdc",
         105,
         60,
         0,
         {{0, 0, 105, 20}, {0, 20, 20, 20}, {85, 20, 20, 20}, {0, 40, 105, 20}}},
        {"fit 0 below the minimum: the pieces' own sizes",
         "Ap.kxdc",
         30,
         30,
         0,
         {{0, 0, 50, 20}, {0, 20, 20, 10}, {30, 20, 20, 10}, {0, 30, 50, 20}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        KbxDecoImage deco;
        ASSERT_TRUE(load(deco, example(c.package))) << "row " << i;
        // The height goes second and the width third, with zeros around them: a target of 100 x 60
        // is written {0, 60, 100, 0}.
        deco.target = ImageRegion{0, c.height, c.width, 0};
        std::vector<KBXGrayImagePtr> bands;
        ASSERT_TRUE(deco.getDecoAdjustedImage(&bands, &c.fit)) << "row " << i << ": " << c.source;
        EXPECT_EQ(rects(bands), c.bands) << "row " << i << ": " << c.source;
    }
}

// Both packages hold the same pieces and get the same target, so a difference between the two
// results can come from the letter in the file name alone.
TEST_F(DecoFixture, EdgesTileOrStretchAndCornersKeepTheirPlace) {
    const std::uint8_t fit = 1;
    KbxDecoImage tiled, stretched;
    ASSERT_TRUE(load(tiled, example("Ap.kxdc")));
    ASSERT_TRUE(load(stretched, example("Ai.kxdc")));
    for (KbxDecoImage* deco : {&tiled, &stretched})
        deco->target = ImageRegion{0, 60, 100, 0};
    std::vector<KBXGrayImagePtr> t, s;
    ASSERT_TRUE(tiled.getDecoAdjustedImage(&t, &fit));
    ASSERT_TRUE(stretched.getDecoAdjustedImage(&s, &fit));

    // Tiled: six copies of the 10-wide top edge between the corners; the left edge twice down its band.
    EXPECT_EQ(at(t[0], 0, 0), 10);
    EXPECT_EQ(at(t[0], 19, 19), 10);
    // The left corner takes columns 0 to 19, so middle column k is band column 20 + k. The pattern
    // restarts with each copy: band column 29 holds 109 and column 30 holds 100 again.
    for (std::uint32_t k = 0; k < 60; ++k)
        ASSERT_EQ(at(t[0], 20 + k, 5), 100 + int(k % 10)) << "top middle column " << k;
    EXPECT_EQ(at(t[0], 80, 0), 30);
    for (std::uint32_t y = 0; y < 20; ++y)
        ASSERT_EQ(at(t[1], 3, y), 150 + int(y % 10)) << "left band row " << y;
    // Row 13 is row 3 of the second copy, 170 + 3 = 173. Likewise bottom column 25 is middle
    // column 5, giving 205, and column 99 lies in the right corner, which begins at 80.
    EXPECT_EQ(at(t[2], 0, 13), 173);
    EXPECT_EQ(at(t[3], 0, 0), 60);
    EXPECT_EQ(at(t[3], 25, 0), 205);
    EXPECT_EQ(at(t[3], 99, 19), 80);

    // Stretched six times by nearest neighbour: source column floor(k / 6 + 0.5), at most 9.
    const std::pair<std::uint32_t, int> columns[] = {{0, 100}, {2, 100},  {3, 101},
                                                     {9, 102}, {57, 109}, {59, 109}};
    // Column 2 gives floor(0.83) = 0 and so 100, column 3 gives floor(1.0) = 1 and so 101. Column
    // 57 gives floor(10.0) = 10, which is past the last source column and is held at 9, so 109.
    for (const auto& [k, value] : columns)
        EXPECT_EQ(at(s[0], 20 + k, 0), value) << "top middle column " << k;
    // The left band's 20 rows from the 10-high edge: every source row twice (0, 1, 1, 2, 2, ...).
    EXPECT_EQ(at(s[1], 0, 0), 150);
    EXPECT_EQ(at(s[1], 0, 1), 151);
    // Row 19 gives floor(19 / 2 + 0.5) = 10, again held at 9, so the last row shows 159.
    EXPECT_EQ(at(s[1], 0, 19), 159);
}

TEST_F(DecoFixture, NothingComposedWithoutPiecesOrTarget) {
    const std::uint8_t fit = 1;
    // The output starts with one known element. After all the refused calls it must still hold
    // this very pointer, which rules out clearing, appending and replacing on failure.
    const auto sentinel = std::make_shared<tagKBXGrayImageData>();
    std::vector<KBXGrayImagePtr> bands{sentinel};

    KbxDecoImage empty;
    empty.target = ImageRegion{0, 60, 100, 0};
    EXPECT_FALSE(empty.getDecoAdjustedImage(&bands, &fit)) << "nothing loaded";

    KbxDecoImage deco;
    ASSERT_TRUE(load(deco, example("Ap.kxdc")));
    // Pieces are loaded at this point, so the target alone can cause the refusal: zero width, zero
    // height, negative width, and a height that is too large.
    const ImageRegion targets[] = {{0, 60, 0, 0}, {0, 0, 100, 0}, {0, 60, -5, 0}, {0, 40000, 100, 0}};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        deco.target = targets[i];
        EXPECT_FALSE(deco.getDecoAdjustedImage(&bands, &fit)) << "target " << i;
    }
    deco.target = ImageRegion{0, 60, 100, 0};
    // A good target is set again and the pieces are still there, which leaves the kind as the sole
    // reason for this refusal.
    deco.kind = KbxDecoImage::kKindNone;
    EXPECT_FALSE(deco.getDecoAdjustedImage(&bands, &fit)) << "kind 0";
    ASSERT_EQ(bands.size(), 1u) << "the output is untouched";
    EXPECT_EQ(bands[0], sentinel);
}

TEST_F(DecoFixture, DamagedAndHostilePackagesAreRefused) {
    const fs::path scratch = root.path() / "scratch";
    writePiece(scratch / "piece.bmp", 4, 4, [](int, int) { return 0; });
    QImage colour(4, 4, QImage::Format_RGB888);
    colour.fill(Qt::white);
    ASSERT_TRUE(colour.save(QString::fromStdString((scratch / "colour.bmp").string()), "BMP"));
    // 9u << 20 is 9 x 1048576 = 9437184 bytes, the unpacked size that the last row is about.
    kbxfiletest::writeText(scratch / "zeros.bmp", std::string(9u << 20, '\0'));
    kbxfiletest::writeText(scratch / "junk", "not a zip archive at all");
    const fs::path outside = f.settings() / "evil.bmp";

    // The files are all built first and loaded in one loop at the end. Apart from the first two
    // rows the names end in p before the extension, so the letter is acceptable and the refusal
    // has to come from what lies at the path.
    std::vector<std::pair<std::string, fs::path>> cases;
    cases.emplace_back("a capital I before the extension", example("FrameI.kxdc"));
    cases.emplace_back("another letter before the extension", example("Framex.kxdc"));
    cases.emplace_back("no such file", decoration / "Missingp.kxdc");
    fs::create_directories(decoration / "Folderp.kxdc");
    cases.emplace_back("a folder", decoration / "Folderp.kxdc");
    fs::copy_file(scratch / "junk", decoration / "Junkp.kxdc");
    cases.emplace_back("not a zip archive", decoration / "Junkp.kxdc");
    // This row and the next three start from the complete example and change one piece, so that
    // piece is the sole difference from a package that loads.
    cases.emplace_back("seven pieces", package("Sevenp.kxdc", [](const fs::path& d) {
                           writeExamplePieces(d);
                           fs::remove(d / "8.bmp");
                       }));
    cases.emplace_back("a 24-bit piece", package("Colourp.kxdc", [&](const fs::path& d) {
                           writeExamplePieces(d);
                           fs::copy_file(scratch / "colour.bmp", d / "5.bmp",
                                         fs::copy_options::overwrite_existing);
                       }));
    cases.emplace_back("a piece wider than 2048 pixels", package("Widep.kxdc", [](const fs::path& d) {
                           writeExamplePieces(d);
                           // The width is one pixel over the limit; a height of 1 keeps the file
                           // small.
                           writePiece(d / "2.bmp", 2049, 1, [](int, int) { return 0; });
                       }));
    cases.emplace_back("a folder in place of a piece", package("Dirp.kxdc", [](const fs::path& d) {
                           writeExamplePieces(d);
                           fs::remove(d / "3.bmp");
                           // The name 3.bmp is present, but as a folder with a file inside, so
                           // looking for the name alone would not notice the missing piece.
                           writePiece(d / "3.bmp" / "x.bmp", 1, 1, [](int, int) { return 0; });
                       }));
    std::vector<std::pair<std::u16string, fs::path>> two;
    // A and B each get all eight pieces, so a missing piece cannot explain the refusal; the second
    // top-level folder does.
    for (const char16_t* top : {u"A", u"B"})
        for (char c = '1'; c <= '8'; ++c)
            two.emplace_back(std::u16string(top) + u"\\" + char16_t(c) + u".bmp", scratch / "piece.bmp");
    cases.emplace_back("two top-level entries", rawArchive("Twop.kxdc", two));
    std::vector<std::pair<std::u16string, fs::path>> escaping;
    for (char c = '1'; c <= '8'; ++c)
        escaping.emplace_back(std::u16string(u"Contents\\") + char16_t(c) + u".bmp", scratch / "piece.bmp");
    // The first ".." cancels Contents and the other four climb above the folder being unpacked
    // into. The eight pieces added before it make the package otherwise complete.
    escaping.emplace_back(u"Contents\\..\\..\\..\\..\\..\\evil.bmp", scratch / "piece.bmp");
    cases.emplace_back("an entry leaving the folder", rawArchive("Escapep.kxdc", escaping));
    // The range stops one short of the end to drop the escaping entry and keep the eight pieces.
    // The large member is no piece by its name, so its size has to be caught while unpacking, not
    // when the pieces are read.
    std::vector<std::pair<std::u16string, fs::path>> bomb(escaping.begin(), escaping.end() - 1);
    bomb.emplace_back(u"Contents\\zeros.bin", scratch / "zeros.bmp");
    cases.emplace_back("a member unpacking to 9 MB", rawArchive("Bombp.kxdc", bomb));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        KbxDecoImage deco;
        EXPECT_FALSE(load(deco, cases[i].second)) << "row " << i << ": " << cases[i].first;
        EXPECT_TRUE(deco.pieces.empty()) << "row " << i;
        EXPECT_TRUE(workFolderEmpty()) << "row " << i << ": no extraction folder left";
    }
    // A file written above the work folder would escape the check in the loop, so two places
    // outside it are looked at by name.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(f.work().parent_path() / "evil.bmp"));
    KbxDecoImage deco;
    EXPECT_FALSE(deco.setDecoFile(nullptr));
}

TEST_F(DecoFixture, FrameNamesAreBareFileNamesInTheDecorationFolder) {
    std::u16string path;
    ASSERT_TRUE(DecorationPackage::pathOf(u"Leavesp.kxdc", path));
    EXPECT_EQ(platform::toNativePath(path), decoration / "Leavesp.kxdc");
    // Empty and dot names, both kinds of separator, a drive prefix and a control character are
    // refused; a plain file name is the accepted form.
    static const char16_t* const refused[] = {
        u"", u".", u"..", u"..\\Secretp.kxdc", u"Sub\\Ap.kxdc", u"Sub/Ap.kxdc", u"C:Ap.kxdc", u"A\tp.kxdc",
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        // The marker text shows that a refused name leaves the output as it was.
        std::u16string out = u"unchanged";
        EXPECT_FALSE(DecorationPackage::pathOf(refused[i], out)) << "row " << i;
        EXPECT_EQ(out, u"unchanged") << "row " << i;
    }
}

} // namespace
