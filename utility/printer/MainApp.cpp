#define KBX_LOG_SOURCE ".\\utility\\printer\\MainApp.cpp"
#include "MainApp.h"

#include "KbxVqUtlPrn.h"
#include "PageFiles.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include "platform/filedialog/FileDialog.h"
#include "platform/paths/KnownFolders.h"
#include "platform/uuid/Uuid.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QWidget>

#include <filesystem>

namespace {

constexpr char16_t kUtilityGuid[] = u"UtilityGUID";

bool invalidPathChar(char16_t c) {
    return c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
}

std::u16string cleanedName(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& c : out)
        if (invalidPathChar(c))
            c = u'_';
    return out;
}

int beforeOutputThunk(void* user) {
    return static_cast<CMainApp*>(user)->BeforeOutput();
}

} // namespace

CMainApp::~CMainApp() {
    Term();
}

int CMainApp::Init(const PrinterUtilityParam& param) {
    UTL_LOG_IN();
    ownerWindow = param.ownerWindow;
    model = param.modelDefinition;
    mode = param.mode;
    const std::u16string name(param.printerName);
    // The spooler layer has no access rights of its own: an open printer may be changed by its user.
    DWORD e = platform::openPrinter(name, printer);
    if (e != ERROR_SUCCESS) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed get printer information.[OpenPrinter, win:%lu]", LogPrefix(), e);
        if (const int code = static_cast<int>(ConvertWin32ErrorToMyError(e))) {
            Term();
            return code;
        }
    }
    fullAccess = 1;
    if (const int r = Set_DriverName(printer)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to get printer information.[err:%d]", LogPrefix(), r);
        Term();
        return r;
    }
    if (const int r = Start_PrinterUtility()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to initialize.[err:%d]", LogPrefix(), r);
        Term();
        return r;
    }
    devInterface = std::make_unique<CDevInterface>();
    devInterface->printer = &printer;
    devInterface->profile = &profile;
    devInterface->mode = mode;
    devInterface->beforeOutput = &beforeOutputThunk;
    devInterface->beforeOutputUser = this;
    if (const int r = devInterface->LoadSdkModule(printerName)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load communication module.[err:%d]", LogPrefix(), r);
        Term();
        return r;
    }
    pageTable = PageTable(mode);
    bool matched = false;
    for (const PageTableRow& row : pageTable)
        matched = matched || row.pageIndex == param.startPage;
    if (matched)
        for (PageTableRow& row : pageTable)
            row.selected = row.pageIndex == param.startPage ? 1 : 0;
    return 0;
}

void CMainApp::Term() {
    if (devInterface) {
        devInterface->UnLoadSdkModule();
        devInterface.reset();
    }
    if (printer.isOpen())
        platform::closePrinter(printer);
}

int CMainApp::Set_DriverName(platform::PrinterHandle& handle) {
    UTL_LOG_IN();
    platform::PrinterInfo info;
    const DWORD e = platform::getPrinterInfo(handle, info);
    if (e != ERROR_SUCCESS) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed get printer information.[GetPrinterData, win:%lu, needed:%lu]",
                LogPrefix(), e, 0u);
        return 202;
    }
    int result = 0;
    if (info.printerName.empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Could not find a printer.", LogPrefix());
        result = 110;
    } else {
        printerName = displayName = info.printerName;
        if (displayName.find(u'\\') != std::u16string::npos)
            Convert_ClientDrvName(displayName);
        driverName = info.driverName;
        if (driverName.empty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Could not find a printer driver.", LogPrefix());
            result = 110;
        }
        // The port name field holds at most 31 characters; a longer name would be cut, so it is refused.
        if (info.portName.empty() || info.portName.size() > 31) {
            UTL_LOG(LOG_ERROR, u"[%s] Could not find a port.[port:%s]", LogPrefix(), info.portName.c_str());
            result = 110;
        } else {
            portName = info.portName;
            if (mode == 1) {
                FormatWide(profileKey, u"%s_%s", driverName.c_str(), portName.c_str());
                if (profileKey.empty())
                    UTL_LOG(LOG_ERROR, u"[%s] Failed to set necessary information for utility.[key:%s]",
                            LogPrefix(), profileKey.c_str());
            }
        }
    }
    if (mode != 1) {
        DWORD type = 0;
        std::vector<std::uint8_t> data;
        DWORD r = platform::getPrinterData(handle, kUtilityGuid, type, data);
        if (r == ERROR_FILE_NOT_FOUND) {
            const std::u16string guid = platform::guidToText(platform::createGuid(), true);
            UTL_LOG(LOG_DEBUG, u"[%s] Set the GUID.[GUID:%s]", LogPrefix(), guid.c_str());
            std::vector<std::uint8_t> bytes;
            for (char16_t c : guid) {
                bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            platform::setPrinterData(handle, kUtilityGuid, platform::REG_SZ, bytes);
            r = platform::getPrinterData(handle, kUtilityGuid, type, data);
        }
        if (r != ERROR_SUCCESS || data.empty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%lu]", LogPrefix(), 2u);
            result = 102;
        } else {
            std::u16string key;
            for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
                const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
                if (c == 0)
                    break;
                key += c;
            }
            if (key.empty()) {
                UTL_LOG(LOG_ERROR, u"[%s] Failed to set necessary information for utility.[key:%s]",
                        LogPrefix(), key.c_str());
                result = 110;
            } else {
                profileKey = key;
            }
        }
    }
    return result;
}

void CMainApp::Convert_ClientDrvName(std::u16string& name) {
    const auto at = name.rfind(u'\\');
    if (at == std::u16string::npos)
        return;
    std::u16string server = name.substr(0, at);
    const std::u16string printerPart = name.substr(at + 1);
    std::erase(server, u'\\');
    FormatWide(name, u"%s on %s", printerPart.c_str(), server.c_str());
}

int CMainApp::Set_DefaultPath(int folder, std::u16string& out, const std::u16string* subfolder) {
    const std::u16string base = platform::knownFolderWindowsPath(static_cast<platform::KnownFolder>(folder));
    if (base.empty() || !CreateFolderPath(base.c_str())) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to get folder path.", LogPrefix());
        UTL_ASSERT(ERROR_PATH_NOT_FOUND);
        return 101;
    }
    std::u16string path = base;
    if (!path.ends_with(u'\\'))
        path += u'\\';
    if (subfolder) {
        std::u16string sub = path + *subfolder;
        std::error_code ec;
        if (std::filesystem::is_directory(platform::nativePathOfText(sub), ec) ||
            CreateFolderPath(sub.c_str())) {
            path = sub;
        } else {
            UTL_LOG(LOG_WARNING, u"[%s] Invalid folder name.[name:%s])", LogPrefix(), subfolder->c_str());
        }
        if (!path.ends_with(u'\\'))
            path += u'\\';
    }
    out = path;
    return 0;
}

int CMainApp::Start_PrinterUtility() {
    UTL_LOG_IN();
    screenDpi = PrimaryScreenScale().dpi;
    const std::u16string folderName = cleanedName(displayName);
    if (folderName != displayName)
        UTL_LOG(LOG_WARNING, u"Replace invalid characters.[%s] -> [%s]", LogPrefix(), folderName.c_str());
    if (const int r =
            Set_DefaultPath(static_cast<int>(platform::KnownFolder::Documents), documentsFolder, &folderName))
        return r;
    const std::u16string localSub = u"DNL\\" + cleanedName(profileKey);
    if (const int r = Set_DefaultPath(static_cast<int>(platform::KnownFolder::LocalAppData), localDataFolder,
                                      &localSub)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder path.[path:%s, %s, err:%d])", LogPrefix(),
                u"LocalAppData", localSub.c_str(), r);
        return r;
    }
    const std::u16string commonSub = u"DNL";
    if (const int r = Set_DefaultPath(static_cast<int>(platform::KnownFolder::ProgramData), commonDataFolder,
                                      &commonSub)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder path.[path:%s, %s, err:%d]", LogPrefix(),
                u"ProgramData", commonSub.c_str(), r);
        return r;
    }
    if (const int r =
            Set_DefaultPath(static_cast<int>(platform::KnownFolder::Pictures), picturesFolder, nullptr)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create folder path.[path:%s, err:%d]", LogPrefix(), u"Pictures",
                r);
        return r;
    }
    isAdministrator = IsUserAdmin() ? 1 : 0;
    if (const int r = profile.Load_ModelDefinition(model)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to set necessary information for utility.[Printer Status, err:%d]",
                LogPrefix(), r);
        return r;
    }
    if (const int r = Read_PrinterUtilityProfile()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to set necessary information for utility.[err:%d]", LogPrefix(), r);
        return r;
    }
    std::u16string subKey;
    FormatWide(subKey, u"Software\\DNL\\%s\\%s", driverName.c_str(), profileKey.c_str());
    profile.Set_RegBaseKey(platform::RegistryHive::CurrentUser, subKey);
    return 0;
}

void CMainApp::Change_DialogFont(QWidget* window) const {
    if (!dialogFont || !window)
        return;
    window->setFont(*dialogFont);
    for (QObject* child : window->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            w->setFont(*dialogFont);
}

void CMainApp::Change_DialogFont_All(QWidget* window) const {
    if (!dialogFont || !window)
        return;
    window->setFont(*dialogFont);
    for (QObject* child : window->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            Change_DialogFont_All(w);
}

int CMainApp::Get_ScrPixel(int length) const {
    return length * screenScale();
}

int CMainApp::Open_FileDialog(std::u16string& path, int open, const std::u16string& defaultExtension,
                              const std::u16string& fileName, unsigned flags, const std::u16string& filter,
                              QWidget* parent, const std::u16string& defaultFolder,
                              const std::u16string& valueName) {
    UTL_LOG_IN();
    std::u16string remembered;
    profile.GetRegString(valueName, remembered);
    std::u16string folder;
    if (remembered.empty()) {
        folder = defaultFolder;
        if (!folder.empty())
            CreateFolderPath(folder.c_str());
    } else {
        folder = FolderOfPath(remembered);
    }
    QFileDialog dialog(parent);
    platform::prepareFileDialog(dialog);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdU16String(defaultExtension));
    dialog.setNameFilter(QString::fromStdU16String(filter).replace(QLatin1Char('|'), QStringLiteral(";;")));
    dialog.setDirectory(QString::fromStdString(platform::nativePathOfText(folder).string()));
    if (!fileName.empty())
        dialog.selectFile(QString::fromStdU16String(fileName));
    UTL_LOG(LOG_INFO, u"[%s] Launch common dialog.[flag:0x%08x]", LogPrefix(), flags);
    const int r = dialog.exec() == QDialog::Accepted ? 1 : 2;
    if (r == 1 && !dialog.selectedFiles().isEmpty()) {
        path = dialog.selectedFiles().front().toStdU16String();
        UTL_LOG(LOG_INFO, u"[%s] Shutdown common dialog.[path:%s]", LogPrefix(), path.c_str());
    }
    return r;
}
