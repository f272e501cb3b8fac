#pragma once
// CTemplateLabelSaveDlg: Label > Template > Save. Saves the current label as a template under a name and an
// icon, new or over the template of that name. The label becomes a template only for that save: its kind and
// icon name are what they were whenever no save happened.

#include <QDialog>

#include <cstddef>
#include <cstdint>

class QComboBox;
class QListWidget;
class QPushButton;

class CTemplateLabelSaveDlg : public QDialog {
public:
    static constexpr std::uint32_t kDialog = 1009, kIconLabel = 41200, kName = 41201, kNameLabel = 41202,
                                   kIcons = 41203, kOk = 41204, kCancel = 41205;
    // New templates are refused once the list holds this many.
    static constexpr std::size_t MaxTemplates = 99;
    static constexpr int kNameLimit = 64;
    static constexpr int kFirstIcon = 2, kIconCount = 65;

    explicit CTemplateLabelSaveDlg(QWidget* parent = nullptr);
    ~CTemplateLabelSaveDlg() override;

    void OnClickedOk();
    void OnClickedCancel();
    void OnNameEditChange();
    void OnNameSelChange(int index);
    void OnIconSelChange();
    void FillIconList();

    QComboBox* m_cmbName = nullptr;
    QListWidget* m_lstIcons = nullptr;
    QPushButton* m_btnOk = nullptr;

private:
    void updateOk(const QString& name);
    // Saves under the name; false when the save failed (the document has said so).
    bool saveTemplate(const QString& name, const QString& key);
};
