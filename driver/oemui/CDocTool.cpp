// Builds the printer utility dialog, a version column beside seven launch buttons and a log
// button, and wraps it as a property sheet page. DeviceProcTool creates the page, whose
// constructor has CreateDocToolDialog build the widgets, run onInitDialog and connect the buttons.
// Widgets are reached by object name, the decimal control id, so the tables of ids drive layout,
// version texts, visibility and clicks alike. Initialisation must read the printer, the folders
// and the button flags before the first Update_DispItem; later activations only refresh which
// buttons are enabled. A click goes through onBtnClicked to a utility module or a separate
// program, and a non-zero result ends in a message box.
#define KBX_LOG_SOURCE ".\\driver\\oemui\\doctool"
#include "CDocTool.h"

#include "MyUtil.h"
#include "OemUiLog.h"
#include "OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/Printer.h"
#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/VersionSection.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/process/Process.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Error.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr UINT kMbIconError = 0x10;
constexpr std::uint32_t kStrCaption = 2129;
constexpr std::uint32_t kStrCaptionNoVersion = 1069001;
constexpr std::uint32_t kBitmapUtility = 156;
// 16u << 20 is 16,777,216 bytes. GetFile_VersionData compares the size with it before allocating.
constexpr std::uintmax_t kMaxDescriptionSize = 16u << 20;
constexpr DWORD kResourceTypeNotFound = 1813; // a file without a version block

// Texts of the dialog's controls: template × 10000 + control id.
QString dialogText(WORD id) {
    // With template 106, control 1501 has text number 106 × 10000 + 1501 = 1061501. Control ids
    // must stay below 10000, or they would run into the next template's numbers.
    return OemUiText(kDlgUtilityInner * 10000u + id);
}

// The opaque HANDLE kept by the class is a pointer to a platform::PrinterHandle. A null handle
// stays null, so callers can test the result.
const platform::PrinterHandle* printerOf(HANDLE h) {
    return static_cast<const platform::PrinterHandle*>(h);
}

// Each row holds kind, label id, value id and file name. Kind 1 is read as text by
// GetFile_VersionData; the other kinds go to GetDLL_VersionData. The order here is also the order
// of the grid rows in the dialog.
constexpr std::array<CDocTool::ComponentVersionRow, 8> kComponents = {{
    {1, 1502, 1503, u"KbxVq.gpd"},
    {2, 1504, 1505, u"KbxVqUni.dll"},
    {3, 1506, 1507, u"KbxVqUi.dll"},
    // The print processor's work is the CUPS filter's here.
    {4, 1508, 1509, u"kbxvq-filter.exe"},
    {5, 1510, 1511, u"KbxVqLm.dll"},
    {6, 1512, 1513, u"KbxVqUtlPrn.dll"},
    {7, 1514, 1515, u"KbxVqSdk.dll"},
    {8, 1517, 1518, u"KbxVqSrv.exe"},
}};

// Every part is shown for the model served.
constexpr int kComponentShown[] = {1, 1, 1, 1, 1, 1, 1, 1};

// Each row holds group, kind and id, in strict triples: button (1), description (2), separating
// line (3). Loops that step by three, and the page index computed as i / 3, depend on this order,
// so a new group must add all three rows. The group number indexes the button flags.
constexpr std::array<CDocTool::ButtonRow, 21> kButtonRows = {{
    {0, 1, 1520}, {0, 2, 1521}, {0, 3, 1523}, {1, 1, 1524}, {1, 2, 1525}, {1, 3, 1526}, {2, 1, 1527},
    {2, 2, 1528}, {2, 3, 1529}, {3, 1, 1530}, {3, 2, 1531}, {3, 3, 1532}, {4, 1, 1533}, {4, 2, 1534},
    {4, 3, 1535}, {5, 1, 1536}, {5, 2, 1537}, {5, 3, 1538}, {6, 1, 1539}, {6, 2, 1540}, {6, 3, 1545},
}};

// One flag for each group in kButtonRows; zero hides the group's button, text and line.
constexpr std::array<int, 7> kModelButtonFlags = {1, 1, 1, 1, 1, 1, 1};
// Only the address is kept, so the array must stay alive until GetModelSpecificData has copied it.
// Null selects kModelButtonFlags.
const std::array<int, 7>* buttonFlagsOverride = nullptr;

constexpr WORD kLogButton = 1546;
constexpr WORD kLogText = 1547;
constexpr WORD kLine = 1516;

// Writes *error only when it returns null, so the caller sets it beforehand. A failed load leaves
// the static module unloaded, and the next click tries again.
DlgPrinterUtilityFn findUtilityEntry(std::u16string& moduleText, DWORD* error) {
    // The module stays loaded: the utility's window may leave its own objects behind it.
    static platform::Module module;
    // The bare name is set first so that a failed load still has something to log; after a load it
    // is replaced by the full path.
    moduleText = u"KbxVqUtlPrn.dll";
    if (!module.isLoaded())
        module = LoadDriverModule(u"KbxVqUtlPrn.dll");
    if (!module.isLoaded()) {
        *error = GetLastError() ? GetLastError() : DWORD(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    moduleText = platform::utf8ToUtf16(module.path().string());
    auto entry = module.function<DlgPrinterUtilityFn>("DlgPrinterUtility");
    if (!entry)
        *error = ERROR_PROC_NOT_FOUND;
    return entry;
}
// Shared by all dialogs in the process. CallPrinterUtility goes through it, so
// SetUtilityEntryFinder can replace the module lookup.
CDocTool::UtilityEntryFinder utilityEntryFinder = findUtilityEntry;

// Returns a Win32 code, ERROR_SUCCESS when the program was started. It does not wait for the
// program to end, and the path must be complete because the search path is not used.
DWORD startProgram(const std::filesystem::path& program) {
    platform::ProcessStart how;
    how.program = program;
    how.searchPath = false;
    how.detached = true;
    how.newProcessGroup = true;
    platform::Process process;
    return platform::Process::start(how, process);
}
CDocTool::ProgramStarter programStarter = startProgram;

// The inner dialog: it paints the white panel behind the version column and owns its CDocTool.
class DocToolDialog final : public QWidget {
public:
    explicit DocToolDialog(QWidget* parent) : QWidget(parent) {}
    CDocTool tool;

protected:
    // The panel is painted on the dialog itself. Qt paints child widgets after their parent, so
    // the version labels appear on top of the white area.
    void paintEvent(QPaintEvent*) override { tool.onPaint(this); }
};

// The decimal id as object name is what CDocTool::control() searches for; a widget made without it
// would never be updated. The owner widget deletes the label.
QLabel* label(QWidget* owner, WORD id, const QString& text) {
    auto* l = new QLabel(text, owner);
    l->setObjectName(QString::number(id));
    return l;
}

QFrame* line(QWidget* owner, WORD id, QFrame::Shape shape) {
    auto* f = new QFrame(owner);
    f->setObjectName(QString::number(id));
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// Template 106: the version column, the line, the buttons.
void buildDialog(QWidget* dialog) {
    dialog->setObjectName(QString::number(kDlgUtilityInner));
    auto* outer = new QHBoxLayout(dialog);
    auto* left = new QVBoxLayout;
    auto* picture = label(dialog, 1500, QString());
    picture->setPixmap(LoadOemUiPicture(kBitmapUtility));
    left->addWidget(picture);
    left->addWidget(label(dialog, 1501, dialogText(1501)));
    left->addWidget(label(dialog, 1290, dialogText(1290)));
    auto* versions = new QGridLayout;
    int row = 0;
    for (const CDocTool::ComponentVersionRow& c : kComponents) {
        versions->addWidget(label(dialog, c.labelId, dialogText(c.labelId)), row, 0);
        versions->addWidget(label(dialog, c.valueId, dialogText(c.valueId)), row, 1);
        ++row;
    }
    left->addLayout(versions);
    left->addStretch();
    outer->addLayout(left);
    outer->addWidget(line(dialog, kLine, QFrame::VLine));
    auto* right = new QGridLayout;
    row = 0;
    // Each group takes two grid rows: button and text on the first, the line across both columns
    // on the second. Seven groups fill rows 0 to 13, so the log button lands on row 14.
    for (std::size_t i = 0; i < kButtonRows.size(); i += 3) {
        auto* button = new QPushButton(dialogText(kButtonRows[i].id), dialog);
        button->setObjectName(QString::number(kButtonRows[i].id));
        right->addWidget(button, row, 0);
        auto* text = label(dialog, kButtonRows[i + 1].id, dialogText(kButtonRows[i + 1].id));
        text->setWordWrap(true);
        right->addWidget(text, row, 1);
        right->addWidget(line(dialog, kButtonRows[i + 2].id, QFrame::HLine), row + 1, 0, 1, 2);
        row += 2;
    }
    auto* log = new QPushButton(dialogText(kLogButton), dialog);
    log->setObjectName(QString::number(kLogButton));
    right->addWidget(log, row, 0);
    auto* logText = label(dialog, kLogText, dialogText(kLogText));
    logText->setWordWrap(true);
    right->addWidget(logText, row, 1);
    // The empty row under the log button takes the spare height, which keeps the buttons together
    // at the top.
    right->setRowStretch(row + 1, 1);
    outer->addLayout(right, 1);
}

} // namespace

const std::array<CDocTool::ComponentVersionRow, 8>& CDocTool::ComponentRows() {
    return kComponents;
}

const std::array<CDocTool::ButtonRow, 21>& CDocTool::ButtonRows() {
    return kButtonRows;
}

// An empty finder restores the default lookup. The change applies to dialogs already open too,
// since the finder is read at each click.
void CDocTool::SetUtilityEntryFinder(UtilityEntryFinder finder) {
    utilityEntryFinder = finder ? std::move(finder) : UtilityEntryFinder(findUtilityEntry);
}

void CDocTool::SetProgramStarter(ProgramStarter starter) {
    programStarter = starter ? std::move(starter) : ProgramStarter(startProgram);
}

// Takes effect at the next onInitDialog; a dialog already initialised keeps its own copy of the
// flags.
void CDocTool::SetButtonFlags(const std::array<int, 7>* flags) {
    buttonFlagsOverride = flags;
}

CDocTool::CDocTool() {
    UI_LOG_IN();
}

CDocTool::~CDocTool() {
    UI_LOG_IN();
}

// Returns null when there is no window or no child with that id, so callers must test it. After a
// failed initialisation window_ is null and every lookup gives null.
QWidget* CDocTool::control(WORD id) const {
    return window_ ? window_->findChild<QWidget*>(QString::number(id)) : nullptr;
}

// Zero means success and shows nothing, so callers can pass on any result unconditionally.
void CDocTool::showResult(int result) {
    if (result == 0)
        return;
    MyMessageBox(window_.data(), DWORD(result), kMbIconError);
    UI_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", logName_.c_str(), result);
}

// Reads everything the page needs and returns kUiOk or the first failure. A failure is shown to
// the user here, except for a null window, which returns before window_ is set.
int CDocTool::onInitDialog(QWidget* window, const PROPSHEETPAGEW* page) {
    UI_LOG_IN();
    if (!window)
        return kUiInternal;
    // Set before anything else because control() and the message box's owner depend on it.
    window_ = window;
    const auto* context = page ? reinterpret_cast<const DevicePageRecord*>(page->lParam) : nullptr;
    const OEMCUIPPARAM* cui = context ? context->commonUiParam : nullptr;
    haveModule_ = page && page->hInstance;
    printer_ = cui ? cui->hPrinter : nullptr;
    // The name is fetched first so that the log lines that follow can carry it. Failing to get it
    // is only logged; the checks below decide whether the page can go on.
    char16_t name[260] = {};
    if (Get_Printer_Name(printerOf(printer_), name, 260))
        logName_ = name;
    else
        UI_LOG(LOG_WARNING, u"[%s] Failed to get printer name.[handle:0x%08x])", logName_.c_str(),
               unsigned(std::uintptr_t(printer_)));
    int result = kUiOk;
    // A page context without the common block names no printer: the page cannot show anything of it.
    if (!haveModule_ || !cui) {
        UI_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", logName_.c_str());
        result = kUiInternal;
    } else if (Get_Printer(printer_) != kUiOk) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to get printer information.[handle:0x%08x, err:%d])",
               logName_.c_str(), unsigned(std::uintptr_t(printer_)), kUiNoPrinter);
        result = kUiNoPrinter;
    } else {
        // Update_DispItem refreshes the buttons in its later calls only when this is set.
        printerInfoRead_ = true;
        // The name from the sheet's context has priority; the name read from the handle stands in
        // when the context has none.
        printerName_ = cui->pPrinterName ? std::u16string(cui->pPrinterName) : logName_;
        WCHAR driver[520] = {};
        result = Get_DriverName(printer_, driver, 520);
        if (result == kUiOk)
            driverName_ = driver;
    }
    // The order matters: GetModelSpecificData fills buttonFlags_, which Update_DispItem(1) then
    // uses to show or hide the groups.
    if (result == kUiOk) {
        result = GetSystemPath();
        if (result != kUiOk) {
            UI_LOG(LOG_WARNING, u"[%s] Failed to get system path.[err:%d]", logName_.c_str(), result);
        } else {
            GetModelSpecificData();
            SetVersionData();
            Update_DispItem(1);
        }
    }
    if (result == kUiOk)
        return kUiOk;
    // The message needs window_ as its owner, so the pointer is cleared only afterwards.
    showResult(result);
    window_ = nullptr;
    return result;
}

// An empty module folder is the only failure; systemFolder_ is filled only when that folder was
// found.
int CDocTool::GetSystemPath() {
    UI_LOG_IN();
    // The plug-in's own folder is the driver folder's 3/, where its sibling files are.
    moduleFolder_ = DriverFilePath(u"KbxVqUi.dll").parent_path();
    if (moduleFolder_.empty()) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to get system path.[win:%lu]", logName_.c_str(),
               static_cast<unsigned long>(GetLastError()));
        return kUiInternal;
    }
    systemFolder_ = platform::utf8ToUtf16(platform::suiteLibraryFolder().string());
    return kUiOk;
}

int CDocTool::GetModelSpecificData() {
    UI_LOG_IN();
    // A hidden row's space goes to the rows below it (the layout closes the gap).
    for (std::size_t i = 0; i < kComponents.size(); ++i) {
        const bool shown = kComponentShown[i] != 0;
        if (QWidget* l = control(kComponents[i].labelId))
            l->setVisible(shown);
        if (QWidget* v = control(kComponents[i].valueId))
            v->setVisible(shown);
    }
    // Copied by value, so later changes to the override do not reach this dialog.
    buttonFlags_ = buttonFlagsOverride ? *buttonFlagsOverride : kModelButtonFlags;
    return kUiOk;
}

// Fills the caption and the version column. It returns kUiOk even when single files cannot be
// read; those are logged and their labels keep the template text.
int CDocTool::SetVersionData() {
    UI_LOG_IN();
    // Zero stands for an unknown version and selects the caption without numbers, also when there
    // is no printer handle.
    std::uint64_t version = 0;
    const platform::PrinterHandle* printer = printerOf(printer_);
    if (printer)
        platform::getPrinterDriverVersion(*printer, version);
    // QString::asprintf expects UTF-8 for %s, hence the conversion.
    const std::string driver = platform::utf16ToUtf8(driverName_);
    QString caption;
    if (version != 0) {
        const auto word = [&](int k) { return int((version >> (48 - 16 * k)) & 0xFF); };
        // The resource text itself is the format string. Every translation must keep one string
        // placeholder followed by three integer ones, in this order; the other caption takes the
        // string only.
        caption = QString::asprintf(OemUiText(kStrCaption).toUtf8().constData(), driver.c_str(), word(0),
                                    word(1), word(2));
    } else {
        caption = QString::asprintf(OemUiText(kStrCaptionNoVersion).toUtf8().constData(), driver.c_str());
    }
    // The caption is cut to its first 128 characters.
    if (auto* l = qobject_cast<QLabel*>(control(1501)))
        l->setText(caption.left(128));

    for (const ComponentVersionRow& row : kComponents) {
        const std::filesystem::path path = DriverFilePath(row.fileName);
        // Reset for each file, because the readers leave parts they do not find untouched.
        int major = 0, minor = 0, build = 0;
        const int result = row.kind == 1 ? GetFile_VersionData(path, "*GPDFileVersion:", major, minor, build)
                                         : GetDLL_VersionData(path, major, minor, build);
        if (result != kUiOk) {
            UI_LOG(LOG_WARNING, u"[%s] Failed to get module version.[path:%s, err:%d]", logName_.c_str(),
                   platform::utf8ToUtf16(path.string()).c_str(), result);
            continue;
        }
        if (auto* l = qobject_cast<QLabel*>(control(row.valueId)))
            l->setText(QString::asprintf(": %d.%d.%d", major, minor, build));
    }
    return kUiOk;
}

// Looks for the first line containing the key and reads up to three numbers from the quoted text
// after it. With the key *GPDFileVersion:, the line *GPDFileVersion: "1.2.3" gives major 1, minor
// 2, build 3. Parts not present keep the caller's values.
int CDocTool::GetFile_VersionData(const std::filesystem::path& path, std::string_view key, int& major,
                                  int& minor, int& build) {
    UI_LOG_IN();
    const std::u16string pathText = path.u16string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        UI_LOG(LOG_WARNING, u"[%s] Failed in file access. [path:%s, win:%lu]", logName_.c_str(),
               pathText.c_str(), static_cast<unsigned long>(platform::win32FromErrno(errno)));
        return kUiInvalid;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        UI_LOG(LOG_WARNING, u"[%s] Could not find the file.[path:%s, win:%lu]", logName_.c_str(),
               pathText.c_str(), static_cast<unsigned long>(platform::win32FromErrno(ec.value())));
        return kUiInvalid;
    }
    // A description file is a few kilobytes: a larger one is not read into memory.
    if (size > kMaxDescriptionSize) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to allocate memory area. [memory:%lu]", logName_.c_str(),
               static_cast<unsigned long>(size));
        return kUiNoMemory;
    }
    std::string data;
    try {
        data.assign(std::size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to allocate memory area. [memory:%lu]", logName_.c_str(),
               static_cast<unsigned long>(size));
        return kUiNoMemory;
    }
    // An empty file skips the read and ends as a file without the key. A read that delivers fewer
    // bytes than the size taken above counts as a failure.
    if (size && !in.read(data.data(), std::streamsize(size))) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to read file.[path:%s, win:%lu]", logName_.c_str(),
               pathText.c_str(), static_cast<unsigned long>(ERROR_READ_FAULT));
        return kUiReadFailed;
    }
    // Lines of any length are read whole; only lines ended by a line feed count.
    const std::size_t end = std::min(data.size(), data.find('\0'));
    std::size_t start = 0;
    while (start < end) {
        const std::size_t feed = data.find('\n', start);
        if (feed == std::string::npos || feed >= end)
            break;
        std::string lineText = data.substr(start, feed - start);
        start = feed + 1;
        const std::size_t at = lineText.find(key);
        if (at == std::string::npos)
            continue;
        // The key is removed before the quotes are searched, so a quote inside the key could not
        // be mistaken for the value's.
        lineText.erase(at, key.size());
        const std::size_t open = lineText.find('"');
        // Without an opening quote, close becomes npos as well, so one test covers both missing
        // quotes. The first line with the key decides: if it is malformed, later lines are not
        // tried.
        const std::size_t close = open == std::string::npos ? open : lineText.find('"', open + 1);
        if (close == std::string::npos)
            return kUiInvalid;
        const std::string text = lineText.substr(open + 1, close - open - 1);
        int* parts[] = {&major, &minor, &build};
        std::size_t from = 0;
        // An empty part is skipped but still counts as a position: "1..3" sets major to 1 and
        // build to 3 and leaves minor alone. "1.2" stops after two parts, and a fourth part is
        // ignored.
        for (int k = 0; k < 3 && from <= text.size() && !text.empty(); ++k) {
            const std::size_t dot = text.find('.', from);
            const std::string part =
                text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
            if (!part.empty())
                *parts[k] = std::atoi(part.c_str());
            if (dot == std::string::npos)
                break;
            from = dot + 1;
        }
        return kUiOk;
    }
    // A missing key is not an error. The outputs stay as passed in, so SetVersionData shows ":
    // 0.0.0" for such a file.
    return kUiOk;
}

// Sets the three outputs only on success. An empty path is handled like a file whose version
// cannot be read.
int CDocTool::GetDLL_VersionData(const std::filesystem::path& path, int& major, int& minor, int& build) {
    UI_LOG_IN();
    // The version block's words are 16 bits each: 1.300.2 shows as it is.
    const std::optional<KbxFileVersionRecord> record =
        path.empty() ? std::nullopt : platform::readFileVersionSection(path);
    if (!record) {
        // This check only picks the code for the log: a file that exists but gave no record, or
        // one that is not there. The caller gets kUiNoVersion in both cases.
        std::error_code ec;
        const DWORD error =
            std::filesystem::exists(path, ec) ? kResourceTypeNotFound : DWORD(ERROR_FILE_NOT_FOUND);
        UI_LOG(LOG_WARNING, u"[%s] Failed to get module version.[path:%s, win:%lu]", logName_.c_str(),
               path.u16string().c_str(), static_cast<unsigned long>(error));
        return kUiNoVersion;
    }
    major = record->parts[0];
    minor = record->parts[1];
    build = record->parts[2];
    return kUiOk;
}

int CDocTool::onBtnClicked(WORD id) {
    UI_LOG_IN();
    // Stays in force for an id that is no button and when the page came without a module instance,
    // so both cases show an error instead of doing nothing.
    int result = kUiInvalid;
    if (id == kLogButton) {
        UI_LOG(LOG_INFO, u"[%s] Run the log setting utility.", logName_.c_str());
        result = CallLogUtility();
    } else {
        for (std::size_t i = 0; i < kButtonRows.size(); i += 3)
            if (kButtonRows[i].id == id) {
                // The triple's number is the start page of the utility: id 1530 is at position 9,
                // so page 9 / 3 = 3 opens.
                const int index = int(i / 3);
                if (!haveModule_)
                    break;
                UI_LOG(LOG_INFO, u"[%s] Run the printer setting utility.[param:%d]", logName_.c_str(), index);
                result = CallPrinterUtility(index);
                break;
            }
    }
    showResult(result);
    return result;
}

// Returns the utility's own result once its entry function returns, or an error from the
// preparation; onBtnClicked shows either when it is not zero.
int CDocTool::CallPrinterUtility(int pageIndex) {
    UI_LOG_IN();
    std::u16string moduleText;
    DWORD error = 0;
    const DlgPrinterUtilityFn entry = utilityEntryFinder(moduleText, &error);
    if (!entry) {
        // The finder reports this code when the module loaded but lacks the function, so the two
        // log messages tell a wrong module from an absent one.
        if (error == ERROR_PROC_NOT_FOUND)
            UI_LOG(LOG_ERROR, u"[%s] Function not found.[path:%s, func:DlgPrinterUtility]", logName_.c_str(),
                   moduleText.c_str());
        else
            UI_LOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s, win:%lu]", logName_.c_str(),
                   moduleText.c_str(), static_cast<unsigned long>(error));
        return kUiNoModule;
    }
    UI_LOG(LOG_INFO, u"[%s] Load the module.[mod:%s]", logName_.c_str(), moduleText.c_str());
    const ModelDefinition* model = GetDevData(printerOf(printer_));
    if (!model) {
        UI_LOG(LOG_ERROR, u"[%s] Failed to get model dependent information.", logName_.c_str());
        return kUiInternal;
    }
    // The structure starts zeroed and at most 259 units of the name are copied, so a longer name
    // is cut and the unit after the copied text stays zero.
    PrinterUtilityCall call{};
    const std::size_t n = std::min<std::size_t>(printerName_.size(), 259);
    std::copy_n(printerName_.data(), n, call.printerName);
    call.ownerWindow = window_.data();
    call.startPage = pageIndex;
    call.modelDefinition = model;
    call.mode = 0;
    UI_LOG(LOG_INFO, u"[%s] Run printer setting utility.[param:%d]", logName_.c_str(), pageIndex);
    const int result = entry(&call);
    UI_LOG(LOG_INFO, u"[%s] Exit printer setting utility.[ret:%d]", logName_.c_str(), result);
    UI_LOG(LOG_INFO, u"[%s] Unload the module.[mod:%s]", logName_.c_str(), moduleText.c_str());
    return result;
}

// Success means only that the program was started; its exit code is not followed.
int CDocTool::CallLogUtility() {
    UI_LOG_IN();
    const std::filesystem::path program = DriverFilePath(u"KbxVqLog.exe");
    if (program.empty()) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to get folder path.[win:%lu]", logName_.c_str(),
               static_cast<unsigned long>(GetLastError()));
        return kUiNoModule;
    }
    UI_LOG(LOG_DEBUG, u"[%s] Driver directory.[path:%s]", logName_.c_str(),
           program.parent_path().u16string().c_str());
    UI_LOG(LOG_INFO, u"[%s] Run log setting utility.", logName_.c_str());
    // The program asks for the rights it needs itself (it writes its machine values elevated).
    if (const DWORD e = programStarter(program); e != ERROR_SUCCESS) {
        UI_LOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s, win:%lu]", logName_.c_str(),
               program.u16string().c_str(), static_cast<unsigned long>(e));
        return kUiNoModule;
    }
    return kUiOk;
}

// Fills the area left of the vertical line with white, using the line's current geometry so that
// the panel follows the layout. If Get_ScrPixel returned its argument, a line at x 300 from y 10
// to 409 would give a panel from (6, 14) to (296, 405).
void CDocTool::onPaint(QWidget* window) {
    QWidget* rule = control(kLine);
    if (!window || !rule)
        return;
    QPainter painter(window);
    const QRect r = rule->geometry();
    painter.fillRect(QRect(QPoint(Get_ScrPixel(6), r.top() + Get_ScrPixel(4)),
                           QPoint(r.left() - Get_ScrPixel(4), r.bottom() - Get_ScrPixel(4))),
                     Qt::white);
}

// Mode 1 sets visibility and enabled state from the model's flags and runs once at start. Other
// modes only enable or disable the shown groups' buttons by the present state of port, module and
// service.
void CDocTool::Update_DispItem(int mode) {
    UI_LOG_IN();
    if (!window_)
        return;
    // Repainting is held back so the changes appear together. Any new return below this point must
    // switch updates on again, or the dialog stays frozen.
    window_->setUpdatesEnabled(false);
    const bool admin = IsUserAdmin() != 0;
    const bool service = IsRunService() != 0;
    const bool utility = IsDriverModuleFile(u"KbxVqUtlPrn.dll");
    const bool logProgram = IsDriverModuleFile(u"KbxVqLog.exe");
    // Stays false when the printer cannot be read, which disables the utility buttons on a
    // refresh.
    bool port = false;
    platform::PrinterInfo info;
    if (printerOf(printer_) && platform::getPrinterInfo(*printerOf(printer_), info) == ERROR_SUCCESS)
        port = IsNotFilePort(info.portName.c_str());
    // Depends only on the log program's file, so it is set in every mode and the group flags do
    // not affect it.
    if (QWidget* log = control(kLogButton))
        log->setEnabled(logProgram);
    UI_LOG(LOG_DEBUG,
           u"[%s] Utility startup environment.[admin:%d, service:%d, prn util:%d, log util:%d, port:%d ]",
           logName_.c_str(), int(admin), int(service), int(utility), int(logProgram), int(port));
    if (mode == 1) {
        for (std::size_t i = 0; i < kButtonRows.size(); ++i) {
            const ButtonRow& row = kButtonRows[i];
            bool on = buttonFlags_[std::size_t(row.group)] != 0;
            // A group's line goes with its group, and no line stays below the last group shown.
            if (row.kind == 3 && on) {
                on = false;
                // The line is the last row of its triple, so the search starts at the next group.
                // With flags 1,0,0,0,0,0,0 the first group's line is hidden, and with all flags
                // set the last group's line is hidden too.
                for (std::size_t later = i + 1; later < kButtonRows.size(); ++later)
                    on = on || buttonFlags_[std::size_t(kButtonRows[later].group)] != 0;
            }
            if (QWidget* w = control(row.id)) {
                w->setEnabled(on);
                w->setVisible(on);
            }
        }
    } else if (printerInfoRead_) {
        // Rights do not take part: the setting utility reaches the printer through the service.
        const int environment = port && utility && service ? 1 : 0;
        // The widgets are touched only when the combined state differs from the last one applied.
        if (environment != lastEnable_) {
            // Groups hidden by their flag are skipped, and descriptions and lines keep the state
            // set in mode 1.
            for (const ButtonRow& row : kButtonRows)
                if (row.kind == 1 && buttonFlags_[std::size_t(row.group)] != 0)
                    if (QWidget* w = control(row.id))
                        w->setEnabled(environment != 0);
            lastEnable_ = environment;
        }
    }
    window_->setUpdatesEnabled(true);
    window_->update();
}

// Stores the initialisation result in *result even when it returns null. Only kUiInternal and
// kUiNoPrinter reject the dialog; after other errors it is still returned.
QWidget* CreateDocToolDialog(QWidget* parent, const PROPSHEETPAGEW* page, int* result) {
    // Holds the dialog until it is accepted; on rejection it is deleted with its children, which
    // also takes it out of the parent.
    auto dialog = std::make_unique<DocToolDialog>(parent);
    buildDialog(dialog.get());
    const int r = dialog->tool.onInitDialog(dialog.get(), page);
    if (result)
        *result = r;
    if (r == kUiInternal || r == kUiNoPrinter)
        return nullptr;
    // From here the dialog belongs to its Qt parent.
    DocToolDialog* shown = dialog.release();
    for (std::size_t i = 0; i < kButtonRows.size(); i += 3) {
        const WORD id = kButtonRows[i].id;
        // Passing the dialog as context object ends the connection when it is destroyed, so the
        // captured pointer is not used afterwards.
        if (auto* b = shown->findChild<QPushButton*>(QString::number(id)))
            QObject::connect(b, &QPushButton::clicked, shown, [shown, id] { shown->tool.onBtnClicked(id); });
    }
    if (auto* b = shown->findChild<QPushButton*>(QString::number(kLogButton)))
        QObject::connect(b, &QPushButton::clicked, shown, [shown] { shown->tool.onBtnClicked(kLogButton); });
    return shown;
}

namespace {

// The device page (template 121): it holds the inner dialog, applies the sheet's result and refreshes the
// buttons whenever it shows.
class UtilityFrame final : public IPropSheetPage {
public:
    UtilityFrame(IPropSheetSite* site, QWidget* parent, const PROPSHEETPAGEW* page)
        : site_(site), widget_(new QWidget(parent)),
          context_(reinterpret_cast<DevicePageRecord*>(page ? page->lParam : 0)) {
        widget_->setObjectName(QString::number(kDlgUtility));
        widget_->setWindowTitle(OemUiText(kDlgUtility * 10000u));
        auto* layout = new QVBoxLayout(widget_);
        layout->setContentsMargins(0, 0, 0, 0);
        int result = 0;
        inner_ = CreateDocToolDialog(widget_, page, &result);
        if (inner_) {
            layout->addWidget(inner_);
        } else if (site_) {
            // The sheet closes after the message, as a start that cannot read the printer must.
            IPropSheetSite* owner = site_;
            // The zero timer delays the cancel until the event loop runs, after this constructor
            // has finished. The sheet pointer is captured instead of this, and widget_ as context
            // drops the call if the widget is destroyed first.
            QTimer::singleShot(0, widget_, [owner] { owner->PressButton(PSBTN_CANCEL); });
        }
    }
    QWidget* Widget() override { return widget_; }
    BOOL OnSetActive() override {
        // inner_ is a QPointer and becomes null when the dialog is destroyed. The cast is valid
        // because CreateDocToolDialog returns nothing but a DocToolDialog.
        if (auto* dialog = static_cast<DocToolDialog*>(inner_.data()))
            dialog->tool.Update_DispItem(0);
        return TRUE;
    }
    BOOL OnKillActive() override { return TRUE; }
    LONG OnApply() override {
        // The result is reported only when the context has a callback; the sheet is told in any
        // case that the page has no pending changes.
        if (context_ && context_->pfnComPropSheet)
            context_->pfnComPropSheet(context_->hComPropSheet, CPSFUNC_SET_RESULT,
                                      LPARAM(context_->addedPage), CPSUI_OK);
        if (site_)
            site_->Unchanged(this);
        return PSNRET_NOERROR;
    }
    void OnReset() override {}
    // The private destructor makes this the way to delete the page. It does not delete widget_,
    // which is left to its Qt parent.
    void Release() override { delete this; }

private:
    ~UtilityFrame() = default;
    IPropSheetSite* site_;
    QWidget* widget_;
    QPointer<QWidget> inner_;
    DevicePageRecord* context_;
};

} // namespace

// Without a page description there is no context to work from, so null is returned. Otherwise the
// caller gets a page even if the inner dialog failed; that page then cancels the sheet itself.
IPropSheetPage* DeviceProcTool(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page) {
    if (!page)
        return nullptr;
    return new UtilityFrame(sheet, parent, page);
}
