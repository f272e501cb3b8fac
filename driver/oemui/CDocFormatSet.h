#pragma once
// The Document Settings page (template 118): the preview, splitter and settings tree on the left, the
// paper preset and one of three sub-pages on the right. The page object keeps the tree and the preview in
// step with the working device mode, the preset with the common dialog's form and orientation, and reports
// Apply to the sheet.

#include "DocPageHelpers.h"

#include <QWidget>

#include <memory>

class CDlgCutMark;
class CDlgDocument;
class CDlgGeneral;
class CMyComboBox;
class CMyPreview;
class CMySpriter;
class CMyTreeView;
class CMyDibSection2;
class DocSettingsPage;
class QGroupBox;

class CDocFormatSet : public DocSubPageHost {
public:
    static constexpr int kPresetBox = 1058, kGroupBox = 1061, kPreview = 1047, kSplitter = 1287, kTree = 1050;

    CDocFormatSet(DocSettingsPage* page, DocPageState* state);
    virtual ~CDocFormatSet();

    int onInitDialog();
    void onApply();
    int onCmbSelChange(int id);
    int Update_CommOrientaition();
    int Get_PaperSizeIndxFromPreset();
    void Update_CommPaperSize();
    int Disp_ConfirmMsg();
    void PresetCustom() override;
    void Check_CommPaperSize();
    int Disp_SelectedPage(int key);
    int Update_Preview();
    int Update_TreeView();
    // The picture Update_Preview hands the preview (tests read it from the preview).
    int ComposePreview(CMyDibSection2* canvas);

    // The page's notifications and messages.
    BOOL OnSetActive();
    void OnKillActive();
    void SetSplitterPos(unsigned wParam);
    int OnOptionTabChanged(int tab);
    int OptionTabChanged(int tab) override { return OnOptionTabChanged(tab); }
    int UpdatePreview() override;
    int UpdateTreeView() override;
    void SheetChanged() override;
    // The command of the Option settings' Edit button, passed on to it.
    int OnCommand(int id);

    int CurrentKey() const { return m_nCurrentKey; }
    CMyTreeView* Tree() const { return m_pTree; }
    CMyPreview* Preview() const { return m_pPreview; }
    CMySpriter* Splitter() const { return m_pSpriter; }
    CMyComboBox* PresetBox() const { return m_pPresetBox; }
    CDlgGeneral* General() const { return m_pGeneral; }
    CDlgCutMark* CutMark() const { return m_pCutMark; }
    CDlgDocument* Document() const { return m_pDocument; }

private:
    int buildTree();
    int errorPath(int code);
    int presetPosition(std::int16_t presetId) const;
    CommonUiUserData* userData() const { return m_pState ? m_pState->commonUserData() : nullptr; }
    std::u16string printer() const { return m_printerName.toStdU16String(); }

    DocSettingsPage* m_pPage;
    DocPageState* m_pState;
    const struct ModelDefinition* m_pModel = nullptr;
    int m_bConfirmBusy = 0;
    CMyPreview* m_pPreview = nullptr;
    CMySpriter* m_pSpriter = nullptr;
    CMyTreeView* m_pTree = nullptr;
    int m_nOptionTab = 0;
    CMyComboBox* m_pPresetBox = nullptr;
    int m_nCurrentKey = 1;
    QString m_printerName = QStringLiteral("????");
    CDlgGeneral* m_pGeneral = nullptr;
    CDlgCutMark* m_pCutMark = nullptr;
    CDlgDocument* m_pDocument = nullptr;
    bool m_bPicturesInstalled = false;
};

// The page window: it lives as long as the sheet shows it, its object only after a successful start.
class DocSettingsPage : public QWidget, public IPropSheetPage {
public:
    DocSettingsPage(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
    ~DocSettingsPage() override;

    QWidget* Widget() override { return this; }
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LONG OnApply() override;
    void OnReset() override {}
    void Release() override;

    CDocFormatSet* Object() const { return m_object.get(); }
    IPropSheetSite* Sheet() const { return m_sheet; }
    DocPageState* State() const { return m_state; }
    // The error path: the code's message, and for 101 and 202 the sheet's Cancel.
    void ShowError(int code);

protected:
    bool event(QEvent* event) override;

private:
    IPropSheetSite* m_sheet;
    DocPageState* m_state;
    std::unique_ptr<CDocFormatSet> m_object;
};
