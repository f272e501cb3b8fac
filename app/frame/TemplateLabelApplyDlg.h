#pragma once
// CTemplateLabelApplyDlg: Label > Template > Open. Lists the templates of the settings folder with their
// icons and opens the chosen one as a new, untitled label.

#include <QDialog>

#include <cstdint>

class QListWidget;
class QPushButton;

class CTemplateLabelApplyDlg : public QDialog {
public:
    static constexpr std::uint32_t kDialog = 1008, kLabel = 41100, kList = 41101, kOk = 41102,
                                   kCancel = 41103;

    explicit CTemplateLabelApplyDlg(QWidget* parent = nullptr);
    ~CTemplateLabelApplyDlg() override;

    void OnClickedOk();
    void OnClickedCancel();
    void OnTemplateItemChanged();

    // Renews the settings manager's template list and shows one row per template with its icon; shared with
    // the delete dialog.
    static void FillTemplateList(QListWidget& list);
    // The template list renewed, once more when it came back empty.
    static void RenewTemplateList();

    QListWidget* m_lstTemplates = nullptr;
    QPushButton* m_btnOk = nullptr;
};

// Runs the open (33004), save (33005) or delete (33006) template dialog modally.
void RunTemplateDialog(QWidget* parent, std::uint32_t command);

// The list, OK and Cancel of the open and delete dialogs (the ids in a row: label, list, OK, Cancel).
void buildTemplateListDialog(QDialog& dialog, std::uint32_t title, std::uint32_t firstId, QListWidget*& list,
                             QPushButton*& ok, QPushButton*& cancel);
