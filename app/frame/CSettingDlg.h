#pragma once
// CSettingDlg: the option settings. Only the text-fit warning message is offered; the other three option
// values it carries are written back as they were read.

#include <QDialog>

#include <cstdint>

class QCheckBox;

class CSettingDlg : public QDialog {
public:
    static constexpr std::uint32_t kTemplate = 1998;
    static constexpr std::uint32_t kFitWarningMessage = 44990, kFitWarningSound = 44991,
                                   kPostnetWarning = 44992, kAllowPostnet5 = 44993, kOk = 44994,
                                   kCancel = 44995;

    explicit CSettingDlg(QWidget* parent = nullptr);

    // Initialises and runs the dialog modally (tests script it); IDOK 1 or IDCANCEL 2.
    int DoModal();
    void OnInitDialog();
    void OnClickedOk();
    void OnClickedCancel();

    int m_bFitWarningMessage = 0;
    int m_bFitWarningSound = 0;
    int m_bPostnetWarning = 0;
    int m_bAllowPostnet5 = 0;

private:
    void DoDataExchange(bool save);
    QCheckBox* box(std::uint32_t id) const;
};
