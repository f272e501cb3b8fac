#pragma once
// CDefaultSettingDialog: the properties new objects of each kind receive. The property dialog with a column
// of the seven kinds: choosing one shows that kind's pages, which edit the user defaults; OK applies the
// pages of every kind at once; Reset returns the shown pages to the factory defaults. Unlike the base
// dialog it owns its pages.

#include "app/editing/property/CPropertyDialog.h"

#include <QButtonGroup>

#include <cstdint>
#include <map>
#include <vector>

// 1 while the default settings dialog's OK sends its apply requests (the date-time page reads it).
extern std::int32_t DefaultSettingsApplying;

class CDefaultSettingDialog : public CPropertyDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 2004;
    static constexpr int kFirstKindId = 45111; // 45111 text .. 45117 return address
    static constexpr std::int32_t kBarcodeKey = 3;

    explicit CDefaultSettingDialog(QWidget* owner = nullptr);
    ~CDefaultSettingDialog() override;

    // Takes over the entry's page; key is the kind index + 1 (1 .. 7). 1 when stored.
    int AddPage(const PropertyPageEntry& entry, std::int32_t key);

    bool LayoutPages() override;
    void OnKindChanged(int commandId);
    void OnOK() override;
    void OnCancel() override;
    void SetDefaults() override { Reset(); }
    void Reset();

    // 0 text, 1 image, 2 barcode, 3 drawing, 4 frame, 5 date-time, 6 return address.
    std::int32_t kind = 0;

private:
    bool layoutCurrentKind();

    std::int32_t pagesCreated_ = 0;
    bool firstLayoutFailed_ = false;
    std::map<std::int32_t, std::vector<PropertyPageEntry>> pagesByKind_;
    std::map<std::int32_t, int> rememberedTab_;
    QButtonGroup* kinds_;
};

// The pages of every kind that the default settings dialog shows, each editing the user default.
void AddDefaultSettingPages(CDefaultSettingDialog& dialog);
