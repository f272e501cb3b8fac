#pragma once
// The information sheet inside the Information page's tabs: the status items with their values and the
// status history (sheet type 0), or the identity and maintenance counters read from the printer by value
// name (types 1 and 2).

#include <QWidget>

#include <string>
#include <vector>

class CMainApp;
class CMyListEditCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
struct ProfileItem;

class CPSStatusSheet : public QWidget {
    Q_OBJECT
public:
    explicit CPSStatusSheet(QWidget* parent = nullptr);
    ~CPSStatusSheet() override;

    CMainApp* mainApp = nullptr;
    QWidget* pageWindow = nullptr; // owner of the sheet's messages
    int displayWidth = 0;

    // 1 when built.
    int OnInitDialog();
    // readStatus false: the status group without a fresh status read, its values shown as unknown.
    int Set_SheetType(int type, bool readStatus = true);
    void Update_StatusList(int connected);
    void Update_HistoryListBox();
    void Update_DispItem();
    int Update_StatusData(int index);
    int GetPrinterID();
    int GetMaintenanceCount();
    int GetMainteCount(std::vector<ProfileItem>* items);
    int GetStatusCmd(ProfileItem& item);
    int WriteFile_History(const std::u16string& path, const std::vector<std::u16string>& lines);

    void OnBnClickedPs1LockChk();
    int OnBnClickedPs1ForcedAnswerBtn();
    void OnBnClickedPs1CrearRecordBtn();
    int OnBnClickedPs1CopyBtn();
    int OnBnClickedPs1UpdateBtn();
    void OnLbnSelchangePs1History();

    int sheetType() const { return type_; }
    int lock() const { return lock_; }
    CMyListEditCtrl* list() const { return list_; }
    QListWidget* history() const { return history_; }
    QCheckBox* lockBox() const { return lockBox_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* copyButton() const { return copy_; }

private:
    int showMessage(int code) const;
    bool connected() const;

    int type_ = 0;
    int identityRead_ = 0, identityValid_ = 0, countersRead_ = 0, countersValid_ = 0;
    int lock_ = 0;
    QRect listRect_;
    CMyListEditCtrl* list_ = nullptr;
    QListWidget* history_ = nullptr;
    QCheckBox* lockBox_ = nullptr;
    QPushButton* forced_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* extra1_ = nullptr;
    QLabel* extra2_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPushButton* update_ = nullptr;
};
