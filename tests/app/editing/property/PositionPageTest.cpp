// The alignment page inside the property dialogs of the controllers: what it shows, what typing, the
// alignment and rotation buttons and leaving a field do, and the one edit a confirmed dialog records.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/CTabPositionDlg.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/lang/LanguageLibrary.h"

#include "TempRoot.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>

using namespace proptest;

namespace {

// Runs the kind's property dialog with the page handed to act, which then presses OK (or not).
bool runWithPage(bool (*edit)(const ObjectSelection&), const ObjectSelection& selection,
                 const std::function<void(CPropertyDialog&, CTabPositionDlg&)>& act) {
    propertyui::setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<CPropertyDialog&>(d);
        // Focus changes (leaving a field) need the dialog active.
        QApplication::setActiveWindow(&dialog);
        auto* page = dialog.findChild<CTabPositionDlg*>(QStringLiteral("1850"));
        ASSERT_NE(page, nullptr);
        act(dialog, *page);
    });
    return edit(selection);
}

void pressOk(CPropertyDialog& dialog) {
    dialog.okButton()->click();
}

void typeInto(CMyEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

struct UnitCase {
    std::int32_t displayUnit;
    const char* horizontal;
    const char* vertical;
    const char* unitText;
};

// The object at 10, 20 within the print area, which lies at 24, 24 on the label: (24 + 10) / 96 inch.
const UnitCase kUnitCases[] = {
    {1, "9.0", "11.6", "mm"},
    {2, "0.35", "0.46", "inch"},
};

TEST_F(PropertyUiTest, PositionShownInTheDisplayUnitFromTheLabelEdge) {
    for (std::size_t i = 0; i < std::size(kUnitCases); ++i) {
        settings->factorySettings.displayUnit = kUnitCases[i].displayUnit;
        auto text = textObject(10, 20, 100, 50);
        runWithPage(EditTextObjectProperty, {text.get()}, [&](CPropertyDialog&, CTabPositionDlg& page) {
            EXPECT_EQ(page.horizontalEdit()->text(), QString::fromLatin1(kUnitCases[i].horizontal))
                << "row " << i;
            EXPECT_EQ(page.verticalEdit()->text(), QString::fromLatin1(kUnitCases[i].vertical))
                << "row " << i;
            EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("44003"))->text(),
                      QString::fromLatin1(kUnitCases[i].unitText))
                << "row " << i;
        });
    }
}

struct TypingCase {
    std::int32_t displayUnit;
    const char* typed;
    const char* kept;
};

// Millimetres take one decimal, inches two; the minus sign is the field's own filter's to refuse.
const TypingCase kTypingCases[] = {
    {1, "12.34", "12.3"},
    {2, "1.234", "1.23"},
    {1, "-5", "5"},
    {1, "1a2", "12"},
};

TEST_F(PropertyUiTest, PositionFieldsRefuseWhatTheirUnitCannotShow) {
    for (std::size_t i = 0; i < std::size(kTypingCases); ++i) {
        settings->factorySettings.displayUnit = kTypingCases[i].displayUnit;
        auto text = textObject(10, 20, 100, 50);
        runWithPage(EditTextObjectProperty, {text.get()}, [&](CPropertyDialog&, CTabPositionDlg& page) {
            typeInto(page.horizontalEdit(), QString::fromLatin1(kTypingCases[i].typed));
            EXPECT_EQ(page.horizontalEdit()->text(), QString::fromLatin1(kTypingCases[i].kept))
                << "row " << i;
        });
    }
}

TEST_F(PropertyUiTest, OneOkRecordsOneEditWithTheTypedPositionAndTheChosenTurn) {
    auto text = textObject(10, 20, 100, 50);
    textOf(text.get()).pointSize = 9;
    const bool confirmed =
        runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
            typeInto(page.horizontalEdit(), QStringLiteral("20.0"));
            page.verticalEdit()->setFocus();
            page.findChild<QPushButton*>(QStringLiteral("44016"))->click(); // 180: no width-height swap
            pressOk(d);
        });
    EXPECT_TRUE(confirmed);
    ASSERT_EQ(document.commands.size(), 1u);
    const TextProperty& p = textOf(text.get());
    EXPECT_NEAR(p.x, 20 * 96 / 25.4 - 24, 0.01);
    EXPECT_NEAR(p.y, 20, 0.01);
    EXPECT_EQ(p.rotation, 180);
    EXPECT_EQ(text->width, 100);
    EXPECT_EQ(p.pointSize, 9);
    // One undo step puts everything back.
    document.undoLast();
    EXPECT_EQ(textOf(text.get()).x, 10);
    EXPECT_EQ(textOf(text.get()).rotation, 0);
    document.redoLast();
    EXPECT_EQ(textOf(text.get()).rotation, 180);
}

// With the English library loaded, the six alignment and four rotation buttons show their pictures.
TEST_F(PropertyUiTest, AlignmentAndRotationButtonsShowTheirPictures) {
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), DWORD(ERROR_SUCCESS));
    setResourceLibrary(&english);
    auto text = textObject(10, 20, 100, 50);
    runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
        for (const int id : {44007, 44008, 44009, 44010, 44011, 44012, 44014, 44015, 44016, 44017}) {
            auto* button = page.findChild<QPushButton*>(QString::number(id));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_FALSE(button->icon().isNull()) << "button " << id;
        }
        d.cancelButton()->click();
    });
    setResourceLibrary(nullptr);
}

TEST_F(PropertyUiTest, CancelRecordsNothing) {
    auto text = textObject(10, 20, 100, 50);
    EXPECT_FALSE(runWithPage(EditTextObjectProperty, {text.get()},
                             [](CPropertyDialog& d, CTabPositionDlg&) { d.cancelButton()->click(); }));
    EXPECT_TRUE(document.commands.empty());
}

TEST_F(PropertyUiTest, WithoutADocumentAConfirmedDialogChangesNothing) {
    setActiveEditDocumentProvider(nullptr);
    auto text = textObject(10, 20, 100, 50);
    EXPECT_TRUE(
        runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
            page.findChild<QPushButton*>(QStringLiteral("44015"))->click();
            pressOk(d);
        }));
    EXPECT_EQ(textOf(text.get()).rotation, 0);
}

TEST_F(PropertyUiTest, QuarterTurnSwapsTheBoxAboutItsCentre) {
    auto text = textObject(10, 20, 100, 50);
    runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
        page.findChild<QPushButton*>(QStringLiteral("44015"))->click();
        // x + 50 - 25, y + 25 - 50, shown from the label edge.
        EXPECT_EQ(page.horizontalEdit()->text(), QString::asprintf("%.1f", (24 + 35) / 96.0 * 25.4));
        EXPECT_EQ(page.verticalEdit()->text(), QString::asprintf("%.1f", (24 - 5) / 96.0 * 25.4));
        // 90 to 270 is no change between upright and sideways.
        page.findChild<QPushButton*>(QStringLiteral("44017"))->click();
        EXPECT_NEAR(page.positionX, 35, 0.01);
        pressOk(d);
    });
    EXPECT_EQ(textOf(text.get()).rotation, 270);
    EXPECT_EQ(text->width, 50);
    EXPECT_EQ(text->height, 100);
}

struct AlignCase {
    int button;
    float x, y; // expected, within the print area of 336 x 144
};

const AlignCase kAlignCases[] = {
    {44007, 10, 0}, {44009, 10, 72 - 25},  {44008, 10, 144 - 50},
    {44010, 0, 20}, {44012, 168 - 50, 20}, {44011, 336 - 100, 20},
};

TEST_F(PropertyUiTest, AlignmentButtonsPlaceTheObjectInThePrintArea) {
    for (std::size_t i = 0; i < std::size(kAlignCases); ++i) {
        auto text = textObject(10, 20, 100, 50);
        runWithPage(EditTextObjectProperty, {text.get()}, [&](CPropertyDialog& d, CTabPositionDlg& page) {
            page.findChild<QPushButton*>(QString::number(kAlignCases[i].button))->click();
            pressOk(d);
        });
        // The other axis is read back from its field, to the field's tenth of a millimetre.
        EXPECT_NEAR(textOf(text.get()).x, kAlignCases[i].x, 0.2) << "row " << i;
        EXPECT_NEAR(textOf(text.get()).y, kAlignCases[i].y, 0.2) << "row " << i;
    }
}

TEST_F(PropertyUiTest, AnObjectWiderThanThePrintAreaGoesToItsLeftEdgeWhenEdited) {
    auto text = textObject(10, 20, 400, 50);
    runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
        page.findChild<QPushButton*>(QStringLiteral("44011"))->click();
        EXPECT_NEAR(page.positionX, 336 - 400, 0.01);
        typeInto(page.horizontalEdit(), QStringLiteral("30"));
        page.verticalEdit()->setFocus(); // leaving the field clamps it
        EXPECT_EQ(page.horizontalEdit()->text(), QStringLiteral("6.3"));
        pressOk(d);
    });
    EXPECT_NEAR(textOf(text.get()).x, 6.3 * 96 / 25.4 - 24, 0.05);
}

TEST_F(PropertyUiTest, SeveralObjectsKeepTheirPositionsAndOnlyAChosenTurnApplies) {
    auto a = textObject(10, 20, 100, 50, 0);
    auto b = textObject(200, 30, 60, 40, 90);
    auto c = textObject(100, 80, 60, 40, 90);
    runWithPage(EditTextObjectProperty, {a.get(), b.get(), c.get()},
                [](CPropertyDialog& d, CTabPositionDlg& page) {
                    EXPECT_FALSE(page.findChild<QGroupBox*>(QStringLiteral("44000"))->isEnabled());
                    EXPECT_EQ(page.rotationIndex, -1);
                    EXPECT_FALSE(d.defaultButton()->isEnabled());
                    pressOk(d);
                });
    ASSERT_EQ(document.commands.size(), 1u);
    EXPECT_EQ(textOf(a.get()).rotation, 0);
    EXPECT_EQ(textOf(b.get()).rotation, 90);
    EXPECT_EQ(textOf(b.get()).x, 200);
    for (const auto& step : document.commands.front()->steps())
        EXPECT_FALSE(step.rotate || step.move);

    runWithPage(EditTextObjectProperty, {a.get(), b.get(), c.get()},
                [](CPropertyDialog& d, CTabPositionDlg& page) {
                    page.findChild<QPushButton*>(QStringLiteral("44016"))->click();
                    pressOk(d);
                });
    ASSERT_EQ(document.commands.size(), 2u);
    for (auto* o : {a.get(), b.get(), c.get()})
        EXPECT_EQ(textOf(o).rotation, 180);
    document.undoLast();
    EXPECT_EQ(textOf(a.get()).rotation, 0);
    EXPECT_EQ(textOf(c.get()).rotation, 90);
}

TEST_F(PropertyUiTest, MixedSelectionKeepsTheFieldsInWhichTheObjectsDiffer) {
    auto a = barcodeObject(10, 20, 100, 50);
    auto b = barcodeObject(10, 90, 100, 50);
    dynamic_cast<BarcodeProperty*>(a->property.get())->pointSize = 8;
    dynamic_cast<BarcodeProperty*>(b->property.get())->pointSize = 14;
    dynamic_cast<BarcodeProperty*>(b->property.get())->data.assign(u"B-DATA");
    runWithPage(EditBarcodeObjectProperty, {a.get(), b.get()},
                [](CPropertyDialog& d, CTabPositionDlg&) { pressOk(d); });
    ASSERT_EQ(document.commands.size(), 1u);
    EXPECT_EQ(dynamic_cast<BarcodeProperty*>(a->property.get())->pointSize, 8);
    EXPECT_EQ(dynamic_cast<BarcodeProperty*>(b->property.get())->pointSize, 14);
    EXPECT_EQ(dynamic_cast<BarcodeProperty*>(b->property.get())->data.view(), u"B-DATA");
    EXPECT_EQ(dynamic_cast<BarcodeProperty*>(b->property.get())->y, 90);
}

TEST_F(PropertyUiTest, GroupsTurnTogetherAndOnlyTheLeadTakesThePagePosition) {
    auto m1 = textObject(10, 20, 40, 20);
    auto m2 = textObject(60, 20, 40, 20);
    std::vector<LabelObject*> members1{m1.get()}, members2{m2.get()};
    auto g1 = RefPtr<CWinGroupLabelObject>::adopt(new CWinGroupLabelObject(&members1));
    auto g2 = RefPtr<CWinGroupLabelObject>::adopt(new CWinGroupLabelObject(&members2));
    for (auto* g : {g1.get(), g2.get()})
        if (!g->property)
            g->property = std::make_unique<CommonProperty>();
    const float g2x = g2->property->x;
    runWithPage(EditGroupObjectProperty, {g1.get(), g2.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
        EXPECT_FALSE(d.defaultButton()->isVisible());
        page.findChild<QPushButton*>(QStringLiteral("44016"))->click();
        pressOk(d);
    });
    ASSERT_EQ(document.commands.size(), 1u);
    EXPECT_EQ(g1->property->rotation, 180);
    EXPECT_EQ(g2->property->rotation, 180);
    EXPECT_NEAR(g2->property->x, g2x, 0.01);
}

} // namespace

namespace {

TEST_F(PropertyUiTest, EnterInAPageFieldPressesOk) {
    auto text = textObject(10, 20, 100, 50);
    EXPECT_TRUE(
        runWithPage(EditTextObjectProperty, {text.get()}, [](CPropertyDialog& d, CTabPositionDlg& page) {
            page.horizontalEdit()->setFocus();
            QTest::keyClick(page.horizontalEdit(), Qt::Key_Return);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }));
    EXPECT_EQ(document.commands.size(), 1u);
}

} // namespace
