// Text of a PDF set in the printer's device faces: found with its face and place, and kept out of the page
// image while every other ink stays.

#include "driver/filter/DeviceFontText.h"
#include "DeviceFontFiles.h"
#include "TempRoot.h"

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>

namespace {

constexpr int kDpi = 203;

std::vector<platform::DeviceFaceInfo> deliveredFaces() {
    return platform::readDescriptionFaces(kbxtest::builtBinFolder() / "driver" / "3" / "KbxVq.gpd");
}

// The page's bytes, with a black 20 x 10 mm box at (10, 5) mm beside the texts.
std::string pdfWith(const std::vector<kbxtest::TypedText>& texts, const std::filesystem::path& file) {
    kbxtest::writeTypedPdf(file, texts, QRectF(10, 5, 20, 10));
    const auto bytes = kbxtest::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// The document poppler reads from the bytes (which it reads in place), or null.
std::unique_ptr<poppler::document> document(const std::string& pdf) {
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(pdf.data(), int(pdf.size())));
}

QImage rendered(const std::string& pdf) {
    const std::unique_ptr<poppler::document> doc = document(pdf);
    if (!doc)
        return {};
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image image = renderer.render_page(page.get(), kDpi, kDpi);
    return QImage(reinterpret_cast<const uchar*>(image.const_data()), image.width(), image.height(),
                  image.bytes_per_row(), QImage::Format_ARGB32)
        .copy();
}

// Dark dots in a rectangle given in millimetres.
int inkIn(const QImage& page, QRectF mm) {
    const double perMm = kDpi / 25.4;
    int n = 0;
    for (int y = int(mm.top() * perMm); y < int(mm.bottom() * perMm) && y < page.height(); ++y)
        for (int x = int(mm.left() * perMm); x < int(mm.right() * perMm) && x < page.width(); ++x)
            n += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

class DeviceFontText : public ::testing::Test {
protected:
    void SetUp() override {
        faces = deliveredFaces();
        ASSERT_GE(faces.size(), 33u) << "the printer description lists no device faces";
        ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf"})) << "the device-font files were not built";
    }
    kbxtest::TempRoot root;
    std::vector<platform::DeviceFaceInfo> faces;
};

TEST_F(DeviceFontText, DeviceFaceTextIsFoundAndKeptOutOfTheImageOtherInkStays) {
    const std::string pdf =
        pdfWith({{"KbxVq Font A", "HELLO  42", {10, 30}}, {"DejaVu Sans", "Other", {10, 42}}},
                root.path() / "mixed.pdf");
    EXPECT_TRUE(filter::namesDeviceFace(*document(pdf), faces));
    std::string hidden, why;
    ASSERT_TRUE(filter::hideDeviceFontText(pdf, faces, hidden, why)) << why;
    const QImage before = rendered(pdf), after = rendered(hidden);
    ASSERT_FALSE(after.isNull());
    const QRectF deviceText(9, 26, 30, 6), otherText(9, 38, 30, 6), box(10, 5, 20, 10);
    EXPECT_GT(inkIn(before, deviceText), 200);
    EXPECT_EQ(inkIn(after, deviceText), 0) << "the device-font text is still drawn";
    EXPECT_EQ(inkIn(after, otherText), inkIn(before, otherText));
    EXPECT_EQ(inkIn(after, box), inkIn(before, box));

    // The run keeps its place and both spaces; the other font's text is none of the printer's.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(hidden.data(), int(hidden.size())));
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    const std::vector<platform::TextRun> runs = filter::deviceFontRuns(*page, faces, kDpi);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"HELLO  42");
    EXPECT_EQ(runs[0].face, 4u);
    EXPECT_EQ(runs[0].family, QStringLiteral("KbxVq Font A"));
    EXPECT_EQ(runs[0].cellWidth, 12);
    const double perMm = kDpi / 25.4;
    EXPECT_NEAR(runs[0].box.left(), 10 * perMm, 3);
    EXPECT_NEAR(runs[0].box.bottom(), 30 * perMm, 0.2 * 4 * perMm + 2); // the baseline, less the descent
    EXPECT_NEAR(runs[0].pixelSize, 4 * perMm, 2);
}

TEST_F(DeviceFontText, DocumentsWithoutDeviceFacesOrUnreadableStayAsTheyAre) {
    const struct {
        const char* what;
        std::string pdf;
        bool error;
    } cases[] = {
        {"no device face", pdfWith({{"DejaVu Sans", "Other", {10, 42}}}, root.path() / "plain.pdf"), false},
        {"not a PDF", "%PDF-1.4\nnothing here\n%%EOF\n", true},
    };
    for (const auto& c : cases) {
        std::string hidden, why;
        EXPECT_FALSE(filter::hideDeviceFontText(c.pdf, faces, hidden, why)) << c.what;
        EXPECT_TRUE(hidden.empty()) << c.what;
        EXPECT_EQ(!why.empty(), c.error) << c.what << ": " << why;
        // The filter asks for the rewriting only when poppler lists a device face, or cannot read the PDF.
        if (const auto doc = document(c.pdf)) {
            EXPECT_FALSE(filter::namesDeviceFace(*doc, faces)) << c.what;
        }
    }
    const std::string deviceText = pdfWith({{"KbxVq Font A", "HELLO", {10, 30}}}, root.path() / "a.pdf");
    std::string hidden, why;
    EXPECT_FALSE(filter::hideDeviceFontText(deviceText, {}, hidden, why)) << "a printer without device faces";
    EXPECT_FALSE(filter::namesDeviceFace(*document(deviceText), {})) << "a printer without device faces";
}

// The names programs give a face's font: subset prefixes, composite encodings, the family with or without its
// spaces (escaped as PDF names escape them), the PostScript name with a style after a hyphen or a comma.
TEST_F(DeviceFontText, EveryNameProgramsGiveAFaceFindsIt) {
    const struct {
        const char* name;
        std::uint32_t face; // 0: not a device face
    } cases[] = {
        {"KbxVqFontA", 4},
        {"ABCDEF+KbxVqFontA", 4},
        {"/TMPQGG+KbxVqFontA", 4},
        {"KbxVq Font A", 4},
        {"KbxVq#20Font#20A", 4},
        {"KbxVqFontA-Regular", 4},
        {"KbxVq-Font-A", 4},
        {"KbxVqFontA-Bold", 29},
        {"KbxVqFontA,Bold", 29},
        {"KbxVq Font A Bold", 29},
        {"KbxVqFontABold", 29},
        {"BAAAAA+KbxVqBarcode1-Identity-H", 11},
        {"KbxVq ControlA", 10},
        {"KbxVqFontBWide", 2},
        {"KbxVqFontB", 1},
        {"DejaVuSansMono", 0},
        {"KbxVqFontC", 0},
        {"Abcdef+KbxVqFontA", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const platform::DeviceFaceInfo* face = filter::deviceFaceOf(c.name, faces);
        EXPECT_EQ(face ? face->id : 0u, c.face) << c.name;
    }
}

} // namespace
