// The label body and the stored forms of every object kind: a new label byte for byte, round trips of a
// label holding every kind (save, load, save: the same bytes, through files and memory), measures that match
// what is written, the paste path, counters, and damaged data that must fail cleanly.

#include "LabelModelTestSupport.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxDateTimeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using kbxtest::firstDifference;
using namespace labeltest;
using serialtest::concat;
using serialtest::hex;
using serialtest::wstr;

namespace {

// Tests here share state through objectSequenceCounters and defaults, and some need a zeroed
// counter table on entry: the byte-for-byte test expects 48 zero bytes at the end, and the reopen
// test expects counter 1 to be exactly 3 after making three texts.
class LabelStoredFormTest : public LabelModelTest {};

// Yields null when the object is of another kind or the reference is empty. The pointer holds no
// reference of its own, so the RefPtr it came from, or a group holding the object, must outlive
// its use.
template <typename T> T* as(const RefPtr<LabelObject>& object) {
    return dynamic_cast<T*>(object.get());
}

Bytes labelBody(const Label& label, std::uint32_t* result = nullptr) {
    std::uint32_t size = 0;
    // Two passes: a call with a null buffer only measures, then the second call fills a buffer of
    // exactly that size. The writing pass is skipped if measuring fails, so callers expecting
    // failure must look at result and not at the returned bytes.
    std::uint32_t r = label.serializeToBuffer(nullptr, &size);
    Bytes bytes(size);
    if (r == 0)
        r = label.serializeToBuffer(bytes.data(), &size);
    if (result)
        *result = r;
    return bytes;
}

std::unique_ptr<Label> loadLabel(const Bytes& bytes) {
    // The reader works over the caller's bytes, and the label is fully built before the reader
    // goes away. A refused body comes back as a null label.
    auto reader = Serializer::memoryReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return Label::deserialize(reader);
}

// Owns a file descriptor for one file-mode Serializer.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        // A failed open leaves -1 here, which must not be passed to close.
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit a descriptor
    // opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

std::uint32_t saveLabelFile(const Label& label, const std::filesystem::path& path) {
    // O_TRUNC matters when the path exists: the tail of a longer old file would otherwise stay
    // behind the new body. The descriptor is declared before the writer, so it is closed only
    // after the writer has been destroyed.
    Fd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    auto writer = Serializer::fileWriter(file.fd);
    return label.serialize(writer);
}

std::unique_ptr<Label> loadLabelFile(const std::filesystem::path& path) {
    Fd file(::open(path.c_str(), O_RDONLY));
    auto reader = Serializer::fileReader(file.fd);
    return Label::deserialize(reader);
}

// A label holding every kind, a nested group, and every label text and value set.
std::unique_ptr<Label> makeFullLabel() {
    // The values set below mostly differ from those of a new label (third value 9 instead of 3,
    // resolution 96 instead of 72), so a field that loading drops falls back to its default and
    // shows up as a byte difference in the second save.
    auto label = std::make_unique<Label>();
    label->printerDataNumber = 2;
    label->labelTypeId = 48001;
    label->filePath.assign(u"C:\\Labels\\a.kx");
    label->labelProperty.orientation = 1102;
    label->labelProperty.density = -2;
    label->saveKind = LabelSaveTemplate;
    label->name.assign(u"Shelf");
    label->thirdLabelValue = 9;
    label->linkedDatabasePath.assign(u"C:\\db.kxdb");
    label->fourthLabelText.assign(u"four");
    label->selectedRecordIndex = 4;
    label->templateText1.assign(u"t1");
    label->coordinateResolution = 96;
    label->width = 600;
    label->length = 900.5f;
    // Four different numbers, so reading them back in another order than they were written changes
    // the second save.
    label->m1 = 1, label->m2 = 2, label->m3 = 3, label->m4 = 4;
    label->templateText2.assign(u"62 mm");
    label->sixthLabelText.assign(u"six");
    const std::uint8_t image[] = {1, 2, 3, 4, 5};
    label->setImage(image, sizeof image, 5, 1);
    label->seventhLabelValue = -7;
    label->defaultTextObject = fixedGuid(0x5A);

    GroupLabelObject& root = *label->root;
    RefPtr<LabelObject> text = LabelObjectDidovav::objectCreate({1, 2}, {50, 20}, u"", nullptr, 1);
    // The text has three characters, so index 2 is the U+00A0. It must be set before the
    // attribute, which applies to that one character; the file test looks for the link mark at
    // attributes().at(2).
    as<TextLabelObject>(text)->text.initialize(u"Hi\u00A0");
    KBXStringAttribute linked;
    linked.fieldLinkMark = 1;
    linked.faceName.assign(u"Sans");
    linked.fullName.assign(u"Sans Bold");
    as<TextLabelObject>(text)->text.setAttribute(2, 1, linked);
    as<TextLabelObject>(text)->kindProperty()->serialReplace.assign(u"#");
    text->secondText.assign(u"second");
    root.addObject(text.get(), true);

    RefPtr<LabelObject> picture = makeObject(2, u"pixels");
    // Six bytes for a 3 by 2 picture. Both ends of the byte range are present, and the file test
    // reads back index 4, the 255.
    const std::uint8_t pixels[] = {0, 64, 128, 192, 255, 7};
    EXPECT_EQ(as<PictureLabelObject>(picture)->setImageData(pixels, 6, 3, 2, 1), 0u);
    root.addObject(picture.get(), true);

    // The counterpart of the picture above: a path and no pixels. It is stored with an empty blob,
    // and loading must then keep the path, while a picture with pixels comes back with a null
    // path.
    RefPtr<LabelObject> linkedPicture = makeObject(2);
    as<PictureLabelObject>(linkedPicture)->imagePath.assign(u"C:\\img\\logo.bmp");
    as<PictureLabelObject>(linkedPicture)->kindProperty()->imageSource = 1;
    root.addObject(linkedPicture.get(), true);

    RefPtr<LabelObject> barcode = makeObject(3);
    // All barcode settings go into the kind property. The object adds no data of its own after the
    // common fields, so a round trip of these values exercises the property's stored form.
    BarcodeProperty& bp = *as<BarcodeLabelObject>(barcode)->kindProperty();
    bp.barcodeKind = 10;
    bp.data.assign(u"A\u00A1B");
    bp.fieldLinks = {1};
    bp.maxiPostalCode.assign(u"12345");
    bp.maxiPostalCodeLink = 4;
    bp.rotation = 90;
    root.addObject(barcode.get(), true);

    // makeObject receives the shape through a pointer, so the value needs a variable whose address
    // can be taken.
    const std::int32_t ellipse = IllustLabelObject::kEllipse;
    RefPtr<LabelObject> illust = makeObject(4, u"", &ellipse);
    RefPtr<LabelObject> frame = makeObject(5);
    as<FrameLabelObject>(frame)->kindProperty()->frameName.assign(u"Leaves");
    RefPtr<LabelObject> dateTime = makeObject(6);
    as<DateTimeLabelObject>(dateTime)->kindProperty()->stampValue.year = 2026;
    RefPtr<LabelObject> address = makeObject(7);
    as<AddressLabelObject>(address)->kindProperty()->returnAddress.name.assign(u"Home");
    as<AddressLabelObject>(address)->kindProperty()->returnAddress.text.initialize(u"1 Road\r\nTown");
    root.addObject(frame.get(), true);
    root.addObject(dateTime.get(), true);
    root.addObject(address.get(), true);

    // A group inside a group: [.., G(illust, G2(text))].
    RefPtr<LabelObject> innerText = makeObject(1, u"inner");
    // These two come last, as children 7 and 8 of the root. Grouping them replaces both with one
    // group, which takes the root from nine children to eight; the file test counts on that and on
    // the order of the addObject calls.
    root.addObject(illust.get(), true);
    root.addObject(innerText.get(), true);
    RefPtr<GroupLabelObject> outer;
    EXPECT_EQ(root.groupObjects({illust.get(), innerText.get()}, &outer), 0u);
    // Wraps the text, child 1 of the outer group, in a group of its own, so a group with a single
    // member and a second nesting level are covered too.
    EXPECT_EQ(outer->groupObjects({outer->objectAt(1)}, nullptr), 0u);
    return label;
}

TEST_F(LabelStoredFormTest, NewLabelBodyByteForByte) {
    Label label;
    // A fresh id would differ from run to run, so it is replaced with sixteen 0x11 bytes that can
    // be written out below.
    label.root->id = fixedGuid(0x11);
    // Numbers are stored low byte first: 4D 04 00 00 is 0x044D, or 1101, and E9 03 00 00 is
    // 0x03E9, or 1001. The 48 zero bytes at the end also show that making a label takes no number
    // from the counters.
    const Bytes expected = concat({hex(R"(
        08 00 00 00                         ; format version 8
        00 00 00 00 | 00 00 | 00 | 00       ; label property: attributes, type id, current series, extra flag
        4D 04 00 00 | B1 04 00 00           ;   orientation 1101, label form 1201
        00 00 | 00                          ;   density, own density
        00 00                               ; printer-data number
        00 00 00 00                         ; label type id
        00 00 00 00                         ; file path: null
        0A 00 00 00                         ; root: tag 10
        00 00 00 00 | 00 00 00 00 | 00 00 00 00 ; common property x, y, rotation
        00 00 00 00 | 00 00 00 00           ; width, height
        11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 ; id
        01 00 00 00                         ; anchor corner 1
        00 00 00 00                         ; object number
    )"),
                                   wstr(u"Root"), hex(R"(
        00 00 00 00                         ; second text
        00 00 00 00                         ; no children
        E9 03 00 00                         ; save kind 1001
        00 00 00 00                         ; name
        03 00 00 00                         ; third label value 3
        00 00 00 00 | 00 00 00 00           ; linked database path, fourth text
        FF FF                               ; selected record -1
        00 00 00 00                         ; template text 1
        48 00 00 00                         ; coordinate resolution 72
        00 00 00 00 00 00 00 00 00 00 00 00 ; width, length, m1
        00 00 00 00 00 00 00 00 00 00 00 00 ; m2, m3, m4
        00 00 00 00 | 00 00 00 00           ; template text 2, sixth text
        00 00 00 00 | 00 00 00 00 | 00 00 00 00 ; image width, height, blob length 0
        00 00 00 00                         ; seventh label value
        00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ; default text object
    )"),
                                   Bytes(48, 0)}); // twelve counters
    // Starts nonzero so that the check below passes only if a success code was really stored.
    std::uint32_t result = 1;
    const Bytes written = labelBody(label, &result);
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(firstDifference(expected, written), "");
    EXPECT_EQ(label.storedSize(), written.size());
}

TEST_F(LabelStoredFormTest, UserDefaultLabelPropertyLeavesTheThreeByteValues) {
    // The defaults have to be in place before the label is constructed, since that is when they
    // are taken over. Each one gets a nonzero value, so a zero afterwards means it was not copied.
    defaults.label.orientation = 1102;
    defaults.label.density = 3;
    defaults.label.labelTypeAttributes = 0x10;
    defaults.label.currentSeries = 5;
    defaults.label.extraFlag = 1;
    defaults.label.useOwnDensity = 1;
    Label label;
    EXPECT_EQ(label.labelProperty.orientation, 1102);
    EXPECT_EQ(label.labelProperty.density, 3);
    EXPECT_EQ(label.labelProperty.labelTypeAttributes, 0x10);
    EXPECT_EQ(label.labelProperty.currentSeries, 0);
    EXPECT_EQ(label.labelProperty.extraFlag, 0);
    EXPECT_EQ(label.labelProperty.useOwnDensity, 0);
}

TEST_F(LabelStoredFormTest, EveryKindRoundTripsThroughAFileToTheSameBytes) {
    kbxtest::TempRoot temp;
    auto label = makeFullLabel();
    // Taken before saving because the counters in use at that moment are written into the body.
    // The memory save further down also has to run before the table is cleared, or its last 48
    // bytes would differ.
    const auto savedCounters = objectSequenceCounters;
    const auto path = temp.path() / "Label.bin";
    ASSERT_EQ(saveLabelFile(*label, path), 0u);
    const Bytes first = kbxtest::readFileBytes(path);
    EXPECT_EQ(first.size(), label->storedSize());
    EXPECT_EQ(firstDifference(first, labelBody(*label)), "") << "memory and file writers agree";

    // Without this reset the table would still hold the saved values and the comparison after
    // loading would prove nothing.
    objectSequenceCounters = {};
    auto loaded = loadLabelFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(objectSequenceCounters, savedCounters) << "the stored counters replace the table";
    const auto again = temp.path() / "Again.bin";
    ASSERT_EQ(saveLabelFile(*loaded, again), 0u);
    EXPECT_EQ(firstDifference(first, kbxtest::readFileBytes(again)), "");

    // What came back, kind by kind.
    const auto& children = loaded->root->objects();
    ASSERT_EQ(children.size(), 8u);
    // The order in which makeFullLabel added them, with the outer group (11) last. The drawing
    // object, kind 4, is missing because it now sits inside that group.
    const std::int32_t kinds[] = {1, 2, 2, 3, 5, 6, 7, 11};
    for (std::size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->getObjectKind(), kinds[i]) << "child " << i;
        EXPECT_TRUE(children[i]->id == label->root->objectAt(i)->id) << "a file load keeps ids, child " << i;
        EXPECT_EQ(children[i]->objectNumber, label->root->objectAt(i)->objectNumber) << "child " << i;
    }
    const auto* picture = as<PictureLabelObject>(children[1]);
    ASSERT_EQ(picture->dataSize(), 6u);
    EXPECT_EQ(picture->imageData()[4], 255);
    EXPECT_TRUE(picture->imagePath.isNull()) << "worked example: pixels and no path";
    const auto* linkedPicture = as<PictureLabelObject>(children[2]);
    EXPECT_EQ(linkedPicture->imageData(), nullptr) << "worked example: an empty blob keeps the path";
    EXPECT_EQ(linkedPicture->imagePath.view(), u"C:\\img\\logo.bmp");
    EXPECT_EQ(as<TextLabelObject>(children[0])->text.attributes().at(2).fieldLinkMark, 1);
    EXPECT_EQ(children[0]->secondText.view(), u"second");
    const auto* outer = as<GroupLabelObject>(children[7]);
    ASSERT_EQ(outer->objectCount(), 2u);
    EXPECT_EQ(as<IllustLabelObject>(outer->objects()[0])->shape(), IllustLabelObject::kEllipse);
    EXPECT_EQ(outer->objectAt(1)->getObjectKind(), 11);
    EXPECT_EQ(loaded->imageSize, 5u);
    EXPECT_EQ(loaded->labelTypeId, 48001u);
    EXPECT_EQ(loaded->templateText2.view(), u"62 mm");
}

TEST_F(LabelStoredFormTest, EveryKindRoundTripsThroughMemory) {
    auto label = makeFullLabel();
    const Bytes first = labelBody(*label);
    auto loaded = loadLabel(first);
    ASSERT_TRUE(loaded);
    // A memory load is a paste: the objects keep the ids and numbers they got when they were made, so the
    // ids and numbers are put back before comparing.
    std::function<void(const GroupLabelObject&, const GroupLabelObject&)> restore =
        [&](const GroupLabelObject& from, const GroupLabelObject& to) {
            ASSERT_EQ(from.objectCount(), to.objectCount());
            for (std::size_t i = 0; i < from.objectCount(); ++i) {
                to.objectAt(i)->id = from.objectAt(i)->id;
                to.objectAt(i)->objectNumber = from.objectAt(i)->objectNumber;
                if (auto* g = dynamic_cast<const GroupLabelObject*>(from.objectAt(i)))
                    restore(*g, *dynamic_cast<const GroupLabelObject*>(to.objectAt(i)));
            }
        };
    restore(*label->root, *loaded->root);
    // restore handles children only, so the root is put back separately.
    loaded->root->id = label->root->id;
    loaded->root->objectNumber = label->root->objectNumber;
    // The counters are part of the body, so equality also requires the load to end with the stored
    // values in the table, although the objects made along the way took numbers from it.
    EXPECT_EQ(firstDifference(first, labelBody(*loaded)), "");
}

struct KindSizeRow {
    const char* source;
    std::int32_t kind;
    // For example, the picture's 16 is four 4-byte fields: null path, width, height and blob
    // length. Kinds with 0 keep their settings in the property, which is measured separately.
    std::uint64_t ownData; // bytes after the common fields
};

const KindSizeRow kKindSizeRows[] = {
    {"worked example: a drawing object stores its 4-byte shape", 4, 4},
    {"worked example: a frame stores nothing of its own", 5, 0},
    {"worked example: a date-time object stores nothing of its own", 6, 0},
    {"worked example: an address object stores nothing of its own", 7, 0},
    {"a barcode stores nothing of its own", 3, 0},
    {"an empty text stores its empty styled string: count and no records", 1, 8},
    {"a picture without data: null path, width, height, empty blob", 2, 16},
    {"a group without children: its child count", 11, 4},
};

TEST_F(LabelStoredFormTest, MeasuresMatchWhatIsWritten) {
    for (std::size_t i = 0; i < std::size(kKindSizeRows); ++i) {
        const KindSizeRow& row = kKindSizeRows[i];
        RefPtr<LabelObject> object = makeObject(row.kind, u"named");
        std::uint32_t result = 1;
        const Bytes stored = storedForm(*object, &result);
        ASSERT_EQ(result, 0u) << "row " << i;
        // The leading 4 is the kind tag. The name given above is counted in commonFieldsSize, so a
        // wrong measure of either part breaks the sum.
        EXPECT_EQ(stored.size(),
                  4 + object->property->storedSize() + object->commonFieldsSize() + row.ownData)
            << "row " << i << " (" << row.source << ")";
        // No row has kind 0, so a match shows that the loader reported the tag.
        std::int32_t tag = 0;
        RefPtr<LabelObject> loaded = loadFromMemory(stored, &tag);
        ASSERT_TRUE(loaded) << "row " << i;
        EXPECT_EQ(tag, row.kind) << "row " << i;
        EXPECT_EQ(loaded->name.view(), u"named") << "row " << i;
        // room carries the buffer's capacity into the call. With one byte missing the write has to
        // report an error, whatever the kind stores last.
        Bytes small(stored.size() - 1);
        std::uint32_t room = static_cast<std::uint32_t>(small.size());
        EXPECT_NE(object->serializeToBuffer(small.data(), &room), 0u) << "row " << i << ": one byte short";
    }
}

TEST_F(LabelStoredFormTest, PastedObjectGetsANewIdAndItsOwnNumber) {
    // Entry 1 counts kind 1, text. The original takes 3, and the counter is then moved to 7, so
    // the pasted object's 7 can be neither the stored number nor the next one in line, 4.
    objectSequenceCounters[1] = 3;
    RefPtr<LabelObject> original = LabelObjectDidovav::objectCreate({5, 6}, {1, 2}, u"orig", nullptr, 1);
    original->secondText.assign(u"x");
    as<TextLabelObject>(original)->text.initialize(u"copy me");
    const Bytes copied = storedForm(*original);
    objectSequenceCounters[1] = 7;
    RefPtr<LabelObject> pasted = loadFromMemory(copied);
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(pasted->id == original->id);
    EXPECT_EQ(original->objectNumber, 3u);
    EXPECT_EQ(pasted->objectNumber, 7u) << "the number it took when it was made";
    EXPECT_EQ(pasted->name.view(), u"orig");
    EXPECT_EQ(pasted->secondText.view(), u"x");
    EXPECT_EQ(pasted->anchorCorner, 4);
    // Equals the first number of the second pair given to objectCreate; the 5 of the first pair
    // would mean the two were mixed up.
    EXPECT_EQ(pasted->property->x, 1.0f);
    EXPECT_EQ(as<TextLabelObject>(pasted)->text.text().view(), u"copy me");
}

TEST_F(LabelStoredFormTest, CountersAndNumbersSurviveSaveAndReopen) {
    kbxtest::TempRoot temp;
    Label label;
    // Each temporary reference ends with its statement, so the objects live on only because the
    // group keeps its own. The three texts take numbers 0, 1 and 2, leaving counter 1 at 3.
    for (int i = 0; i < 3; ++i)
        label.root->addObject(makeObject(1).get(), true);
    label.root->addObject(makeObject(3).get(), true);
    EXPECT_EQ(objectSequenceCounters[1], 3u);
    const auto saved = objectSequenceCounters;
    ASSERT_EQ(saveLabelFile(label, temp.path() / "c.bin"), 0u);
    // Clearing the table stands for a new session: the 3 handed out at the end can then come only
    // from the saved label.
    objectSequenceCounters = {};
    auto loaded = loadLabelFile(temp.path() / "c.bin");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(objectSequenceCounters, saved);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(loaded->root->objectAt(i)->objectNumber, i);
    EXPECT_EQ(makeObject(1)->objectNumber, 3u) << "numbering goes on where it was saved";
}

// Every shorter prefix of a good body fails to load, touches no byte past its end (the sanitizer build
// checks) and leaves the counters as they were.
TEST_F(LabelStoredFormTest, EveryTruncationFailsCleanly) {
    auto label = makeFullLabel();
    const Bytes good = labelBody(*label);
    // Twelve different values, set after the body was saved with others, so a change to any single
    // entry is noticed. The body ends with the counters: a prefix one byte short holds eleven
    // whole ones, and even those must not reach the table.
    objectSequenceCounters = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto before = objectSequenceCounters;
    for (std::size_t length = 0; length < good.size(); ++length) {
        // A separate copy of exactly this length, so that a read past the end leaves the
        // allocation instead of landing in the rest of the good body.
        const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(loadLabel(prefix)) << "length " << length;
        ASSERT_EQ(objectSequenceCounters, before) << "length " << length;
    }
    // Runs last because a successful load replaces the counter table that the loop compares
    // against.
    EXPECT_TRUE(loadLabel(good));
}

// Writes the low byte first, as the stored form does: 0x01000000 becomes 00 00 00 01. at() throws
// if the position lies outside the buffer, so a wrong offset cannot go unnoticed.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
}

// A group's stored head: tag, zero common property and fields, the given child count.
Bytes groupHead(std::uint32_t tag, std::uint32_t children) {
    // Sixty bytes: tag 4, common property 12, then 40 for width and height (8), id (16), anchor
    // corner, object number, null name and null second text (4 each), and finally the child count.
    Bytes out(4 + 12 + 40 + 4, 0);
    putU32(out, 0, tag);
    putU32(out, 4 + 12 + 8 + 16, 1); // anchor corner
    putU32(out, out.size() - 4, children);
    return out;
}

// Nested groups, depth of them, around one empty innermost group.
Bytes nestedGroups(std::size_t depth) {
    Bytes out;
    // A child follows its parent's count directly, so nesting is plain concatenation: depth 3
    // gives two heads with count 1 and one with count 0. Comparing i + 1 avoids subtracting from
    // an unsigned depth of 0, which still yields one group.
    for (std::size_t i = 0; i + 1 < depth; ++i) {
        const Bytes head = groupHead(11, 1);
        out.insert(out.end(), head.begin(), head.end());
    }
    const Bytes last = groupHead(11, 0);
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

TEST_F(LabelStoredFormTest, DamagedObjectsAreRefused) {
    // In a new label the root opens at offset 33 and its child count, which the first child follows, at 97.
    constexpr std::size_t kRootCount = 97;
    Label empty;
    // From 33: tag 4, common property 12, width and height 8, id 16, anchor corner 4, object
    // number 4, the name "Root" 12 (length and four 2-byte characters) and null second text 4,
    // which adds up to 97.
    const Bytes body = labelBody(empty);
    // Stops the test if the layout moves, since the patches below would then hit other fields and
    // the loads could fail for the wrong reason.
    ASSERT_EQ(body[33], 0x0A) << "the root's tag where expected";

    {
        Bytes withChild = body;
        putU32(withChild, kRootCount, 1);
        Bytes frame = storedForm(*makeObject(5));
        // The child goes right behind the 4-byte count, at offset 101, so its tag is what the
        // later patch there overwrites.
        withChild.insert(withChild.begin() + kRootCount + 4, frame.begin(), frame.end());
        EXPECT_TRUE(loadLabel(withChild)) << "the patched body itself is good";
        putU32(withChild, kRootCount + 4, 9);
        EXPECT_FALSE(loadLabel(withChild)) << "worked example: a child tagged 9 fails the group";
    }
    {
        Bytes huge = body;
        putU32(huge, kRootCount, 0xFFFFFFFF);
        EXPECT_FALSE(loadLabel(huge)) << "a child count the data cannot hold";
        // The head promises 16,777,216 children and then ends. The tag is still reported, because
        // it is read before the children.
        std::int32_t tag = 0;
        RefPtr<LabelObject> plain = loadFromMemory(groupHead(11, 0x01000000), &tag);
        EXPECT_FALSE(plain);
        EXPECT_EQ(tag, 11);
    }
    {
        std::int32_t tag = 0;
        EXPECT_FALSE(loadFromMemory(groupHead(9, 0), &tag));
        EXPECT_EQ(tag, 9) << "an unknown tag is reported to the caller";
        EXPECT_FALSE(loadFromMemory(groupHead(0, 0)));
        // Two bytes, half a tag: the data ends before the kind is known.
        EXPECT_FALSE(loadFromMemory(hex("0B 00")));
    }
    {
        EXPECT_TRUE(loadFromMemory(nestedGroups(200))) << "deep but within the limit";
        EXPECT_FALSE(loadFromMemory(nestedGroups(kMaxObjectNesting + 1))) << "deeper than the limit";
    }
}

TEST_F(LabelStoredFormTest, ALabelHoldsAtMostTheObjectLimit) {
    // A label body whose root holds count empty groups (the root counts as one object of the load).
    constexpr std::size_t kRootCount = 97;
    Label empty;
    const Bytes body = labelBody(empty);
    const Bytes group = storedForm(*makeObject(11));
    auto withGroups = [&](std::uint32_t count) {
        Bytes bytes = body;
        putU32(bytes, kRootCount, count);
        Bytes children;
        children.reserve(std::size_t{count} * group.size());
        for (std::uint32_t i = 0; i < count; ++i)
            children.insert(children.end(), group.begin(), group.end());
        bytes.insert(bytes.begin() + kRootCount + 4, children.begin(), children.end());
        return bytes;
    };
    std::unique_ptr<Label> full = loadLabel(withGroups(kMaxLoadedObjects - 1));
    ASSERT_TRUE(full) << "the root and its children reach the limit exactly";
    EXPECT_EQ(full->root->objectCount(), kMaxLoadedObjects - 1);
    EXPECT_FALSE(loadLabel(withGroups(kMaxLoadedObjects))) << "one object beyond the limit";
    // The limit counts a whole load, not one group: two groups of children each under half of it.
    auto twoGroupsOf = [&](std::uint32_t each) {
        Bytes big = group;
        // Raising the count in a copy of an empty group's form is enough to announce children,
        // which are then appended behind it.
        putU32(big, big.size() - 4, each); // a group's stored form ends with its child count
        for (std::uint32_t i = 0; i < each; ++i)
            big.insert(big.end(), group.begin(), group.end());
        Bytes bytes = body;
        putU32(bytes, kRootCount, 2);
        // Both copies go in at the same place, each pushing the earlier one back. They are
        // identical, so their order makes no difference.
        bytes.insert(bytes.begin() + kRootCount + 4, big.begin(), big.end());
        bytes.insert(bytes.begin() + kRootCount + 4, big.begin(), big.end());
        return bytes;
    };
    // With each at half the limit minus 2, the total is at most one below the limit. With each at
    // half, the total passes it by at least 2, although neither group comes near it alone.
    EXPECT_TRUE(loadLabel(twoGroupsOf(kMaxLoadedObjects / 2 - 2))) << "1 + 2 x (1 + each) within the limit";
    EXPECT_FALSE(loadLabel(twoGroupsOf(kMaxLoadedObjects / 2))) << "together beyond the limit";
    EXPECT_TRUE(loadLabel(withGroups(kMaxLoadedObjects - 1))) << "each load counts its own objects";
}

TEST_F(LabelStoredFormTest, PictureWithFewerPixelsThanItsSizeIsRefused) {
    RefPtr<LabelObject> made = makeObject(2);
    auto* picture = as<PictureLabelObject>(made);
    const std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(picture->setImageData(pixels, 6, 3, 2, 1), 0u);
    Bytes stored = storedForm(*picture);
    // Own data: null path (4 bytes), width, height, blob.
    const std::size_t widthAt = 4 + picture->property->storedSize() + picture->commonFieldsSize() + 4;
    ASSERT_EQ(stored.at(widthAt), 3);
    putU32(stored, widthAt, 4);
    EXPECT_FALSE(loadFromMemory(stored)) << "8 pixels declared, 6 stored";
    // 0x10000 times 0x10000 is 2 to the 32nd, which wraps to 0 in 32 bits. A check done in that
    // width would see 0 pixels needed and accept the 6 stored ones.
    putU32(stored, widthAt, 0x10000);
    putU32(stored, widthAt + 4, 0x10000);
    EXPECT_FALSE(loadFromMemory(stored)) << "a size whose product passes 32 bits";
    // Five bytes cannot fill 3 by 2. The size check has to come before the old pixels are given
    // up, as the next line confirms.
    EXPECT_EQ(picture->setImageData(pixels, 5, 3, 2, 1), 0x1000u);
    EXPECT_EQ(picture->dataSize(), 6u) << "a refused store keeps the pixels";
}

TEST_F(LabelStoredFormTest, TreesDeeperThanLoadingAcceptsAreNotWritten) {
    Label label;
    RefPtr<LabelObject> inner = makeObject(11);
    // Starts from one group and wraps it kMaxObjectNesting - 1 times, which gives a tree exactly
    // at the limit. Each outer group keeps the previous one alive once inner moves on.
    for (std::uint32_t i = 1; i < kMaxObjectNesting; ++i) {
        RefPtr<LabelObject> outer = makeObject(11);
        as<GroupLabelObject>(outer)->addObject(inner.get(), false);
        inner = outer;
    }
    label.root->addObject(inner.get(), false); // the root makes it one level too deep
    // Starts at success, so only an error reported by labelBody satisfies the check. The refusal
    // may come from the measuring or the writing pass; either way no label is saved that could not
    // be opened again.
    std::uint32_t result = 0;
    labelBody(label, &result);
    EXPECT_NE(result, 0u);
}

} // namespace
