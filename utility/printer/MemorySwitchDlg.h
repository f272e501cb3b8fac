#pragma once
// The Memory Switch page: the printer's (or in display mode the display unit's) memory switches as named
// items, one tab per group, edited in place, written to the printer and checked by reading them back,
// the printer's settings report, the factory defaults, and the memory switch file.

#include "MemorySwitchDefinition.h"
#include "MemorySwitchItem.h"
#include "UtilityPage.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTabBar;
class CMyListEditCtrl;

class CMemorySwitchDlg : public CUtilityPage {
    Q_OBJECT
public:
    CMemorySwitchDlg();
    ~CMemorySwitchDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    void Init_DispFunc() override;

    int OnInitDialog();
    int Get_DeviceSwInfo();
    int Get_SwData(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& received);
    void GetDefMemSwData();
    int Set_SwData(const std::uint8_t* buffer, std::uint32_t size);
    int Update_ListTab(int showValues);
    void Update_DispItem();
    int Save_SWinfo();
    void Set_IsChangeVal();
    int IsChangeVal() const;

    // The buttons; each shows its own failure and returns the code.
    int OnBnClickedMsReadPrinterBtn();
    int OnBnClickedMsWritePrinterBtn();
    int OnBnClickedMsPrintingBtn();
    int OnBnClickedMsWriteFileBtn();
    int OnBnClickedMsReadFileBtn();
    int OnBnClickedMsInitializeBtn();
    void OnTcnSelchangeMsTab();
    // The list's report of a closed cell editor; a committed change (bit 0x10000) is taken.
    void OnMyListCheck(unsigned wParam);

    int Write_SwFile(const std::u16string& path);
    int Read_SwFile(const std::u16string& path, std::u16string& adjusted);

    const MemorySwitchDefinition& definition() const { return definition_; }
    const std::vector<std::uint8_t>& switchData() const { return switchData_; }
    int dataRead() const { return dataRead_; }
    CMyListEditCtrl* list() const { return list_; }
    QTabBar* tabs() const { return tab_; }

private:
    int show(int code, unsigned style = 0x10) const;
    int confirm(int code) const;
    bool locked(const MemorySwitchItem& item) const;
    std::u16string startFolder() const;

    MemorySwitchDefinition definition_;
    std::vector<std::uint8_t> switchData_;
    std::optional<std::vector<std::uint8_t>> defaults_;
    std::vector<MemorySwitchItem> snapshot_;
    int dataRead_ = 0;
    bool filling_ = false; // the list is being rebuilt: its cells' signals are not edits
    int listGroup_ = -1;   // the group whose items the list holds
    QTabBar* tab_ = nullptr;
    CMyListEditCtrl* list_ = nullptr;
    // The choice texts of the shown combo cells: the list keeps pointers to them.
    std::deque<std::u16string> choiceTexts_;
    QPushButton* read_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* initialize_ = nullptr;
};
