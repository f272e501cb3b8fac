#pragma once
// The application core of one utility window: the open printer with its names, the profile key and
// folders, the profile, the device interface, the page table of the mode, the dialog font and screen
// scaling, the in-memory setting table and the command-system state. Results are the utility's codes.

#include "DevInterface.h"
#include "MyProfile.h"
#include "PageTable.h"

#include "platform/spooler/Spooler.h"
#include "utility/controls/ScreenScale.h"

#include <QFont>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ModelDefinition;
struct PrinterUtilityParam;
class QWidget;

class CMainApp {
public:
    CMainApp() = default;
    ~CMainApp();
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    int Init(const PrinterUtilityParam& param);
    void Term();
    int Set_DriverName(platform::PrinterHandle& printer);
    static void Convert_ClientDrvName(std::u16string& name);
    int Start_PrinterUtility();
    // folder: the known folder (platform::KnownFolder) as an int; out ends with a backslash.
    int Set_DefaultPath(int folder, std::u16string& out, const std::u16string* subfolder);

    void Change_DialogFont(QWidget* window) const;
    void Change_DialogFont_All(QWidget* window) const;
    int Get_ScrPixel(int length) const;
    // The scale of the pages' 96-dpi layouts on this screen (n * scale is Get_ScrPixel(n)).
    ScreenScale screenScale() const { return ScreenScale{screenDpi > 0 ? screenDpi : 96}; }
    int Open_FileDialog(std::u16string& path, int open, const std::u16string& defaultExtension,
                        const std::u16string& fileName, unsigned flags, const std::u16string& filter,
                        QWidget* parent, const std::u16string& defaultFolder,
                        const std::u16string& valueName);

    // The in-memory setting table (0 found, -1 not).
    int Read_PrinterUtilityProfile();
    int GetProfileIntW(const std::u16string& name, int& value) const;
    int GetProfileStr(const std::u16string& name, std::u16string& value) const;
    int SetProfileStr(const std::u16string& name, const std::u16string& value);
    int SetProfileInt(const std::u16string& name, int value);

    // The command system (the utility speaks ESC/POS only).
    int GetCmdSystem(int clear);
    int SetCmdSystemEscPos();
    int RevertCmdSystem();
    void ClrCmdSystem();
    int BeforeOutput();
    bool canSwitchCommandSystem() const;

    std::vector<std::pair<std::u16string, std::u16string>> settings;
    platform::PrinterHandle printer;
    std::u16string printerName = u"?????";
    std::u16string displayName;
    std::u16string driverName;
    std::u16string profileKey;
    std::u16string portName;
    std::unique_ptr<CDevInterface> devInterface;
    CMyProfile profile;
    std::u16string documentsFolder;
    std::u16string localDataFolder;
    std::u16string commonDataFolder;
    std::u16string picturesFolder;
    int isAdministrator = 0;
    int fullAccess = 0;
    const ModelDefinition* model = nullptr;
    int mode = 0;
    int savedCmdSystem = -1;
    int currentCmdSystem = -1;
    int cmdSystemBusy = 0;
    std::vector<PageTableRow> pageTable;
    int visualStyles = 0;
    void* ownerWindow = nullptr;
    QFont dialogFontDescription;
    std::unique_ptr<QFont> dialogFont;
    int screenDpi = 0;
};

// The setting names and defaults every window starts from.
const std::vector<std::pair<std::u16string, std::u16string>>& ProfileKeyTable();
