#pragma once
// Select Field List: the defaults that exist and the user templates by stored name; OK makes the chosen
// template the current database (afterLoad then refreshes the application) and always ends with IDOK.

#include "Models/core/Database/KbxFieldListTemplates.h"

#include <QDialog>

#include <functional>
#include <vector>

class DatabaseManager;
class QComboBox;

class CDBTemplateChooseDlg : public QDialog {
public:
    static constexpr int kTemplate = 1990;
    explicit CDBTemplateChooseDlg(QWidget* parent = nullptr);
    ~CDBTemplateChooseDlg() override;

    // Runs after a template was loaded: the database pane shown, the view told that no record applies.
    std::function<void()> afterLoad;

    void OnBnClickedOk();
    void OnBnClickedCancel();

private:
    void OnInitDialog();
    QComboBox* m_cmbFieldList = nullptr;
    DatabaseManager* m_pDatabaseManager = nullptr;
    std::u16string m_folder;
    std::vector<fieldlist::ChooseEntry> m_entries;
};
