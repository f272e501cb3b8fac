// The serialization page in the text and barcode property dialogs.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/CTabSerialDlg.h"
#include "app/editing/property/ObjectControllerTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace proptest;

namespace {

// Opens the real text and barcode property dialogs, works the serialization page with simulated
// clicks and keys, and checks the fields and the records left behind. The modal runner is
// installed before the edit function is called; when the dialog comes up, it finds the page by
// object name and passes both to the test's callback. Each callback ends by clicking OK or Cancel,
// and what was stored is read from the object after the edit function has returned.
bool runWithSerialPage(bool (*edit)(const ObjectSelection&), const ObjectSelection& selection,
                       const std::function<void(CPropertyDialog&, CTabSerialDlg&)>& act) {
    // The lambda captures act by reference, so it is good only during this call; the next call
    // replaces it and TearDown clears it.
    propertyui::setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<CPropertyDialog&>(d);
        QApplication::setActiveWindow(&dialog);
        // ASSERT_NE returns from the lambda only: without the page, act is skipped while the
        // caller of the runner carries on.
        auto* page = dialog.findChild<CTabSerialDlg*>(QStringLiteral("1552"));
        ASSERT_NE(page, nullptr);
        act(dialog, *page);
    });
    return edit(selection);
}

// Widgets are named by their id in decimal; findChild needs both the name and the type T to match
// and gives null otherwise.
template <typename T> T* control(QWidget& page, int id) {
    return page.findChild<T*>(QString::number(id));
}

// Clears the field first, since typed keys would otherwise join the number already there. An empty
// text sends no keys, which leaves just the deletion.
void retype(CMyEdit* edit, const QString& text) {
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

struct NumberCase {
    const char* typed;
    const char* shown;
};

// Leading zeros go (007 shows 7), zero becomes 1, and a sixth digit is dropped (123456 shows
// 12345).
const NumberCase kNumberCases[] = {{"007", "7"}, {"0", "1"}, {"123456", "12345"}, {"42", "42"}};

TEST_F(PropertyUiTest, SerialNumbersAreWrittenInTheirPlainForm) {
    for (std::size_t i = 0; i < std::size(kNumberCases); ++i) {
        auto t = textObject(10, 10, 100, 40);
        runWithSerialPage(EditTextObjectProperty, {t.get()}, [&](CPropertyDialog& d, CTabSerialDlg& page) {
            control<QCheckBox>(page, 43050)->click();
            auto* start = control<CMyEdit>(page, 43054);
            retype(start, QString::fromLatin1(kNumberCases[i].typed));
            // Checked while the dialog is still open, so the plain form must appear during typing
            // and not first on OK.
            EXPECT_EQ(start->text(), QString::fromLatin1(kNumberCases[i].shown)) << "row " << i;
            d.cancelButton()->click();
        });
    }
}

TEST_F(PropertyUiTest, SerialControlsFollowTheEnableAndLeadingZeroBoxes) {
    auto t = textObject(10, 10, 100, 40);
    runWithSerialPage(EditTextObjectProperty, {t.get()}, [](CPropertyDialog& d, CTabSerialDlg& page) {
        EXPECT_FALSE(control<QLineEdit>(page, 43052)->isEnabled());
        EXPECT_FALSE(control<QCheckBox>(page, 43058)->isEnabled());
        control<QCheckBox>(page, 43050)->click();
        EXPECT_TRUE(control<QLineEdit>(page, 43052)->isEnabled());
        // The digits field needs two boxes: with serialization on it stays disabled until the
        // leading-zero box is ticked as well.
        EXPECT_FALSE(control<CMyEdit>(page, 43060)->isEnabled());
        control<QCheckBox>(page, 43058)->click();
        EXPECT_TRUE(control<CMyEdit>(page, 43060)->isEnabled());
        d.cancelButton()->click();
    });
}

TEST_F(PropertyUiTest, SerialSettingsReachTheTextOnOk) {
    auto t = textObject(10, 10, 100, 40);
    runWithSerialPage(EditTextObjectProperty, {t.get()}, [](CPropertyDialog& d, CTabSerialDlg& page) {
        control<QCheckBox>(page, 43050)->click();
        QTest::keyClicks(control<QLineEdit>(page, 43052), QStringLiteral("####"));
        retype(control<CMyEdit>(page, 43054), QStringLiteral("100"));
        retype(control<CMyEdit>(page, 43056), QString()); // an empty increment stores 1
        control<QCheckBox>(page, 43058)->click();
        retype(control<CMyEdit>(page, 43060), QStringLiteral("6"));
        d.okButton()->click();
    });
    const TextProperty& p = textOf(t.get());
    EXPECT_EQ(p.serialEnabled, 1);
    EXPECT_EQ(p.serialReplace.view(), u"####");
    EXPECT_EQ(p.serialStart, 100u);
    EXPECT_EQ(p.serialIncrement, 1u);
    EXPECT_EQ(p.serialLeadingZeros, 1);
    EXPECT_EQ(p.serialDigits, 6);
    EXPECT_EQ(p.serialPrompt, 0);
}

TEST_F(PropertyUiTest, SerialPageOfTwoObjectsIsDisabledAndAppliesNothing) {
    auto a = textObject(10, 10, 100, 40);
    auto b = textObject(10, 60, 100, 40);
    // 77 differs from the 1 that a holds, so a page that wrote a's value to both objects would
    // fail the check on b.
    textOf(b.get()).serialStart = 77;
    runWithSerialPage(EditTextObjectProperty, {a.get(), b.get()},
                      [](CPropertyDialog& d, CTabSerialDlg& page) {
                          EXPECT_FALSE(control<QCheckBox>(page, 43050)->isEnabled());
                          d.okButton()->click();
                      });
    EXPECT_EQ(textOf(b.get()).serialStart, 77u);
    EXPECT_EQ(textOf(a.get()).serialStart, 1u);
}

TEST_F(PropertyUiTest, BarcodeSerialDefaultsComeFromTheUserDefault) {
    settings->userDefaults.barcode->serialEnabled = 1;
    settings->userDefaults.barcode->serialStart = 500;
    auto b = barcodeObject(10, 10, 200, 80);
    runWithSerialPage(EditBarcodeObjectProperty, {b.get()}, [](CPropertyDialog& d, CTabSerialDlg&) {
        // Default loads the user default's 500 into the page and OK stores it in b's record; the
        // checks below need both steps.
        d.defaultButton()->click();
        d.okButton()->click();
    });
    const auto* p = dynamic_cast<BarcodeProperty*>(b->property.get());
    EXPECT_EQ(p->serialEnabled, 1);
    EXPECT_EQ(p->serialStart, 500u);
}

} // namespace
