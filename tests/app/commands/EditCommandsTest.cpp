// Every edit command done, undone and redone over a real label of drawable objects, compared by the label's
// stored bytes; and a random sequence of commands, undos and redos against the states it went through.

#include "app/commands/EditCommands.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/commands/CCommandHistory.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/CWinIllustLabelObject.h"
#include "app/render/CWinPictureLabelObject.h"
#include "app/render/DrawingObjectCreators.h"
#include "tests/Models/LabelModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts the calls the commands make on a view and does nothing else, so a test can tell when a
// deselect happened and not only that it did.
class FakeView : public EditView {
public:
    int deselects = 0, zooms = 0, toolbars = 0;
    void DeselectAll() override { ++deselects; }
    void SetZoomLevel(float) override { ++zooms; }
    void UpdateFormatToolBar() override { ++toolbars; }
};

// The document's object operations over the label manager's current label, as the label document does them;
// placement keeps objects at non-negative positions, which is enough to move an object a turn pushed out.
class FakeDocument : public EditDocument {
public:
    CCommandHistory history;
    FakeView view;
    int modified = 0, objectListUpdates = 0, layouts = 0;

    // Looked up anew on each call, because SetUp destroys the label manager and a stored root
    // would point into the old label.
    static RootLabelObject* root() { return LabelManager::GetInstance()->getCurrentLabel()->root.get(); }

    CCommandHistory* GetCommandHistory() override { return &history; }
    // Only calls that set the flag are counted, so a count of 0 means that no command reported a
    // change.
    void SetModifiedFlag(bool on) override { modified += on ? 1 : 0; }
    int InsertObject(LabelObject* object, int index, bool count) override {
        LabelManager::GetInstance()->getCurrentLabel()->coordinateResolution = 96;
        // An index below 0 or above the count appends. With eight objects, 8 still goes to
        // insertObject, while -1 and 9 go to addObject.
        const int n = static_cast<int>(root()->objectCount());
        const std::uint32_t r = index < 0 || index > n
                                    ? root()->addObject(object, count)
                                    : root()->insertObject(object, std::int16_t(index), count);
        // The label reports success as 0, the document as 1, so the result is turned round here.
        if (r == 0)
            ++objectListUpdates;
        return r == 0;
    }
    int RemoveObject(LabelObject* object) override {
        // The id is read from the object, so the object must still be alive. A null object or a
        // failed delete returns 0 and leaves the update count as it was.
        const bool removed = object && root()->deleteObject(object->id) == 0;
        objectListUpdates += removed;
        return removed;
    }
    int ChangeObjectOrder(LabelObject* object, int newIndex) override {
        // The index before the move is the return value, and it has to be read before the order
        // changes. An object that the root does not list gives -1 and nothing moves.
        const int from = root()->indexOf(object);
        if (from < 0)
            return -1;
        root()->changeObjectOrder(std::int16_t(from), std::int16_t(newIndex));
        ++objectListUpdates;
        return from;
    }
    LabelObject* GroupObjects(const std::vector<LabelObject*>& objects) override {
        // This reference ends with the function. The plain pointer handed back stays good only
        // while the label or a command holds the group.
        RefPtr<GroupLabelObject> group;
        if (root()->groupObjects(objects, &group) != 0)
            return nullptr;
        if (CWinLabelObject* drawing = CWinLabelObject::from(group.get()))
            drawing->SetSelected(1);
        ++objectListUpdates;
        return group.get();
    }
    // Works at zoom 1, so the limits apply to label units: a position of (-20, 170) becomes (0,
    // 170), and one without a negative part is set again unchanged. An object without a drawing
    // side is left alone.
    void MoveObjects(LabelObject* object, int) override {
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        if (!drawing)
            return;
        FloatPair p;
        drawing->GetPosition(p, 1.0f);
        drawing->SetPosition(std::max(p.x, 0.0f), std::max(p.y, 0.0f), 1.0f);
    }
    void UpdateLabelLayout() override { ++layouts; }
    void UpdateObjectList() override { ++objectListUpdates; }
    void UpdateAllViews() override {}
    EditView* GetFirstView() override { return &view; }
};

// The label's stored body, without the per-kind counters: adding an object counts it for good, and the
// counters only number objects still to be made.
Bytes labelBytes() {
    Label* label = LabelManager::GetInstance()->getCurrentLabel();
    const auto counters = objectSequenceCounters;
    // Cleared only for the time of writing. Otherwise an undone add would still differ from the
    // first snapshot by its raised counter.
    objectSequenceCounters = {};
    std::uint32_t size = 0;
    Bytes bytes;
    // The first call, without a buffer, asks for the size, the second fills the buffer. If either
    // fails the result is empty, which callers have to tell apart from a real label.
    if (label->serializeToBuffer(nullptr, &size) == 0) {
        bytes.resize(size);
        if (label->serializeToBuffer(bytes.data(), &size) != 0)
            bytes.clear();
    }
    // Put back on success and failure alike, since objects made later take their numbers from
    // these counters.
    objectSequenceCounters = counters;
    return bytes;
}

std::string firstDifference(const Bytes& a, const Bytes& b) {
    if (a == b)
        return "equal";
    // If one array is the beginning of the other, the loop stops at the shorter length: {1, 2, 3}
    // against {1, 2} gives "sizes 3/2, first difference at 2".
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at " +
           std::to_string(i);
}

// Builds a label with eight objects directly under the root and keeps plain pointers to them. The
// label owns the objects; commands in the history may hold further references. Members are public
// because the table's lambdas, which are not members, reach into the fixture.
class EditCommandsTest : public ::testing::Test {
public:
    void SetUp() override {
        // Global state first: numbering, the property source and the creators must be in place
        // before the first object is made, or labels built by two calls of SetUp could differ.
        objectSequenceCounters = {};
        ObjectDidovavTable = {};
        kbxmodel::setUserDefaultPropertySource(&defaults);
        RegisterDrawingObjectCreators();
        LabelManager::DestroyInstance();
        LabelManager::GetInstance();
        text = add(LabelObjectKind::Text, 10, 10, 200, 40);
        static_cast<TextLabelObject*>(text)->text.initialize(u"Hello labels");
        // The text was written straight into the model, so the drawing side has to be told to take
        // it up.
        CWinLabelObject::from(text)->UpdateContents();
        // objectCreate receives the shape through an untyped pointer, so these two must be
        // variables of exactly this type that live through the calls.
        const std::int32_t rectangle = 2, line = 1;
        box = add(LabelObjectKind::Illust, 20, 80, 120, 60, &rectangle);
        line1 = add(LabelObjectKind::Illust, 150, 80, 60, 30, &line);
        // Three times as tall as wide and flush with the left edge, so that a quarter turn reaches
        // past the edge and placement has to step in.
        picture = add(LabelObjectKind::Picture, 0, 150, 20, 60);
        const std::uint8_t pixels[] = {0, 255, 255, 0, 10, 20, 30, 40, 50};
        static_cast<PictureLabelObject*>(picture)->setImageData(pixels, 9, 3, 3, 1);
        barcode = add(LabelObjectKind::Barcode, 220, 10, 150, 60);
        static_cast<BarcodeLabelObject*>(barcode)->kindProperty()->data.assign(u"12345");
        frame = add(LabelObjectKind::Frame, 0, 0, 300, 200);
        dateTime = add(LabelObjectKind::DateTime, 10, 220, 100, 20);
        address = add(LabelObjectKind::Address, 120, 220, 100, 40);
        // As after placing them in the view: label units of 96 per inch, drawing data up to date.
        LabelManager::GetInstance()->getCurrentLabel()->coordinateResolution = 96;
        for (const auto& child : FakeDocument::root()->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(child.get()))
                drawing->UpdateContents();
    }
    void TearDown() override {
        // The history goes first: its commands refer to objects of the label and must let go of
        // them before the label manager is destroyed.
        doc.history.ClearAll();
        LabelManager::DestroyInstance();
        // The source is a member of this fixture, so the global pointer to it must not outlast the
        // test.
        kbxmodel::setUserDefaultPropertySource(nullptr);
        ObjectDidovavTable = {};
        objectSequenceCounters = {};
    }

    // Takes position and size, whereas objectCreate wants two corners: 10, 10, 200, 40 becomes
    // (10, 10) to (210, 50). The returned pointer is borrowed from the label, as the local
    // reference ends here.
    LabelObject* add(std::int32_t kind, float x, float y, float w, float h, const void* argument = nullptr) {
        RefPtr<LabelObject> object =
            LabelObjectDidovav::objectCreate({x, y}, {x + w, y + h}, u"", argument, kind);
        EXPECT_TRUE(object) << "kind " << kind;
        if (!object)
            return nullptr;
        FakeDocument::root()->addObject(object.get(), true);
        return object.get();
    }

    // One user action: the command in a group of its own, the creator's reference released.
    void run(CCommand* command) {
        // Without an open group the command would execute but not be kept, and there would be
        // nothing to undo. After the release below, the caller must not count on its pointer any
        // more.
        doc.history.BeginGroup();
        doc.history.AddCommand(command);
        doc.history.EndGroup();
        command->release();
    }

    labeltest::TestDefaults defaults;
    FakeDocument doc;
    // These pointers also serve after a removal: the command that took an object out keeps it
    // alive until its step leaves the history.
    LabelObject* text = nullptr;
    LabelObject* box = nullptr;
    LabelObject* line1 = nullptr;
    LabelObject* picture = nullptr;
    LabelObject* barcode = nullptr;
    LabelObject* frame = nullptr;
    LabelObject* dateTime = nullptr;
    LabelObject* address = nullptr;
    // Not set by SetUp. A test that needs a group makes one and stores it here before use.
    LabelObject* group = nullptr;
};

// An action has to leave exactly one undo step, however many commands it runs, because the test
// undoes once and expects the first snapshot.
struct CommandCase {
    const char* what;
    // Brings the label into the state the action starts from (before the first snapshot); may be empty.
    std::function<void(EditCommandsTest&, FakeDocument&)> prepare;
    // Makes and runs the action (one or more commands within one step).
    std::function<void(EditCommandsTest&, FakeDocument&)> action;
};

} // namespace

TEST_F(EditCommandsTest, EveryCommandUndoesAndRedoesToTheSameBytes) {
    using T = EditCommandsTest;
    using D = FakeDocument;
    // The table is built once, but the objects are made anew for each row. The lambdas therefore
    // take the fixture as an argument and read t.box and the others when they run; a pointer
    // captured here would belong to a label already destroyed.
    const std::vector<CommandCase> cases = {
        {"add object",
         {},
         [](T& t, D& d) {
             // The local reference ends with the lambda, long before the undo and redo, so the
             // command has to hold a reference of its own.
             RefPtr<LabelObject> made = LabelObjectDidovav::objectCreate({5, 5}, {50, 50}, u"", nullptr, 5);
             t.run(new CCmdAddObject(&d, made.get()));
         }},
        {"remove object", {}, [](T& t, D& d) { t.run(new CCmdRemoveObject(&d, t.box)); }},
        {"move at zoom 2", {}, [](T& t, D& d) { t.run(new CCmdMove(&d, t.text, 60, 80, 2.0f, 1)); }},
        {"resize at zoom 0.5", {}, [](T& t, D& d) { t.run(new CCmdResize(&d, t.box, 30, 20, 0.5f)); }},
        {"rotate a tall object at the left edge (placement moves it)",
         {},
         [](T& t, D& d) { t.run(new CCmdRotation(&d, t.picture, 90)); }},
        {"rotate a text", {}, [](T& t, D& d) { t.run(new CCmdRotation(&d, t.text, 270)); }},
        {"change order", {}, [](T& t, D& d) { t.run(new CCmdChangeOrder(&d, t.text, 5)); }},
        {"group",
         {},
         [](T& t, D& d) {
             t.run(new CCmdGroup(&d, {t.box, t.line1, t.dateTime}));
         }},
        {"ungroup",
         [](T& t, D& d) {
             t.group = d.GroupObjects({t.box, t.line1});
         },
         [](T& t, D& d) { t.run(new CCmdUngroup(&d, t.group)); }},
        {"begin corner of a line", {}, [](T& t, D& d) { t.run(new CCmdChangeBeginPos(&d, t.line1, 4)); }},
        {"format toolbar underline of a text",
         {},
         [](T& t, D& d) {
             // The present format and size are read from the text first, because the command is
             // given the old values along with the new ones and needs them for undo.
             TextRun run;
             CWinTextLabelObject::GetFontInfo(static_cast<TextLabelObject*>(t.text)->kindProperty(), nullptr,
                                              &run);
             TextFormatInfo old;
             old.format = run.format;
             old.size = run.fontSize;
             TextFormatInfo underline = old;
             underline.format = textformat::kUnderline;
             t.run(new CCmdFormatTollbar(t.text, &d.view, &d, underline, textattr::kUnderline, old));
         }},
        {"text change",
         {},
         [](T& t, D& d) {
             // Made before the text changes, so the command meets the old text on construction and
             // the new one when it is run. Swapping the two steps would leave undo with nothing to
             // go back to.
             auto* command = new CCmdTextObjectChange(&d, t.text);
             KBXString changed;
             changed.initialize(u"Changed text");
             CWinLabelObject::from(t.text)->SetStyledText(changed);
             t.run(command);
         }},
        {"label property",
         {},
         [](T& t, D& d) {
             LabelProperty p = LabelManager::GetInstance()->getCurrentLabel()->labelProperty;
             p.orientation = 1102;
             p.density = -3;
             t.run(new CCmdApplyLabelProperty(&d, p));
         }},
        {"text property",
         {},
         [](T& t, D& d) {
             // Starting from a copy of the current property limits the change to the size and the
             // serial setting. The barcode and picture rows below do the same.
             TextProperty p = *static_cast<TextLabelObject*>(t.text)->kindProperty();
             p.pointSize = 30;
             p.serialEnabled = 1;
             t.run(new CCmdApplyTextProperty(&d, t.text, p));
         }},
        {"barcode property",
         {},
         [](T& t, D& d) {
             BarcodeProperty p = *static_cast<BarcodeLabelObject*>(t.barcode)->kindProperty();
             p.data.assign(u"987654");
             p.barHeight = 40;
             t.run(new CCmdApplyBarcodeProperty(&d, t.barcode, p));
         }},
        {"drawing property",
         {},
         [](T& t, D& d) {
             // A fresh property, not a copy: the fields not named here take their defaults, so the
             // command may change more than the line width.
             IllustProperty p;
             p.lineWidth = 7;
             t.run(new CCmdApplyIllustProperty(&d, t.box, p));
         }},
        {"picture property",
         {},
         [](T& t, D& d) {
             PictureProperty p = *static_cast<PictureLabelObject*>(t.picture)->kindProperty();
             p.contrast = 20;
             t.run(new CCmdApplyPictureProperty(&d, t.picture, p));
         }},
        {"frame property",
         {},
         [](T& t, D& d) {
             DecoProperty p;
             p.frameName.assign(u"Deco01.kxdc");
             t.run(new CCmdApplyFrameProperty(&d, t.frame, p));
         }},
        {"date-time property",
         {},
         [](T& t, D& d) {
             DateTimeProperty p;
             p.dateFormat = 5;
             t.run(new CCmdApplyDateTimeProperty(&d, t.dateTime, p));
         }},
        {"address property",
         {},
         [](T& t, D& d) {
             AddressProperty p;
             p.returnAddress.name.assign(u"Home");
             t.run(new CCmdApplyAddressProperty(&d, t.address, p));
         }},
        {"picture: embedded pixels to a linked file",
         {},
         [](T& t, D& d) {
             // A null block with source 1 and a path selects the linked file; the next row goes
             // the other way with a block, source 0 and no path.
             t.run(new CCmdChangePictureContents(&d, t.picture, nullptr, 1, u"C:\\Images\\a.png"));
         }},
        {"picture: linked file to embedded pixels",
         [](T& t, D&) {
             // Runs before the first snapshot, so the linked state without pixels is what undo
             // must bring back.
             auto* pic = static_cast<PictureLabelObject*>(t.picture);
             pic->kindProperty()->imageSource = 1;
             pic->imagePath.assign(u"C:\\Images\\b.png");
             pic->clearImageData();
             CWinLabelObject::from(pic)->UpdateContents();
         },
         [](T& t, D& d) {
             PictureImageBlock block{2, 2, {1, 2, 3, 4}};
             t.run(new CCmdChangePictureContents(&d, t.picture, &block, 0, nullptr));
         }},
        {"frame contents, snapshots before and after",
         {},
         [](T& t, D& d) {
             auto* deco = static_cast<FrameLabelObject*>(t.frame)->kindProperty();
             // The frame name changes directly in the property between the two commands, outside
             // either of them. The first is made with the old name and the second with the new
             // one, so the pair must carry the change in both directions. One group makes them a
             // single step.
             d.history.BeginGroup();
             auto* before = new CCmdChangeFrameContents(&d, t.frame, deco->frameName.get());
             d.history.AddCommand(before);
             deco->frameName.assign(u"Deco02.kxdc");
             auto* after = new CCmdChangeFrameContents(&d, t.frame, deco->frameName.get());
             d.history.AddCommand(after);
             d.history.EndGroup();
             before->release();
             after->release();
         }},
        {"default text", {}, [](T& t, D& d) { t.run(new CCmdDefaultText(&d, t.text->id)); }},
        {"paste-like step: deselect, add, move",
         {},
         [](T& t, D& d) {
             RefPtr<LabelObject> made = LabelObjectDidovav::objectCreate({0, 0}, {40, 40}, u"", nullptr, 1);
             // The list builds all three commands before the first one runs, so the move is
             // constructed for an object that is not in the label yet. Execution follows the order
             // of the list, and by then the add has put the object in place.
             d.history.BeginGroup();
             for (CCommand* c : std::initializer_list<CCommand*>{
                      new CCmdDeselectAll(&d.view, 0), new CCmdAddObject(&d, made.get()),
                      new CCmdMove(&d, made.get(), 30, 30, 1.0f, 0)}) {
                 d.history.AddCommand(c);
                 c->release();
             }
             d.history.EndGroup();
             (void)t;
         }},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        // The framework calls SetUp once for the whole test, so each row tears down the label of
        // the row before and builds its own.
        TearDown();
        SetUp();
        if (cases[row].prepare)
            cases[row].prepare(*this, doc);
        const Bytes before = labelBytes();
        // labelBytes returns an empty array on failure, and two failures would compare as equal.
        ASSERT_FALSE(before.empty()) << "row " << row;
        cases[row].action(*this, doc);
        const Bytes after = labelBytes();
        // Without a visible change the comparisons after undo and redo would hold for a command
        // that does nothing.
        EXPECT_NE(after, before) << "row " << row << " (" << cases[row].what
                                 << "): the command changed nothing";
        ASSERT_EQ(doc.history.GetUndoCount(), 1u) << "row " << row << " (" << cases[row].what << ")";
        // The second round starts from what redo left behind, so it catches a redo that reaches
        // the right bytes but spoils the command's own undo data.
        for (int round = 0; round < 2; ++round) {
            doc.history.Undo();
            EXPECT_EQ(labelBytes(), before) << "row " << row << " (" << cases[row].what << ") undo " << round
                                            << ": " << firstDifference(labelBytes(), before);
            doc.history.Redo();
            EXPECT_EQ(labelBytes(), after) << "row " << row << " (" << cases[row].what << ") redo " << round
                                           << ": " << firstDifference(labelBytes(), after);
        }
        EXPECT_GT(doc.modified, 0) << "row " << row;
    }
}

TEST_F(EditCommandsTest, AMoveAtOneZoomUndoneAtAnotherComesBackInLabelUnits) {
    FloatPair start;
    CWinLabelObject::from(text)->GetPosition(start, 1.0f);
    // Screen positions are divided by the zoom: 400 / 2 = 200 and 300 / 2 = 150 in label units.
    run(new CCmdMove(&doc, text, 400, 300, 2.0f, 1)); // at 200 %
    FloatPair moved;
    CWinLabelObject::from(text)->GetPosition(moved, 1.0f);
    EXPECT_FLOAT_EQ(moved.x, 200);
    EXPECT_FLOAT_EQ(moved.y, 150);
    doc.history.Undo(); // the view is at 50 % by now: nothing of the zoom is in the step
    FloatPair back;
    // Read at zoom 0.5, the starting point (10, 10) must appear as (5, 5). Had the step kept
    // positions at zoom 2, the result would be off by that factor.
    CWinLabelObject::from(text)->GetPosition(back, 0.5f);
    EXPECT_FLOAT_EQ(back.x, start.x * 0.5f);
    EXPECT_FLOAT_EQ(back.y, start.y * 0.5f);
}

TEST_F(EditCommandsTest, ADeleteOfThreeUndoneBringsThemBackInOrderAndSelected) {
    std::vector<GUID> order;
    for (const auto& child : FakeDocument::root()->objects())
        order.push_back(child->id);
    doc.history.BeginGroup();
    // At the moment of their removal the three stand at 1, 2 and 4, as each removal moves the
    // later ones up. Undo runs newest first, so putting them back at 4, 2 and 1 restores the old
    // order; the reverse order would not.
    for (LabelObject* object : {box, picture, dateTime}) {
        auto* c = new CCmdRemoveObject(&doc, object);
        doc.history.AddCommand(c);
        c->release();
    }
    // Added last so that undo runs it first: the old selection is cleared before the removed
    // objects return as selected. At the front of the group it would deselect them again.
    auto* deselect = new CCmdDeselectAll(&doc.view, 1);
    doc.history.AddCommand(deselect);
    deselect->release();
    doc.history.EndGroup();
    EXPECT_EQ(FakeDocument::root()->objectCount(), order.size() - 3);
    EXPECT_EQ(doc.view.deselects, 0) << "a delete clears the selection only when undone";
    doc.history.Undo();
    EXPECT_EQ(doc.view.deselects, 1);
    ASSERT_EQ(FakeDocument::root()->objectCount(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(FakeDocument::root()->objectAt(i)->id, order[i]) << "position " << i;
    for (LabelObject* object : {box, picture, dateTime})
        EXPECT_TRUE(CWinLabelObject::from(object)->IsSelected());
}

// Four mismatches: a line command on a text, a barcode property on a text, frame contents on a box
// and an ungroup of a box. Each must notice the kind before it touches the object.
TEST_F(EditCommandsTest, CommandsOnTheWrongKindDoNothingAndLeaveTheDocumentUnmodified) {
    const Bytes before = labelBytes();
    run(new CCmdChangeBeginPos(&doc, text, 4));
    run(new CCmdApplyBarcodeProperty(&doc, text, BarcodeProperty{}));
    run(new CCmdChangeFrameContents(&doc, box, u"x.kxdc"));
    run(new CCmdUngroup(&doc, box));
    EXPECT_EQ(labelBytes(), before);
    EXPECT_EQ(doc.modified, 0);
    // Undo and redo reach the newest step, the ungroup of a plain box. They have to hold back as
    // well, hence the second check of the modified count.
    doc.history.Undo();
    doc.history.Redo();
    EXPECT_EQ(labelBytes(), before);
    EXPECT_EQ(doc.modified, 0);
}

TEST_F(EditCommandsTest, GroupUndoRedoUndoKeepsEveryObjectAlive) {
    std::vector<GUID> order;
    for (const auto& child : FakeDocument::root()->objects())
        order.push_back(child->id);
    // The members stand at 1, 2 and 4, with the picture in between. Ungrouping sets them side by
    // side, so the old order is not expected back, and below only the number and presence of the
    // objects are checked.
    run(new CCmdGroup(&doc, {box, line1, barcode}));
    doc.history.Undo();
    doc.history.Redo();
    doc.history.Undo();
    // The members stand where the group stood, starting at its place; nothing was freed under the history.
    ASSERT_EQ(FakeDocument::root()->objectCount(), order.size());
    // An object still inside the group would not be found under the root and would give -1.
    for (LabelObject* object : {box, line1, barcode})
        EXPECT_GE(FakeDocument::root()->indexOf(object), 0);
    // The steps hold references of their own, so the count is meaningful only after they are gone;
    // the one left is the label's.
    doc.history.ClearAll();
    EXPECT_EQ(box->refCount(), 1u) << "the history gave back every reference it took";
}

TEST(PropertyCopy, NullTargetsSourcesAndSelfCopies) {
    LabelProperty source;
    source.labelTypeId = 48001;
    source.density = 2;
    source.extraFlag = 7;
    // For a null target a new property is allocated and passes to the caller, so the unique_ptr
    // has to free it. Orientation and form below are the defaults of the source, copied along.
    std::unique_ptr<LabelProperty> made(CopyLabelProperty(nullptr, &source));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->orientation, 1101);
    EXPECT_EQ(made->labelForm, 1201);
    EXPECT_EQ(made->labelTypeId, 48001u);
    EXPECT_EQ(made->density, 2);
    // The source holds 7, yet the new property keeps its own 0: this field is left out of the
    // copy.
    EXPECT_EQ(made->extraFlag, 0) << "the last byte keeps the target's value";
    // A null source leaves the target alone and hands it back.
    EXPECT_EQ(CopyLabelProperty(made.get(), nullptr), made.get());
    EXPECT_EQ(CopyTextProperty(nullptr, nullptr), nullptr);

    TextProperty text;
    text.faceName.assign(u"Serif");
    // A copy onto itself must not give up the target's strings before it has read them, as both
    // sides are the same memory.
    EXPECT_EQ(CopyTextProperty(&text, &text), &text);
    EXPECT_EQ(text.faceName.view(), u"Serif");
    DecoProperty deco;
    deco.frameName.assign(u"Deco.kxdc");
    EXPECT_EQ(CopyDecoProperty(&deco, &deco), &deco);
    EXPECT_EQ(deco.frameName.view(), u"Deco.kxdc");
    EXPECT_TRUE(IsTextNotEmpty(u"a"));
    EXPECT_FALSE(IsTextNotEmpty(u""));
}

// Random steps (moves, resizes, turns, order changes, groups, ungroups, removals, property changes) mixed
// with undos and redos; after each call the label must be in the state the step list says.
TEST_F(EditCommandsTest, RandomSequenceMatchesTheStatesItWentThrough) {
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing step can be reached again.
    std::mt19937 random(20261215);
    // The two lists model the history in bytes: current is the label now, and the backs of the
    // lists are what the next undo and redo must show.
    std::vector<Bytes> undoStates, redoStates; // the state before each undoable step, newest last
    Bytes current = labelBytes();
    std::string log;
    // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest value; hence
    // the check for an empty root before an object is picked.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int step = 0; step < 400; ++step) {
        // About one call in ten is an undo and one in ten a redo. If the matching list is empty,
        // the choice falls through to a new step.
        const std::size_t choice = pick(10);
        if (choice == 0 && !undoStates.empty()) {
            doc.history.Undo();
            log += "U ";
            // The current state is saved before it is replaced, since the opposite call has to
            // lead back to it.
            redoStates.push_back(current);
            current = undoStates.back();
            undoStates.pop_back();
        } else if (choice == 1 && !redoStates.empty()) {
            doc.history.Redo();
            log += "R ";
            undoStates.push_back(current);
            current = redoStates.back();
            redoStates.pop_back();
        } else {
            RootLabelObject* root = FakeDocument::root();
            if (root->objectCount() == 0)
                continue;
            LabelObject* object = root->objectAt(pick(root->objectCount()));
            const float a = float(pick(300)), b = float(pick(200));
            // Stays null when the chosen kind does not fit the object or the label. The round is
            // then skipped and neither the history nor the model moves.
            CCommand* command = nullptr;
            const std::size_t kind = pick(8);
            switch (kind) {
            case 0:
                command = new CCmdMove(&doc, object, a, b, 1.0f, 1);
                break;
            case 1:
                // The added 30 keeps both sides at 30 or more, as a and b can be 0.
                command = new CCmdResize(&doc, object, a + 30, b + 30, 1.0f);
                break;
            case 2:
                command = new CCmdRotation(&doc, object, int(pick(4)) * 90);
                break;
            case 3:
                command = new CCmdChangeOrder(&doc, object, int(pick(root->objectCount())));
                break;
            case 4:
                // Two objects become one group, so starting from three leaves at least two at the
                // root for later rounds.
                if (root->objectCount() >= 3) {
                    LabelObject* other = root->objectAt(pick(root->objectCount()));
                    if (other != object)
                        command = new CCmdGroup(&doc, {object, other});
                }
                break;
            case 5:
                if (object->getObjectKind() == LabelObjectKind::Group)
                    command = new CCmdUngroup(&doc, object);
                break;
            case 6:
                // Removal stops at four objects, so the label does not run empty during the 400
                // rounds.
                if (root->objectCount() > 4)
                    command = new CCmdRemoveObject(&doc, object);
                break;
            case 7:
                command = new CCmdDefaultText(&doc, object->id);
                break;
            }
            if (!command)
                continue;
            // The log replays the run in a failure message: "c0k1 U R " is a move of an object of
            // kind 1, then an undo and a redo. The undo and redo made below as a check are not
            // logged.
            log += "c" + std::to_string(kind) + "k" + std::to_string(object->getObjectKind()) + " ";
            run(command);
            const Bytes next = labelBytes();
            // Undoing and redoing at once ties an error to the command that has just run, not to a
            // later round. The pair leaves the history where it was, so the model needs no update
            // for it.
            doc.history.Undo();
            ASSERT_EQ(labelBytes(), current)
                << "step " << step << " undone at once: " << firstDifference(labelBytes(), current) << "\n"
                << log;
            doc.history.Redo();
            ASSERT_EQ(labelBytes(), next)
                << "step " << step << " redone at once: " << firstDifference(labelBytes(), next) << "\n"
                << log;
            // A step that changed nothing (an order change onto its own place) is still one to undo.
            undoStates.push_back(current);
            current = next;
            // A new step makes the undone ones unreachable, as the history does.
            redoStates.clear();
            // The history drops its oldest step at this limit, so the model drops its front state
            // too; otherwise the counts compared below would part.
            if (undoStates.size() > CCommandHistory::kDocumentSteps)
                undoStates.erase(undoStates.begin());
        }
        ASSERT_EQ(doc.history.GetUndoCount(), undoStates.size()) << "step " << step;
        ASSERT_EQ(labelBytes(), current)
            << "step " << step << ": " << firstDifference(labelBytes(), current) << "\n"
            << log;
    }
}

TEST_F(EditCommandsTest, TurnsOfEveryKindUndoToTheSameBytes) {
    // Grouped directly through the document and not by a command, so the history is still empty.
    // The box and the line are turned only as members of this group.
    group = doc.GroupObjects({box, line1});
    for (LabelObject* object : {text, picture, barcode, frame, dateTime, address, group}) {
        // Each turn is undone before the next, so all the turns start from the same label and the
        // errors of one angle do not add to another's.
        for (int degrees : {90, 180, 270}) {
            const Bytes before = labelBytes();
            run(new CCmdRotation(&doc, object, degrees));
            doc.history.Undo();
            EXPECT_EQ(labelBytes(), before) << "kind " << object->getObjectKind() << " turned to " << degrees
                                            << ": " << firstDifference(labelBytes(), before);
        }
    }
}
