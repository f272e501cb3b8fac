#pragma once
// A printer of the series on the built-in spooler under a private root, the page state of a document sheet
// for it (working device mode from the driver's defaults), and a sheet that records what its pages tell it.

#include "driver/oemui/DocPageState.h"
#include "driver/oemui/FontPageHelpers.h"

#include "CommLib/ModelDefinition.h"
#include "platform/spooler/Spooler.h"

#include "TempRoot.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class QComboBox;

namespace fonttest {

// Selects the item with that data as a user does (the index changes, then the list reports the choice).
void pickItem(QComboBox* list, int data);

inline constexpr char16_t kPrinter[] = u"Font Test";
inline constexpr char16_t kGuid[] = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

class FakeSheet : public IPropSheetSite {
public:
    virtual ~FakeSheet() = default;
    void Changed(IPropSheetPage*) override { ++changed; }
    void Unchanged(IPropSheetPage*) override {}
    void PressButton(INT button) override { pressed.push_back(button); }
    const WCHAR* Caption() override { return u"Font Test Printing Preferences"; }
    QWidget* Window() override { return &window; }
    HANDLE ComPropSheet() override { return this; }

    int changed = 0;
    std::vector<INT> pressed;
    QWidget window;
};

// A model like the served one with other barcode flags and device features.
struct ModelVariant {
    ModelVariant(BYTE barcodeFlags, DWORD featureFlags = 4);
    BarcodeRecord barcode;
    OptionRecord option;
    ModelDefinition model;
};

class FontPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the printer on a port (a file port unless the test gives its emulator's TCP port).
    void addPrinter(int tcpPort = 0);
    // The Font or Watermark page made by its creation function, shown.
    IPropSheetPage* openPage(WORD templateId);
    template <class W> W* control(int id) const {
        return page_ ? page_->Widget()->findChild<W*>(QString::number(id)) : nullptr;
    }
    void closePage();
    // Shows a Font page tree item (56 device fonts, 57 1D, 58 2D, 59 ControlA).
    void showItem(int key);

    std::unique_ptr<kbxtest::TempRoot> root;
    platform::PrinterHandle printer;
    DocPageState state;
    CommonUiUserData userData;
    OEMCUIPPARAM commonParam{};
    FakeSheet sheet;
    QWidget parent;
    PROPSHEETPAGEW description{};
    IPropSheetPage* page_ = nullptr;
    std::vector<int> answers;          // message box answers, first first
    std::vector<std::u16string> shown; // the texts of the boxes shown
};

} // namespace fonttest
