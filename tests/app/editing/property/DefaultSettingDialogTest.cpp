// The default settings dialog: pages per kind, remembered tabs, OK over every kind, Reset of the shown kind.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CTabFontCustomizeDlg.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTabWidget>

using namespace proptest;

namespace {

void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

CMyComboBox* sizeBoxOfTab(CDefaultSettingDialog& dialog, int tab) {
    return dialog.tabControl()->widget(tab)->findChild<CMyComboBox*>(QStringLiteral("45017"));
}

TEST_F(PropertyUiTest, DefaultSettingsOpenOnTheTextFontPageAndRememberTabsPerKind) {
    CDefaultSettingDialog dialog;
    AddDefaultSettingPages(dialog);
    propertyui::setModalRunner([&](QDialog&) {
        EXPECT_EQ(dialog.tabControl()->count(), 3);
        EXPECT_NE(qobject_cast<CTabFontCustomizeDlg*>(dialog.tabControl()->widget(0)), nullptr);
        const QSize first = dialog.size();
        dialog.findChild<QAbstractButton*>(QStringLiteral("45113"))->click(); // barcode
        dialog.tabControl()->setCurrentIndex(2);
        dialog.findChild<QAbstractButton*>(QStringLiteral("45111"))->click(); // text
        EXPECT_EQ(dialog.tabControl()->currentIndex(), 0);
        dialog.findChild<QAbstractButton*>(QStringLiteral("45113"))->click();
        EXPECT_EQ(dialog.tabControl()->currentIndex(), 2);
        dialog.findChild<QAbstractButton*>(QStringLiteral("45116"))->click(); // date-time, never shown
        EXPECT_EQ(dialog.tabControl()->currentIndex(), 0);
        EXPECT_EQ(dialog.tabControl()->count(), 2); // its settings and font pages
        EXPECT_EQ(dialog.size(), first);
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
}

TEST_F(PropertyUiTest, DefaultSettingsOkAppliesThePagesOfEveryKind) {
    CDefaultSettingDialog dialog;
    AddDefaultSettingPages(dialog);
    propertyui::setModalRunner([&](QDialog&) {
        dialog.findChild<QAbstractButton*>(QStringLiteral("45113"))->click();
        dialog.tabControl()->setCurrentIndex(1);
        choose(sizeBoxOfTab(dialog, 1), 0); // 8 points for barcodes
        dialog.findChild<QAbstractButton*>(QStringLiteral("45111"))->click();
        choose(sizeBoxOfTab(dialog, 0), 15); // 72 points for texts
        dialog.okButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(settings->userDefaults.barcode->pointSize, 8);
    EXPECT_EQ(settings->userDefaults.text->pointSize, 72);
    EXPECT_EQ(DefaultSettingsApplying, 0);
}

TEST_F(PropertyUiTest, DefaultSettingsResetReturnsOnlyTheShownKindToTheFactoryDefaults) {
    settings->factoryDefaults.text->pointSize = 11;
    settings->factoryDefaults.barcode->pointSize = 9;
    CDefaultSettingDialog dialog;
    AddDefaultSettingPages(dialog);
    propertyui::setModalRunner([&](QDialog&) {
        choose(sizeBoxOfTab(dialog, 0), 15); // texts 72
        dialog.findChild<QAbstractButton*>(QStringLiteral("45113"))->click();
        choose(sizeBoxOfTab(dialog, 1), 15); // barcodes 72, then reset
        dialog.defaultButton()->click();
        EXPECT_TRUE(dialog.defaultButton()->isEnabled());
        dialog.okButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(messages, std::vector<int>{15311});
    EXPECT_EQ(settings->userDefaults.barcode->pointSize, 9);
    EXPECT_EQ(settings->userDefaults.text->pointSize, 72);
}

} // namespace
