#pragma once
// The upper sheet of the NV Image page: the project's images (at most 20) with their names, key codes and
// sizes, and the list of key codes registered in the printer, with the buttons that add, copy, delete and
// print project images and register, reload, print and delete in the printer. The exchanges that write the
// printer's flash memory run in a worker thread behind the communication dialog.

#include "NVImageConversion.h"
#include "NVImageItem.h"
#include "NVImageProjectFile.h"

#include "utility/controls/CMyDibSection2.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CDlgCommunication;
class CMainApp;
class CMyListEditCtrl;
class CNVImageControlDlg;
class QPushButton;

class CNVImageRegistrySheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 314;
    static constexpr int kImageList = 1252, kRegisteredList = 1364;
    enum Button {
        kAdd = 1257,
        kCopy = 1253,
        kDelete = 1256,
        kPrint = 1255,
        kReload = 1261,
        kDeviceDelete = 1254,
        kDevicePrint = 1263,
        kRegister = 1259
    };

    CNVImageRegistrySheet(CMainApp* app, CNVImageControlDlg* page, QWidget* parent);
    ~CNVImageRegistrySheet() override;

    // The file dialog of the add button (tests put their own): 1 chosen, else cancelled.
    std::function<int(std::u16string& path)> chooseImageFile;

    bool OnInitDialog();

    // The image list.
    int Get_NextKeyNumber(int kind);
    int OnBnClickedNvIOpenBtn();
    int AddImageFile(const std::u16string& path);
    int Copy_NVImage(const NVImageItem& source);
    int OnBnClickedNvICopyBtn();
    int Delete_NVImage(int index);
    int OnBnClickedNvIDeleteBtn();
    int Update_EditList(int row);
    void Add_EditList(const NVImageItem& item);
    void Update_ImageSize();

    // The printer's NV memory.
    int Get_NvKeyCode(std::vector<std::u16string>& out);
    int Check_RegistedNvKey(std::vector<std::u16string>& inPrinter, std::vector<std::u16string>& missing);
    int Set_NvImage(const std::u16string& keyText, int width, int height, const std::uint8_t* data);
    int Delete_NvKeyCode(const std::u16string& displayText);
    int SpoolPrint_NvImage(const std::u16string& displayText);
    int SpoolPrintHeader(const std::u16string* fileName, const std::u16string* keyText, int size);
    static int Get_ImgDataInfo(const CMyDibSection2& image, int& size, int& width, int& height);
    static int Get_ImgData(const CMyDibSection2& image, std::uint8_t* buffer, int size, int width,
                           int height);
    int GetDevCommDib();
    void ClearDevCommDib();
    int Update_Memory();
    int Check_UserMemory();
    void Update_RegstedImgList(int selectLast, int readSucceeded);
    void SelDeviceNVList(int row);
    int GetDeviceNVList();
    int DefragBtnProc();
    int OnBnClickedNvDRegistDelBtn();
    int OnBnClickedNvDPrintBtn();
    int OnBnClickedNvDReloadBtn();
    int OnBnClickedNvDRegistPrinterBtn();

    // Project images printed, the sheet's state and the page's record calls.
    int Print_ImgListFunc(int index);
    static void Convert_RasterData(std::uint8_t* buffer, int size, int width);
    int OnBnClickedNvIPrintBtn();
    int Update_DispItem();
    int Set_ImgListSetIndex(int row);
    void Update_EditSheet();
    int Update_Parent();
    int Set_ImgListInfo(int index, const NVImageItem& item, const std::u16string& source,
                        const std::u16string& extension);
    void Get_ImgListInfo(int index, NVImageItem& out) const;
    void Clear_ImgListInfo();
    void Set_DefNvImageParam(NVImageItem& out) const;
    int Update_Preview(NVImageItem item);
    int Get_SelectImageSize(int& width, int& height) const;
    int IsExistEditListItems() const { return records.empty() ? 0 : 1; }
    // WM_MYLIST_CHECK of the image list: a committed key cell goes into its record.
    int OnMyListCheck(unsigned wParam);

    // What the worker frame runs in the worker thread; its result is the operation's.
    int RunWorker(int (CNVImageRegistrySheet::*work)(), unsigned textId);

    std::vector<NVImageItem> records;
    std::vector<std::u16string> registeredKeys;
    NvListCounters counters;
    int selectedRow = -1;
    std::int32_t RemainUserMem = -1;
    std::int32_t RemainUserMemDefrag = -1;
    // How long the defragmentation's progress may stay at one value before it fails with 150.
    std::chrono::milliseconds defragmentTimeout{30000};
    std::vector<CMyDibSection2> DevCommDibs;
    std::u16string workFolder;

    CMyListEditCtrl* imageList() const { return imageList_; }
    CMyListEditCtrl* registeredList() const { return registeredList_; }
    QPushButton* button(int id) const;
    NvConversionContext conversionContext() const;
    // The sheet's controls that Tab stops at, in Tab order.
    std::vector<QWidget*> TabStops() const;

protected:
    // Keys of the sheet's controls: Ctrl+Tab, Enter on buttons and drop-down lists, the default-button look.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int thread_GetDevNvList();
    int thread_SetDevNvList();
    int thread_DelDevNvList();
    int thread_DefragMem();
    int workerFrame(int (CNVImageRegistrySheet::*work)());
    // A default item with the next name and key proposed.
    NVImageItem nextItem();
    // Runs on the window's thread and waits for it (directly when already there).
    void onUiThread(const std::function<void()>& call);
    int messageBox(unsigned code, unsigned style, const std::u16string* argument = nullptr);
    std::vector<int> selectedRows(CMyListEditCtrl* list) const;
    // Makes row the only selected row of the list and its current one.
    static void selectOnly(CMyListEditCtrl* list, int row);
    int recordOfRow(int row) const;
    void removeRegisteredRows(const std::vector<std::u16string>& keys);

    CMainApp* app_;
    CNVImageControlDlg* page_;
    CMyListEditCtrl* imageList_ = nullptr;
    CMyListEditCtrl* registeredList_ = nullptr;
    std::atomic<CDlgCommunication*> comm_{nullptr};
    // What the worker reads of the lists, taken before it starts.
    std::vector<int> workRecords_;
    std::vector<std::u16string> workRegisteredRows_;
    bool filling_ = false;
};
