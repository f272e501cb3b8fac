// The format page in the text, barcode and date-time property dialogs: values in, OK, and the object's
// record as expected; undetermined fields of a mixed selection stay each object's own.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/CTabFontCustomizeDlg.h"
#include "app/editing/property/ObjectControllerTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace proptest;

namespace {

bool runWithFontPage(bool (*edit)(const ObjectSelection&), const ObjectSelection& selection,
                     const std::function<void(CPropertyDialog&, CTabFontCustomizeDlg&)>& act) {
    propertyui::setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<CPropertyDialog&>(d);
        QApplication::setActiveWindow(&dialog);
        auto* page = dialog.findChild<CTabFontCustomizeDlg*>(QStringLiteral("2002"));
        ASSERT_NE(page, nullptr);
        act(dialog, *page);
    });
    return edit(selection);
}

CMyComboBox* box(CTabFontCustomizeDlg& page, int id) {
    return page.findChild<CMyComboBox*>(QString::number(id));
}

// Picks the entry as the user does (the box's activated signal).
void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

RefPtr<CWinTextLabelObject> dejaVuText(float y = 0) {
    auto t = textObject(10, y, 100, 40);
    textOf(t.get()).faceName.assign(u"DejaVu Sans");
    textOf(t.get()).fullName.assign(u"DejaVu Sans");
    return t;
}

struct SizeCase {
    const char* typed;
    std::uint16_t stored;
};

// Typed sizes are clamped to 1 .. 144; a size that is no list entry is kept when the box is left.
const SizeCase kSizeCases[] = {{"13", 13}, {"0", 1}, {"500", 144}, {"24", 24}};

TEST_F(PropertyUiTest, TypedPointSizesAreClampedAndKept) {
    for (std::size_t i = 0; i < std::size(kSizeCases); ++i) {
        auto t = dejaVuText();
        runWithFontPage(EditTextObjectProperty, {t.get()},
                        [&](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
                            CMyEdit* edit = box(page, 45017)->edit();
                            edit->setFocus();
                            edit->selectAll();
                            QTest::keyClicks(edit, QString::fromLatin1(kSizeCases[i].typed));
                            d.okButton()->setFocus();
                            d.okButton()->click();
                        });
        EXPECT_EQ(textOf(t.get()).pointSize, kSizeCases[i].stored) << "row " << i;
    }
}

TEST_F(PropertyUiTest, UndeterminedAlignmentKeepsEachObjectsOwnAndAChosenOneAppliesToAll) {
    auto a = dejaVuText(0);
    auto b = dejaVuText(50);
    textOf(a.get()).verticalAlign = 201;
    textOf(b.get()).verticalAlign = 203;
    runWithFontPage(EditTextObjectProperty, {a.get(), b.get()},
                    [](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
                        EXPECT_EQ(box(page, 45027)->currentIndex(), -1);
                        EXPECT_EQ(box(page, 45025)->currentIndex(), 0); // both left
                        choose(box(page, 45021), 2);                    // double underline for both
                        d.okButton()->click();
                    });
    EXPECT_EQ(textOf(a.get()).verticalAlign, 201);
    EXPECT_EQ(textOf(b.get()).verticalAlign, 203);
    EXPECT_EQ(textOf(a.get()).underline, 2);
    EXPECT_EQ(textOf(b.get()).underline, 2);
    ASSERT_EQ(document.commands.size(), 1u);

    runWithFontPage(EditTextObjectProperty, {a.get(), b.get()},
                    [](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
                        choose(box(page, 45027), 1); // centre
                        d.okButton()->click();
                    });
    EXPECT_EQ(textOf(a.get()).verticalAlign, 202);
    EXPECT_EQ(textOf(b.get()).verticalAlign, 202);
}

struct FormatCase {
    int boxId;
    int row;
    std::int32_t TextProperty::*field;
    std::int32_t stored;
};

const FormatCase kFormatCases[] = {
    {45019, 1, &TextProperty::effect, 1},          {45019, 3, &TextProperty::effect, 3},
    {45023, 1, &TextProperty::strikeout, 1},       {45025, 2, &TextProperty::horizontalAlign, 103},
    {45027, 2, &TextProperty::verticalAlign, 203}, {45015, 2, &TextProperty::fontStyle, 2},
    {45015, 1, &TextProperty::fontStyle, 1},
};

TEST_F(PropertyUiTest, ChosenFormatFieldsReachTheTextRecord) {
    for (std::size_t i = 0; i < std::size(kFormatCases); ++i) {
        const FormatCase& c = kFormatCases[i];
        auto t = dejaVuText();
        runWithFontPage(EditTextObjectProperty, {t.get()},
                        [&](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
                            choose(box(page, c.boxId), c.row);
                            d.okButton()->click();
                        });
        EXPECT_EQ(textOf(t.get()).*c.field, c.stored) << "row " << i;
    }
}

TEST_F(PropertyUiTest, ShrinkToFitAndReverseReachTheTextRecord) {
    auto t = dejaVuText();
    runWithFontPage(EditTextObjectProperty, {t.get()}, [](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
        page.findChild<QAbstractButton*>(QStringLiteral("45010"))->click();
        page.findChild<QCheckBox*>(QStringLiteral("45028"))->click();
        d.okButton()->click();
    });
    EXPECT_EQ(textOf(t.get()).textControl, 0);
    EXPECT_EQ(textOf(t.get()).inverse, 1);
}

TEST_F(PropertyUiTest, BarcodeFontPageShowsOnlyTheShortFontAndStoresIt) {
    auto b = barcodeObject(10, 10, 200, 80);
    auto* p = dynamic_cast<BarcodeProperty*>(b->property.get());
    p->faceName.assign(u"DejaVu Sans");
    p->fullName.assign(u"DejaVu Sans");
    runWithFontPage(EditBarcodeObjectProperty, {b.get()}, [](CPropertyDialog& d, CTabFontCustomizeDlg& page) {
        d.tabControl()->setCurrentIndex(1); // after the barcode page
        EXPECT_FALSE(box(page, 45019)->isVisible());
        EXPECT_FALSE(box(page, 45027)->isVisible());
        EXPECT_TRUE(box(page, 45025)->isVisible());
        choose(box(page, 45025), 1);
        choose(box(page, 45017), 9); // 22
        d.okButton()->click();
    });
    EXPECT_EQ(p->horizontalAlign, 102);
    EXPECT_EQ(p->pointSize, 22);
}

TEST_F(PropertyUiTest, DefaultButtonRestoresTheUserDefault) {
    settings->userDefaults.text->pointSize = 20;
    settings->userDefaults.text->effect = 2;
    auto t = dejaVuText();
    runWithFontPage(EditTextObjectProperty, {t.get()}, [](CPropertyDialog& d, CTabFontCustomizeDlg&) {
        d.defaultButton()->click();
        d.okButton()->click();
    });
    EXPECT_EQ(textOf(t.get()).pointSize, 20);
    EXPECT_EQ(textOf(t.get()).effect, 2);
}

TEST_F(PropertyUiTest, WithoutARecordThePageEditsTheUserDefault) {
    CTabFontCustomizeDlg page(nullptr, nullptr);
    page.objectKind = CTabFontCustomizeDlg::kDateTime;
    page.initializeOnce();
    choose(box(page, 45017), 0); // 8
    page.SendMessage(CTabPage::kApplyRequest);
    EXPECT_EQ(settings->userDefaults.dateTime->pointSize, 8);
}

} // namespace

namespace {

// The preview's lines for a 100-pixel text 40 high in a 200 x 60 frame (w = 1): a double line is two lines
// 2w apart (underline) or w + 3w/2 apart (strikethrough); no underline when the text fills the frame.
TEST(FontPreviewLines, DoubleLinesAreTwoLines) {
    using namespace textformat;
    const QRect frame(0, 0, 200, 60);
    const QRect text(50, 10, 100, 40);
    struct Row {
        const char* name;
        std::uint32_t format;
        std::vector<int> tops;
    };
    const Row rows[] = {
        {"none", 0, {}},
        {"single underline at the text's bottom", kUnderline, {49}},
        {"double underline", kDoubleUnderline, {49, 47}},
        {"single strikethrough at the middle", kStrike, {30}},
        {"double strikethrough", kDoubleStrike, {30, 28}},
        {"double both", kDoubleUnderline | kDoubleStrike, {49, 47, 30, 28}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<int> tops;
        for (const QRect& line : fontPreviewLines(frame, text, rows[i].format)) {
            tops.push_back(line.top());
            EXPECT_EQ(line.left(), 50) << i << " " << rows[i].name;
            EXPECT_EQ(line.width(), 100) << i << " " << rows[i].name;
        }
        EXPECT_EQ(tops, rows[i].tops) << i << " " << rows[i].name;
    }
    EXPECT_TRUE(fontPreviewLines(frame, QRect(50, 0, 100, 60), kUnderline).empty())
        << "a text as high as the frame has no underline";
}

} // namespace
