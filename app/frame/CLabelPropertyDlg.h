#pragma once
// CLabelPropertyDlg: Label > Settings: the open label's type, orientation, form, print density and print
// preference, and whether they become the user's default. OK changes the label through undoable commands of
// the document (one undo step with the moves that keep its objects inside and apart).

#include "app/frame/CLabelTypeDialog.h"

class CKBXDoc;
class QCheckBox;
class QSlider;

class CLabelPropertyDlg : public CLabelTypeDialog {
public:
    static constexpr std::uint32_t kTemplate = 1011;
    static constexpr int kDensityGroup = 41410, kLighter = 41411, kSlider = 41412, kDarker = 41413;
    static constexpr int kPreferOnPrint = 40461, kSetAsDefault = 41414;
    // The check box's caption: control 40461 is another dialog's text in the shared string table.
    static constexpr int kPreferOnPrintText = 10520;
    // How far a stacked object steps up and left per try.
    static constexpr float kStaggerStep = 10;
    static const Ids kIds;

    explicit CLabelPropertyDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();
    void OnClickedOk();
    void OnClickedCancel();

    CKBXDoc* m_pDoc = nullptr;
    std::int32_t m_nDensity = 0;
    std::int32_t m_bPreferOnPrint = 0;
    std::int32_t m_bSetAsDefault = 0;

protected:
    void reject() override { OnClickedCancel(); }

private:
    void applyToLabel();

    QSlider* slider_;
    QCheckBox* preferOnPrint_;
    QCheckBox* setAsDefault_;
};

// The document's label settings dialog (CKBXDoc::setLabelSettingsDialog): 1 for OK, 0 for Cancel.
int RunLabelSettingsDialog(CKBXDoc& document, bool currentSeries);
