#pragma once
// The NV Image page: the registration sheet and the edit sheet in a tab control, a preview of the images'
// black-and-white pictures with arrows to step through them, two bars for the printer's free user memory
// now and after a defragmentation, and the defragment, open project and save project buttons. It keeps the
// image list in the NV work file between uses of the utility and in project files.

#include "NVImageFadePreview.h"
#include "NVImageItem.h"
#include "UtilityPage.h"

#include <QWidget>

class CMemoryIndicator;

#include <functional>
#include <string>
#include <vector>

class CNVImageEditSheet;
class CNVImageRegistrySheet;
class QLabel;
class QPushButton;
class QTabWidget;
class WordElidedLabel;

class CNVImageControlDlg : public CUtilityPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 144;
    static constexpr int kMemoryNow = 102, kMemoryAfterDefrag = 103;
    enum Control {
        kTab = 1236,
        kPreview = 1237,
        kRight = 1239,
        kLeft = 1250,
        kDefrag = 1246,
        kOpen = 1248,
        kSave = 1249
    };

    CNVImageControlDlg();
    ~CNVImageControlDlg() override;

    bool Create(int dialogId, QWidget* parent) override;
    void DestroyWindow() override;
    int Init_DispFunc_LoadImage() override;
    void Init_DispFunc() override;

    // The project file dialogs (tests put their own): 1 chosen, else cancelled.
    std::function<int(std::u16string& path, bool open)> chooseProjectFile;

    void UpdateDispItem();
    int Get_ImgListSelIndex(int& index) const;
    int Print_ImgListFunc();
    int Set_ImgListInfo(int index, const NVImageItem& item, const std::u16string& source,
                        const std::u16string& extension);
    void UpdateImageEditSheet();
    int Update_Preview(const NVImageItem& item);
    void Update_TabContent(int index);
    void Set_DefNvImageParam(NVImageItem& out) const;

    int End_Save_NV_ImageData(int current);
    int Init_Load_NV_ImageData(int& index);
    int Read_Proj(const std::u16string& path);
    int Save_Proj(const std::u16string& path);
    int OnBnClickedNVProjectOpenBtn();
    int OnBnClickedNVProjectSaveBtn();
    int OnBnClickedNVImageDefragBtn();
    void OnBnClickedNVImageLeftBtn();
    void OnBnClickedNVImageRightBtn();

    CNVImageRegistrySheet* registrySheet() const { return registry_; }
    CNVImageEditSheet* editSheet() const { return edit_; }
    CNVImageFadePreview* preview() const { return preview_; }
    QLabel* memoryLabel(int bar) const;
    CMemoryIndicator* memoryBar(int bar) const;
    QPushButton* button(int id) const;
    QTabWidget* tabs() const { return tabs_; }
    // The tab control 1236 as the keyboard reaches it.
    QWidget* tabControl() const;
    // The line between the arrow buttons: string 421 and the current image's name.
    const WordElidedLabel* caption() const { return caption_; }
    // Ctrl+Tab: the next tab (after the last the first) with its sheet, and the focus on the tabs.
    void NextInnerTab();

    std::int32_t conversionDefaults[8] = {1, 1, 100, 100, 0, 1, 0, 0};
    int printableWidth = 0;
    int preClipWidth = 0;
    int userMemory = 0;
    std::vector<std::int64_t> fitWidths;
    std::u16string workFolder;

protected:
    void hideEvent(QHideEvent* event) override;
    // Ctrl+Tab and the default-button look on the page's own buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list of a file read into the registration sheet; folder: where the source images are.
    void stepImage(int step);
    int chooseFile(std::u16string& path, bool open);
    int loadItems(const std::vector<NVImageItem>& items, const std::u16string& folder, bool project);

    CNVImageRegistrySheet* registry_ = nullptr;
    CNVImageEditSheet* edit_ = nullptr;
    CNVImageFadePreview* preview_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    CMemoryIndicator* bars_[2] = {};
    QLabel* labels_[2] = {};
    WordElidedLabel* caption_ = nullptr;
};
