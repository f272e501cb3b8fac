#pragma once
// The printer driver's user-interface core: loads a UI plug-in module by name from the driver folder, plays
// the core's side of its life (class object, GetInfo, PublishDriverInterface, DevMode, CommonUIProp, the
// property sheets, printer events, Release) and shows the printing preferences (document sheet) and the
// printer properties (device sheet) as a Qt dialog: the core's own pages with the common items
// (orientation, copies, paper source, form name; the plug-in's items on the Advanced page), then the pages
// the plug-in adds through the sheet function.
//
// The device mode a sheet edits is one block: the 220 public bytes, then the plug-in's private part. Item
// changes reach the public part at once; OK or Apply runs the pages' apply, the items' APPLYNOW callback and
// the plug-in's SET_RESULT, and only then is the block the sheet's result.

#include "platform/printdriver/ui/OemUiInterfaces.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32PrintErrors.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDialog;

#pragma GCC visibility push(default)
namespace platform {

class PrinterHandle;

// A choice of the form item: its name as the description spells it, its size in tenths of a millimetre and
// its paper id (DMPAPER_ value, 256 and up for the description's own forms).
struct UiForm {
    std::u16string name;
    SHORT width = 0;
    SHORT length = 0;
    SHORT paperSize = 0;
};

struct UiSheetSetup {
    std::u16string printerName;
    std::u16string driverName;
    std::u16string portName;
    PrinterHandle* printer = nullptr; // the hPrinter the plug-in is handed; may be null
    // The device mode to open with (public part then private part); empty or malformed: the defaults.
    std::vector<std::uint8_t> devMode;
    std::vector<UiForm> forms;
    std::vector<std::u16string> paperSources; // empty: one automatic source
    DWORD flags = 0;                          // DM_USER_DEFAULT, DM_NOPERMISSION
    QWidget* parent = nullptr;
};

class PropertySheet;

class UiHost {
public:
    UiHost();
    ~UiHost();
    UiHost(UiHost&&) noexcept;
    UiHost& operator=(UiHost&&) noexcept;

    // The folder the UI plug-ins are loaded from: the driver folder's 3/.
    static std::filesystem::path pluginFolder();

    // The UI plug-in module a driver's configuration file names ("KbxVqUi", "KbxVqUi.dll", "libKbxVqUi.so"
    // all name KbxVqUi); empty when it names none.
    static std::string moduleNameOf(std::u16string_view configFile);

    // Loads the plug-in module moduleName ("KbxVqUi": libKbxVqUi.so) from folder (empty: pluginFolder()).
    // ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND (no DllGetClassObject), or ERROR_BAD_DRIVER when the plug-in
    // refuses a step (its result in *hresult).
    static DWORD load(std::string_view moduleName, UiHost& out, const std::filesystem::path& folder = {},
                      HRESULT* hresult = nullptr);

    bool isLoaded() const;
    DWORD signature() const;
    DWORD version() const;
    IPrintOemUI* plugin() const;
    // The size of the plug-in's private part (DevMode's OEMDM_SIZE).
    DWORD privateSize() const;

    // The device mode a sheet of this setup opens with: the defaults, with the setup's device mode merged in
    // when its public part is sound (its private part through the plug-in's merge when it has the plug-in's
    // size). ERROR_BAD_DRIVER when the plug-in refuses its defaults.
    DWORD buildDevMode(const UiSheetSetup& setup, std::vector<std::uint8_t>& out) const;

    // A printer event (PRINTER_EVENT_INITIALIZE when a printer is added). ERROR_BAD_DRIVER when it fails.
    DWORD printerEvent(std::u16string_view printerName, INT event, DWORD flags, HRESULT* hresult = nullptr);

    // The printing preferences and the printer properties, ready to show. The sheet must end before the host.
    DWORD openDocumentSheet(const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out);
    DWORD openDeviceSheet(const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out);

    void unload();

    struct Impl;

private:
    DWORD openSheet(bool document, const UiSheetSetup& setup, std::unique_ptr<PropertySheet>& out);
    std::unique_ptr<Impl> impl_;
};

// DocumentPropertiesW without a window, for the printer's driver (its UI plug-in builds the device mode):
// mode 0 answers the size of the driver's device mode; DM_OUT_BUFFER writes its defaults into out, with
// DM_IN_BUFFER's device mode merged in. IDOK (1) or the size, else -1 with the last error set.
inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr DWORD DM_IN_BUFFER = 8;
inline constexpr LONG IDOK = 1;
LONG documentProperties(PrinterHandle* printer, std::u16string_view deviceName,
                        std::vector<std::uint8_t>* out, const std::vector<std::uint8_t>* in, DWORD mode);

class PropertySheet {
public:
    ~PropertySheet(); // releases the pages, then the plug-in's DESTROY
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    QDialog* dialog();
    // Runs the dialog; true when it ended with OK and the result was taken.
    bool exec();
    // The Apply button: false when a page kept the sheet open or nothing may be changed.
    bool apply();

    // Whether an OK or Apply took the result, and that result (public part then private part).
    bool applied() const;
    const std::vector<std::uint8_t>& result() const;
    // The device mode as the sheet holds it now.
    std::vector<std::uint8_t> current() const;

    int pageCount() const;
    QWidget* page(int index) const;
    std::u16string pageTitle(int index) const;
    void showPage(int index);

    // The items of the common dialog: the core's, then the plug-in's.
    OPTITEM* items();
    DWORD itemCount() const;
    DWORD driverItemCount() const;
    // Sets an item's selection as its control would, with the callback.
    void select(DWORD item, LONG sel);

    struct State;

private:
    friend class UiHost;
    explicit PropertySheet(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
#pragma GCC visibility pop
