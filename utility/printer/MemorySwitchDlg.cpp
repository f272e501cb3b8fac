#define KBX_LOG_SOURCE ".\\utility\\printer\\MemorySwitchDlg.cpp"
#include "MemorySwitchDlg.h"

#include "MainApp.h"
#include "MemorySwitchFile.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include "utility/controls/CMyListEditCtrl.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

#include <chrono>
#include <thread>

#include <algorithm>

namespace {

constexpr unsigned kIconError = 0x10, kYesNoExclamation = 0x34;
constexpr int kIdYes = 6;
constexpr unsigned kStrWriteDisplay = 191, kStrHeaderName = 194, kStrHeaderValue = 195,
                   kStrFilterPrinter = 180, kStrFilterDisplay = 203;
// Captions of the page's buttons.
constexpr unsigned kStrRead = 5500, kStrWrite = 5501, kStrPrint = 5502, kStrSave = 5503, kStrLoad = 5504,
                   kStrInitialize = 5505;
constexpr int kReadBackStartMs = 300, kReadBackPollMs = 100, kReadBackLimitMs = 10000;
constexpr std::size_t kAdjustedText = 256, kAdjustedFileText = 260;

// The group tabs share the row: each is its caption and an equal part of the room left, at least 6 pixels at
// 96 dpi and at most the style's own margin, so that every group is in sight without scroll arrows.
class GroupTabBar : public QTabBar {
public:
    GroupTabBar(QWidget* parent, ScreenScale scale) : QTabBar(parent), scale_(scale) {
        setElideMode(Qt::ElideNone);
        setExpanding(false);
    }

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        const int own = fontMetrics().horizontalAdvance(tabText(index));
        int captions = 0;
        for (int i = 0; i < count(); ++i)
            captions += fontMetrics().horizontalAdvance(tabText(i));
        const int share = count() > 0 ? (width() - captions) / count() : 0;
        size.setWidth(own + std::clamp(share, 6 * scale_, std::max(6 * scale_, size.width() - own)));
        return size;
    }
    // The captions centred in their whole tabs: the style's label keeps a margin wider than the share a tab
    // has when the groups are many, and would cut them. The current tab last, over its neighbours.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const int current = currentIndex();
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < count(); ++i) {
                if ((i == current) != (pass == 1))
                    continue;
                QStyleOptionTab option;
                initStyleOption(&option, i);
                const QString caption = option.text;
                option.text.clear();
                painter.drawControl(QStyle::CE_TabBarTabShape, option);
                painter.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                               QPalette::WindowText));
                painter.drawText(option.rect, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
                if (i == current && hasFocus()) {
                    QStyleOptionFocusRect focus;
                    focus.initFrom(this);
                    focus.rect = option.rect.adjusted(2, 2, -2, -2);
                    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
                }
            }
    }

private:
    ScreenScale scale_;
};

} // namespace

CMemorySwitchDlg::CMemorySwitchDlg() : CUtilityPage(kPageMemorySwitch) {}

CMemorySwitchDlg::~CMemorySwitchDlg() = default;

int CMemorySwitchDlg::show(int code, unsigned style) const {
    return MyMessageBoxByMode(__LINE__, const_cast<CMemorySwitchDlg*>(this), static_cast<DWORD>(code), style,
                              nullptr, nullptr, mainApp ? mainApp->mode : 0);
}

int CMemorySwitchDlg::confirm(int code) const {
    return MyMessageBox(__LINE__, const_cast<CMemorySwitchDlg*>(this), static_cast<DWORD>(code),
                        kYesNoExclamation, nullptr, nullptr);
}

bool CMemorySwitchDlg::locked(const MemorySwitchItem& item) const {
    return item.locked(mainApp ? mainApp->isAdministrator : 0);
}

bool CMemorySwitchDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    // A page that cannot start says why and ends; the window goes on without it.
    if (const int r = OnInitDialog()) {
        if (r != 119)
            show(r);
        DestroyWindow();
    }
    return true;
}

int CMemorySwitchDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp)
        return 102;
    const ScreenScale s = mainApp->screenScale();
    tab_ = new GroupTabBar(this, s);
    tab_->setObjectName(QStringLiteral("1015"));
    tab_->setGeometry(8 * s, 8 * s, 544 * s, 24 * s);
    list_ = new CMyListEditCtrl(this);
    list_->setObjectName(QStringLiteral("1019"));
    list_->setGeometry(8 * s, 32 * s, 544 * s, 300 * s);
    list_->setColumnCount(2);
    list_->Attach_Header();
    read_ = PageButton(this, 1012, PageText(kStrRead, "Read"));
    write_ = PageButton(this, 1013, PageText(kStrWrite, "Write"));
    print_ = PageButton(this, 1014, PageText(kStrPrint, "Print"));
    save_ = PageButton(this, 1016, PageText(kStrSave, "Save..."));
    load_ = PageButton(this, 1017, PageText(kStrLoad, "Load..."));
    initialize_ = PageButton(this, 1018, PageText(kStrInitialize, "Initialize"));
    // Write carries its picture beside the caption.
    static constexpr PageButtonFaces kWriteFaces[] = {
        {1013, {266, 271, 269}, {606, 607, 608}, 0, {6, 6, 6, 6}}};
    if (mainApp->mode == 1) {
        print_->setEnabled(false);
        print_->hide();
        write_->setText(PageText(kStrWriteDisplay, "Write"));
    }
    // The row of buttons across the page: each at least wide enough for its caption, the room left shared.
    std::vector<QPushButton*> row = {read_, write_, print_, save_, load_, initialize_};
    if (mainApp->mode == 1)
        std::erase(row, print_);
    std::vector<int> widths(row.size());
    int total = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int picture = row[i] == write_ ? (kWriteFaces[0].imageWidth + 8) * s : 0;
        widths[i] =
            std::max(70 * s, row[i]->fontMetrics().horizontalAdvance(row[i]->text()) + 24 * s + picture);
        total += widths[i];
    }
    const int room = width() - 16 * s - static_cast<int>(row.size() - 1) * 4 * s;
    const int extra = std::max(0, room - total) / static_cast<int>(row.size());
    int x = 8 * s;
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i]->setGeometry(x, 340 * s, widths[i] + extra, 28 * s);
        x += widths[i] + extra + 4 * s;
    }
    write_->setEnabled(false);
    if (const int r =
            SetPageBitmapButtons(this, PageButtonTable(kWriteFaces, mainApp->visualStyles != 0).data(), 0))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button.[err:%d]", LogPrefix(), r);

    definition_ = MemorySwitchesOfMode(mainApp->model, mainApp->mode);
    if (const int r = mainApp->profile.Set_DispSW(definition_))
        return r;
    mainApp->Change_DialogFont_All(this);
    for (const std::u16string& g : mainApp->profile.memorySwitchGroups)
        tab_->addTab(QString::fromStdU16String(g));
    // The row as high as the tabs of the page's font, the list below it.
    const int tabRow = std::max(24 * s, tab_->sizeHint().height());
    tab_->setGeometry(8 * s, 8 * s, 544 * s, tabRow);
    list_->setGeometry(8 * s, 8 * s + tabRow, 544 * s, 300 * s - (tabRow - 24 * s));
    list_->setHeaderLabels({PageText(kStrHeaderName, "Item"), PageText(kStrHeaderValue, "Value")});
    int w = 0;
    for (const MemorySwitchItem& item : mainApp->profile.memorySwitchItems)
        w = std::max(w, list_->Get_TextWidth(item.name.c_str(), 20));
    // The client width from the list's own size: its viewport is laid out only when it is first shown.
    const int client = list_->width() - 2 * list_->frameWidth();
    list_->setColumnWidth(0, w);
    list_->setColumnWidth(1, w > client ? client / 2 : client - w - 1);
    if (!list_->Create_EditCtrl() || !list_->Create_ComboCtrl())
        return 104;
    switchData_.assign(definition_.switchDataSize, 0);

    connect(tab_, &QTabBar::currentChanged, this, [this] { OnTcnSelchangeMsTab(); });
    connect(list_, &CMyListEditCtrl::WM_MYLIST_CHECK, this,
            [this](unsigned wParam) { OnMyListCheck(wParam); });
    connect(read_, &QPushButton::clicked, this, [this] { OnBnClickedMsReadPrinterBtn(); });
    connect(write_, &QPushButton::clicked, this, [this] { OnBnClickedMsWritePrinterBtn(); });
    connect(print_, &QPushButton::clicked, this, [this] { OnBnClickedMsPrintingBtn(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnBnClickedMsWriteFileBtn(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnBnClickedMsReadFileBtn(); });
    connect(initialize_, &QPushButton::clicked, this, [this] { OnBnClickedMsInitializeBtn(); });
    // Ctrl+Tab moves to the next group, from the last to the first.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this,
            [this] { tab_->setCurrentIndex((tab_->currentIndex() + 1) % std::max(1, tab_->count())); });
    Update_ListTab(0);
    Update_DispItem();
    return 0;
}

void CMemorySwitchDlg::Init_DispFunc() {
    UTL_LOG_IN();
    WaitCursor wait;
    list_->repaint();
    dataRead_ = 0;
    const int r = Get_DeviceSwInfo();
    if (r == 0)
        dataRead_ = 1;
    const int shown = Update_ListTab(dataRead_);
    Update_DispItem();
    if (r != 0)
        show(r);
    else if (shown != 0)
        show(shown);
}

int CMemorySwitchDlg::Get_DeviceSwInfo() {
    mainApp->ClrCmdSystem();
    if (!mainApp->devInterface)
        return 111;
    if (mainApp->devInterface->Is_DeviceConnect() != 1 && mainApp->currentCmdSystem <= 0)
        return 111;
    std::uint32_t received = 0;
    if (const int r =
            Get_SwData(switchData_.data(), static_cast<std::uint32_t>(switchData_.size()), received))
        return r;
    if (received != definition_.switchDataSize) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid memory switch data size.[size:%u]", LogPrefix(), received);
        return 112;
    }
    std::u16string adjusted;
    if (const int r = mainApp->profile.LoadValue_FromDipData(
            switchData_.data(), received, mainApp->isAdministrator, 0, adjusted, kAdjustedText))
        return r;
    if (!adjusted.empty())
        UTL_LOG(LOG_WARNING, u"[%s] Adjusted memory switch values.[%s]", LogPrefix(), adjusted.c_str());
    snapshot_ = mainApp->profile.memorySwitchItems;
    Set_IsChangeVal();
    return 0;
}

int CMemorySwitchDlg::Get_SwData(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& received) {
    received = 0;
    GetDefMemSwData();
    if (!buffer)
        return 105;
    if (!mainApp->devInterface)
        return 111;
    // Read aside: a failed or short read leaves the block the next write starts from untouched.
    std::vector<std::uint8_t> reply(size);
    const char16_t* name = mainApp->mode == 1 ? u"DISP_FUNCTION_SET_RESP" : u"FUNCTION_SET_RESP";
    const int r = mainApp->devInterface->ReadCmd(name, reply.data(), static_cast<int>(size), received);
    if (r == 0 && received == size)
        std::copy(reply.begin(), reply.end(), buffer);
    return r;
}

void CMemorySwitchDlg::GetDefMemSwData() {
    if (defaults_ || !mainApp->devInterface)
        return;
    std::vector<std::uint8_t> data(std::max(definition_.defaultDataSize, definition_.switchDataSize), 0);
    std::uint32_t received = 0;
    const char16_t* name = mainApp->mode == 1 ? u"DISP_FUNCTION_SET_RESP_DEF" : u"FUNCTION_SET_RESP_DEF";
    if (mainApp->devInterface->ReadCmd(name, data.data(), static_cast<int>(definition_.defaultDataSize),
                                       received) == 0)
        defaults_ = std::move(data);
}

int CMemorySwitchDlg::Set_SwData(const std::uint8_t* buffer, std::uint32_t size) {
    if (!buffer || size < definition_.switchDataSize)
        return 107;
    const auto command = MemorySwitchWriteCommand(mainApp->mode, buffer, definition_.switchDataSize);
    return mainApp->devInterface->WriteCmd(command.data(), static_cast<std::uint32_t>(command.size()));
}

int CMemorySwitchDlg::Update_ListTab(int showValues) {
    const int group = tab_->currentIndex();
    if (group < 0) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 101;
    }
    filling_ = true;
    list_->DeleteAllItems();
    choiceTexts_.clear();
    listGroup_ = group;
    int result = 0;
    const auto& items = mainApp->profile.memorySwitchItems;
    for (const MemorySwitchItem& item : items) {
        if (item.groupIndex != group)
            continue;
        const int row = list_->topLevelItemCount();
        const char16_t* key = item.name.c_str();
        const LVITEM name{row, 0, QString::fromStdU16String(item.name)};
        list_->Set_TextItem(&name, key, 0);
        if (!showValues) {
            const LVITEM dash{row, 1, QStringLiteral("---")};
            list_->Set_TextItem(&dash, key, 0);
            continue;
        }
        const std::u16string unit = item.valueNames.empty() || item.valueNames.front().empty()
                                        ? std::u16string()
                                        : u" " + item.valueNames.front();
        QString shown;
        if (item.type == 'D') {
            const int position = item.value - item.minimum;
            if (position < 0 || position >= static_cast<int>(item.valueNames.size())) {
                UTL_LOG(LOG_ERROR, u"[%s] Invalid data.[val:%d > %d]", LogPrefix(), position,
                        static_cast<int>(item.valueNames.size()));
                UTL_ASSERT(ERROR_INVALID_DATA);
                result = 101;
                continue;
            }
            if (result != 0)
                continue;
            shown = QString::fromStdU16String(item.valueNames[static_cast<std::size_t>(position)]);
        } else if (item.type == 'N') {
            shown = QString::number(item.value);
        } else if (item.type == 'H') {
            shown = QString::number(static_cast<std::uint32_t>(item.value), 16).toUpper();
        } else {
            shown = QString::fromStdU16String(item.textValue);
        }
        if (item.type != 'D')
            shown += QString::fromStdU16String(unit);
        const LVITEM cell{row, 1, shown};
        if (locked(item)) {
            list_->Set_TextItem(&cell, key, 0);
            continue;
        }
        if (item.type == 'D') {
            std::vector<ContenComboItem> choices;
            for (std::size_t i = 0; i < item.valueNames.size(); ++i) {
                choiceTexts_.push_back(item.valueNames[i]);
                choices.push_back({static_cast<int>(i), choiceTexts_.back().c_str(), static_cast<int>(i)});
            }
            list_->Set_ComboItem(&cell, key, item.value - item.minimum, choices, item.changed);
            continue;
        }
        // Numbers: decimal digits and minus, or hexadecimal digits, five at most; texts: printable ASCII
        // up to the item's length.
        const int inputKind = item.type == 'N' ? 3 : item.type == 'H' ? 7 : 6;
        const int maxChars = item.type == 'S' ? (item.maximum > 0 ? item.maximum : item.maskOrLength) : 5;
        list_->Set_EditItem(&cell, key, item.value, unit.c_str(), inputKind, maxChars, item.minimum,
                            item.maximum, item.changed);
        if (item.type == 'S')
            list_->Set_ContenTable_strVal(row, 1, QString::fromStdU16String(item.textValue));
    }
    filling_ = false;
    if (result == 0 && list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0), 0);
    return result;
}

void CMemorySwitchDlg::Set_IsChangeVal() {
    auto& items = mainApp->profile.memorySwitchItems;
    if (snapshot_.size() != items.size())
        return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool differs = items[i].type == 'S' ? items[i].textValue != snapshot_[i].textValue
                                                  : items[i].value != snapshot_[i].value;
        items[i].changed = differs ? 1 : 0;
    }
}

int CMemorySwitchDlg::IsChangeVal() const {
    for (const MemorySwitchItem& item : mainApp->profile.memorySwitchItems)
        if (item.changed == 1)
            return 1;
    return 0;
}

void CMemorySwitchDlg::Update_DispItem() {
    const bool ready = dataRead_ == 1;
    const bool changed = ready && IsChangeVal();
    for (QPushButton* b : {load_, save_, print_, initialize_})
        b->setEnabled(ready && !(b == print_ && mainApp->mode == 1));
    write_->setEnabled(changed && mainApp->fullAccess);
    read_->setEnabled(true);
}

int CMemorySwitchDlg::Save_SWinfo() {
    // The rows are those of the group the list was filled with, which a tab change may already have left.
    const int group = listGroup_;
    if (group < 0 || tab_->currentIndex() < 0)
        return 101;
    int result = 0;
    auto& items = mainApp->profile.memorySwitchItems;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QString name = list_->topLevelItem(row)->text(0);
        const std::u16string n = name.toStdU16String();
        auto it = std::find_if(items.begin(), items.end(), [&](const MemorySwitchItem& i) {
            return i.groupIndex == group && i.name == n;
        });
        if (it == items.end() || locked(*it))
            continue;
        if (it->type == 'S') {
            QString text;
            if (const int r = list_->Get_ContenTable_strVal(name, 1, text)) {
                UTL_LOG(LOG_WARNING, u"[%s] Invalid value of the item.[%s]", LogPrefix(), it->name.c_str());
                result = r;
                continue;
            }
            it->textValue = text.toStdU16String();
            continue;
        }
        int value = 0;
        if (list_->Get_ContenTable_nVal(name, 1, &value) != 0) {
            UTL_LOG(LOG_WARNING, u"[%s] Invalid value of the item.[%s]", LogPrefix(), it->name.c_str());
            continue;
        }
        // A choice is kept as its position among the value names.
        it->value = it->type == 'D' ? it->minimum + value : value;
    }
    return result;
}

void CMemorySwitchDlg::OnMyListCheck(unsigned wParam) {
    if (filling_ || !(wParam & 0x10000u))
        return;
    if (Save_SWinfo() != 0)
        return;
    Set_IsChangeVal();
    QTreeWidgetItem* current = list_->currentItem();
    const int row = current ? list_->indexOfTopLevelItem(current) : -1;
    // The list that sent the change must outlive its own signal: the rebuild waits for the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            if (Update_ListTab(1) == 0) {
                Update_DispItem();
                if (row >= 0 && row < list_->topLevelItemCount())
                    list_->setCurrentItem(list_->topLevelItem(row), 0);
            }
        },
        Qt::QueuedConnection);
    Update_DispItem();
}

void CMemorySwitchDlg::OnTcnSelchangeMsTab() {
    if (!list_)
        return;
    // An open cell editor is committed to the group it was opened on.
    list_->Hide_EditCtrls();
    if (const int r = Update_ListTab(dataRead_))
        show(r);
}

int CMemorySwitchDlg::OnBnClickedMsReadPrinterBtn() {
    WaitCursor wait;
    if (confirm(mainApp->mode == 1 ? 101002 : 1002) != kIdYes)
        return 10;
    int r = Get_DeviceSwInfo();
    if (r == 0) {
        r = Update_ListTab(1);
        dataRead_ = 1;
        Update_DispItem();
    }
    if (r != 0)
        show(r);
    return r;
}

int CMemorySwitchDlg::OnBnClickedMsWritePrinterBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    if (!mainApp->devInterface) {
        show(111);
        return 111;
    }
    CDevInterface& dev = *mainApp->devInterface;
    const auto run = [&]() -> int {
        if (dev.Is_DeviceConnect() != 1)
            return 111;
        Save_SWinfo();
        if (const int r = mainApp->profile.Convert_SW_ValData_To_CmdData(definition_, switchData_.data()))
            return r;
        if (dev.IsExistJobs()) {
            UTL_LOG(LOG_WARNING, u"[%s] Outputting print job.", LogPrefix());
            return 117;
        }
        if (const int r = Set_SwData(switchData_.data(), static_cast<std::uint32_t>(switchData_.size())))
            return r;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(kReadBackStartMs));
        int read = 203;
        std::uint32_t received = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kReadBackLimitMs)) {
            if (dev.Is_DeviceConnect() == 1) {
                mainApp->GetCmdSystem(1);
                mainApp->SetCmdSystemEscPos();
                read =
                    Get_SwData(switchData_.data(), static_cast<std::uint32_t>(switchData_.size()), received);
                if (read == 0 && received != definition_.switchDataSize)
                    read = 112;
                if (read == 0)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadBackPollMs));
        }
        if (read != 0)
            return read;
        const std::vector<MemorySwitchItem> written = mainApp->profile.memorySwitchItems;
        std::u16string adjusted;
        if (const int r = mainApp->profile.LoadValue_FromDipData(
                switchData_.data(), received, mainApp->isAdministrator, 0, adjusted, kAdjustedText))
            return r;
        if (!adjusted.empty())
            MyMessageBox(__LINE__, this, 11, kIconError, adjusted.c_str(), nullptr);
        auto& items = mainApp->profile.memorySwitchItems;
        bool same = items.size() == written.size();
        for (std::size_t i = 0; same && i < items.size(); ++i) {
            if (locked(items[i]))
                continue;
            same = items[i].type == 'S' ? items[i].textValue == written[i].textValue
                                        : items[i].value == written[i].value;
        }
        if (!same) {
            items = written;
            MyMessageBox(__LINE__, this, 189, kIconError, nullptr, nullptr);
        } else {
            snapshot_ = items;
        }
        Set_IsChangeVal();
        return 0;
    };
    const int r = run();
    if (r == 0) {
        Update_ListTab(1);
        Update_DispItem();
    } else {
        show(r);
    }
    return r;
}

int CMemorySwitchDlg::OnBnClickedMsPrintingBtn() {
    WaitCursor wait;
    int r = mainApp->devInterface ? mainApp->devInterface->IsEnablePrintState() : 111;
    if (r == 0) {
        static constexpr std::uint8_t kReport[] = {0x12, 0x74};
        r = mainApp->devInterface->WriteCmd(kReport, sizeof kReport);
    }
    if (r != 0)
        show(r == 187 ? 116 : r);
    return r;
}

int CMemorySwitchDlg::OnBnClickedMsInitializeBtn() {
    if (confirm(1004) != kIdYes)
        return 10;
    GetDefMemSwData();
    int r = 153;
    if (defaults_) {
        std::u16string adjusted;
        r = mainApp->profile.LoadValue_FromDipData(defaults_->data(), definition_.switchDataSize,
                                                   mainApp->isAdministrator, 0, adjusted, kAdjustedText);
        if (r == 0) {
            if (!adjusted.empty())
                UTL_LOG(LOG_WARNING, u"[%s] Adjusted memory switch values.[%s]", LogPrefix(),
                        adjusted.c_str());
            Set_IsChangeVal();
            if (const int shown = Update_ListTab(1))
                show(shown);
            Update_DispItem();
            return 0;
        }
    }
    show(r);
    return r;
}

std::u16string CMemorySwitchDlg::startFolder() const {
    std::u16string folder;
    mainApp->profile.GetRegString(u"MemSwitchFilePath", folder);
    if (folder.empty()) {
        folder = mainApp->documentsFolder;
        CreateFolderPath(folder.c_str());
    }
    return folder;
}

int CMemorySwitchDlg::OnBnClickedMsWriteFileBtn() {
    const bool display = mainApp->mode == 1;
    const std::u16string extension = display ? u"smsd" : u"sms";
    const QString filter =
        PageText(display ? kStrFilterDisplay : kStrFilterPrinter,
                 display ? "Display memory switch files (*.smsd)" : "Memory switch files (*.sms)");
    std::u16string path;
    if (RunFileDialog(0, extension, u"NewProject", filter.toStdU16String(), this, startFolder(), path) != 1)
        return 10;
    int r = 0;
    if (ExtensionOfPath(path) != extension) {
        UTL_LOG(LOG_ERROR,
                display ? u"[%s] Invalid extension(Display)." : u"[%s] Invalid extension(Printer).",
                LogPrefix());
        r = 245;
    } else if (IsWriteDenied(path)) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.", LogPrefix());
        r = 245;
    } else if (Write_SwFile(path) != 0) {
        r = 245;
    }
    if (r != 0) {
        show(r);
        return r;
    }
    mainApp->profile.SetRegString(u"MemSwitchFilePath", FolderOfPath(path));
    return 0;
}

int CMemorySwitchDlg::Write_SwFile(const std::u16string& path) {
    if (const int r = Save_SWinfo())
        return r;
    if (const int r = mainApp->profile.Convert_SW_ValData_To_CmdData(definition_, switchData_.data())) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to convert to command.", LogPrefix());
        return r;
    }
    const std::uint8_t model = mainApp->model && mainApp->model->device ? mainApp->model->device->other1 : 0;
    return WriteWholeFile(
        path, MemorySwitchFileBytes(model, mainApp->mode, switchData_.data(), switchData_.size()));
}

int CMemorySwitchDlg::OnBnClickedMsReadFileBtn() {
    const bool display = mainApp->mode == 1;
    const QString filter =
        PageText(display ? kStrFilterDisplay : kStrFilterPrinter,
                 display ? "Display memory switch files (*.smsd)" : "Memory switch files (*.sms)");
    std::u16string path;
    if (RunFileDialog(1, display ? u"smsd" : u"sms", u"", filter.toStdU16String(), this, startFolder(),
                      path) != 1)
        return 10;
    int r = 0;
    std::u16string adjusted;
    if (!IsFileAccessible(path)) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.", LogPrefix());
        r = 244;
    } else {
        r = Read_SwFile(path, adjusted);
    }
    if (r != 0) {
        show(r);
        return r;
    }
    mainApp->profile.SetRegString(u"MemSwitchFilePath", FolderOfPath(path));
    Set_IsChangeVal();
    if (const int shown = Update_ListTab(1))
        show(shown);
    Update_DispItem();
    return 0;
}

int CMemorySwitchDlg::Read_SwFile(const std::u16string& path, std::u16string& adjusted) {
    std::string bytes;
    if (ReadWholeFile(path, bytes) != 0)
        return 244;
    const std::uint8_t model = mainApp->model && mainApp->model->device ? mainApp->model->device->other1 : 0;
    std::vector<std::uint8_t> data;
    if (const int r = MemorySwitchFileData(bytes, model, mainApp->mode, definition_.switchDataSize, data)) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file header.", LogPrefix());
        return r;
    }
    if (confirm(1001) != kIdYes) {
        UTL_LOG(LOG_INFO, u"[%s] Canceled by user.", LogPrefix());
        return 10;
    }
    if (const int r = mainApp->profile.LoadValue_FromDipData(
            data.data(), data.size(), mainApp->isAdministrator, 1, adjusted, kAdjustedFileText)) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid value of memory switch.", LogPrefix());
        return r;
    }
    if (!adjusted.empty())
        MyMessageBox(__LINE__, this, 11, kIconError, adjusted.c_str(), nullptr);
    return 0;
}
