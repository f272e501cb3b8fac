// Shows the printer's profile groups in one list, as one of three views: 0 status with its
// history, 1 identity, 2 counters. OnInitDialog creates the controls that the other methods use;
// Set_SheetType then switches the view and reads identity and counters from the printer into the
// profile's items, from which Update_StatusList draws. While lock_ is set, a selected history
// entry is loaded into those same items, so the list shows that entry's status. The exchanges
// return 0 for success, and the handlers show failures through showMessage.
#define KBX_LOG_SOURCE ".\\utility\\printer\\PSStatusSheet.cpp"
#include "PSStatusSheet.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyListEditCtrl.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include "platform/codepage/CodePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <ctime>

namespace {

constexpr unsigned kIconError = 0x10;
constexpr unsigned kStrFilter = 179;
// The two arrays run in parallel, and the index becomes the item's data, which
// OnBnClickedPs1CopyBtn turns into a number of entries. A change of order has to be made there
// too.
constexpr unsigned kCopyChoices[] = {317, 318, 319, 320, 358};
constexpr const char* kCopyFallbacks[] = {"Selected", "Newest 1", "Newest 5", "Newest 10", "All"};
// Captions of the sheet's controls.
constexpr unsigned kStrLock = 5530, kStrForced = 5531, kStrClear = 5532, kStrCopy = 5533, kStrUpdate = 5534,
                   kStrHistory = 5535;
constexpr int kReplyBuffer = 4096;

} // namespace

CPSStatusSheet::CPSStatusSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("312"));
}

CPSStatusSheet::~CPSStatusSheet() = default;

int CPSStatusSheet::showMessage(int code) const {
    return MyMessageBoxByMode(__LINE__, pageWindow, static_cast<DWORD>(code), kIconError, nullptr, nullptr,
                              mainApp ? mainApp->mode : 0);
}

bool CPSStatusSheet::connected() const {
    return mainApp && mainApp->devInterface && mainApp->devInterface->Is_DeviceConnect() == 1;
}

// Without mainApp it returns 0 and creates nothing. listRect_ keeps the list's place in the status
// view, because Update_DispItem moves the list for the other views and later has to put it back.
int CPSStatusSheet::OnInitDialog() {
    if (!mainApp)
        return 0;
    const ScreenScale s = mainApp->screenScale();
    list_ = Named(new CMyListEditCtrl(this), 1361);
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    // The status list on the left, the history at the right edge, the buttons below both.
    const int historyX = width() - 208 * s;
    listRect_ = QRect(8 * s, 8 * s, historyX - 16 * s, 236 * s);
    list_->setGeometry(listRect_);
    extra1_ = Named(new QLabel(PageText(kStrHistory, "Status history"), this), 1172);
    extra1_->setGeometry(historyX, 8 * s, 200 * s, 18 * s);
    history_ = Named(new QListWidget(this), 1360);
    history_->setGeometry(historyX, 28 * s, 200 * s, 190 * s);
    lockBox_ = Named(new QCheckBox(PageText(kStrLock, "Hold"), this), 1173);
    lockBox_->setGeometry(historyX, 224 * s, 200 * s, 22 * s);
    extra2_ = Named(new QLabel(this), 1207);
    forced_ = PageButton(this, 1176, PageText(kStrForced, "Get status"));
    clear_ = PageButton(this, 1174, PageText(kStrClear, "Clear"));
    copy_ = PageButton(this, 1178, PageText(kStrCopy, "Copy..."));
    forced_->setGeometry(8 * s, 264 * s, 110 * s, 26 * s);
    clear_->setGeometry(historyX, 264 * s, 96 * s, 26 * s);
    copy_->setGeometry(historyX + 104 * s, 264 * s, 96 * s, 26 * s);
    choice_ = Named(new CMyComboBox(this), 1177);
    for (int i = 0; i < 5; ++i)
        choice_->addItem(PageText(kCopyChoices[i], kCopyFallbacks[i]), i);
    choice_->setCurrentIndex(choice_->findData(4));
    choice_->hide();
    update_ = PageButton(this, 1229, PageText(kStrUpdate, "Update"));
    // Under the right end of the wider, lower list of the identity and counter groups.
    update_->setGeometry(8 * s, 270 * s, 110 * s, 26 * s);

    const auto& groups = mainApp->profile.groups();
    int statusWidth = 0, otherWidth = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const ProfileItem& item : groups[g].items) {
            // Group 0 has its own label width; the other groups share the widest of theirs. Widths
            // of 80, 120 and 100 give a statusWidth of 80 and an otherWidth of 120, which
            // Update_StatusList reads back from the list's properties.
            const int w = list_->Get_TextWidth(item.label.c_str(), 45);
            (g == 0 ? statusWidth : otherWidth) = std::max(g == 0 ? statusWidth : otherWidth, w);
        }
    list_->setProperty("statusWidth", statusWidth);
    list_->setProperty("otherWidth", otherWidth);
    list_->setColumnWidth(0, statusWidth);
    list_->setColumnWidth(1, std::max(0, list_->width() - statusWidth));
    list_->Set_FitColumns(true);

    connect(lockBox_, &QCheckBox::clicked, this, [this] { OnBnClickedPs1LockChk(); });
    connect(forced_, &QPushButton::clicked, this, [this] { OnBnClickedPs1ForcedAnswerBtn(); });
    connect(clear_, &QPushButton::clicked, this, [this] { OnBnClickedPs1CrearRecordBtn(); });
    connect(copy_, &QPushButton::clicked, this, [this] { OnBnClickedPs1CopyBtn(); });
    connect(update_, &QPushButton::clicked, this, [this] { OnBnClickedPs1UpdateBtn(); });
    // currentRowChanged also fires when code sets the row, so the methods that refill or move the
    // history block its signals first.
    connect(history_, &QListWidget::currentRowChanged, this, [this] { OnLbnSelchangePs1History(); });
    Update_DispItem();
    return 1;
}

// Identity and counters are read on the first visit with a connected printer. A failure leaves
// read at 0, so the next visit tries again; the list is redrawn all the same and the message comes
// last. readStatus matters only for type 0.
int CPSStatusSheet::Set_SheetType(int type, bool readStatus) {
    WaitCursor wait;
    type_ = type;
    int r = 0;
    if (type == 0) {
        const bool online = readStatus && connected();
        Update_HistoryListBox();
        Update_StatusList(online ? 1 : 0);
    } else if (type == 1 || type == 2) {
        int& read = type == 1 ? identityRead_ : countersRead_;
        int& valid = type == 1 ? identityValid_ : countersValid_;
        if (!read && connected()) {
            r = type == 1 ? GetPrinterID() : GetMaintenanceCount();
            if (r == 0)
                valid = read = 1;
        }
        Update_StatusList(valid);
    }
    Update_DispItem();
    if (r != 0)
        showMessage(r);
    return r;
}

// A connectedFlag of 0 puts "-" in place of each value. A value of 25 with the unit mm is drawn as
// ": 25mm". A type_ without a group leaves the list empty.
void CPSStatusSheet::Update_StatusList(int connectedFlag) {
    list_->DeleteAllItems();
    const auto& groups = mainApp->profile.groups();
    if (type_ < 0 || static_cast<std::size_t>(type_) >= groups.size())
        return;
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (const ProfileItem& item : groups[static_cast<std::size_t>(type_)].items) {
        const int row = list_->topLevelItemCount();
        QString value = QStringLiteral(": ");
        if (item.value.empty() || !connectedFlag)
            value += QStringLiteral("-");
        else
            value += QString::fromStdU16String(item.value) + QString::fromStdU16String(item.unit);
        // Set status bits are drawn in red.
        const int red = connectedFlag && item.state != 0 && item.state != -1 ? 1 : 0;
        const LVITEM label{row, 0, QString::fromStdU16String(item.label)};
        const LVITEM cell{row, 1, value};
        list_->Set_TextItem(&label, nullptr, red);
        list_->Set_TextItem(&cell, nullptr, red);
        widest = std::max(widest, metrics.horizontalAdvance(value));
    }
    list_->setColumnWidth(1, widest + 16);
    list_->FitColumnsToClient();
    // Fitting the columns may have changed the label column, so its stored width is put back.
    const int labelWidth = list_->property(type_ == 0 ? "statusWidth" : "otherWidth").toInt();
    if (list_->columnWidth(0) != labelWidth)
        list_->setColumnWidth(0, labelWidth);
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0), 0);
}

// Signals are blocked during the refill: with lock_ set, clear() could otherwise call
// OnLbnSelchangePs1History with row -1, which Update_StatusData refuses with 101. Restoring
// blocked instead of false keeps a block that was already in force.
void CPSStatusSheet::Update_HistoryListBox() {
    const int selected = history_->currentRow();
    const int lines = history_->count();
    const bool blocked = history_->blockSignals(true);
    history_->clear();
    for (const StatusHistoryEntry& e : mainApp->profile.history())
        history_->addItem(QString::fromStdU16String(e.text));
    history_->blockSignals(blocked);
    if (!lock_) {
        history_->blockSignals(true);
        history_->setCurrentRow(history_->count() - 1);
        history_->blockSignals(blocked);
    } else {
        // Held row 5 stays row 5 when the list has grown from 20 to 21 lines, and becomes row 4
        // when the number of lines is unchanged. Held row 0 then gives -1, so the first row is
        // selected and its status loaded by an explicit call, the signals being blocked.
        const int at = history_->count() != lines ? selected : selected - 1;
        if (at < 0) {
            history_->blockSignals(true);
            history_->setCurrentRow(0);
            history_->blockSignals(blocked);
            OnLbnSelchangePs1History();
        } else {
            history_->blockSignals(true);
            history_->setCurrentRow(at);
            history_->blockSignals(blocked);
        }
    }
    Update_DispItem();
}

void CPSStatusSheet::Update_DispItem() {
    const bool status = type_ == 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{extra1_, lockBox_, extra2_, clear_, forced_, copy_, history_}) {
        w->setEnabled(status);
        w->setVisible(status);
    }
    update_->setEnabled(!status);
    update_->setVisible(!status);
    if (status) {
        list_->setGeometry(listRect_);
        const bool lines = history_->count() != 0;
        lockBox_->setEnabled(lines);
        choice_->setEnabled(lines);
        copy_->setEnabled(lines);
        // The focus is moved before clear_ is disabled, since a disabled button loses it and Qt
        // would pick the next widget.
        if (!lines && clear_->hasFocus())
            forced_->setFocus();
        clear_->setEnabled(lines);
    } else {
        // The list becomes 100 wider than in the status view, and the 50 to the left keep it
        // centred: a displayWidth of 600 and a list width of 300 give x = 100 and a width of 400.
        const int x = (displayWidth - listRect_.width()) / 2 - 50;
        list_->setGeometry(x, listRect_.top() + 20, listRect_.width() + 100, listRect_.height());
        // QRect::right() is one less than left plus width, hence the 1: a list from 100 with width
        // 400 ends at 500, and a button 110 wide starts at 390.
        update_->move(list_->geometry().right() + 1 - update_->width(), update_->y());
    }
}

// Loads one history entry into the profile and draws nothing; Update_StatusList has to follow.
int CPSStatusSheet::Update_StatusData(int index) {
    const auto& history = mainApp->profile.history();
    if (index < 0 || static_cast<std::size_t>(index) >= history.size()) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 101;
    }
    return mainApp->profile.Update_StatusInfo(history[static_cast<std::size_t>(index)].status);
}

void CPSStatusSheet::OnLbnSelchangePs1History() {
    if (!lock_)
        return;
    Update_StatusData(history_->currentRow());
    Update_StatusList(1);
}

// OnLbnSelchangePs1History returns at once unless lock_ is set. So lock_ is set before the call
// when holding starts, and on release the newest entry is selected and loaded first and lock_
// cleared last, which brings the list back to the latest recorded status.
void CPSStatusSheet::OnBnClickedPs1LockChk() {
    if (lockBox_->isChecked()) {
        lock_ = 1;
        OnLbnSelchangePs1History();
        return;
    }
    if (history_->count() > 0) {
        const bool blocked = history_->blockSignals(true);
        history_->setCurrentRow(history_->count() - 1);
        history_->blockSignals(blocked);
        OnLbnSelchangePs1History();
    }
    lock_ = 0;
}

// 124 stands when no device is connected. The command is only written; the printer's answer is not
// read here.
int CPSStatusSheet::OnBnClickedPs1ForcedAnswerBtn() {
    WaitCursor wait;
    int r = 124;
    if (mainApp->devInterface && mainApp->devInterface->Is_DeviceConnect() != 0) {
        static constexpr std::uint8_t kStatusBack[] = {0x1D, 0x61, 0x37};
        r = mainApp->devInterface->WriteCmd(kStatusBack, sizeof kStatusBack);
        if (r != 0)
            UTL_LOG(LOG_ERROR, u"[%s] Failed to write.[cmd:Automatic Status Back Enable/Disable, err:%d]",
                    LogPrefix(), r);
    }
    if (r != 0)
        showMessage(r);
    return r;
}

void CPSStatusSheet::OnBnClickedPs1CrearRecordBtn() {
    mainApp->profile.clearHistory();
    Update_HistoryListBox();
    // Emptying the history disables the button just pressed; if no widget has the focus after
    // that, forced_ takes it.
    if (!QApplication::focusWidget())
        forced_->setFocus();
}

// Reads anew on each press, unlike Set_SheetType. On failure valid keeps its value, so an earlier
// reading stays visible instead of turning into "-".
int CPSStatusSheet::OnBnClickedPs1UpdateBtn() {
    WaitCursor wait;
    int r = 0;
    if (type_ == 1 || type_ == 2) {
        int& valid = type_ == 1 ? identityValid_ : countersValid_;
        if (!connected())
            r = 111;
        else
            r = type_ == 1 ? GetPrinterID() : GetMaintenanceCount();
        if (r == 0)
            valid = 1;
        Update_StatusList(valid);
    }
    if (r != 0)
        showMessage(r);
    return r;
}

// Reading stops at the first failing item: those before it already hold new values, those after it
// keep the old ones.
int CPSStatusSheet::GetPrinterID() {
    auto& groups = mainApp->profile.groups();
    if (groups.size() < 2 || groups[1].items.empty())
        return 101;
    for (ProfileItem& item : groups[1].items)
        if (const int r = GetStatusCmd(item))
            return r;
    return 0;
}

int CPSStatusSheet::GetMaintenanceCount() {
    auto& groups = mainApp->profile.groups();
    if (groups.size() < 3) {
        UTL_LOG(LOG_ERROR, u"[%s] Incorrect status size.[size:%d]", LogPrefix(),
                static_cast<int>(groups.size()));
        return 101;
    }
    return GetMainteCount(&groups[2].items);
}

int CPSStatusSheet::GetMainteCount(std::vector<ProfileItem>* items) {
    if (!items)
        return 105;
    for (ProfileItem& item : *items)
        if (const int r = GetStatusCmd(item))
            return r;
    return 0;
}

// Text ends at the first zero byte or at the end of the reply. An empty reply makes a text item
// empty but leaves a number item's old value in place.
int CPSStatusSheet::GetStatusCmd(ProfileItem& item) {
    if (!mainApp->devInterface)
        return 111;
    std::vector<std::uint8_t> reply(kReplyBuffer, 0);
    std::uint32_t read = 0;
    if (const int r =
            mainApp->devInterface->ReadCmd(item.commandKey.c_str(), reply.data(), kReplyBuffer, read))
        return r;
    read = std::min<std::uint32_t>(read, kReplyBuffer);
    if (item.format == kInfoItemText) {
        std::string text;
        for (std::uint32_t i = 0; i < read && reply[i] != 0; ++i)
            text.push_back(static_cast<char>(reply[i]));
        const auto wide = platform::toUtf16(platform::ansiCodePage(), text);
        if (!wide) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%d]", LogPrefix(),
                    static_cast<int>(text.size()));
            return 102;
        }
        item.value = *wide;
    } else if (item.format == kInfoItemNumber && read > 0) {
        std::uint32_t n = 0;
        // The number arrives low byte first in at most four bytes: 0x10 0x27 0x00 0x00 gives
        // 0x2710, shown as 10000. A shorter reply counts as if filled up with zeros.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(read, 4); ++i)
            n |= std::uint32_t(reply[i]) << (8 * i);
        item.value = QString::number(n).toStdU16String();
    }
    return 0;
}

// Failures show their message through fail; only a file dialog that does not end with 1 returns
// its code, 10, silently.
int CPSStatusSheet::OnBnClickedPs1CopyBtn() {
    const QString filter = LoadResString(kStrFilter);
    const auto fail = [this](int code) {
        showMessage(code);
        return code;
    };
    if (filter.isEmpty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), kStrFilter);
        return fail(109);
    }
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::u16string name;
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. Padding to two digits
    // makes the suggested names sort by time.
    FormatWide(name, u"%d%02d%02d_%02d%02d(%02d)", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour, local.tm_min, local.tm_sec);
    std::u16string start;
    mainApp->profile.GetRegString(u"PrinterStatusHistoryFilePath", start);
    if (start.empty()) {
        start = mainApp->documentsFolder;
        CreateFolderPath(start.c_str());
    } else {
        start = FolderOfPath(start);
    }
    const auto& history = mainApp->profile.history();
    const QVariant choice = choice_->currentData();
    const int data = choice.isValid() ? choice.toInt() : 100;
    // The range starts as the whole history. With 12 entries, choice 2 asks for 5, so first
    // becomes 7 and count 5; a history no longer than the number asked for is copied whole. Choice
    // 4 falls under the limit of 100.
    std::size_t first = 0, count = history.size();
    if (data == 0) {
        if (history_->currentRow() < 0) {
            UTL_ASSERT(ERROR_INVALID_PARAMETER);
            return fail(101);
        }
        first = static_cast<std::size_t>(history_->currentRow());
        count = 1;
    } else {
        const std::size_t newest = data == 1 ? 1 : data == 2 ? 5 : data == 3 ? 10 : 100;
        if (history.size() > newest) {
            first = history.size() - newest;
            count = newest;
        }
    }
    if (history.empty() || first >= history.size()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[index:%d, start:%d, count:%d]", LogPrefix(),
                data, static_cast<int>(first), static_cast<int>(count));
        return fail(101);
    }
    std::vector<std::u16string> lines;
    for (std::size_t i = first; i < first + count && i < history.size(); ++i) {
        std::u16string line = history[i].text;
        // Each space becomes a comma, which turns the parts of an entry into csv columns.
        std::replace(line.begin(), line.end(), u' ', u',');
        lines.push_back(std::move(line));
    }
    std::u16string path;
    if (RunFileDialog(0, u"csv", name, filter.toStdU16String(), this, start, path) != 1)
        return 10;
    WaitCursor wait;
    if (ExtensionOfPath(path) != u"csv") {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid extension.[ext:%s]", LogPrefix(), ExtensionOfPath(path).c_str());
        return fail(245);
    }
    if (IsWriteDenied(path)) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
        return fail(245);
    }
    if (WriteFile_History(path, lines) != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write the file.[path:%s]", LogPrefix(), path.c_str());
        return fail(245);
    }
    // The folder is remembered only after the file was written, so a failed or cancelled copy does
    // not change where the next dialog starts.
    mainApp->profile.SetRegString(u"PrinterStatusHistoryFilePath", FolderOfPath(path));
    return 0;
}

// The lines are converted before the file is touched, so one that cannot be converted returns 245
// with nothing written. A full disk keeps its own code and other write failures become 240; the
// copy handler shows 245 for each of these.
int CPSStatusSheet::WriteFile_History(const std::u16string& path, const std::vector<std::u16string>& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) {
        const auto text = platform::fromUtf16(platform::ansiCodePage(), line);
        if (!text)
            return 245;
        bytes += *text + '\n';
    }
    if (const int r = WriteWholeFile(path, bytes)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create file.[path:%s]", LogPrefix(), path.c_str());
        return r == static_cast<int>(kMyErrorDiskFull) ? r : 240;
    }
    return 0;
}
