#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageRegistrySheet.cpp"
#include "NVImageRegistrySheet.h"

#include "MainApp.h"
#include "NVImageControlDlg.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"

#include "platform/paths/KnownFolders.h"

#include "utility/controls/CMyListEditCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kImageButtons[][2] = {
    {CNVImageRegistrySheet::kAdd, 491},         {CNVImageRegistrySheet::kCopy, 492},
    {CNVImageRegistrySheet::kDelete, 493},      {CNVImageRegistrySheet::kPrint, 494},
    {CNVImageRegistrySheet::kReload, 440},      {CNVImageRegistrySheet::kDeviceDelete, 438},
    {CNVImageRegistrySheet::kDevicePrint, 439}, {CNVImageRegistrySheet::kRegister, 383}};

constexpr unsigned kRegisterCaption = 57004;

constexpr PageButtonFaces kButtonFaces[] = {
    {CNVImageRegistrySheet::kAdd, {736, 735, 737}, {710, 711, 712}, 4, {6, 6, 6, 6}, 25},
    {CNVImageRegistrySheet::kCopy, {733, 732, 734}, {659, 660, 661}, 4, {6, 5, 5, 7}},
    {CNVImageRegistrySheet::kDelete, {327, 329, 328}, {656, 657, 658}, 4, {9, 8, 9, 8}},
    {CNVImageRegistrySheet::kPrint, {213, 297, 296}, {630, 631, 632}, 4, {6, 6, 6, 7}},
    {CNVImageRegistrySheet::kReload, {323, 325, 324}, {653, 654, 655}, 4, {9, 8, 9, 8}},
    {CNVImageRegistrySheet::kDeviceDelete, {327, 329, 328}, {656, 657, 658}, 4, {9, 8, 9, 8}},
    {CNVImageRegistrySheet::kDevicePrint, {213, 297, 296}, {630, 631, 632}, 4, {6, 6, 6, 7}},
    {CNVImageRegistrySheet::kRegister, {741, 742, 743}, {744, 745, 746}, 0, {8, 8, 8, 8}},
};

std::u16string keyTextOf(int k) {
    char text[8];
    std::snprintf(text, sizeof text, k > 9 ? "%d" : "0%d", k);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string nameOf(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "NV_%03d", n);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

int nameNumberOf(const std::u16string& name) {
    if (!name.starts_with(u"NV_"))
        return -1;
    int n = 0;
    std::size_t i = 3;
    if (i >= name.size() || name[i] < u'0' || name[i] > u'9')
        return -1;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9' && n < 100000; ++i)
        n = n * 10 + (name[i] - u'0');
    return n;
}

QString q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

QString sizeText(int size) {
    return QStringLiteral("%1 byte").arg(size);
}

} // namespace

CNVImageRegistrySheet::CNVImageRegistrySheet(CMainApp* app, CNVImageControlDlg* page, QWidget* parent)
    : QWidget(parent), app_(app), page_(page) {
    setObjectName(QString::number(kDialogId));
}

CNVImageRegistrySheet::~CNVImageRegistrySheet() = default;

QPushButton* CNVImageRegistrySheet::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

NvConversionContext CNVImageRegistrySheet::conversionContext() const {
    NvConversionContext c;
    c.workFolder = workFolder;
    if (page_) {
        c.printableWidth = page_->printableWidth;
        c.fitWidths = page_->fitWidths;
        if (page_->preview()) {
            c.stripWidth = page_->preview()->pictureWidth();
            c.stripHeight = page_->preview()->pictureHeight();
        }
    }
    return c;
}

bool CNVImageRegistrySheet::OnInitDialog() {
    UTL_LOG_IN();
    if (app_ && !app_->localDataFolder.empty())
        workFolder = app_->localDataFolder + u"NV Image\\";
    auto* grid = new QGridLayout(this);
    imageList_ = new CMyListEditCtrl(this);
    imageList_->setObjectName(QString::number(kImageList));
    registeredList_ = new CMyListEditCtrl(this);
    registeredList_->setObjectName(QString::number(kRegisteredList));
    int code = imageList_->Create_EditCtrl() ? 0 : 104;
    const QString headings[3] = {LoadResString(201), LoadResString(200), LoadResString(476)};
    if (code == 0 &&
        std::any_of(std::begin(headings), std::end(headings), [](const QString& h) { return h.isEmpty(); })) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.", LogPrefix());
        code = 109;
    }
    imageList_->setColumnCount(3);
    imageList_->setHeaderLabels({headings[0], headings[1], headings[2]});
    registeredList_->setColumnCount(1);
    registeredList_->setHeaderLabels({headings[1]});
    for (CMyListEditCtrl* list : {imageList_, registeredList_}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->header()->setStretchLastSection(false);
    }
    // The 96-dpi widths at the screen's resolution; a list narrower than them scrolls.
    const ScreenScale s = app_ ? app_->screenScale() : ScreenScale{};
    imageList_->setColumnWidth(0, 80 * s);
    imageList_->setColumnWidth(1, 140 * s);
    imageList_->setColumnWidth(2, 140 * s);
    // The registered list's column keeps a third of the list's width, which the layout gives it later.
    registeredList_->installEventFilter(this);
    grid->addWidget(imageList_, 0, 0, 1, 4);
    grid->addWidget(registeredList_, 2, 0, 1, 4);
    int column = 0;
    for (const auto& [id, tip] : kImageButtons) {
        // Register shows its caption beside the picture; the others show a picture and say what they do in
        // their tooltip.
        auto* b = PageButton(this, id, LoadResString(id == kRegister ? kRegisterCaption : tip));
        if (id != kRegister)
            b->setToolTip(LoadResString(tip));
        const bool device = id == kReload || id == kDeviceDelete || id == kDevicePrint || id == kRegister;
        grid->addWidget(b, device ? 3 : 1, column++ % 4);
    }
    // Register needs the room of its caption beside the picture; the others show no caption, whose length
    // must not widen them.
    for (const auto& [id, tip] : kImageButtons)
        button(static_cast<int>(id))
            ->setMinimumWidth(app_ ? app_->Get_ScrPixel(id == kRegister ? 92 : 40) : 40);
    if (const int r = SetPageBitmapButtons(
            this, PageButtonTable(kButtonFaces, app_ && app_->visualStyles != 0).data(), 0))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button.[err:%d]", LogPrefix(), r);
    connect(button(kAdd), &QPushButton::clicked, this, [this] { OnBnClickedNvIOpenBtn(); });
    connect(button(kCopy), &QPushButton::clicked, this, [this] { OnBnClickedNvICopyBtn(); });
    connect(button(kDelete), &QPushButton::clicked, this, [this] { OnBnClickedNvIDeleteBtn(); });
    connect(button(kPrint), &QPushButton::clicked, this, [this] { OnBnClickedNvIPrintBtn(); });
    connect(button(kReload), &QPushButton::clicked, this, [this] { OnBnClickedNvDReloadBtn(); });
    connect(button(kDeviceDelete), &QPushButton::clicked, this, [this] { OnBnClickedNvDRegistDelBtn(); });
    connect(button(kDevicePrint), &QPushButton::clicked, this, [this] { OnBnClickedNvDPrintBtn(); });
    connect(button(kRegister), &QPushButton::clicked, this, [this] { OnBnClickedNvDRegistPrinterBtn(); });
    connect(imageList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_)
            return;
        const std::vector<int> rows = selectedRows(imageList_);
        const int before = selectedRow;
        if (!rows.empty() && std::find(rows.begin(), rows.end(), selectedRow) == rows.end())
            selectedRow = rows.front();
        if (const int r = Update_DispItem())
            messageBox(static_cast<unsigned>(r), 0x10);
        if (selectedRow != before)
            Update_EditSheet();
        if (page_ && page_->preview() && selectedRow >= 0)
            page_->preview()->SetCurSel(selectedRow);
        if (const int r = Update_Parent())
            messageBox(static_cast<unsigned>(r), 0x10);
    });
    connect(registeredList_, &QTreeWidget::itemSelectionChanged, this, [this] { Update_DispItem(); });
    connect(imageList_, &CMyListEditCtrl::WM_MYLIST_CHECK, this,
            [this](unsigned wParam) { OnMyListCheck(wParam); });
    if (code == 0 && !page_)
        code = 101;
    if (code == 0)
        code = Update_EditList(0);
    if (code != 0) {
        messageBox(static_cast<unsigned>(code), 0x10);
        return false;
    }
    Update_DispItem();
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The default-button look goes with Tab, not with every focus.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    return true;
}

int CNVImageRegistrySheet::messageBox(unsigned code, unsigned style, const std::u16string* argument) {
    int answer = 0;
    onUiThread([&] {
        answer = MyMessageBox(page_ ? static_cast<void*>(page_) : static_cast<void*>(this), code, style,
                              argument ? argument->c_str() : nullptr);
    });
    return answer;
}

void CNVImageRegistrySheet::onUiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

bool CNVImageRegistrySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == registeredList_ && event->type() == QEvent::Resize) {
        const int client =
            static_cast<QResizeEvent*>(event)->size().width() - 2 * registeredList_->frameWidth();
        registeredList_->setColumnWidth(0, std::max(0, client / 3));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            if (page_)
                page_->NextInnerTab();
            return true;
        }
        if (EnterPressesNothing(watched, event))
            return true;
    }
    DefaultButtonFollowsFocus(watched, event);
    return QWidget::eventFilter(watched, event);
}

void CNVImageRegistrySheet::keyPressEvent(QKeyEvent* event) {
    // Escape never closes anything.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::vector<QWidget*> CNVImageRegistrySheet::TabStops() const {
    std::vector<QWidget*> stops;
    if (!page_)
        return stops;
    for (QWidget* w : page_->TabStops())
        if (w != this && isAncestorOf(w))
            stops.push_back(w);
    return stops;
}

bool CNVImageRegistrySheet::focusNextPrevChild(bool next) {
    // Past the last control to Defragment, before the first to the page's tabs.
    QWidget* target = page_ ? SheetTabTarget(this, TabStops(), page_->button(CNVImageControlDlg::kDefrag),
                                             page_->tabControl(), next)
                            : nullptr;
    if (!target)
        return QWidget::focusNextPrevChild(next);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

std::vector<int> CNVImageRegistrySheet::selectedRows(CMyListEditCtrl* list) const {
    std::vector<int> rows;
    if (list)
        list->Get_SelectedItems(rows);
    return rows;
}

void CNVImageRegistrySheet::selectOnly(CMyListEditCtrl* list, int row) {
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->scrollToItem(item);
    }
}

int CNVImageRegistrySheet::recordOfRow(int row) const {
    const QTreeWidgetItem* item = imageList_ ? imageList_->topLevelItem(row) : nullptr;
    if (!item)
        return -1;
    const std::u16string name = item->text(0).toStdU16String();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].KeyName == name)
            return static_cast<int>(i);
    return -1;
}

int CNVImageRegistrySheet::Get_NextKeyNumber(int kind) {
    auto nameTaken = [&](int n) {
        return std::any_of(records.begin(), records.end(),
                           [&](const NVImageItem& r) { return nameNumberOf(r.KeyName) == n; });
    };
    auto keyTaken = [&](int n) {
        return n != 0 && std::any_of(records.begin(), records.end(), [&](const NVImageItem& r) {
                   return Get_Hex_From_DispHex(NvKeyText(r.KeyNumber)) == n;
               });
    };
    auto registered = [&](int n) {
        return n != 0 && std::any_of(registeredKeys.begin(), registeredKeys.end(),
                                     [&](const std::u16string& k) { return Get_Hex_From_DispHex(k) == n; });
    };
    if (kind == 1) {
        int& c = counters.nameCounter;
        ++c;
        if (c < 1000 && nameTaken(c)) {
            for (int n = c; n <= 998; ++n)
                if (!nameTaken(n)) {
                    c = n;
                    break;
                }
        } else if (c >= 1000) {
            for (int n = 1; n <= 998; ++n)
                if (!nameTaken(n)) {
                    c = n;
                    break;
                }
        }
        return c;
    }
    int& k = counters.keyCounter;
    for (int guard = 0; guard < 300; ++guard) {
        ++k;
        if (k >= 100) {
            k = 0;
        } else if (keyTaken(k)) {
            for (int n = k; n <= 98; ++n)
                if (!keyTaken(n)) {
                    k = n;
                    break;
                }
        }
        // A number the printer holds is passed over as well.
        if (k > 98 || !registered(k))
            break;
    }
    if (counters.keyCursor != -1) {
        do {
            counters.keyCursor = (counters.keyCursor + 1) % 100;
            k = counters.keyCursor;
        } while (keyTaken(k));
        return k;
    }
    bool all = true;
    for (int n = 1; n < 100 && all; ++n)
        all = keyTaken(n) || registered(n);
    if (all)
        counters.keyCursor = k = 0;
    return k;
}

NVImageItem CNVImageRegistrySheet::nextItem() {
    Get_NextKeyNumber(1);
    Get_NextKeyNumber(0);
    NVImageItem item;
    Set_DefNvImageParam(item);
    item.KeyNumber = NvKeyNumber(keyTextOf(counters.keyCounter));
    item.KeyName = nameOf(counters.nameCounter);
    return item;
}

int CNVImageRegistrySheet::OnBnClickedNvIOpenBtn() {
    UTL_LOG_IN();
    int r = 0;
    std::u16string path;
    if (records.size() >= kNvImageLimit) {
        r = 40;
    } else if (LoadResString(187).isEmpty()) {
        r = 109;
    } else {
        const int chosen = chooseImageFile ? chooseImageFile(path) : [&] {
            std::u16string start = app_ ? app_->picturesFolder : std::u16string();
            const int c =
                app_ ? app_->Open_FileDialog(path, 1, u"", u"", 0x1004, LoadResString(187).toStdU16String(),
                                             this, start, u"NVImageImageFilePath")
                     : 2;
            if (c == 1)
                path = platform::pathTextOf(
                    std::filesystem::path(QString::fromStdU16String(path).toStdString()));
            return c;
        }();
        r = chosen == 1 ? AddImageFile(path) : 10;
    }
    if (r != 0) {
        const std::u16string limit = u"20";
        messageBox(static_cast<unsigned>(r), 0x10, r == 40 ? &limit : nullptr);
        UTL_LOG(LOG_ERROR, u"[%s] Failed to open image file.[err:%d]", LogPrefix(), r);
    }
    if (button(kAdd))
        button(kAdd)->setFocus();
    return r;
}

int CNVImageRegistrySheet::AddImageFile(const std::u16string& path) {
    if (records.size() >= kNvImageLimit)
        return 40;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (!NvIsFileAccessible(path))
        return 244;
    if (const int r = Set_ImgListInfo(-1, nextItem(), path, NvExtensionOf(path)))
        return r;
    Update_EditSheet();
    if (app_)
        app_->profile.SetRegString(u"NVImageImageFilePath", NvFolderOf(path));
    return 0;
}

int CNVImageRegistrySheet::Copy_NVImage(const NVImageItem& source) {
    NVImageItem item = nextItem();
    if (const int r = NvCreateFolderIfMissing(workFolder))
        return r;
    item.FullFilePath = NvFolderOf(source.FullFilePath) + item.KeyName + NvExtensionOf(source.FullFilePath);
    NvCopyFile(source.FullFilePath, item.FullFilePath);
    item.ImageWidth = source.ImageWidth;
    item.ImageHeight = source.ImageHeight;
    item.PaperFitting = source.PaperFitting;
    item.LockScale = source.LockScale;
    item.ScaleX = source.ScaleX;
    item.ScaleY = source.ScaleY;
    item.Rotate = source.Rotate;
    item.Dither = source.Dither;
    item.Contrast = source.Contrast;
    item.Lightness = source.Lightness;
    item.ImageSize = source.ImageSize;
    item.GrayFilePath = workFolder + item.KeyName + u"_i.bmp";
    item.BWFilePath = workFolder + item.KeyName + u"_bw.bmp";
    NvCopyFile(source.GrayFilePath, item.GrayFilePath);
    NvCopyFile(source.BWFilePath, item.BWFilePath);
    if (!page_)
        return 104;
    records.push_back(item);
    if (page_->preview()) {
        page_->preview()->Set_Item(static_cast<int>(records.size()) - 1, item.BWFilePath);
        page_->preview()->SetCurSel(static_cast<int>(records.size()) - 1);
    }
    Add_EditList(item);
    if (page_->preview() && selectedRow >= 0)
        page_->preview()->SetCurSel(selectedRow);
    return 0;
}

int CNVImageRegistrySheet::OnBnClickedNvICopyBtn() {
    UTL_LOG_IN();
    const std::vector<int> rows = selectedRows(imageList_);
    int r = 0;
    if (rows.size() + records.size() > kNvImageLimit) {
        r = 40;
    } else {
        for (int row : rows) {
            const int index = recordOfRow(row);
            if (index < 0) {
                r = 105;
                break;
            }
            const NVImageItem source = records[static_cast<std::size_t>(index)];
            if ((r = Copy_NVImage(source)) != 0)
                break;
        }
    }
    if (r == 0 && !records.empty() && page_) {
        if (page_->preview())
            page_->preview()->Set_Item(static_cast<int>(records.size()) - 1, records.back().BWFilePath);
        page_->UpdateDispItem();
    } else if (r != 0) {
        const std::u16string limit = u"20";
        messageBox(static_cast<unsigned>(r), 0x10, r == 40 ? &limit : nullptr);
    }
    return r;
}

int CNVImageRegistrySheet::Delete_NVImage(int index) {
    if (index < 0 || index >= static_cast<int>(records.size())) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const NVImageItem item = records[static_cast<std::size_t>(index)];
    std::vector<std::u16string> files = {item.BWFilePath, item.GrayFilePath};
    const bool shared = std::count_if(records.begin(), records.end(), [&](const NVImageItem& r) {
                            return r.FullFilePath == item.FullFilePath;
                        }) > 1;
    if (!shared)
        files.push_back(item.FullFilePath);
    records.erase(records.begin() + index);
    if (page_ && page_->preview())
        page_->preview()->Delete_Item(index);
    return Delete_NV_ImageFile(files);
}

int CNVImageRegistrySheet::OnBnClickedNvIDeleteBtn() {
    UTL_LOG_IN();
    const std::vector<int> rows = selectedRows(imageList_);
    if (rows.empty())
        return 0;
    if (messageBox(1012, 0x34) != 6)
        return 10;
    // Row n shows record n; each deletion moves the later records up by one.
    for (std::size_t k = 0; k < rows.size(); ++k)
        Delete_NVImage(rows[k] - static_cast<int>(k));
    int show = records.empty() ? -1 : std::min(rows.front(), static_cast<int>(records.size()) - 1);
    int r = Update_EditList(show);
    if (records.empty()) {
        if (page_ && page_->preview())
            page_->preview()->Clear();
        selectedRow = -1;
        const bool registeredSelected = !selectedRows(registeredList_).empty() && !registeredKeys.empty();
        FocusAsDefault(button(registeredSelected ? kDeviceDelete : kReload));
    } else {
        FocusAsDefault(button(kDelete));
    }
    if (page_ && page_->preview())
        page_->preview()->SetCurSel(std::max(show, 0));
    if (r == 0) {
        Update_EditSheet();
        r = Update_Parent();
    }
    if (r != 0)
        messageBox(static_cast<unsigned>(r), 0x10);
    return r;
}

void CNVImageRegistrySheet::Add_EditList(const NVImageItem& item) {
    filling_ = true;
    const int row = imageList_->topLevelItemCount();
    std::u16string display;
    Convert_DispHex(NvKeyText(item.KeyNumber), display);
    const char16_t* key = item.KeyName.c_str();
    const LVITEM name{row, 0, q(item.KeyName)};
    imageList_->Set_TextItem(&name, key, 0);
    // The edit shows the two key characters; the hexadecimal rest of the text is the cell's unit.
    const LVITEM keyCell{row, 1, q(display)};
    imageList_->Set_EditItem(&keyCell, key, item.KeyNumber,
                             display.substr(std::min<std::size_t>(2, display.size())).c_str(), 8, 2, 32, 57,
                             0);
    const LVITEM size{row, 2, sizeText(item.ImageSize)};
    imageList_->Set_TextItem(&size, key, 0);
    filling_ = false;
    imageList_->viewport()->update();
}

int CNVImageRegistrySheet::Update_EditList(int row) {
    if (!imageList_)
        return 104;
    if (row == -1)
        row = selectedRow;
    filling_ = true;
    // A key still being typed goes into its record before the rows go.
    imageList_->Hide_EditCtrls();
    imageList_->DeleteAllItems();
    filling_ = false;
    for (const NVImageItem& item : records)
        Add_EditList(item);
    if (row >= 0 && row < imageList_->topLevelItemCount()) {
        filling_ = true;
        selectOnly(imageList_, row);
        filling_ = false;
        selectedRow = row;
    } else if (records.empty()) {
        selectedRow = -1;
    }
    if (const int r = Update_DispItem())
        return r;
    return Update_Parent();
}

void CNVImageRegistrySheet::Update_ImageSize() {
    if (!imageList_)
        return;
    filling_ = true;
    for (int row = 0; row < imageList_->topLevelItemCount() && row < static_cast<int>(records.size()); ++row)
        imageList_->topLevelItem(row)->setText(2, sizeText(records[static_cast<std::size_t>(row)].ImageSize));
    filling_ = false;
}

int CNVImageRegistrySheet::OnMyListCheck(unsigned wParam) {
    if ((wParam >> 16) != CMyListEditCtrl::kChanged || !imageList_)
        return 0;
    for (int row = 0; row < imageList_->topLevelItemCount(); ++row) {
        int value = 0;
        if (imageList_->Get_ContenTable_nVal(imageList_->topLevelItem(row)->text(0), 1, &value))
            break;
        // By name: an edit closed while the list is rebuilt may meet rows whose records have moved.
        const int index = recordOfRow(row);
        if (index < 0)
            continue;
        NVImageItem& item = records[static_cast<std::size_t>(index)];
        item.KeyNumber = value;
        std::u16string display;
        Convert_DispHex(NvKeyText(item.KeyNumber), display);
        imageList_->topLevelItem(row)->setText(1, q(display));
        imageList_->Update_ContenTable_Unit(row, 0,
                                            q(display.substr(std::min<std::size_t>(2, display.size()))));
    }
    return 0;
}

int CNVImageRegistrySheet::Update_DispItem() {
    const bool a = !selectedRows(imageList_).empty();
    const std::vector<int> registered = selectedRows(registeredList_);
    const QTreeWidgetItem* first = registeredList_ ? registeredList_->topLevelItem(0) : nullptr;
    const bool placeholder = first && first->text(0) == QStringLiteral("-");
    const bool b = !registered.empty() && !placeholder;
    const bool f = app_ && app_->fullAccess;
    auto enable = [&](int id, bool on) {
        if (QPushButton* w = button(id))
            w->setEnabled(on);
    };
    // Print and Device print are set first: the focus of a disabled delete button goes to the next control
    // that can take it.
    enable(kCopy, a);
    enable(kPrint, a);
    if (QPushButton* w = button(kDelete))
        EnableCtrl_KeepFocus(w, a, nullptr);
    enable(kRegister, a && f);
    enable(kDevicePrint, b);
    if (QPushButton* w = button(kDeviceDelete))
        EnableCtrl_KeepFocus(w, b && f, nullptr);
    enable(kAdd, true);
    enable(kReload, true);
    return 0;
}

int CNVImageRegistrySheet::Set_ImgListSetIndex(int row) {
    if (row == -1)
        row = selectedRow;
    if (imageList_ && row >= 0 && row < imageList_->topLevelItemCount()) {
        filling_ = true;
        selectOnly(imageList_, row);
        filling_ = false;
        selectedRow = row;
    }
    if (const int r = Update_DispItem())
        return r;
    return Update_Parent();
}

void CNVImageRegistrySheet::Update_EditSheet() {
    if (page_)
        page_->UpdateImageEditSheet();
}

int CNVImageRegistrySheet::Update_Parent() {
    const std::u16string name = selectedRow >= 0 && selectedRow < static_cast<int>(records.size())
                                    ? records[static_cast<std::size_t>(selectedRow)].KeyName
                                    : std::u16string();
    if (app_)
        app_->SetProfileStr(u"PRO_STR_NV_FILENAME", name);
    if (page_)
        page_->UpdateDispItem();
    return 0;
}

int CNVImageRegistrySheet::Set_ImgListInfo(int, const NVImageItem& given, const std::u16string& source,
                                           const std::u16string& extension) {
    if (records.size() >= kNvImageLimit)
        return 40;
    NVImageItem item = given;
    if (const int r = NvCreateFolderIfMissing(workFolder))
        return r;
    if (const int r = CreateNewDataFile(source, extension, item, conversionContext()))
        return r;
    const int before = static_cast<int>(records.size());
    records.push_back(item);
    if (page_ && page_->preview())
        page_->preview()->Set_Item(before, item.BWFilePath);
    if (page_)
        page_->UpdateDispItem();
    return Update_EditList(before);
}

void CNVImageRegistrySheet::Get_ImgListInfo(int index, NVImageItem& out) const {
    Set_DefNvImageParam(out);
    if (index >= 0 && index < static_cast<int>(records.size()))
        out = records[static_cast<std::size_t>(index)];
}

void CNVImageRegistrySheet::Clear_ImgListInfo() {
    if (page_ && page_->preview())
        page_->preview()->Clear();
    records.clear();
    selectedRow = -1;
    if (page_)
        page_->UpdateDispItem();
    Update_EditList(0);
    // Every file of the work folder goes, the work file with them.
    if (workFolder.empty())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::nativePathOfText(workFolder), ec))
        if (entry.is_regular_file(ec))
            std::filesystem::remove(entry.path(), ec);
}

void CNVImageRegistrySheet::Set_DefNvImageParam(NVImageItem& out) const {
    out = NvItemWithDefaults(page_ ? page_->conversionDefaults : kNvConversionDefaults);
}

int CNVImageRegistrySheet::Update_Preview(NVImageItem given) {
    if (!page_)
        return 102;
    const int index = recordOfRow(selectedRow);
    if (index < 0)
        return 0;
    NVImageItem& item = records[static_cast<std::size_t>(index)];
    const bool rebuild = given.PaperFitting != item.PaperFitting || given.LockScale != item.LockScale ||
                         given.ScaleX != item.ScaleX || given.ScaleY != item.ScaleY ||
                         given.Rotate != item.Rotate;
    const bool changed = rebuild || given.Dither != item.Dither || given.Contrast != item.Contrast ||
                         given.Lightness != item.Lightness;
    if (changed) {
        item.PaperFitting = given.PaperFitting;
        item.LockScale = given.LockScale;
        item.ScaleX = given.ScaleX;
        item.ScaleY = given.ScaleY;
        item.Rotate = given.Rotate;
        item.Dither = given.Dither;
        item.Contrast = given.Contrast;
        item.Lightness = given.Lightness;
        const NvConversionContext context = conversionContext();
        if (rebuild)
            if (const int r = Create_NVImageFile(item.FullFilePath, item, 6, context))
                return r;
        if (const int r = Create_NVImageFile(item.FullFilePath, item, 7, context))
            return r;
        item.ImageSize = fgFile_GetSize(item.GrayFilePath);
    }
    if (page_->preview()) {
        page_->preview()->Set_Item(index, item.BWFilePath);
        page_->preview()->SetCurSel(index);
    }
    return 0;
}

int CNVImageRegistrySheet::Get_SelectImageSize(int& width, int& height) const {
    if (records.empty())
        return 121;
    const int index = recordOfRow(selectedRow);
    if (index >= 0) {
        width = records[static_cast<std::size_t>(index)].ImageWidth;
        height = records[static_cast<std::size_t>(index)].ImageHeight;
    }
    return 0;
}
