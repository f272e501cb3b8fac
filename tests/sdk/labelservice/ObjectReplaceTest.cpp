// Replacing object data by id on an open label, in process.

#include "LabelServiceTestSupport.h"

#include "sdk/labelservice/ObjectReplace.h"
#include "sdk/labelservice/ServicePictureLabelObject.h"

#include "TempRoot.h"
#include "app/render/CWinGroupLabelObject.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace kxmtest;

namespace {

// The closing zero is part of the payload, so an empty text is 2 bytes long and differs from an
// entry with no payload at all.
std::vector<BYTE> payload(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(BYTE(c));
        bytes.push_back(BYTE(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Entries and buffers belong together by index, and set keeps the entry's size equal to its
// buffer's. Entries never set stay zeroed and must not make the walk fail.
struct Table {
    ReplaceObjTable entries{};
    ReplaceObjBuffers data;
    void set(std::size_t i, BYTE kind, DWORD id, std::u16string_view text) {
        entries[i].byKind = kind;
        entries[i].dwObjectId = id;
        data[i] = payload(text);
        entries[i].dwDataSize = DWORD(data[i].size());
    }
};

// The cast is not checked, so the object has to be a text object.
std::u16string textOf(LabelObject* object) {
    return std::u16string(dynamic_cast<CWinTextLabelObject*>(object)->text.text().view());
}

// An id in the table is the stored object number plus one: texts numbered 0 answer to 1, the
// barcode numbered 1 to 2, and the grouped text numbered 5 would be 6.
TEST(ObjectReplace, ByIdAndKindOfTopLevelObjects) {
    auto label = makeLabel(40001);
    // Differs from the label's own 40001, so the check below shows which of the two ids is
    // reported.
    label->labelProperty.labelTypeId = 777;
    label->root->addObject(textObject(0, u"a", 0, 0, 100, 30).get(), false);
    label->root->addObject(textObject(0, u"same id", 0, 40, 100, 30).get(), false);
    label->root->addObject(barcodeObject(1, u"OLD", 0, 80, 200, 80).get(), false);
    auto group = RefPtr<CWinGroupLabelObject>::adopt(new CWinGroupLabelObject);
    group->addObject(textObject(5, u"grouped", 0, 0, 100, 30).get(), false);
    label->root->addObject(group.get(), false);

    Table t;
    t.set(0, kReplaceText, 1, u"new");
    t.set(1, kReplaceBarcodeData, 2, u"B-2");
    std::uint32_t typeId = 0;
    EXPECT_EQ(ReplaceObjContents(label.get(), &t.entries, &t.data, &typeId), 0u);
    EXPECT_EQ(typeId, 777u) << "the label property's type id";
    EXPECT_EQ(textOf(label->root->objectAt(0)), u"new") << "id 1 is stored number 0";
    EXPECT_EQ(textOf(label->root->objectAt(1)), u"same id") << "only the first of two with the id";
    EXPECT_EQ(dynamic_cast<BarcodeLabelObject*>(label->root->objectAt(2))->kindProperty()->data.view(),
              u"B-2");

    struct Row {
        BYTE kind;
        DWORD id;
        bool withData;
        DWORD result;
        const char* why;
    };
    // The results are Windows error codes: 87 is ERROR_INVALID_PARAMETER and 13 is
    // ERROR_INVALID_DATA.
    const Row rows[] = {
        {kReplaceBarcodeData, 1, true, 87, "id of a text, kind barcode"},
        {kReplaceText, 6, true, 87, "a grouped object cannot be addressed"},
        {kReplaceText, 1, false, 13, "no payload"},
        {kReplaceFree, 99, true, 0, "free entries are skipped"},
    };
    // Entry 0 holds the case and entry 1 a valid replacement. The first text becomes "after" only
    // if the walk gets past entry 0, as it does for the free entry.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Table r;
        r.set(0, rows[i].kind, rows[i].id, u"x");
        if (!rows[i].withData) {
            r.data[0].clear();
            r.entries[0].dwDataSize = 0;
        }
        r.set(1, kReplaceText, 1, u"after");
        EXPECT_EQ(ReplaceObjContents(label.get(), &r.entries, &r.data, &typeId), rows[i].result)
            << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(textOf(label->root->objectAt(0)) == u"after", rows[i].result == 0)
            << "row " << i << ": a failing entry stops the walk";
        // Takes "after" away again, otherwise a later failing row would find it left over from an
        // earlier one.
        t.set(0, kReplaceText, 1, u"reset");
        ReplaceObjContents(label.get(), &t.entries, &t.data, &typeId);
    }

    // Unlike the "no payload" row, this entry carries 2 bytes, the closing zero, and so succeeds.
    Table empty;
    empty.set(0, kReplaceText, 1, u"");
    EXPECT_EQ(ReplaceObjContents(label.get(), &empty.entries, &empty.data, &typeId), 0u);
    EXPECT_EQ(textOf(label->root->objectAt(0)), u"") << "an empty text replaces the text by nothing";

    // Reuses t, whose first entry asks for id 1: with no objects there is nothing to match.
    auto bare = makeLabel(40001);
    EXPECT_EQ(ReplaceObjContents(bare.get(), &t.entries, &t.data, &typeId), 87u) << "no top-level object";
}

// The old text is bold DejaVu Serif while the property says DejaVu Sans, so the face of the new
// run shows where it was taken from.
TEST(ObjectReplace, TextGetsOneRunOfThePropertyFont) {
    auto o = textObject(0, u"", 0, 0, 200, 40);
    KBXStringAttribute bold;
    bold.faceName.assign(u"DejaVu Serif");
    bold.fontStyle = 1;
    KBXString styled;
    styled.initialize(u"two runs", &bold);
    o->text = styled;
    ASSERT_EQ(ReplaceTextData(*o, u"plain"), 0);
    // An ASSERT, since the run is read at position 0 and its expected length of 5 is that of
    // "plain".
    ASSERT_EQ(o->text.text().view(), u"plain");
    std::int32_t runLength = 0;
    const KBXStringAttribute run = o->text.getAttribute(0, &runLength);
    EXPECT_EQ(runLength, 5) << "one run covers the text";
    EXPECT_EQ(run.faceName.view(), u"DejaVu Sans") << "the text property's face";
}

// The two pictures get the same readable file and differ in imageSource: with 2 the file is taken
// in, with 1 the call reports success and leaves the picture alone.
TEST(ObjectReplace, PicturesStoredInTheLabelTakeTheFileLinkedOnesStay) {
    kbxtest::TempRoot root;
    std::filesystem::create_directories(root.path() / "C");
    const std::filesystem::path png = root.path() / "C" / "logo.png";
    // Width and height differ, so a mix-up of the two would show in the checks.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    const std::u16string pngText = platform::toWindowsPath(png);

    auto embedded = RefPtr<ServicePictureLabelObject>::adopt(new ServicePictureLabelObject);
    embedded->property = std::make_unique<PictureProperty>();
    embedded->kindProperty()->imageSource = 2;
    EXPECT_EQ(embedded->ReplaceImageData(pngText), 0);
    EXPECT_EQ(embedded->imageWidth(), 40u);
    EXPECT_EQ(embedded->imageHeight(), 20u);
    // A file that cannot be found has to be reported, not passed over as for a linked picture.
    EXPECT_NE(embedded->ReplaceImageData(pngText + u".missing"), 0);

    auto linked = RefPtr<ServicePictureLabelObject>::adopt(new ServicePictureLabelObject);
    linked->property = std::make_unique<PictureProperty>();
    linked->kindProperty()->imageSource = 1;
    // The path names a file that exists, so the missing image at the end cannot be blamed on a bad
    // path.
    linked->imagePath.assign(pngText.c_str());
    EXPECT_EQ(linked->ReplaceImageData(pngText), 0) << "success, nothing changed";
    EXPECT_EQ(linked->imageWidth(), 0u);
    // Gives the object a real area before UpdateContents, so that an empty size is not the reason
    // for having no image.
    linked->SetPosition(0, 0, 1);
    linked->width = linked->height = 50;
    linked->UpdateContents();
    EXPECT_FALSE(linked->image) << "a linked picture is not read, so not drawn";
}

} // namespace
