#pragma once
// The Others page: the printer's settings exported to a settings file and imported from one, and the
// auxiliary printer function of the models that offer it.

#include "UtilityPage.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CImportExportDlg : public CUtilityPage {
    Q_OBJECT
public:
    CImportExportDlg();
    ~CImportExportDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    int OnInitDialog();
    void Update_DispItem();
    int Ref_ImportFileProc();
    int Ref_ExportFileProc();
    // Each shows its own messages and returns the code.
    int OnBnClickedIeImportBtn();
    int OnBnClickedIeExportBtn();
    int OnBnClickedIeAuxFuncBtn();

    QLineEdit* importEdit() const { return import_; }
    QLineEdit* exportEdit() const { return export_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* auxButton() const { return aux_; }

private:
    int message(int code, unsigned style) const;
    int refFileProc(int open, QLineEdit& edit, std::u16string& remembered);
    // The path of the edit, or of the file dialog when the edit is empty (10: cancelled, after its notice).
    int pathOrDialog(int open, std::u16string& path);
    // A bare file name is joined to the folder of the remembered file (or the documents folder).
    std::u16string joinedPath(const std::u16string& path, const char16_t* valueName, bool create) const;

    std::u16string importFolder_;
    std::u16string exportFolder_;
    QLineEdit* import_ = nullptr;
    QLineEdit* export_ = nullptr;
    QPushButton* importRef_ = nullptr;
    QPushButton* exportRef_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QLabel* auxLabel1_ = nullptr;
    QLabel* auxLabel2_ = nullptr;
    QComboBox* auxCombo_ = nullptr;
    QPushButton* aux_ = nullptr;
};
