// Runs the utility's NV image page: a registry sheet that holds the image list, an edit sheet for
// the selected image, a preview and two memory bars. The registry sheet's records, counters and
// selected row are the state the page works on; after changing them the handlers refresh the
// buttons, bars and caption through UpdateDispItem. Images come in through loadItems, from the
// work folder or from the folder beside a project file, and both kinds of list file are written by
// WriteNVImageProjectFile. Create has to succeed before the button handlers may run, since they
// use the sheets without testing for null.
#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageControlDlg.cpp"
#include "NVImageControlDlg.h"

#include "DevInterface.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "NVImageConversion.h"
#include "NVImageEditSheet.h"
#include "NVImageProjectFile.h"
#include "NVImageRegistrySheet.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMemoryIndicator.h"
#include "utility/controls/CMyListEditCtrl.h"
#include "utility/controls/CMyTabCtrl.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"

#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QGridLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The first file of the folder named name + ".*".
std::u16string findSource(const std::u16string& folder, const std::u16string& name) {
    std::error_code ec;
    std::vector<fs::path> found;
    // The dot belongs to the prefix, so that "NV_1" finds "NV_1.bmp" but not "NV_10.bmp".
    const std::string prefix = QString::fromStdU16String(name + u".").toStdString();
    for (const auto& entry : fs::directory_iterator(platform::nativePathOfText(folder), ec))
        if (entry.is_regular_file(ec) && entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    // An unreadable or absent folder ends up here too, because the iterator reports through ec and
    // then yields no entries.
    if (found.empty())
        return {};
    // Directory order is unspecified; sorting makes the choice repeatable when one name exists
    // with several extensions, so "NV_1.bmp" wins over "NV_1.png".
    std::sort(found.begin(), found.end());
    // The result is the caller's folder text plus the file name, not the native path, so it keeps
    // the separators used by the other stored paths. The folder must therefore end with a
    // separator.
    return folder + QString::fromStdString(found.front().filename().string()).toStdU16String();
}

} // namespace

CNVImageControlDlg::CNVImageControlDlg() : CUtilityPage(kPageNvImage) {}

CNVImageControlDlg::~CNVImageControlDlg() = default;

// Any value other than kMemoryNow selects the second entry, the one for the memory after
// defragmentation.
QLabel* CNVImageControlDlg::memoryLabel(int bar) const {
    return labels_[bar == kMemoryNow ? 0 : 1];
}

CMemoryIndicator* CNVImageControlDlg::memoryBar(int bar) const {
    return bars_[bar == kMemoryNow ? 0 : 1];
}

// Buttons are found by their object name, which is the decimal text of their id. The result is
// null until Create has made the button, which is why UpdateDispItem tests it.
QPushButton* CNVImageControlDlg::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

bool CNVImageControlDlg::Create(int dialogId, QWidget* parent) {
    UTL_LOG_IN();
    CUtilityPage::Create(dialogId, parent);
    int code = 0;
    if (!mainApp)
        code = 102;
    // An empty workFolder is a valid state: Init_Load_NV_ImageData then returns 244 and
    // End_Save_NV_ImageData 246, while projects can still be opened and saved.
    if (code == 0 && !mainApp->localDataFolder.empty()) {
        workFolder = mainApp->localDataFolder + u"NV Image\\";
        code = NvCreateFolderIfMissing(workFolder);
    } else if (code == 0) {
        // A core without a printer's folders: the page works, but keeps no files.
        UTL_LOG(LOG_WARNING, u"[%s] No data folder: the NV images are not kept.", LogPrefix());
    }
    if (code == 0 && mainApp->model) {
        const ModelDefinition& m = *mainApp->model;
        // The width is eight times the first paper's printable millimetres: 72 mm gives a
        // printableWidth of 576 and a preClipWidth of 1152. Without a device or paper widths,
        // printableWidth keeps the value it had.
        if (m.device && !m.device->paperWidths.empty())
            printableWidth = 8 * m.device->paperWidths[0].printableWidthMm;
        preClipWidth = 2 * printableWidth;
        userMemory = m.device ? static_cast<int>(m.device->other3) : 0;
        if (m.paper)
            for (const ModelValueEntry& e : m.paper->fitList)
                fitWidths.push_back(e.value);
    }
    if (code == 0) {
        auto* grid = new QGridLayout(this);
        tabs_ = new CMyTabCtrl(this);
        tabs_->setObjectName(QString::number(kTab));
        preview_ = new CNVImageFadePreview(this);
        preview_->setMinimumSize(210, 150);
        if (!preview_->Create(this, QRect(QPoint(0, 0), preview_->minimumSize())))
            code = 104;
        // The tabs fill the right column over rows 0 to 5. The left column holds the preview in
        // row 0, the arrows with the caption in row 1, then a bar and its label in rows 2 and 3
        // and again in rows 4 and 5.
        grid->addWidget(tabs_, 0, 1, 6, 1);
        grid->addWidget(preview_, 0, 0, 1, 2 - 1);
        auto* left = PageButton(this, kLeft, QStringLiteral(" "));
        left->setToolTip(LoadResString(487));
        left->setFixedSize(mainApp->Get_ScrPixel(28), mainApp->Get_ScrPixel(24));
        auto* right = PageButton(this, kRight, QStringLiteral(" "));
        right->setToolTip(LoadResString(486));
        right->setFixedSize(left->size());
        for (CMyBmpButton* arrow : {right, left})
            arrow->setBackdrop(FillGradientRect);
        SetPageBitmapButtons(
            this, PageButtonTable(PageArrowFaces(kRight, kLeft), mainApp->visualStyles != 0).data(), 0);
        caption_ = new WordElidedLabel(this);
        auto* arrows = new QHBoxLayout;
        arrows->addWidget(left);
        arrows->addWidget(caption_, 1);
        arrows->addWidget(right);
        grid->addLayout(arrows, 1, 0);
        for (int i = 0; i < 2; ++i) {
            bars_[i] = new CMemoryIndicator(this);
            bars_[i]->setObjectName(QString::number(i == 0 ? kMemoryNow : kMemoryAfterDefrag));
            // The total is fixed here from the model's memory size and never drops below 0;
            // UpdateDispItem later limits the used part to it.
            bars_[i]->total = std::max(0, userMemory);
            bars_[i]->setMinimumHeight(mainApp->Get_ScrPixel(14));
            labels_[i] = new QLabel(this);
            labels_[i]->setObjectName(QString::number(i == 0 ? 1242 : 1245));
            grid->addWidget(bars_[i], 2 + 2 * i, 0);
            grid->addWidget(labels_[i], 3 + 2 * i, 0);
        }
        const int buttons[3][2] = {{kDefrag, 57000}, {kOpen, 57001}, {kSave, 57002}};
        auto* row = new QHBoxLayout;
        for (const auto& [id, text] : buttons) {
            auto* b = new QPushButton(LoadResString(static_cast<unsigned>(text)), this);
            b->setObjectName(QString::number(id));
            row->addWidget(b);
        }
        grid->addLayout(row, 6, 0, 1, 2);
        const QString tab0 = LoadResString(367), tab1 = LoadResString(368);
        // Missing tab texts are only logged; the page still opens with unnamed tabs.
        if (tab0.isEmpty() || tab1.isEmpty())
            UTL_LOG(LOG_WARNING, u"[%s] Failed to load the tab texts.", LogPrefix());
        {
            const int w = std::max(210, preview_->minimumWidth()), h = preview_->minimumHeight();
            // For the minimum size of 210 by 150 the picture area is the smaller of 186 and 157,
            // so 157 wide, and 126 high. The call is skipped when the preview's first Create has
            // already failed.
            if (code == 0)
                code = preview_->Create(std::min(w - 24, 6 * w / 8), h - 24);
            if (code == 0 && (code = preview_->SetCurSel(0)) != 0)
                UTL_LOG(LOG_ERROR, u"[%s] The preview was not shown.[err:%d]", LogPrefix(), code);
            registry_ = new CNVImageRegistrySheet(mainApp, this, tabs_);
            edit_ = new CNVImageEditSheet(mainApp, this, tabs_);
            tabs_->addTab(registry_, tab0);
            tabs_->addTab(edit_, tab1);
            // The edit sheet is not initialised when the registry sheet fails, as the test stops
            // at the first false result.
            if (!registry_->OnInitDialog() || !edit_->OnInitDialog())
                code = 104;
        }
        // Signals are connected only when everything was built, so no handler can run on a
        // half-made page. They also come after the tabs were added, so the change signal from
        // adding the first tab does not reach Update_TabContent.
        if (code == 0) {
            mainApp->Change_DialogFont_All(this);
            connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { Update_TabContent(i); });
            connect(left, &QPushButton::clicked, this, [this] { OnBnClickedNVImageLeftBtn(); });
            connect(right, &QPushButton::clicked, this, [this] { OnBnClickedNVImageRightBtn(); });
            connect(button(kDefrag), &QPushButton::clicked, this, [this] { OnBnClickedNVImageDefragBtn(); });
            connect(button(kOpen), &QPushButton::clicked, this, [this] { OnBnClickedNVProjectOpenBtn(); });
            connect(button(kSave), &QPushButton::clicked, this, [this] { OnBnClickedNVProjectSaveBtn(); });
            tabs_->setCurrentIndex(0);
            // Tab order: the arrows, the tabs with the shown sheet, then Defragment, Open and Save.
            std::vector<QWidget*> order = {left, right, tabs_->tabBar()};
            for (QWidget* sheet : {static_cast<QWidget*>(registry_), static_cast<QWidget*>(edit_)})
                for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
                    if (sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                        order.push_back(w);
            for (int id : {kDefrag, kOpen, kSave})
                order.push_back(button(id));
            // The order is collected completely before it is applied, since setTabOrder rearranges
            // the very chain that the loop above walks.
            for (std::size_t i = 1; i < order.size(); ++i)
                setTabOrder(order[i - 1], order[i]);
            // Only the page's own buttons get the filter, not those inside the sheets. Without
            // auto-default, the default look is left to DefaultButtonFollowsFocus in eventFilter.
            for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
                b->installEventFilter(this);
                b->setAutoDefault(false);
            }
        }
    }
    if (code != 0) {
        // The main window shows the code and ends.
        result = code;
        // The return value is true on failure as well, so a caller has to look at result to learn
        // whether the page is usable.
        return true;
    }
    UpdateDispItem();
    return true;
}

void CNVImageControlDlg::DestroyWindow() {
    CUtilityPage::DestroyWindow();
}

void CNVImageControlDlg::hideEvent(QHideEvent* event) {
    CUtilityPage::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised,
    // and needs no save. When the program itself hides the page, the list is written to the work
    // file; a failure is logged there and does not stop the hiding.
    if (registry_ && !event->spontaneous())
        End_Save_NV_ImageData(registry_->selectedRow);
}

int CNVImageControlDlg::Init_DispFunc_LoadImage() {
    WaitCursor wait;
    int index = -1;
    // A work file that cannot be loaded is no error for the page, which then starts with whatever
    // the list holds. The index stays -1 unless the stored selection was found, and the first
    // image is taken instead if there is one.
    if (const int r = Init_Load_NV_ImageData(index))
        UTL_LOG(LOG_WARNING, u"[%s] The NV work file was not loaded.[err:%d]", LogPrefix(), r);
    if (index == -1 && registry_ && !registry_->records.empty())
        index = 0;
    if (registry_)
        registry_->Update_EditList(index);
    UpdateDispItem();
    return 0;
}

void CNVImageControlDlg::Init_DispFunc() {
    WaitCursor wait;
    if (!registry_ || !mainApp || !mainApp->devInterface)
        return;
    if (mainApp->devInterface->Is_DeviceConnect()) {
        // A failed read from the printer is shown to the user and leaves the bars and buttons as
        // they were, because the refresh at the end is skipped.
        if (const int r = registry_->GetDeviceNVList()) {
            MyMessageBox(__LINE__, this, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
            return;
        }
    } else {
        registry_->Update_RegstedImgList(0, 0);
    }
    UpdateDispItem();
}

// Brings everything that depends on the list into line and has to be called after each change to
// it. Saving needs at least one image, stepping at least two.
void CNVImageControlDlg::UpdateDispItem() {
    if (!registry_)
        return;
    const int n = static_cast<int>(registry_->records.size());
    if (QPushButton* b = button(kSave))
        b->setEnabled(n >= 1);
    for (int id : {kLeft, kRight})
        if (QPushButton* b = button(id))
            b->setEnabled(n >= 2);
    const std::int32_t values[2] = {registry_->RemainUserMem, registry_->RemainUserMemDefrag};
    for (int i = 0; i < 2; ++i) {
        QString text = QStringLiteral("-");
        int bar = 0;
        // -1 stands for an unknown amount and gives "-" with an empty bar. Known amounts are
        // capped at the model's memory: with userMemory 1000, a value of 300 shows "300/1000" and
        // a value of 1200 shows "1000/1000".
        if (values[i] != -1) {
            const int v = std::min(values[i], static_cast<std::int32_t>(userMemory));
            text = QString::number(v);
            bar = std::min(v, bars_[i]->total);
        }
        bars_[i]->used = bar;
        bars_[i]->update();
        labels_[i]->setText(QStringLiteral("%1/%2").arg(text).arg(userMemory));
    }
    std::u16string name;
    mainApp->GetProfileStr(u"PRO_STR_NV_FILENAME", name);
    caption_->setFullText(LoadResString(421) + QStringLiteral(": ") + QString::fromStdU16String(name));
}

int CNVImageControlDlg::Get_ImgListSelIndex(int& index) const {
    if (!registry_)
        return 104;
    // selectedRow alone is not enough, as it can still hold a row number while the list has no
    // selection; such a case gives -1.
    index = registry_->imageList() && !registry_->imageList()->selectedItems().isEmpty()
                ? registry_->selectedRow
                : -1;
    return 0;
}

int CNVImageControlDlg::Print_ImgListFunc() {
    int index = -1;
    if (const int r = Get_ImgListSelIndex(index))
        return r;
    // Having no image selected counts as success, and nothing is printed.
    return index >= 0 ? registry_->Print_ImgListFunc(index) : 0;
}

// Returns 104 as long as Create has not made the registry sheet; Update_Preview does the same.
int CNVImageControlDlg::Set_ImgListInfo(int index, const NVImageItem& item, const std::u16string& source,
                                        const std::u16string& extension) {
    return registry_ ? registry_->Set_ImgListInfo(index, item, source, extension) : 104;
}

void CNVImageControlDlg::UpdateImageEditSheet() {
    if (!registry_ || !edit_)
        return;
    NVImageItem item;
    registry_->Get_ImgListInfo(registry_->selectedRow, item);
    edit_->Update_LastSelImageParam(item);
}

int CNVImageControlDlg::Update_Preview(const NVImageItem& item) {
    return registry_ ? registry_->Update_Preview(item) : 104;
}

QWidget* CNVImageControlDlg::tabControl() const {
    return tabs_ ? tabs_->tabBar() : nullptr;
}

void CNVImageControlDlg::NextInnerTab() {
    if (!tabs_ || tabs_->count() == 0)
        return;
    // The tab widget's change signal switches the sheets.
    tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
    // The widget that had the focus may sit on the sheet that was just hidden, so the focus moves
    // to the tab bar, which stays visible.
    tabs_->tabBar()->setFocus(Qt::TabFocusReason);
}

bool CNVImageControlDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports Shift+Tab as Backtab, hence both keys. Either one with Ctrl moves forward,
        // which makes no difference with two tabs. Returning true stops the key from also moving
        // the focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            NextInnerTab();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true; // Enter presses no button; Space does
    }
    DefaultButtonFollowsFocus(watched, event);
    return CUtilityPage::eventFilter(watched, event);
}

// Just one sheet is enabled at a time, so the widgets of the one behind cannot take input or
// focus.
void CNVImageControlDlg::Update_TabContent(int index) {
    if (index == 0 && registry_) {
        registry_->setEnabled(true);
        edit_->setEnabled(false);
        registry_->Update_ImageSize();
    } else if (index == 1 && edit_) {
        registry_->setEnabled(false);
        edit_->setEnabled(true);
    }
}

void CNVImageControlDlg::Set_DefNvImageParam(NVImageItem& out) const {
    out = NvItemWithDefaults(conversionDefaults);
}

int CNVImageControlDlg::End_Save_NV_ImageData(int current) {
    if (!registry_)
        return 104;
    if (workFolder.empty())
        return 246;
    const auto& records = registry_->records;
    // The selection is stored by name, not by row, because rows can shift when an image is missing
    // at the next load. An out-of-range row falls back to the first image, so row 5 of 3 images
    // stores the first name; an empty list stores an empty one.
    const std::u16string select = current >= 0 && current < static_cast<int>(records.size())
                                      ? records[static_cast<std::size_t>(current)].KeyName
                                  : records.empty() ? std::u16string()
                                                    : records.front().KeyName;
    const int r = WriteNVImageProjectFile(workFolder + u"Setup.bin", records, kNvWorkFile, select,
                                          registry_->counters.nameCounter);
    if (r)
        UTL_LOG(LOG_ERROR, u"[%s] Failed to save the NV work file.[err:%d]", LogPrefix(), r);
    return r;
}

int CNVImageControlDlg::loadItems(const std::vector<NVImageItem>& items, const std::u16string& folder,
                                  bool project) {
    int last = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NVImageItem& item = items[i];
        // The name comes from a file and becomes part of a path, so only a plain name is looked
        // up. Any other name is treated like a missing image: it is logged and skipped, and the
        // rest still load.
        const std::u16string source = IsPlainNvKeyName(item.KeyName) ? findSource(folder, item.KeyName) : u"";
        if (source.empty()) {
            UTL_LOG(LOG_WARNING, u"[%s] The image file is missing.[%s]", LogPrefix(), item.KeyName.c_str());
            continue;
        }
        // A work file's own copy is the source: it is converted in place, not copied onto itself.
        NVImageItem copy = item;
        if (!project)
            copy.FullFilePath = source;
        last = Set_ImgListInfo(static_cast<int>(i), copy, source, NvExtensionOf(source));
        if (last)
            UTL_LOG(LOG_WARNING, u"[%s] The image was not added.[%s, err:%d]", LogPrefix(),
                    item.KeyName.c_str(), last);
    }
    return last;
}

int CNVImageControlDlg::Init_Load_NV_ImageData(int& index) {
    if (!registry_)
        return 104;
    if (workFolder.empty())
        return 244;
    std::vector<NVImageItem> items;
    std::u16string select;
    // The read works on a copy of the counters, so a failed read leaves the list's own counters
    // untouched.
    NvListCounters counters = registry_->counters;
    if (const int r = Read_ImageDataInfo(kNvWorkFile, workFolder + u"Setup.bin", items, select, counters))
        return r;
    registry_->counters = counters;
    const int r = loadItems(items, workFolder, false);
    // The selection is searched among the images that did load, even if loadItems reports an
    // error. When the name is empty or not found, index keeps the caller's value.
    if (!select.empty())
        for (std::size_t i = 0; i < registry_->records.size(); ++i)
            if (registry_->records[i].KeyName == select) {
                index = static_cast<int>(i);
                break;
            }
    return r;
}

int CNVImageControlDlg::Read_Proj(const std::u16string& path) {
    if (!registry_)
        return 104;
    const std::u16string folder = NvProjectImageFolder(path);
    std::error_code ec;
    // The folder test and the read of the project file both come before the present list is
    // cleared, so a project that fails at either step leaves the user's images in place.
    if (!fs::is_directory(platform::nativePathOfText(folder), ec))
        return 186;
    std::vector<NVImageItem> items;
    std::u16string select;
    NvListCounters ignored;
    if (const int r = Read_ImageDataInfo(kNvProjectFile, path, items, select, ignored))
        return r;
    // Surplus entries are dropped before loading, so they do not influence the counters worked out
    // below either.
    if (items.size() > kNvImageLimit)
        items.resize(kNvImageLimit);
    registry_->counters = NvListCounters{};
    registry_->Clear_ImgListInfo();
    const int r = loadItems(items, folder, true);
    if (r == 0) {
        // A project file's own counters are ignored; they are rebuilt from the highest key and the
        // highest number after "NV_". Names NV_4 and NV_17 give 17, and a suffix that is no number
        // counts as 0. A highest key of 99 is stored as -1 and a highest name of 999 as 0.
        int key = 0, name = 0;
        for (const NVImageItem& item : items) {
            key = std::max(key, Get_Hex_From_DispHex(NvKeyText(item.KeyNumber)));
            if (item.KeyName.starts_with(u"NV_"))
                name = std::max(name, QString::fromStdU16String(item.KeyName.substr(3)).toInt());
        }
        registry_->counters.keyCounter = key == 99 ? -1 : key;
        registry_->counters.keyCursor = registry_->counters.keyCounter;
        registry_->counters.nameCounter = name == 999 ? 0 : name;
    }
    return r;
}

int CNVImageControlDlg::Save_Proj(const std::u16string& path) {
    if (!registry_)
        return 104;
    const std::u16string folder = NvProjectImageFolder(path);
    // Images left from an earlier save are removed first, so the folder ends up with just this
    // list's files. A new folder is created with access for its owner only.
    if (const int r = ClearFolder(folder, 0700))
        return r;
    int r = 0;
    for (const NVImageItem& item : registry_->records) {
        // Only the full image is required: if its copy fails, saving stops with 105. The results
        // of the gray and black-and-white copies are not looked at.
        if (!NvCopyFile(item.FullFilePath, folder + NvFileNameOf(item.FullFilePath)))
            r = 105;
        NvCopyFile(item.GrayFilePath, folder + NvFileNameOf(item.GrayFilePath));
        NvCopyFile(item.BWFilePath, folder + NvFileNameOf(item.BWFilePath));
        if (r)
            return r;
    }
    // The project file comes last, so it is written only once every full image has been copied. It
    // gets no selection and a name counter of 0, as Read_Proj derives the counters itself.
    return WriteNVImageProjectFile(path, registry_->records, kNvProjectFile, u"", 0);
}

int CNVImageControlDlg::chooseFile(std::u16string& path, bool open) {
    // When set, chooseProjectFile replaces the dialog completely, and its path is used exactly as
    // given.
    if (chooseProjectFile)
        return chooseProjectFile(path, open);
    const int chosen = mainApp->Open_FileDialog(path, open ? 1 : 0, u"snv", open ? u"" : u"NewProject",
                                                open ? 0x1004 : 0x6, LoadResString(183).toStdU16String(),
                                                this, mainApp->documentsFolder, u"NVImageProjectFilePath");
    // Only a confirmed choice (1) is turned from a native path into the path text used elsewhere.
    if (chosen == 1)
        path = platform::pathTextOf(fs::path(QString::fromStdU16String(path).toStdString()));
    return chosen;
}

int CNVImageControlDlg::OnBnClickedNVProjectOpenBtn() {
    UTL_LOG_IN();
    std::u16string path;
    int r = LoadResString(183).isEmpty() ? 109 : 0;
    if (r == 0) {
        const int chosen = chooseProjectFile ? chooseProjectFile(path, true) : [&] {
            const int c =
                mainApp->Open_FileDialog(path, 1, u"snv", u"", 0x1004, LoadResString(183).toStdU16String(),
                                         this, mainApp->documentsFolder, u"NVImageProjectFilePath");
            if (c == 1)
                path = platform::pathTextOf(fs::path(QString::fromStdU16String(path).toStdString()));
            return c;
        }();
        // A cancelled dialog returns 10 at once, without a message box, as does declining the
        // question below.
        if (chosen != 1)
            return 10;
        WaitCursor wait;
        // Access is tested before the question, so the user is not asked to give up the current
        // list for a file that cannot be read. An empty list is replaced without asking.
        if (!NvIsFileAccessible(path))
            r = 244;
        else if (registry_->IsExistEditListItems() &&
                 MyMessageBox(__LINE__, this, 1023, 0x21, nullptr, nullptr) != 1)
            return 10;
        if (r == 0)
            r = Read_Proj(path);
        if (r == 0) {
            // The folder is remembered only after a successful load. The edit sheet is then filled
            // from the first image, provided that it could be selected.
            mainApp->profile.SetRegString(u"NVImageProjectFilePath", NvFolderOf(path));
            if (registry_->Set_ImgListSetIndex(0) == 0)
                UpdateImageEditSheet();
        }
    }
    if (r)
        MyMessageBox(__LINE__, this, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
    return r;
}

int CNVImageControlDlg::OnBnClickedNVProjectSaveBtn() {
    UTL_LOG_IN();
    std::u16string path;
    int r = LoadResString(183).isEmpty() ? 109 : 0;
    if (r == 0) {
        if (chooseFile(path, false) != 1) {
            UTL_LOG(LOG_INFO, u"[%s] Canceled by user.", LogPrefix());
            return 10;
        }
        WaitCursor wait;
        // A file or folder the user may not write is refused before the image folder beside it is cleared.
        if (IsWriteDenied(path)) {
            UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
            r = 245;
        } else {
            r = Save_Proj(path);
        }
        if (r == 0)
            mainApp->profile.SetRegString(u"NVImageProjectFilePath", NvFolderOf(path));
    }
    if (r) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to save the project.[err:%d]", LogPrefix(), r);
        // Every failure shows the same message, 245; the actual code goes to the log and to the
        // caller.
        MyMessageBox(__LINE__, this, 245, 0x10, nullptr, nullptr);
    }
    return r;
}

int CNVImageControlDlg::OnBnClickedNVImageDefragBtn() {
    UTL_LOG_IN();
    // 111 is the result when no printer is connected, as defragmenting is then not attempted.
    int r = 111;
    if (mainApp->devInterface->Is_DeviceConnect())
        r = registry_->DefragBtnProc();
    if (r) {
        MyMessageBox(__LINE__, this, static_cast<DWORD>(r), 0x10, nullptr, nullptr);
        return r;
    }
    // The refresh comes before the completion message, so the bars are already up to date behind
    // the box.
    UpdateDispItem();
    MyMessageBox(__LINE__, this, 1141, 0x40, nullptr, nullptr);
    return 0;
}

void CNVImageControlDlg::OnBnClickedNVImageLeftBtn() {
    stepImage(-1);
}

void CNVImageControlDlg::OnBnClickedNVImageRightBtn() {
    stepImage(1);
}

void CNVImageControlDlg::stepImage(int step) {
    WaitCursor wait;
    const int n = static_cast<int>(registry_->records.size());
    // An empty list must leave here, because the remainder below would divide by zero.
    if (n == 0)
        return;
    // Adding n keeps the sum from going negative, so stepping wraps at both ends: with 5 images,
    // left from 0 gives (0 - 1 + 5) % 5 = 4, and right from 4 gives 10 % 5 = 0.
    const int target = (preview_->current() + step + n) % n;
    preview_->SetCurSel(target);
    // The edit sheet's redraw is switched off while selection and fields change and must be
    // switched on again afterwards, so no return may be placed between the two calls. The
    // selection is set first because UpdateImageEditSheet reads the selected row.
    edit_->MySetRedrawEdit(0);
    registry_->Set_ImgListSetIndex(target);
    UpdateImageEditSheet();
    edit_->MySetRedrawEdit(1);
    UpdateDispItem();
}
