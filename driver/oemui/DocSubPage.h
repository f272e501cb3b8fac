#pragma once
// What the sub-pages of the document pages share: the page state, model and printer name read at start,
// the copy of the permission flag, shrinking to the host's group box and graying out, and the notes to the
// host and the sheet after a stored change.

#include "DocPageHelpers.h"

#include <QWidget>

class CMyComboBox;
struct ModelDefinition;

class DocSubPage : public QWidget {
public:
    DocSubPage(QWidget* parent, DocSubPageHost* host, DocPageState* state);
    ~DocSubPage() override;

    // WM_SUBPAGE_RESIZE: scale in thousandths, the host page's font.
    virtual void UI_Resize(int scale, const QFont& hostFont);
    // WM_SUBPAGE_GRAYOUT: every direct child is disabled when the user may not change the settings.
    void UI_Grayout();

    // Working copy -> controls, the dependent display, controls -> working copy.
    virtual int Reflect_SettingItem() { return kUiOk; }
    virtual int Update_DispItem() { return kUiOk; }
    virtual int Save_UISetting() { return kUiOk; }

    // 0 when the sub-page has what it works on; the object is usable only then.
    int Result() const { return m_initResult; }
    DocPageState* State() const { return m_pState; }
    const ModelDefinition* Model() const { return m_pModel; }

protected:
    // The common start: page state, printer name, model definition, permission flag. 0, 101 or 220.
    int initCommon();
    // After a preset: the controls and the display follow the working copy (failures logged).
    void reflectAll();
    // The display logged when it fails; its result.
    int refreshDisplay();
    // An accepted change: the display (when asked), the save, then the sheet; the first failure ends it.
    int applyChange(bool withDisplay);
    // The list of the control id among the page's lists; null (logged) for another id.
    CMyComboBox* findList(int id, std::initializer_list<CMyComboBox*> lists) const;
    void presetCustom() {
        if (m_host)
            m_host->PresetCustom();
    }
    void updatePreview() {
        if (m_host)
            m_host->UpdatePreview();
    }
    void updateTreeView() {
        if (m_host)
            m_host->UpdateTreeView();
    }
    void sheetChanged() {
        if (m_host)
            m_host->SheetChanged();
    }
    std::u16string printer() const { return m_printerName.toStdU16String(); }

    DocSubPageHost* m_host;
    DocPageState* m_pState;
    const ModelDefinition* m_pModel = nullptr;
    QString m_printerName = QStringLiteral("????");
    int m_canChange = 1;
    double m_dScale = 1.0;
    int m_initResult = kUiInternal;
};
