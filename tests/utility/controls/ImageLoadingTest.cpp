// Loading pictures kept as TIFF data, in both byte orders, and refusing hostile files with the loader's
// result while the old picture stays.

#include "DibRows.h"
#include "TiffBuilder.h"
#include "utility/controls/CMyDibSection2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using dibtest::pixel;

void setEntry(tifftest::Picture& p, std::uint16_t tag, std::uint32_t value) {
    for (auto& e : p.entries)
        if (e.tag == tag) {
            e.value = value;
            e.extra.clear();
            return;
        }
    p.entries.push_back({tag, 4, 1, value});
}

TEST(ImageLoading, RgbPixelsBecomeBlueGreenRed) {
    for (const bool big : {false, true}) {
        const Bytes file = tifftest::write(tifftest::rgb(2, 1, 3, big), {255, 0, 0, 0, 0, 255});
        CMyDibSection2 dib;
        ASSERT_EQ(dib.Load_TiffData(file), 0) << "big-endian " << big;
        EXPECT_EQ(dib.BitCount(), 24);
        EXPECT_EQ(dib.Resolution(), 96) << "no XResolution";
        EXPECT_EQ(pixel(dib, 0, 0), (std::vector<int>{0, 0, 255})) << "big-endian " << big;
        EXPECT_EQ(pixel(dib, 1, 0), (std::vector<int>{255, 0, 0})) << "big-endian " << big;
    }
}

TEST(ImageLoading, PremultipliedAlphaIsUndone) {
    for (const bool big : {false, true}) {
        const Bytes file =
            tifftest::write(tifftest::rgb(3, 1, 4, big, 300), {64, 32, 0, 128, 9, 9, 9, 0, 1, 2, 3, 255});
        CMyDibSection2 dib;
        ASSERT_EQ(dib.Load_TiffData(file), 0) << "big-endian " << big;
        EXPECT_EQ(dib.BitCount(), 32) << "bits per sample 8, 8, 8, 8 at an offset";
        EXPECT_EQ(dib.Resolution(), 300);
        EXPECT_EQ(pixel(dib, 0, 0), (std::vector<int>{0, 63, 127, 128}));
        EXPECT_EQ(pixel(dib, 1, 0), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(pixel(dib, 2, 0), (std::vector<int>{3, 2, 1, 255}));
    }
}

TEST(ImageLoading, HeaderFieldsAreRead) {
    TiffImageInfo info;
    const Bytes file = tifftest::write(tifftest::rgb(5, 4, 4, true, 72), Bytes(80));
    ASSERT_EQ(CMyDibSection2::Read_TiffHeader(file, &info), 0);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(info.samplesPerPixel, 4);
    EXPECT_EQ(info.xResolution, 72);
    EXPECT_EQ(info.compression, 1);
    EXPECT_GT(info.stripOffset, 8);
}

// Each row bends a good 2 x 2 RGB file; every one must be refused with 107 and leave the old picture.
TEST(ImageLoading, HostileFilesAreRefusedAndTheOldPictureStays) {
    const Bytes pixels(12, 0x40);
    struct Case {
        const char* what;
        Bytes (*make)(const Bytes& pixels);
    } const cases[] = {
        {"second directory",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             p.nextDirectory = 8;
             return tifftest::write(p, px);
         }},
        {"compression 5",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             setEntry(p, 259, 5);
             return tifftest::write(p, px);
         }},
        {"version 43",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             p.version = 43;
             return tifftest::write(p, px);
         }},
        {"first byte neither I nor M",
         [](const Bytes& px) {
             auto f = tifftest::write(tifftest::rgb(2, 2, 3), px);
             f[0] = 'X';
             return f;
         }},
        {"cut inside the header",
         [](const Bytes&) {
             return Bytes{'I', 'I', 42};
         }},
        {"directory past the end",
         [](const Bytes& px) {
             auto f = tifftest::write(tifftest::rgb(2, 2, 3), px);
             f[4] = 0xF0;
             f[5] = 0xFF;
             return f;
         }},
        {"cut inside the directory",
         [](const Bytes& px) {
             auto f = tifftest::write(tifftest::rgb(2, 2, 3), px);
             f.resize(20);
             return f;
         }},
        {"more than 32 entries",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             while (p.entries.size() <= 32)
                 p.entries.push_back({999, 3, 1, 0});
             return tifftest::write(p, px);
         }},
        {"strip past the end",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             setEntry(p, 273, 0x7FFFFFF0);
             return tifftest::write(p, px);
         }},
        {"rows longer than the data",
         [](const Bytes& px) { return tifftest::write(tifftest::rgb(2, 3, 3), px); }},
        {"huge width",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             setEntry(p, 256, 0x7FFFFFFF);
             return tifftest::write(p, px);
         }},
        {"bits per sample data past the end",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             p.entries[2].count = 1000;
             return tifftest::write(p, px);
         }},
        {"resolution beyond any header",
         [](const Bytes& px) { return tifftest::write(tifftest::rgb(2, 2, 3, false, 0xF0000000), px); }},
        {"no width",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             setEntry(p, 256, 0);
             return tifftest::write(p, px);
         }},
        {"16 bits per pixel",
         [](const Bytes& px) {
             auto p = tifftest::rgb(2, 2, 3);
             p.entries[2] = {258, 3, 2, 0, tifftest::short16({8, 8, 8}, false)};
             return tifftest::write(p, px);
         }},
    };
    for (const Case& c : cases) {
        CMyDibSection2 dib;
        ASSERT_EQ(dib.Alloc(1, 1, 8, 0), 0);
        dib.Fill(0x5A);
        EXPECT_EQ(dib.Load_TiffData(c.make(pixels)), 107) << c.what;
        ASSERT_TRUE(dib.HasBitmap()) << c.what;
        EXPECT_EQ(dib.Width(), 1) << c.what;
        EXPECT_EQ(dib.Get_LinePtr(0, 0)[0], 0x5A) << c.what;
    }
}

TEST(ImageLoading, AnUnknownSampleCountLoadsAsAZeroPicture) {
    auto p = tifftest::rgb(2, 1, 3);
    setEntry(p, 277, 2);
    const Bytes file = tifftest::write(p, {1, 2, 3, 4, 5, 6});
    CMyDibSection2 dib;
    ASSERT_EQ(dib.Load_TiffData(file), 0);
    EXPECT_EQ(pixel(dib, 1, 0), (std::vector<int>{0, 0, 0}));
}

class Resources : public DibResources {
public:
    std::span<const std::uint8_t> Data(unsigned id) const override {
        return id == 7 ? std::span<const std::uint8_t>(tiff) : std::span<const std::uint8_t>();
    }
    QImage Bitmap(unsigned id) const override {
        if (id != 9)
            return {};
        QImage picture(2, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, qRgba(0, 0, 0, 0)); // transparent: white shows
        picture.setPixel(1, 0, qRgba(255, 0, 0, 255));
        return picture;
    }
    Bytes tiff = tifftest::write(tifftest::rgb(1, 1, 3), {10, 20, 30});
};

TEST(ImageLoading, ResourcesComeFromTheCurrentSource) {
    Resources resources;
    SetDibResources(&resources);
    CMyDibSection2 dib;
    EXPECT_EQ(dib.Load_ResourceData(7), 0);
    EXPECT_EQ(pixel(dib, 0, 0), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(dib.Load_ResourceData(8), 107);
    EXPECT_TRUE(dib.HasBitmap()) << "a missing resource keeps the old picture";

    ASSERT_EQ(dib.Load_FileImage(QString(), 9), 0);
    EXPECT_EQ(dib.BitCount(), 24);
    EXPECT_EQ(pixel(dib, 0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(dib, 1, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(dib.Load_FileImage(QString(), 10), 107);
    EXPECT_FALSE(dib.HasBitmap()) << "a failed file load leaves the object empty";
    EXPECT_EQ(dib.Load_FileImage(QStringLiteral("/nonexistent/picture.png"), -1), 107);

    CMyDibSection2 plugin(DibBuild::UiPlugin);
    ASSERT_EQ(plugin.Alloc(1, 1, 8, 0), 0);
    EXPECT_EQ(plugin.Load_ResourceData(0), 0);
    EXPECT_EQ(plugin.BitCount(), 8) << "id 0 leaves the plug-in's picture";
    SetDibResources(nullptr);
}

} // namespace
