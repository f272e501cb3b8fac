#pragma once
// The Print Job page: the job capture of the printer's language monitor switched on or off, the folder
// that receives the captured jobs and the days they are kept, stored as the printer's data values
// JobSettingFlags, JobValidDays and JobFilePath.

#include "UtilityPage.h"

#include "platform/win32/Win32Types.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class PrinterHandle;
}

// 1 when job capture is not available for the printer: a shared network printer, or a port the SDK does not
// serve; 0 otherwise and when the printer cannot be read.
int IsJobOutputPort(const platform::PrinterHandle& printer);

// 1: the printer's driver has a language monitor (which saves the print jobs); 0: it has none, or the printer
// or its driver cannot be read.
int HasJobMonitor(const platform::PrinterHandle& printer);

class CLogSettingDlg : public CUtilityPage {
    Q_OBJECT
public:
    // The days kept for each item of the days list.
    static constexpr unsigned kJobValidDaysTable[] = {1, 3, 10, 30, 90};

    CLogSettingDlg();
    ~CLogSettingDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    int OnInitDialog();
    void Update_CtrlSetting();
    void Update_Window();
    void OnBnClickedLsLogoutRad();
    void OnCbnSelchangeLsLogDayCmb();
    void OnMyEditCheck();
    int OnBnClickedLsPrintdataRefBtn();
    int OnBnClickedLsApplyBtn();
    int Check_PrintDataPath(std::u16string& accepted) const;

    int changed() const { return changed_; }
    QLineEdit* folderEdit() const { return folder_; }
    QRadioButton* onRadio() const { return on_; }
    QRadioButton* offRadio() const { return off_; }
    QComboBox* daysCombo() const { return days_; }
    QPushButton* applyButton() const { return apply_; }
    // Shown for a printer whose driver has no language monitor, which alone saves print jobs.
    QLabel* noMonitorNote() const { return noMonitor_; }

private:
    int show(int code) const;

    std::u16string storedFolder_;
    DWORD storedFlag_ = 0;
    int storedDayIndex_ = 0;
    int changed_ = 0;
    bool outputPort_ = false;
    QWidget* hidden_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QRadioButton* on_ = nullptr;
    QRadioButton* off_ = nullptr;
    QComboBox* days_ = nullptr;
    QLabel* daysLabel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* noMonitor_ = nullptr;
};
