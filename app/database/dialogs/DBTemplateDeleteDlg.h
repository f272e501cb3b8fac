#pragma once
// Delete Field List: the user templates by stored name; OK removes, after a question, every file of the
// chosen name. Defaults are never listed.

#include <QDialog>

#include <string>

class DatabaseManager;
class QListWidget;
class QPushButton;

class CDBTemplateDeleteDlg : public QDialog {
public:
    static constexpr int kTemplate = 1992;
    explicit CDBTemplateDeleteDlg(QWidget* parent = nullptr);
    ~CDBTemplateDeleteDlg() override;

    void OnBnClickedOk();
    void OnBnClickedCancel();

private:
    void OnInitDialog();
    void OnLbnSelchangeFieldList();
    QListWidget* m_lstFieldList = nullptr;
    QPushButton* m_ok = nullptr;
    DatabaseManager* m_pDatabaseManager = nullptr;
    std::u16string m_folder;
};
