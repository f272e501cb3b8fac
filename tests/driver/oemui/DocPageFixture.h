#pragma once
// A Document Settings page's surroundings without the sheet: a printer of the driver's model on the built-in
// spooler in a private root, the page state with the model's default device mode, the common dialog's form
// and orientation items, and fakes of the sheet, the core's item update and the message box.

#include "TempRoot.h"

#include "driver/oemui/DocPageHelpers.h"
#include "platform/spooler/Spooler.h"

#include <QCoreApplication>
#include <QWidget>

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace doctest {

class FakeSheet : public IPropSheetSite {
public:
    void Changed(IPropSheetPage*) override { ++changed; }
    void Unchanged(IPropSheetPage*) override {}
    void PressButton(INT button) override { pressed.push_back(button); }
    const WCHAR* Caption() override { return u"Label"; }
    QWidget* Window() override { return nullptr; }
    HANDLE ComPropSheet() override { return reinterpret_cast<HANDLE>(0x51); }
    virtual ~FakeSheet() = default;
    int changed = 0;
    std::vector<INT> pressed;
};

class FakeDriverUi : public IPrintOemDriverUI {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT DrvGetDriverSetting(void*, const char*, void*, DWORD, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT DrvUpgradeRegistrySetting(HANDLE, const char*, const char*) override { return E_NOTIMPL; }
    HRESULT DrvUpdateUISetting(void*, void* item, DWORD, DWORD mode) override {
        updates.push_back({static_cast<OPTITEM*>(item)->DMPubID, static_cast<OPTITEM*>(item)->Sel, mode});
        return S_OK;
    }
    struct Update {
        BYTE pubId;
        LONG sel;
        DWORD mode;
    };
    virtual ~FakeDriverUi() = default;
    std::vector<Update> updates;
};

// The sub-pages' host: counts what they tell it.
class FakeHost : public DocSubPageHost {
public:
    void PresetCustom() override { ++presetCustom; }
    int UpdatePreview() override { return ++preview, 0; }
    int UpdateTreeView() override { return ++tree, 0; }
    int OptionTabChanged(int tab) override { return tabs.push_back(tab), 0; }
    void SheetChanged() override { ++changed; }
    virtual ~FakeHost() = default;
    int presetCustom = 0, preview = 0, tree = 0, changed = 0;
    std::vector<int> tabs;
};

class DocPageFixture {
public:
    DocPageFixture();
    ~DocPageFixture();

    DocPageState state{};
    CommonUiUserData userData{};
    OEMCUIPPARAM block{};
    FakeSheet sheet;
    FakeDriverUi driverUi;
    FakeHost host;
    // Message boxes: the texts shown and the answers given in turn (1 OK when none is left).
    std::vector<std::u16string> boxes;
    std::deque<int> answers;
    // SET_RESULT calls of the sheet function: the page handle given.
    static std::vector<LPARAM> results;

    OPTITEM& formItem() { return items_[1]; }
    OPTITEM& orientationItem() { return items_[0]; }
    // A field of the working copy as stored (little-endian).
    long stored(std::size_t offset, int width, bool isSigned = false) const;
    PROPSHEETPAGEW page();

private:
    kbxtest::TempRoot root_;
    platform::PrinterHandle printer_;
    std::array<OPTITEM, 2> items_{};
    std::array<OPTTYPE, 2> types_{};
    std::array<OPTPARAM, 4> forms_{};
    std::array<OPTPARAM, 2> orientations_{};
    std::array<std::u16string, 4> formNames_;
};

// Input as a user gives it.
void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
void keyClicks(QWidget* widget, const QString& text);
void mouseClick(QWidget* widget, const QPoint& at);

// Lets posted calls run.
inline void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace doctest
