#pragma once
// The add-in switch's dialog: one box per Office application, ticked while its add-in is registered; OK
// switches the changed features of the add-in package through the installer layer. Controls carry their ids
// as object names.

#include <QDialog>

#include <array>
#include <string>

class LanguageLibraryTexts;
class QCheckBox;
class QLabel;

class CImDbDlg : public QDialog {
public:
    // The texts come from the language library; without one the English texts are shown.
    explicit CImDbDlg(const LanguageLibraryTexts* texts = nullptr, QWidget* parent = nullptr);

    // Takes the boxes and configures the features whose state changed (only when the package is installed).
    void ApplyAddinFeatures();
    const std::array<int, 4>& states() const { return states_; }
    // Near the lower right corner of the screen, keeping the size.
    void placeNearCorner(const QRect& screen);
    // Whether the add-in package is installed; without it the boxes are disabled and a line says so.
    bool packageInstalled() const { return packageInstalled_; }

private:
    bool packageInstalled_ = false;
    std::array<QCheckBox*, 4> boxes_{};
    std::array<int, 4> states_{};
};

// The add-in package and its four applications (Word, Outlook, Excel, Access).
inline constexpr char16_t kAddinProductCode[] = u"{232D5C8D-1254-4EB8-AD2C-E2197F5DE9AE}";
struct AddinApplication {
    int boxId;
    const char* name;
    const char16_t* registryKey;
    const char16_t* feature;
};
extern const std::array<AddinApplication, 4> kAddinApplications;

// The language library for a language id (the design application's, e.g. "libKbxAppDEU.so"), the language
// id of the locale, and the error text shown when the library is missing.
std::string languageLibraryFor(unsigned languageId);
unsigned systemLanguageId();
std::u16string missingFilesText(unsigned languageId);
// Whether the add-in package is among the installed products.
bool AddinPackageInstalled();
