#pragma once
// CKBXApp: the application object of the label design application. Its start picks the language library,
// keeps one instance per user (a second start raises the running window and ends), makes the settings
// manager, fills the object creation table, reads the profile and opens the first label through the document
// template; its end writes the profile back and destroys the managers in reverse order. Every event is one
// undo step of the active document (FrameApplication::notify stands for the message pump).

#include "app/frame/AppMessageChannel.h"
#include "app/frame/AppPrintUi.h"
#include "app/frame/FrameApplication.h"
#include "app/frame/LanguageLibrary.h"
#include "platform/kernel/KernelObjects.h"

#include <QCursor>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppSettingManager;

class CKBXApp : public FrameApplication {
public:
    // The named mutex of the running application.
    static constexpr char16_t kInstanceMutexName[] = u"5703EE09-7DE7-45E1-8F15-D1D5FEB23F37";
    // The profile key under HKEY_CURRENT_USER.
    static constexpr char16_t kProfileKey[] = u"Software\\DNL\\KabrixDidovav\\KbxApp";
    // How long a start waits for an instance that does not answer to end (a restart right after an exit).
    static constexpr std::uint32_t kInstanceWaitMs = 1000;

    struct NewLabelParameters {
        std::uint32_t category = 0;
        std::uint32_t labelTypeId = 0;
        std::int32_t orientation = 0;
        std::int32_t form = 0;
        std::int32_t CurrentSeriesPrinter = 0;
    };
    struct OsVersionInfo {
        int major = 0;
        int minor = 0;
    };

    // What the start builds the document, frame and view from, and where it looks for the language
    // libraries (default: the suite's library folder).
    struct Setup {
        DocumentManager::Template documentTemplate;
        std::filesystem::path languageFolder;
        // The saved printer's model code (the print dialog's); none: 0.
        std::function<std::int32_t()> loadSavedPrinter;
        // Ends a visible in-place text edit before a command that replaces the label (the view's).
        std::function<void()> endTextEdit;
    };

    CKBXApp(int& argc, char** argv, Setup setup);
    ~CKBXApp() override;

    static CKBXApp* instance();

    bool InitInstance() override;
    int ExitInstance() override;
    // The per-user socket of the messages from other programs.
    const AppMessageServer& messageServer() const { return messages_; }

    // Registers the context menus by name (the Edit popup, menu 151, under the name of string 10400).
    void PreLoadState();
    // The menu resource of a registered context menu, 0 for none.
    std::uint32_t contextMenu(const QString& name) const;

    void OnLabelNew();
    void OnLabelOpen();
    // The question about unsaved changes before New and Open: false when the command must end (Cancel, or
    // Yes and the save failed).
    bool QuerySaveModified(FrameDocument& document, bool* discarded = nullptr);
    // Opens a label file in the active document after the question about unsaved changes (the recent
    // lists, a dropped file). False when nothing was opened.
    bool OpenLabelFile(const std::u16string& path);
    void OnAppAbout();
    // ShowMessageById owned by the main window (the window argument is not used).
    int ShowMessageByIdOwned(std::uint32_t id, QWidget* ignored, std::uint32_t type);

    // Members other parts of the application read and write.
    int GuiFontIndex = 17;
    int MeasureUnit = 0; // 0 millimetres, 1 inches
    platform::KernelHandle InstanceMutex;
    std::vector<std::optional<QCursor>> AddModeCursors; // one per add-cursor row, empty when its image failed
    LanguageLibrary Language;
    const LanguageRow* LanguageChoice = nullptr;
    NewLabelParameters NewLabelParams;
    AppSettingManager* Settings = nullptr;
    int RulerShown = 0;
    int OutlineShown = 0;
    int DatabasePaneShown = 0;
    int DatabaseQuestionAsked = 0;
    int SuppressDatabaseQuestion = 0;
    int ApplyingDefaults = 0;
    std::int32_t SavedPrinterModel = 0;
    int PrintRunning = 0;
    OsVersionInfo OsVersion;

    // The add-cursor table: add mode and image of each row.
    struct AddCursorRow {
        int addMode;
        std::uint32_t image;
    };
    static const std::vector<AddCursorRow>& addCursorRows();
    // The layout keys deleted when the interface language changed (below the profile's Workspace key).
    static const std::vector<std::u16string>& layoutKeys();

    // The whole argument text after the program name: the label to open.
    std::u16string commandLinePath() const;
    // The arguments after the program name joined by blanks, without the double quotes around the whole.
    static std::u16string joinCommandLine(const QStringList& arguments);

    Setup& setup() { return setup_; }
    // What the print engine reaches the application through while the application runs.
    AppPrintUi& printUi() { return printUi_; }

private:
    bool pickLanguage();
    // The start goes on only when this process holds the instance; otherwise the running one was asked to
    // come forward.
    bool takeInstance();
    void fillDefaultFontNames();
    void readProfile();
    void writeProfile();
    std::int64_t onAppMessage(const AppMessage& message);
    bool openInDocument(FrameDocument& document, const std::u16string& path, bool discarded);

    // While the application runs, SIGTERM and SIGINT end the event loop, so that the end runs as after
    // closing the window.
    void watchTerminationSignals();
    void stopWatchingTerminationSignals();

    Setup setup_;
    AppPrintUi printUi_;
    AppMessageServer messages_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    std::vector<std::pair<QString, std::uint32_t>> contextMenus_;
    bool profileKeySet_ = false;
    bool managersMade_ = false;
};

// The profile's integer values (under HKEY_CURRENT_USER\Software\DNL\KabrixDidovav\KbxApp\<section>).
std::uint32_t GetProfileInt(std::u16string_view section, std::u16string_view value,
                            std::uint32_t defaultValue);
bool WriteProfileInt(std::u16string_view section, std::u16string_view value, std::uint32_t data);
