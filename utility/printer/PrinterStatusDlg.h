#pragma once
// The Information page: one tab per information group of the model over the information sheet, the
// connection indicator, and the arrival point of every change of the printer's automatic status.

#include "PSStatusSheet.h"
#include "UtilityPage.h"

#include <cstdint>

class QLabel;
class QTabBar;
struct StatusPictureTable;

// The state (0 to 4) of the status picture for a status; a status without a matching pair gives 0 and
// matched false.
int StatusPictureState(const StatusPictureTable& table, std::uint32_t status, bool& matched);

class CPrinterStatusDlg : public CUtilityPage {
    Q_OBJECT
public:
    CPrinterStatusDlg();
    ~CPrinterStatusDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    int OnInitDialog();
    int Update_StatusThread(std::uint32_t status) override;
    void Update_TabContent(int tab, bool readStatus = true);
    void Update_DispItem(std::uint32_t status);
    int Set_Tiff(QLabel* control, unsigned imageId);
    void OnPsTabSelchange();

    CPSStatusSheet& sheet() { return sheet_; }
    QTabBar* tabs() const { return tab_; }
    QLabel* indicator() const { return indicator_; }
    QLabel* indicatorText() const { return indicatorText_; }
    QLabel* statusPicture() const { return picture_; }
    int sheetType() const { return sheetType_; }
    std::uint32_t lastStatus() const { return lastStatus_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sheetTypeOf(int tab) const;

    QTabBar* tab_ = nullptr;
    CPSStatusSheet sheet_;
    QLabel* indicator_ = nullptr;
    QLabel* indicatorText_ = nullptr;
    QLabel* picture_ = nullptr;
    std::uint32_t lastStatus_ = 255;
    int sheetType_ = 0;
    bool statusReadPending_ = false; // the status group's first read waits for the first painting
};
