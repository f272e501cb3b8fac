#pragma once
// The Utility page of the printer properties: the versions of the driver's installed parts, and the buttons
// that open the printer setting utility on one of its pages and start the log setting program.

#include "DocPageState.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

inline constexpr WORD kDlgUtilityInner = 106;

struct ModelDefinition;

// The block DlgPrinterUtility of the printer setting utility takes (552 bytes, cleared before use).
struct PrinterUtilityCall {
    char16_t printerName[260];
    void* ownerWindow;
    std::int32_t startPage; // 0 Information ... 6 Others
    std::int32_t reserved1;
    const ModelDefinition* modelDefinition;
    std::int32_t mode; // 0 the printer utility
    std::int32_t reserved2;
};
static_assert(sizeof(PrinterUtilityCall) == 552 && offsetof(PrinterUtilityCall, ownerWindow) == 520 &&
              offsetof(PrinterUtilityCall, startPage) == 528 &&
              offsetof(PrinterUtilityCall, modelDefinition) == 536 &&
              offsetof(PrinterUtilityCall, mode) == 544);
using DlgPrinterUtilityFn = int (*)(const PrinterUtilityCall*);
inline constexpr UINT WM_UPDATE_TOOL_PAGE = 1724;

class CDocTool {
public:
    // One row of the component versions: the part's Windows file name and the file it is on this system.
    struct ComponentVersionRow {
        int kind;
        WORD labelId;
        WORD valueId;
        const char16_t* fileName;
    };
    struct ButtonRow {
        int group; // index of the button flag
        int kind;  // 1 button, 2 description, 3 separator
        WORD id;
    };
    static const std::array<ComponentVersionRow, 8>& ComponentRows();
    static const std::array<ButtonRow, 21>& ButtonRows();

    // Where the printer setting utility's entry is found (the driver folder's KbxVqUtlPrn); tests replace it.
    // Null with *error (the Win32 code) when the module or its export is missing.
    using UtilityEntryFinder = std::function<DlgPrinterUtilityFn(std::u16string& moduleText, DWORD* error)>;
    static void SetUtilityEntryFinder(UtilityEntryFinder finder);
    // Starts the log setting program without waiting; tests replace it. ERROR_SUCCESS or the Win32 code.
    using ProgramStarter = std::function<DWORD(const std::filesystem::path& program)>;
    static void SetProgramStarter(ProgramStarter starter);
    // The model's flags of the seven utility buttons (all set for the model served); tests replace them.
    static void SetButtonFlags(const std::array<int, 7>* flags);

    CDocTool();
    ~CDocTool();

    int onInitDialog(QWidget* window, const PROPSHEETPAGEW* page);
    int GetSystemPath();
    int GetModelSpecificData();
    int SetVersionData();
    // The version of a description file: the first line ending in a line feed that holds the key.
    int GetFile_VersionData(const std::filesystem::path& path, std::string_view key, int& major, int& minor,
                            int& build);
    int GetDLL_VersionData(const std::filesystem::path& path, int& major, int& minor, int& build);
    int onBtnClicked(WORD id);
    int CallPrinterUtility(int pageIndex);
    int CallLogUtility();
    void onPaint(QWidget* window);
    // 1 lays the rows out (once), 0 refreshes the buttons' enable state.
    void Update_DispItem(int mode);
    void Detach() { window_ = nullptr; }

private:
    QWidget* control(WORD id) const;
    void showResult(int result);

    QPointer<QWidget> window_;
    HANDLE printer_ = nullptr;
    std::u16string driverName_;
    std::u16string printerName_;
    std::u16string systemFolder_;
    int lastEnable_ = 1;
    std::array<int, 7> buttonFlags_{};
    std::u16string logName_ = u"????";
    std::filesystem::path moduleFolder_;
    bool printerInfoRead_ = false;
    bool haveModule_ = false;
};

// The inner dialog (template 106) of the Utility page with its CDocTool; null after a failed start, whose
// message was shown.
QWidget* CreateDocToolDialog(QWidget* parent, const PROPSHEETPAGEW* page, int* result);
