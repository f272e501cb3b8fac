#pragma once
// Export Database: the print-marked records of the current database into a UTF-8 CSV file the user names,
// with or without the field-name line. A failed write keeps the dialog open.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

class COutputFormDlg : public QDialog {
public:
    static constexpr int kTemplate = 1994;
    explicit COutputFormDlg(QWidget* parent = nullptr);
    ~COutputFormDlg() override;

    bool m_bFirstLineFieldName = false;
    bool m_bMarkedRecord = false;

    void OnBnClickedOk();
    void OnBnClickedCancel();

private:
    void OnInitDialog();
    void OnUpdateOk();
    QComboBox* m_cmbOutputFormat = nullptr;
    QCheckBox* m_firstLine = nullptr;
    QPushButton* m_ok = nullptr;
};
