// The new label and label settings dialogs in the started application: the type list narrowed by area and
// category, the hidden form of linerless types, the area kept in the profile only on OK, and the settings
// dialog's OK as one undo step that keeps stacked objects apart. The serial start number dialog's edit rules.

#include "ModalSupport.h"
#include "ViewEditSupport.h"

#include "Models/core/Application/KbxLabelType.h"
#include "app/editing/property/CMyEdit.h"
#include "app/frame/CLabelPropertyDlg.h"
#include "app/frame/CNewLabelDlg.h"
#include "app/frame/CSerializationStart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace frametest;

namespace {

// Reads the item data in the order of the box, so comparing the result with an expected vector
// checks the order of the types as well as the set. An empty box gives an empty vector.
std::vector<int> listedIds(const QComboBox* box) {
    std::vector<int> ids;
    for (int i = 0; i < box->count(); ++i)
        ids.push_back(box->itemData(i).toInt());
    return ids;
}

// Stands in for a user's choice: QComboBox does not emit activated when the index is set from
// code, so the signal is emitted by hand after the index is in place, and a handler that reads the
// current item sees the new one.
void pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The label types belong to the application's settings, not to the fixture, so the categories
// changed in SetUp are put back in TearDown; otherwise they would leak into tests that run later.
class LabelDialogsTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // The area is stored outside the dialogs, so a value left by an earlier test would change
        // what the next dialog lists. Tests that need a particular area write it after this.
        WriteProfileString(u"PrintSetting", u"Area", u"");
        // Categories of the delivered types, changed here to cover every rule: 40001 address (1), 46001
        // linerless (17), every other type other (0).
        for (const auto& type : settings()->labelTypeList) {
            // The original category has to be saved before the next statement overwrites it.
            saved.emplace_back(type.get(), type->currentData.category);
            type->currentData.category = type->labelTypeId == 40001 ? 1 : type->labelTypeId == 46001 ? 17 : 0;
        }
    }
    void TearDown() override {
        // Runs before the base class tears down, because saved holds plain pointers that do not
        // keep the types alive.
        for (auto& [type, category] : saved)
            type->currentData.category = category;
        ViewEditTest::TearDown();
    }
    std::vector<std::pair<KBXLabelType*, std::uint8_t>> saved;
};

// Each row computes its expected list from a predicate over the settings' types instead of fixed
// ids, so the test follows the delivered type list.
TEST_F(LabelDialogsTest, AreaAndCategoryNarrowTheTypeList) {
    // The two areas overlap: 48005 and 48006 satisfy both predicates, 49001-49005 only japan, and
    // an id such as 40001 only europe.
    const auto japan = [](int id) { return id == 48005 || id == 48006 || (id >= 49001 && id <= 49005); };
    const auto europe = [](int id) { return id < 49001 || id > 49005; };
    struct Row {
        int currentSeries;
        int area;     // position in the area box
        int category; // item data
        // Receives the category as SetUp changed it, not the delivered one.
        std::function<bool(int id, int category)> listed;
        const char* why;
    };
    // The mask test leaves out linerless types: 17 is 0x11, and 0x11 & 0xF0 is 0x10, while
    // categories 0 and 1 give 0. The entry for other types carries item data 5, although the types
    // it lists have category 0.
    const Row rows[] = {
        {0, 0, 0, [](int, int c) { return (c & 0xF0) == 0; },
         "all types but linerless below the current series"},
        {1, 0, 0, [](int, int) { return true; }, "the current series lists every type under all"},
        {0, 2, 0, [&](int id, int c) { return japan(id) && (c & 0xF0) == 0; },
         "Japan lists 48005, 48006 and 49001-49005 only"},
        {0, 1, 0, [&](int id, int c) { return europe(id) && (c & 0xF0) == 0; },
         "Europe and the Americas: all but 49001-49005"},
        {0, 0, 1, [](int, int c) { return c == 1; }, "address"},
        {0, 0, 5, [](int, int c) { return c == 0; }, "other keeps category 0"},
        {1, 0, 17, [](int, int c) { return c == 17; }, "linerless"},
        {0, 2, 1, [&](int id, int c) { return japan(id) && c == 1; }, "no address type in Japan"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        CNewLabelDlg dialog;
        // Set before OnInitDialog, since the entries of the category box depend on it, as the last
        // check of the loop shows.
        dialog.m_bCurrentSeries = r.currentSeries;
        ASSERT_TRUE(dialog.OnInitDialog());
        pick(dialog.areaBox(), r.area);
        // The category is looked up by its item data because the linerless entry is not in every
        // dialog, so positions are not a reliable key. findData gives -1 for a missing entry, and
        // the assertion stops the test before that index is picked.
        const int category = dialog.categoryBox()->findData(r.category);
        ASSERT_GE(category, 0) << "row " << i;
        pick(dialog.categoryBox(), category);
        // In the settings manager's order.
        std::vector<int> expected;
        // In the last row nothing is expected: 40001 is the one type with category 1 and it is
        // outside Japan. That row therefore covers the disabled OK button.
        for (const auto& type : settings()->labelTypeList)
            if (r.listed(int(type->labelTypeId), type->currentData.category))
                expected.push_back(int(type->labelTypeId));
        EXPECT_EQ(listedIds(dialog.labelTypeBox()), expected) << "row " << i << ": " << r.why;
        EXPECT_EQ(dialog.okButton()->isEnabled(), !expected.empty())
            << "row " << i << ": OK only with a type";
        EXPECT_EQ(dialog.categoryBox()->findData(17) >= 0, r.currentSeries == 1)
            << "row " << i << ": the linerless entry only for the current series";
    }
}

TEST_F(LabelDialogsTest, NewLabelLinerlessTypeHidesTheFormAndStoresNormal) {
    CNewLabelDlg dialog;
    // Needed for 46001 to be in the type list; below the current series linerless types are left
    // out and findData would not find it.
    dialog.m_bCurrentSeries = 1;
    ASSERT_TRUE(dialog.OnInitDialog());
    // A child of a dialog that was never shown reports isVisible() as false, so without this the
    // check on the group box would pass whatever the dialog did.
    dialog.show();
    // Folded is chosen first so that the normal form stored at the end must come from the
    // linerless type and not from the radio button.
    dialog.findChild<QRadioButton*>(QStringLiteral("41009"))->setChecked(true); // folded
    dialog.findChild<QRadioButton*>(QStringLiteral("41006"))->setChecked(true); // portrait
    pick(dialog.labelTypeBox(), dialog.labelTypeBox()->findData(46001));
    EXPECT_FALSE(dialog.findChild<QGroupBox*>(QStringLiteral("41007"))->isVisible());
    dialog.OnClickedOk();
    EXPECT_EQ(dialog.m_nLabelTypeId, 46001);
    EXPECT_EQ(dialog.m_nFormChoice, 1201) << "a linerless type has no folded form";
    // The portrait choice made above survives; the linerless type overrides the form but not the
    // orientation.
    EXPECT_EQ(dialog.m_nOrientationChoice, 1102);
    // The default differs from the expected value, so a key that was never written fails the
    // check.
    EXPECT_EQ(GetProfileString(u"PrintSetting", u"Area", u"none"), u"all");
}

TEST_F(LabelDialogsTest, CancelKeepsTheProfileArea) {
    WriteProfileString(u"PrintSetting", u"Area", u"jp");
    CNewLabelDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.areaBox()->currentIndex(), 2);
    // Moves away from the stored area first, so that Cancel has a change to drop.
    pick(dialog.areaBox(), 1);
    dialog.OnClickedCancel();
    EXPECT_EQ(GetProfileString(u"PrintSetting", u"Area", u""), u"jp");
}

TEST_F(LabelDialogsTest, SettingsWidenTheAreaForTheLabelsOwnType) {
    WriteProfileString(u"PrintSetting", u"Area", u"jp");
    // Written straight into the label, without a command, to set up a type that the stored area
    // would hide.
    currentLabel()->labelProperty.labelTypeId = 40001;
    CLabelPropertyDlg dialog;
    dialog.m_pDoc = document;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.areaBox()->currentIndex(), 0) << "40001 is not listed in Japan";
    EXPECT_EQ(dialog.labelTypeBox()->currentData().toInt(), 40001);
}

TEST_F(LabelDialogsTest, SettingsOkIsOneUndoStepAndStaggersStackedObjects) {
    // The references keep the objects reachable for the position checks after the dialog and after
    // the undo. All three start at the same place, 50, 40.
    std::vector<RefPtr<LabelObject>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(makeObject(LabelObjectKind::Illust, 50, 40, 20, 20, 2));
        ASSERT_EQ(document->InsertObject(objects.back().get(), -1, true), 1);
    }
    // Drops the three insertions from the history, so the count of 1 below can come only from the
    // dialog's OK.
    document->GetCommandHistory()->ClearAll();
    // Registered before the command is chosen, because the modal dialog holds up choose() until
    // the handler has clicked its button.
    whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("1011"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("41415")), Qt::LeftButton);
    });
    ASSERT_TRUE(choose(CKBXDoc::kCommandLabelSettings));
    EXPECT_EQ(undoCount(), 1u) << "the property and every move are one step";
    // Each object is shifted by 10 in both directions for every object above it: the bottom one
    // has two above, so 50 - 20 = 30 and 40 - 20 = 20.
    const FloatPair expected[] = {{30, 20}, {40, 30}, {50, 40}}; // bottom to top; the top one stays
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(positionOf(objects[i].get()).x, expected[i].x) << "object " << i;
        EXPECT_EQ(positionOf(objects[i].get()).y, expected[i].y) << "object " << i;
    }
    document->OnEditUndo();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(positionOf(objects[i].get()).x, 50.0f) << "object " << i << " back in one undo";
}

// Label Settings OK with another label type, then Undo: an object that covered the label, which the change
// moved and cut to the new label, comes back exactly as it was.
TEST_F(LabelDialogsTest, UndoOfALabelTypeChangeBringsEveryObjectBackWhole) {
    struct Row {
        std::int32_t kind;
        int typeId;
    };
    const Row rows[] = {{LabelObjectKind::Frame, 40001},
                        {LabelObjectKind::Frame, 45401},
                        {LabelObjectKind::Illust, 40001},
                        {LabelObjectKind::Text, 40001}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + " to type " + std::to_string(row.typeId));
        // A new document for each row, so the label type set by the previous row does not decide
        // the size read next.
        ASSERT_TRUE(document->OnNewDocument());
        const QSize size = view->labelPixels();
        // Placed at 0, 0 with the full pixel size of the label, so that it covers the label
        // exactly.
        RefPtr<LabelObject> object = makeObject(row.kind, 0, 0, float(size.width()), float(size.height()), 2);
        ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
        if (CWinLabelObject* drawing = CWinLabelObject::from(object.get()))
            drawing->SetSize(float(size.width()), float(size.height()), 1.0f);
        // Taken after SetSize and read through the same calls at scale 1.0 as the values after the
        // undo, which allows an exact comparison of the floats.
        FloatPair before, beforeSize;
        CWinLabelObject::from(object.get())->GetPosition(before, 1.0f);
        CWinLabelObject::from(object.get())->GetSize(beforeSize, 1.0f);
        // Capturing row by reference is fine here: the handler runs inside choose(), within the
        // same pass of the loop.
        whenModal([&row](QWidget* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("41403"));
            ASSERT_NE(types, nullptr);
            const int index = types->findData(row.typeId);
            ASSERT_GE(index, 0);
            pick(types, index);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("41415")), Qt::LeftButton);
        });
        ASSERT_TRUE(choose(CKBXDoc::kCommandLabelSettings));
        // Proves that the type did change; otherwise the comparison after the undo would hold with
        // nothing having happened.
        ASSERT_EQ(currentLabel()->labelTypeId, std::uint32_t(row.typeId));
        document->OnEditUndo();
        FloatPair after, afterSize;
        CWinLabelObject::from(object.get())->GetPosition(after, 1.0f);
        CWinLabelObject::from(object.get())->GetSize(afterSize, 1.0f);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(afterSize.x, beforeSize.x) << "the width";
        EXPECT_EQ(afterSize.y, beforeSize.y) << "the height";
    }
}

// Needs no document or view: the dialog works on a property handed to it by pointer, and OK writes
// the number back through that pointer.
TEST(SerializationStart, TheEditKeepsAWholeNumberFrom1) {
    struct Row {
        const char* typed;
        QString shown;
        std::uint32_t stored;
    };
    const Row rows[] = {
        {"0", QStringLiteral("1"), 1},              // 0 becomes 1 while typing
        {"07", QStringLiteral("7"), 7},             // the leading zero goes
        {"", QString(), 1},                         // OK with nothing stores 1
        {"123456", QStringLiteral("12345"), 12345}, // five digits at most
        {"4a2", QStringLiteral("42"), 42},          // digits only
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        TextProperty property;
        // 3 is not among the stored results of the rows, so a property that OK failed to write
        // would be noticed.
        property.serialStart = 3;
        CSerializationStart dialog;
        dialog.m_pProperty = &property;
        dialog.m_nKind = CSerializationStart::kText;
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(dialog.m_editStart->text(), QStringLiteral("3")) << "row " << i;
        dialog.m_editStart->clear();
        // Sent as single key presses rather than set as text, so the rules of the edit act on each
        // character in turn, as in 4a2, where the letter is dropped.
        QTest::keyClicks(dialog.m_editStart, QString::fromLatin1(rows[i].typed));
        EXPECT_EQ(dialog.m_editStart->text(), rows[i].shown) << "row " << i;
        dialog.OnClickedOk();
        EXPECT_EQ(property.serialStart, rows[i].stored) << "row " << i;
    }
    BarcodeProperty barcode;
    barcode.serialStart = 9;
    CSerializationStart cancelled;
    cancelled.m_pProperty = &barcode;
    // The kind has to match the type of the property that m_pProperty points to, here a barcode
    // instead of a text.
    cancelled.m_nKind = CSerializationStart::kBarcode;
    ASSERT_TRUE(cancelled.OnInitDialog());
    QTest::keyClicks(cancelled.m_editStart, QStringLiteral("5"));
    cancelled.OnClickedCancel();
    EXPECT_EQ(barcode.serialStart, 9u) << "Cancel changes nothing";
}

} // namespace

namespace {

// What a print run asks through the application: the barcode error question with its box, the serial start.
TEST_F(LabelDialogsTest, PrintRunQuestionsComeFromTheirDialogs) {
    // The handler both ticks the box and answers, so one call shows that the answer comes back as
    // the return value and the box through the reference argument.
    whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("170"));
        dialog->findChild<QCheckBox*>(QStringLiteral("40462"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("40463")), Qt::LeftButton); // Yes
    });
    bool dontShowAgain = false;
    EXPECT_TRUE(app().printUi().askBarcodeError(dontShowAgain));
    EXPECT_TRUE(dontShowAgain);

    whenModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("40464")), Qt::LeftButton); // No
    });
    // dontShowAgain is still true from the first question; with the box left alone the call must
    // set it to false, not just leave it.
    EXPECT_FALSE(app().printUi().askBarcodeError(dontShowAgain));
    EXPECT_FALSE(dontShowAgain);

    BarcodeProperty barcode;
    barcode.serialStart = 4;
    whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("169"));
        auto* edit = dialog->findChild<CMyEdit*>(QStringLiteral("40460"));
        // Selects the 4 already shown, so that the typed digits replace it and the result is 77
        // instead of a number that still contains the 4.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("77"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    EXPECT_TRUE(app().printUi().askSerialStart(barcode));
    EXPECT_EQ(barcode.serialStart, 77u);
    // Uses the same property again, now at 77, to show that the cancelled question returns false
    // and leaves the stored number as it was.
    whenModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    EXPECT_FALSE(app().printUi().askSerialStart(barcode)) << "Cancel stops the run";
    EXPECT_EQ(barcode.serialStart, 77u);
}

} // namespace
