#pragma once
// Register Field List: the current field list written as a user template under the name typed. A user
// template of that stored name is replaced after a question; defaults are never examined or written over.

#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

class CDBTemplateRegisterDlg : public QDialog {
public:
    static constexpr int kTemplate = 1991;
    explicit CDBTemplateRegisterDlg(QWidget* parent = nullptr);
    ~CDBTemplateRegisterDlg() override;

    void OnBnClickedOk();
    void OnBnClickedCancel();
    std::int32_t fileCount() const { return m_nFileCount; }

private:
    void OnInitDialog();
    void OnEnChangeFieldListName();
    QLineEdit* m_edtFieldListName = nullptr;
    QPushButton* m_ok = nullptr;
    std::int32_t m_nFileCount = 0;
    std::u16string m_folder;
};
