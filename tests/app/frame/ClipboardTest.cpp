// Copy, cut and paste of label objects through the clipboard: the round trip with the placement offset and
// new identifiers as one undo step, the object limit, cut only after a good copy, and damaged blocks from
// other programs refused by the reader before anything is read.

#include "ViewEditSupport.h"

#include "app/frame/ObjectClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// Tests copy, cut and paste at two levels: commands sent through the view with the clipboard in
// between, and byte blocks given straight to the reader. Objects are selected as they are added,
// since copy and cut act on the selection. The results are read from the label's root objects, the
// undo count and the number of message boxes shown. Raw bytes can also be set under the objects'
// own data type, so that paste meets damaged data on its usual path.
class ClipboardTest : public ViewEditTest {
protected:
    LabelObject* add(float x, float y, bool selected = true) {
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Illust, x, y, 30, 20, 2);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        CWinLabelObject::from(object.get())->SetSelected(selected);
        return object.get();
    }
    std::size_t count() const { return currentLabel()->root->objects().size(); }
};

void putBlock(const QByteArray& bytes) {
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(objectclipboard::kMimeType, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

TEST_F(ClipboardTest, CopyAndPasteTwiceOffsetsEachCopyAsOneUndoStep) {
    // The clipboard outlives a single test; a block left from an earlier one would keep Paste
    // enabled.
    QGuiApplication::clipboard()->clear();
    LabelObject* a = add(20, 10);
    LabelObject* b = add(100, 40);
    EXPECT_FALSE(enabled(CKBXView::kPasteCommand)) << "nothing of ours on the clipboard";
    ASSERT_TRUE(choose(CKBXView::kCopyCommand));
    EXPECT_TRUE(enabled(CKBXView::kPasteCommand));

    const std::uint32_t before = document->GetCommandHistory()->GetUndoCount();
    ASSERT_TRUE(choose(CKBXView::kPasteCommand));
    ASSERT_EQ(count(), 4u);
    const auto& objects = currentLabel()->root->objects();
    EXPECT_EQ(positionOf(objects[2].get()).x, 30.0f) << "moved off its source by 10";
    EXPECT_EQ(positionOf(objects[2].get()).y, 20.0f);
    EXPECT_EQ(positionOf(objects[3].get()).x, 110.0f);
    EXPECT_NE(objects[2]->id, a->id) << "a pasted object has a new identifier";
    EXPECT_EQ(CKBXDoc::GetSelectedObjects(), (std::vector<LabelObject*>{objects[2].get(), objects[3].get()}))
        << "the pasted objects are the selection";
    EXPECT_EQ(document->GetCommandHistory()->GetUndoCount(), before + 1);

    // The offset grows with each paste of the same copy: 20 + 10 + 10 = 40, so the second copy
    // does not cover the first.
    ASSERT_TRUE(choose(CKBXView::kPasteCommand));
    ASSERT_EQ(count(), 6u);
    EXPECT_EQ(positionOf(currentLabel()->root->objects()[4].get()).x, 40.0f) << "past the first copy";
    // Two undos remove two pastes of two objects each, from 6 back to 2.
    document->OnEditUndo();
    document->OnEditUndo();
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(currentLabel()->root->objects()[1].get(), b);
}

TEST_F(ClipboardTest, CutDeletesWithoutAskingAndPasteKeepsTheObjectLimit) {
    add(20, 10);
    const std::size_t shown = boxes.shown.size();
    ASSERT_TRUE(choose(CKBXView::kCutCommand));
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(boxes.shown.size(), shown) << "cut asks nothing";
    ASSERT_TRUE(choose(CKBXView::kPasteCommand));
    EXPECT_EQ(count(), 1u);

    // The pasted object and these 19 make 20, the most a label takes; the next paste is handled
    // but ends in one message.
    for (int i = 1; i < 20; ++i)
        add(float(5 * i), 60, false);
    ASSERT_EQ(count(), 20u);
    ASSERT_TRUE(choose(CKBXView::kPasteCommand));
    EXPECT_EQ(count(), 20u) << "a full label takes nothing";
    EXPECT_EQ(boxes.shown.size(), shown + 1);
}

TEST_F(ClipboardTest, DamagedBlocksAreRefusedTable) {
    std::vector<std::uint8_t> good;
    LabelObject* a = add(20, 10);
    ASSERT_TRUE(objectclipboard::write({a}, good));
    // Copies the four bytes of v as they lie in memory, so that rows can be built word by word.
    const auto le = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const QByteArray whole(reinterpret_cast<const char*>(good.data()), qsizetype(good.size()));
    struct Row {
        QByteArray block;
        bool ok;
        std::size_t items;
        const char* what;
    };
    // A block is a count, then for each entry a size word, the record and an overhang word; an
    // entry of size 0 is its size word alone. Two rows sit at the 32-bit limit: 0x40000000 times 4
    // and 0xFFFFFFF0 plus 16 both wrap to 0, so a bounds check done in 32 bits could let them
    // pass.
    const Row rows[] = {
        {whole, true, 1, "the block as written"},
        {le(0), true, 0, "no objects"},
        {le(2) + le(0) + le(0), true, 2, "two empty entries"},
        {QByteArray("\x01\x00", 2), false, 0, "shorter than its count"},
        {le(0x40000000), false, 0, "a count beyond the bytes present"},
        {le(1) + le(0xFFFFFFF0u), false, 0, "a record size beyond the bytes present"},
        {whole.left(whole.size() - 2), false, 0, "the overhang word cut off"},
        {le(1) + le(8) + QByteArray(8, '\x7f') + le(0), false, 0, "a record that is no object"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        std::vector<objectclipboard::Item> items;
        const bool ok = objectclipboard::read(reinterpret_cast<const std::uint8_t*>(r.block.constData()),
                                              std::size_t(r.block.size()), false, items);
        EXPECT_EQ(ok, r.ok) << "row " << i << ": " << r.what;
        // A refused block must leave no items behind, even where its count could be read.
        EXPECT_EQ(items.size(), r.items) << "row " << i << ": " << r.what;
    }
    // A damaged block on the clipboard: a message, nothing pasted.
    putBlock(le(1) + le(0xFFFFFFF0u));
    const std::size_t before = count();
    const std::size_t shown = boxes.shown.size();
    ASSERT_TRUE(choose(CKBXView::kPasteCommand));
    EXPECT_EQ(count(), before);
    EXPECT_EQ(boxes.shown.size(), shown + 1);
}
