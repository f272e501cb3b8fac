#pragma once
// CTemplateLabelDeleteDlg: Label > Template > Delete. Deletes the chosen template's file after a question and
// takes the template out of the recent templates.

#include <QDialog>

#include <cstdint>

class QListWidget;
class QPushButton;

class CTemplateLabelDeleteDlg : public QDialog {
public:
    static constexpr std::uint32_t kDialog = 1010, kLabel = 41300, kList = 41301, kOk = 41302,
                                   kCancel = 41303;

    explicit CTemplateLabelDeleteDlg(QWidget* parent = nullptr);
    ~CTemplateLabelDeleteDlg() override;

    void OnClickedOk();
    void OnClickedCancel();
    void OnTemplateItemChanged();

    QListWidget* m_lstTemplates = nullptr;
    QPushButton* m_btnOk = nullptr;
};
