#pragma once
// Edit Field List: the 22 field names and show flags of the current database's table; OK writes them all.

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;

class CFieldNameSettingDlg : public QDialog {
public:
    static constexpr int kTemplate = 1996;
    // The ids of field i's check box; its edit and line follow it.
    static constexpr std::array<int, 22> kCheckIds = {44801, 44804, 44807, 44810, 44813, 44816, 44819, 44822,
                                                      44825, 44831, 44834, 44840, 44843, 44846, 44849, 44852,
                                                      44855, 44858, 44861, 44864, 44867, 44870};
    explicit CFieldNameSettingDlg(QWidget* parent = nullptr);
    ~CFieldNameSettingDlg() override;

    std::array<bool, 22> m_bShowField{};

    void OnBnClickedOk();
    void OnBnClickedCancel();

private:
    void OnInitDialog();
    std::array<QCheckBox*, 22> m_checks{};
    std::array<QLineEdit*, 22> m_edtFieldName{};
};
