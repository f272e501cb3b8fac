// The postal code page of the text property dialog.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyEdit.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/CTabTextSetupDlg.h"
#include "app/editing/property/ObjectControllerTable.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace proptest;

namespace {

bool runWithPostalPage(const ObjectSelection& selection,
                       const std::function<void(CPropertyDialog&, CTabTextSetupDlg&)>& act) {
    propertyui::setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<CPropertyDialog&>(d);
        auto* page = dialog.findChild<CTabTextSetupDlg*>(QStringLiteral("1550"));
        ASSERT_NE(page, nullptr);
        act(dialog, *page);
    });
    return EditTextObjectProperty(selection);
}

template <typename T> T* control(QWidget& page, int id) {
    return page.findChild<T*>(QString::number(id));
}

struct EnableCase {
    int link;
    int symbology;
    bool symbologyOn;
    bool trackingOn;
};

const EnableCase kEnableCases[] = {
    {0, 0, false, false}, {3, 0, true, false}, {3, 7, true, true}, // USPS Intelligent Mail Barcode
    {3, 6, true, false},                                           // USPS OneCode
    {0, 7, false, false},
};

TEST_F(PropertyUiTest, PostalRowsFollowTheFieldLinkAndSymbology) {
    for (std::size_t i = 0; i < std::size(kEnableCases); ++i) {
        auto t = textObject(10, 10, 100, 40);
        runWithPostalPage({t.get()}, [&](CPropertyDialog& d, CTabTextSetupDlg& page) {
            control<CMyComboBox>(page, 43012)->setCurrentIndex(kEnableCases[i].link);
            control<CMyComboBox>(page, 43025)->setCurrentIndex(kEnableCases[i].symbology);
            EXPECT_EQ(control<CMyComboBox>(page, 43025)->isEnabled(), kEnableCases[i].symbologyOn)
                << "row " << i;
            EXPECT_EQ(control<CMyComboBox>(page, 43014)->isEnabled(), kEnableCases[i].symbologyOn)
                << "row " << i;
            EXPECT_EQ(control<CMyEdit>(page, 43017)->isEnabled(), kEnableCases[i].trackingOn) << "row " << i;
            d.cancelButton()->click();
        });
    }
}

TEST_F(PropertyUiTest, PostalSettingsReachTheText) {
    auto t = textObject(10, 10, 100, 40);
    runWithPostalPage({t.get()}, [](CPropertyDialog& d, CTabTextSetupDlg& page) {
        control<CMyComboBox>(page, 43012)->setCurrentIndex(3);
        control<CMyComboBox>(page, 43025)->setCurrentIndex(7);
        control<CMyComboBox>(page, 43014)->setCurrentIndex(2);
        control<CMyComboBox>(page, 43023)->setCurrentIndex(5);
        auto* mailer = control<CMyEdit>(page, 43017);
        mailer->clear();
        QTest::keyClicks(mailer, QStringLiteral("012345"));
        auto* serial = control<CMyEdit>(page, 43019);
        serial->setText(QStringLiteral("77"));
        QApplication::clipboard()->setText(QStringLiteral("12a"));
        serial->selectAll();
        serial->paste(); // not digits: the previous text comes back
        EXPECT_EQ(serial->text(), QStringLiteral("77"));
        d.okButton()->click();
    });
    const TextProperty& p = textOf(t.get());
    EXPECT_EQ(p.postalFieldLink.view(), u"FLD03");
    EXPECT_EQ(p.postalBarcodeType, 12);
    EXPECT_EQ(p.postalBarcodePosition, 2);
    EXPECT_EQ(p.serviceType, 710);
    EXPECT_EQ(p.mailerId, 12345u);
    EXPECT_EQ(p.mailSerialNumber, 77u);
}

TEST_F(PropertyUiTest, AnUnlistedPostalCodeShowsAsNoneAndIsStoredAsNone) {
    auto t = textObject(10, 10, 100, 40);
    textOf(t.get()).postalBarcodeType = 5;
    runWithPostalPage({t.get()}, [](CPropertyDialog& d, CTabTextSetupDlg& page) {
        EXPECT_EQ(control<CMyComboBox>(page, 43025)->currentIndex(), 0);
        d.okButton()->click();
    });
    EXPECT_EQ(textOf(t.get()).postalBarcodeType, 0);
}

TEST_F(PropertyUiTest, PostalPageOfTwoTextsAppliesNothing) {
    auto a = textObject(10, 10, 100, 40);
    auto b = textObject(10, 60, 100, 40);
    textOf(b.get()).postalFieldLink.assign(u"FLD09");
    runWithPostalPage({a.get(), b.get()}, [](CPropertyDialog& d, CTabTextSetupDlg& page) {
        EXPECT_FALSE(control<CMyComboBox>(page, 43012)->isEnabled());
        d.okButton()->click();
    });
    EXPECT_EQ(textOf(a.get()).postalFieldLink.view(), u"NONE");
    EXPECT_EQ(textOf(b.get()).postalFieldLink.view(), u"FLD09");
}

} // namespace
