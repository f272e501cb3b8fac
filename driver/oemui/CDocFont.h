#pragma once
// The Font page (template 119): a preview, a splitter and a tree of four items on the left, and in the
// group box 1133 the sub-dialog of the chosen item (device fonts, 1D barcodes, 2D barcodes, ControlA), or
// the note when device fonts cannot be used with the current settings.

#include "FontSubDialog.h"

class CDlg1DBarcode;
class CDlg2DBarcode;
class CDlgQRMControlA;
class CMyPreview;
class CMySpriter;
class CMyTreeView;
class QGroupBox;

class CDocFont : public QWidget, public IPropSheetPage {
public:
    enum SubDialog { kDeviceFont, kBarcode1D, kBarcode2D, kControlA, kNote, kSubDialogs };

    CDocFont(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
    // 0, or 101 (no page state, printer name or model) or 202 (printer information) which cancel the sheet.
    DWORD onInitDialog();

    QWidget* Widget() override { return this; }
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LONG OnApply() override;
    void OnReset() override {}
    void Release() override;

    DWORD Disp_SelectedPage(int key);
    void Update_DispPage(unsigned index);
    DWORD Update_Preview();
    void Save_SubDialogs();
    void onApply();

    unsigned selectedItem() const { return selected_; }
    QWidget* subDialog(SubDialog which) const { return subs_[which]; }
    // The picture the preview shows: 257 with usable device fonts, else 258.
    std::uint32_t previewPicture() const { return previewId_; }

protected:
    bool event(QEvent* e) override;

private:
    void fitSubDialogs();
    void buildTree();

    IPropSheetSite* sheet_;
    const PROPSHEETPAGEW* page_;
    FontPageLink link_;
    CMyPreview* preview_ = nullptr;
    CMySpriter* splitter_ = nullptr;
    CMyTreeView* tree_ = nullptr;
    QGroupBox* group_ = nullptr;
    QWidget* subs_[kSubDialogs] = {};
    unsigned selected_ = 0;
    std::uint32_t previewId_ = 0;
};
