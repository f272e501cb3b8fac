#define KBX_LOG_SOURCE ".\\utility\\printer\\LogSettingDlg.cpp"
#include "LogSettingDlg.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageFiles.h"
#include "PageWidgets.h"
#include "UtlLog.h"

#include "utility/controls/CMyEdit.h"

#include "utility/controls/CMyComboBox.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/tcpPort.h"

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

namespace {

constexpr char16_t kJobSettingFlags[] = u"JobSettingFlags";
constexpr char16_t kJobValidDays[] = u"JobValidDays";
constexpr char16_t kJobFilePath[] = u"JobFilePath";
constexpr std::size_t kMaxPath = 260;
constexpr unsigned kDayStrings[] = {160, 161, 196, 197, 198};
constexpr const char* kDayFallbacks[] = {"1 day", "3 days", "10 days", "30 days", "90 days"};
// Captions of the page's controls.
constexpr unsigned kStrFolder = 5510, kStrBrowse = 5511, kStrOn = 5512, kStrOff = 5513, kStrDays = 5514,
                   kStrApply = 5515;

bool readDword(const platform::PrinterHandle& printer, const char16_t* name, DWORD& value) {
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (platform::getPrinterData(printer, name, type, data) != ERROR_SUCCESS || data.size() != 4)
        return false;
    value = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    return true;
}

DWORD writeDword(const platform::PrinterHandle& printer, const char16_t* name, DWORD value) {
    const std::uint8_t data[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                  std::uint8_t(value >> 24)};
    return platform::setPrinterData(printer, name, platform::REG_DWORD, data);
}

} // namespace

int IsJobOutputPort(const platform::PrinterHandle& printer) {
    platform::PrinterInfo info;
    if (platform::getPrinterInfo(printer, info) != ERROR_SUCCESS)
        return 0;
    const DWORD sharedNetwork = platform::PRINTER_ATTRIBUTE_SHARED | platform::PRINTER_ATTRIBUTE_NETWORK;
    if ((info.attributes & sharedNetwork) == sharedNetwork)
        return 1;
    return IsSdkPort(info.portName.c_str()) ? 0 : 1;
}

int HasJobMonitor(const platform::PrinterHandle& printer) {
    platform::PrinterInfo info;
    platform::DriverInfo driver;
    return platform::getPrinterInfo(printer, info) == ERROR_SUCCESS &&
                   platform::findPrinterDriver(info.driverName, driver) == ERROR_SUCCESS &&
                   !driver.monitorName.empty()
               ? 1
               : 0;
}

CLogSettingDlg::CLogSettingDlg() : CUtilityPage(kPagePrintJob) {}

CLogSettingDlg::~CLogSettingDlg() = default;

int CLogSettingDlg::show(int code) const {
    return MyMessageBox(__LINE__, const_cast<CLogSettingDlg*>(this), static_cast<DWORD>(code), 0x10, nullptr,
                        nullptr);
}

bool CLogSettingDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    if (OnInitDialog() != 0)
        DestroyWindow();
    return true;
}

int CLogSettingDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 101;
    }
    const ScreenScale s = mainApp->screenScale();
    hidden_ = Named(new QWidget(this), 1091);
    on_ = Named(new QRadioButton(PageText(kStrOn, "Save print jobs"), this), 1118);
    off_ = Named(new QRadioButton(PageText(kStrOff, "Do not save print jobs"), this), 1119);
    auto* group = new QButtonGroup(this);
    group->addButton(on_);
    group->addButton(off_);
    folderLabel_ = Named(new QLabel(PageText(kStrFolder, "Folder:"), this), 1099);
    folder_ = Named(new CMyEdit(this), 1102);
    folder_->setMaxLength(static_cast<int>(kMaxPath - 1));
    browse_ = PageButton(this, 1100, PageText(kStrBrowse, "Browse..."));
    daysLabel_ = Named(new QLabel(PageText(kStrDays, "Keep for:"), this), 1166);
    days_ = Named(new CMyComboBox(this), 1164);
    apply_ = PageButton(this, 1171, PageText(kStrApply, "Apply"));
    noMonitor_ =
        Named(new QLabel(QStringLiteral("Print jobs cannot be saved for this printer: its driver has no "
                                        "language monitor."),
                         this),
              1180);
    noMonitor_->setWordWrap(true);
    noMonitor_->setGeometry(16 * s, 172 * s, 520 * s, 44 * s);
    on_->setGeometry(16 * s, 16 * s, 400 * s, 22 * s);
    off_->setGeometry(16 * s, 42 * s, 400 * s, 22 * s);
    folderLabel_->setGeometry(36 * s, 74 * s, 100 * s, 22 * s);
    folder_->setGeometry(36 * s, 98 * s, 400 * s, 24 * s);
    browse_->setGeometry(444 * s, 98 * s, 90 * s, 24 * s);
    daysLabel_->setGeometry(36 * s, 132 * s, 100 * s, 22 * s);
    days_->setGeometry(140 * s, 132 * s, 160 * s, 24 * s);
    apply_->setGeometry(444 * s, 330 * s, 90 * s, 28 * s);
    mainApp->Change_DialogFont_All(this);

    hidden_->hide();
    const bool access = mainApp->fullAccess != 0;
    setEnabled(access);
    on_->setEnabled(access);
    off_->setEnabled(access);

    DWORD type = 0;
    std::vector<std::uint8_t> data;
    storedFolder_.clear();
    if (platform::getPrinterData(mainApp->printer, kJobFilePath, type, data) == ERROR_SUCCESS) {
        std::u16string path;
        for (std::size_t i = 0; i + 1 < data.size() && i < 520; i += 2) {
            const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
            if (c == 0)
                break;
            path += c;
        }
        const auto at = path.find_last_of(u"\\/");
        storedFolder_ = at == std::u16string::npos ? std::u16string() : path.substr(0, at + 1);
    }
    DWORD days = 0;
    if (!readDword(mainApp->printer, kJobValidDays, days))
        days = 0;
    storedDayIndex_ = days <= 1 ? 0 : days <= 3 ? 1 : days <= 10 ? 2 : days <= 30 ? 3 : 4;
    if (!readDword(mainApp->printer, kJobSettingFlags, storedFlag_))
        storedFlag_ = 0;

    connect(on_, &QRadioButton::clicked, this, [this] { OnBnClickedLsLogoutRad(); });
    connect(off_, &QRadioButton::clicked, this, [this] { OnBnClickedLsLogoutRad(); });
    connect(days_, &QComboBox::activated, this, [this] { OnCbnSelchangeLsLogDayCmb(); });
    connect(folder_, &QLineEdit::textEdited, this, [this] { OnMyEditCheck(); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        if (const int r = OnBnClickedLsPrintdataRefBtn(); r != 0 && r != 10)
            show(r);
    });
    connect(apply_, &QPushButton::clicked, this, [this] { OnBnClickedLsApplyBtn(); });
    Update_CtrlSetting();
    return 0;
}

void CLogSettingDlg::Update_CtrlSetting() {
    outputPort_ = IsJobOutputPort(mainApp->printer) == 1;
    const bool monitor = HasJobMonitor(mainApp->printer) == 1;
    noMonitor_->setVisible(!monitor);
    if (outputPort_ || !monitor) {
        storedFlag_ = 0;
        on_->setEnabled(false);
        off_->setEnabled(false);
    }
    if (storedFlag_ != 0 && storedFlag_ != 1)
        UTL_ASSERT(ERROR_INVALID_DATA);
    on_->setChecked(storedFlag_ == 1);
    off_->setChecked(storedFlag_ != 1);
    days_->clear();
    for (int i = 0; i < 5; ++i)
        days_->addItem(PageText(kDayStrings[i], kDayFallbacks[i]), i);
    const int at = days_->findData(storedDayIndex_);
    days_->setCurrentIndex(at < 0 ? 0 : at);
    folder_->setText(outputPort_ ? QString() : QString::fromStdU16String(storedFolder_));
    changed_ = 0;
    Update_Window();
}

void CLogSettingDlg::Update_Window() {
    const bool access = mainApp->fullAccess != 0;
    const bool on = on_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{days_, daysLabel_, folderLabel_, folder_, browse_})
        w->setEnabled(access && on);
    apply_->setEnabled(changed_ && access);
}

void CLogSettingDlg::OnBnClickedLsLogoutRad() {
    // The enable state follows the radios even after the first change, so that capture turned on again
    // gets its folder back.
    const DWORD on = !off_->isChecked() && on_->isChecked() ? 1 : 0;
    if (!changed_ && on != storedFlag_)
        changed_ = 1;
    Update_Window();
}

void CLogSettingDlg::OnCbnSelchangeLsLogDayCmb() {
    if (changed_)
        return;
    if (days_->currentData().toInt() != storedDayIndex_) {
        changed_ = 1;
        Update_Window();
    }
}

void CLogSettingDlg::OnMyEditCheck() {
    if (changed_)
        return;
    if (folder_->text().toStdU16String() != storedFolder_) {
        changed_ = 1;
        Update_Window();
    }
}

int CLogSettingDlg::OnBnClickedLsPrintdataRefBtn() {
    const std::u16string edit = folder_->text().toStdU16String();
    std::u16string fallback = !edit.empty() ? storedFolder_ : mainApp->commonDataFolder;
    std::u16string start = FolderOfPath(edit);
    if (start.empty() || !IsFolder(start)) {
        start = fallback;
        if (!start.empty())
            CreateFolderPath(start.c_str());
    }
    std::u16string chosen;
    if (RunFileDialog(2, u"", u"", u"", this, start, chosen) != 1)
        return 10;
    if (chosen.empty())
        return 101;
    const char16_t separator = chosen.front() == u'/' ? u'/' : u'\\';
    if (!chosen.ends_with(separator))
        chosen += separator;
    folder_->setText(QString::fromStdU16String(chosen));
    storedFolder_ = chosen;
    if (!changed_) {
        changed_ = 1;
        Update_Window();
    }
    return 0;
}

int CLogSettingDlg::Check_PrintDataPath(std::u16string& accepted) const {
    const std::u16string text = folder_->text().toStdU16String();
    if (text.empty() || text.size() >= kMaxPath || !IsFolder(text))
        return 129;
    if (::access(platform::nativePathOfText(text).c_str(), W_OK | X_OK) != 0 && errno == EACCES)
        return 129;
    accepted = text;
    return 0;
}

int CLogSettingDlg::OnBnClickedLsApplyBtn() {
    UTL_LOG_IN();
    WaitCursor wait;
    std::u16string accepted;
    if (folder_->isEnabled()) {
        if (const int r = Check_PrintDataPath(accepted)) {
            show(r);
            folder_->setFocus();
            folder_->selectAll();
            return r;
        }
    }
    int result = 0;
    const auto report = [&](DWORD e, const char16_t* name) {
        if (e == ERROR_SUCCESS)
            return;
        UTL_LOG(LOG_ERROR, u"[%s] Failed to write the printer data.[%s, err:%d]", LogPrefix(), name,
                static_cast<int>(e));
        result = static_cast<int>(ConvertWin32ErrorToMyError(e));
        show(result);
    };
    storedFlag_ = !off_->isChecked() && on_->isChecked() ? 1 : 0;
    report(writeDword(mainApp->printer, kJobSettingFlags, storedFlag_), kJobSettingFlags);
    const QVariant data = days_->currentData();
    storedDayIndex_ = data.isValid() ? data.toInt() : 255;
    const DWORD days = storedDayIndex_ >= 0 && storedDayIndex_ <= 4 ? kJobValidDaysTable[storedDayIndex_]
                                                                    : kJobValidDaysTable[0];
    report(writeDword(mainApp->printer, kJobValidDays, days), kJobValidDays);
    if (!accepted.empty()) {
        // The stored size counts the characters, not the terminator.
        std::vector<std::uint8_t> bytes;
        for (char16_t c : accepted) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        report(platform::setPrinterData(mainApp->printer, kJobFilePath, platform::REG_SZ, bytes),
               kJobFilePath);
        storedFolder_ = accepted;
    }
    changed_ = 0;
    Update_Window();
    return result;
}
