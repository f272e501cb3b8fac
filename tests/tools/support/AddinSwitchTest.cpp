// The add-in switch: the boxes as the add-in keys say, only changed features configured through the
// installer layer (which writes or removes their keys), nothing without the package, and the language
// library and error text by language id.

#include "CImDbDlg.h"
#include "LanguageLibraryTexts.h"

#include "TempRoot.h"
#include "platform/installer/Installer.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Only whether the key opens counts; its values are not looked at.
bool keyExists(const char16_t* key) {
    platform::RegistryKey k;
    return platform::RegistryKey::open(platform::RegistryHive::LocalMachine, key, k) == ERROR_SUCCESS;
}

// The package with Word and Excel installed.
void installPackage() {
    // The features are registered in the order of kAddinApplications, and the tests rely on it:
    // place 0 is Word and place 2 is Excel, in the table as in the lists of states.
    std::vector<platform::InstallerFeature> features;
    for (const AddinApplication& a : kAddinApplications) {
        const bool on = a.boxId == 45200 || a.boxId == 45202;
        features.push_back(
            {a.feature, a.registryKey, on ? platform::INSTALLSTATE_LOCAL : platform::INSTALLSTATE_ABSENT});
    }
    ASSERT_EQ(platform::registerProduct(kAddinProductCode, features), ERROR_SUCCESS);
}

// The dialog's controls carry their ids as object names, so 45200 is looked up as "45200". The
// result is null when there is no such box.
QCheckBox* box(QWidget* dialog, int id) {
    return dialog->findChild<QCheckBox*>(QString::number(id));
}

std::vector<DWORD> featureStates() {
    std::vector<platform::InstallerFeature> features;
    // The ASSERT macros return without a value, so a function that returns one has to use EXPECT.
    EXPECT_EQ(platform::productFeatures(kAddinProductCode, features), ERROR_SUCCESS);
    std::vector<DWORD> states;
    for (const auto& f : features)
        states.push_back(f.state);
    return states;
}

} // namespace

TEST(AddinSwitch, OnlyTheChangedFeaturesAreConfigured) {
    kbxtest::TempRoot root;
    // Another product first: the lookup goes on to the add-in package.
    ASSERT_EQ(platform::registerProduct(u"{00000000-0000-0000-0000-000000000001}", {}), ERROR_SUCCESS);
    installPackage();
    CImDbDlg dialog;
    // The dialog is built after the package is registered, and its states are compared in table
    // order: Word and Excel on, the other two off.
    EXPECT_EQ(dialog.states(), (std::array<int, 4>{1, 0, 1, 0}));
    EXPECT_TRUE(box(&dialog, 45200)->isChecked());
    EXPECT_FALSE(box(&dialog, 45201)->isChecked());
    // An indeterminate box keeps its state; unticking Excel removes only Excel's feature.
    box(&dialog, 45201)->setTristate(true);
    box(&dialog, 45201)->setCheckState(Qt::PartiallyChecked);
    box(&dialog, 45202)->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    // 3 is INSTALLSTATE_LOCAL and 2 is INSTALLSTATE_ABSENT. The package began as 3, 2, 3, 2, and
    // only the third place, Excel, has changed.
    EXPECT_EQ(featureStates(), (std::vector<DWORD>{3, 2, 2, 2}));
    // The registry keys follow the features: Word's is still there and Excel's went with its
    // feature.
    EXPECT_TRUE(keyExists(kAddinApplications[0].registryKey));
    EXPECT_FALSE(keyExists(kAddinApplications[2].registryKey));

    // A second dialog shows that the change was stored and did not live only in the first one's
    // boxes.
    CImDbDlg again;
    EXPECT_EQ(again.states(), (std::array<int, 4>{1, 0, 0, 0}));
    box(&again, 45203)->setChecked(true);
    again.findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(featureStates(), (std::vector<DWORD>{3, 2, 2, 2})) << "Cancel configures nothing";
}

TEST(AddinSwitch, WithoutThePackageOrOfficeNothingChanges) {
    kbxtest::TempRoot root;
    CImDbDlg dialog;
    EXPECT_EQ(dialog.states(), (std::array<int, 4>{0, 0, 0, 0})) << "no Office key: no box ticked";
    box(&dialog, 45200)->setChecked(true);
    // Applied directly, without a click on OK. A ticked box alone must not create the key when no
    // package is registered.
    dialog.ApplyAddinFeatures();
    EXPECT_FALSE(keyExists(kAddinApplications[0].registryKey));
    // The installer layer gives the same answer when asked directly: a feature cannot be
    // configured for a product it does not know.
    EXPECT_EQ(
        platform::MsiConfigureFeatureW(kAddinProductCode, u"MicrosoftWord_x64", platform::INSTALLSTATE_LOCAL),
        platform::ERROR_UNKNOWN_PRODUCT);
    EXPECT_EQ(platform::registerProduct(u"../../etc", {}), ERROR_INVALID_PARAMETER)
        << "codes are braced GUIDs";
}

TEST(AddinSwitch, LanguageLibraryAndErrorText) {
    // 1034 shares the English library and text with 1033, while 3082 has a library of its own. A
    // null text means that only the library name is checked in that row.
    const struct {
        unsigned id;
        const char* library;
        const char16_t* text;
    } rows[] = {
        {1033, "libKbxAppENU.so", u"The files necessary for the application cannot be found."},
        {1034, "libKbxAppENU.so", u"The files necessary for the application cannot be found."},
        {1031, "libKbxAppDEU.so", u"Die für die Anwendung notwendigen Dateien können nicht gefunden werden."},
        {2052, "libKbxAppCNY.so", u"无法找到应用程序所需的文件。"},
        {3082, "libKbxAppESP.so", nullptr}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(languageLibraryFor(rows[i].id), rows[i].library) << "row " << i;
        if (rows[i].text) {
            EXPECT_EQ(missingFilesText(rows[i].id), rows[i].text) << "row " << i;
        }
    }
}

TEST(AddinSwitch, TheDialogSpeaksEachLanguageOfTheLibrariesAndSaysWhenThereIsNothingToSwitch) {
    kbxtest::TempRoot root;
    // English must stay first, because its text is what the other languages are compared with.
    const unsigned languages[] = {1033, 1031, 1036, 1040, 1041, 1043, 1045, 1049, 2052, 2070, 3082};
    QString english;
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        const LanguageLibraryTexts texts(kbxtest::builtBinFolder() / languageLibraryFor(languages[i]));
        ASSERT_TRUE(texts.loaded()) << "row " << i;
        // The dialog is given a pointer to the texts. They are declared before it and so are
        // destroyed after it.
        CImDbDlg dialog(&texts);
        EXPECT_FALSE(dialog.packageInstalled());
        const QLabel* none = dialog.findChild<QLabel*>(QStringLiteral("45212"));
        ASSERT_NE(none, nullptr) << "row " << i << ": the line that says nothing can be switched";
        // The whole group is disabled, so none of the boxes in it can be ticked.
        EXPECT_FALSE(dialog.findChild<QGroupBox*>()->isEnabled()) << "row " << i;
        if (i == 0)
            english = none->text();
        else
            EXPECT_NE(none->text(), english) << "row " << i << ": language " << languages[i];
        // A title is only required to exist here; the exact wording is checked for Chinese below.
        EXPECT_FALSE(dialog.windowTitle().isEmpty()) << "row " << i;
    }
    const LanguageLibraryTexts chinese(kbxtest::builtBinFolder() / languageLibraryFor(2052));
    CImDbDlg dialog(&chinese);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("插件设定"));
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("添加/删除支持对象"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("1"))->text(), QStringLiteral("确定"));

    installPackage();
    // A new dialog is built once the package is registered, as the one above was made without it.
    CImDbDlg installed(&chinese);
    EXPECT_TRUE(installed.packageInstalled());
    // With something to switch, the line is not created at all, rather than hidden.
    EXPECT_EQ(installed.findChild<QLabel*>(QStringLiteral("45212")), nullptr);
}
