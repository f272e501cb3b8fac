#include "app/frame/CKBXApp.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/CCommandHistory.h"
#include "app/editing/EditingPages.h"
#include "app/frame/CAboutDlg.h"
#include "app/frame/CFormatToolBar.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CKbxDocManager.h"
#include "app/frame/CLabelPropertyDlg.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CNewLabelDlg.h"
#include "app/frame/ContentsEditing.h"
#include "app/frame/DrawableObjectCreators.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/FrameWindow.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/PropertyEditing.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/MyFont.h"
#include "applog/Kbx6log.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/registry/Registry.h"

#include <QPixmap>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint32_t kStringSaveChanges = 15538;
constexpr std::uint32_t kStringOpenFilter = 15121;
constexpr std::uint32_t kStringOpenPrompt = 57601;
constexpr std::uint32_t kStringPrintSelected = 10700;

void logInfo(const char16_t* text) {
    KbxOutputLog_APP_INFO(text, OutputLogSwitch, 0);
}

void logDebug(const char16_t* text) {
    KbxOutputLog_APP_DBG(text, OutputLogSwitch, 0);
}

std::u16string profileSubKey(std::u16string_view section) {
    std::u16string key = CKBXApp::kProfileKey;
    if (!section.empty()) {
        key += u'\\';
        key += section;
    }
    return key;
}

QWidget* mainWindowOfApplication() {
    FrameApplication* app = FrameApplication::instance();
    return app ? app->GetMainWnd() : nullptr;
}

// A font-name field without text gets the message font's face.
void fillFaceName(OwnedWideString& field, const std::u16string& face) {
    if (field.view().empty()) {
        const char16_t* text = face.c_str();
        ReplaceWideString(&field, &text);
    }
}

// The write end of the signal pipe: a signal handler may only write to a descriptor.
int g_signalWriteFd = -1;

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (g_signalWriteFd >= 0) [[maybe_unused]]
        ssize_t n = ::write(g_signalWriteFd, &byte, 1);
    errno = saved;
}

// The end a termination signal asks for. Before the event loop runs (the start shows its window and handles
// events on the way) a quit would be lost, so it waits for the loop.
void quitOnceRunning() {
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
    else
        QTimer::singleShot(0, QCoreApplication::instance(), &quitOnceRunning);
}

} // namespace

std::uint32_t GetProfileInt(std::u16string_view section, std::u16string_view value,
                            std::uint32_t defaultValue) {
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, profileSubKey(section), key) !=
        ERROR_SUCCESS)
        return defaultValue;
    DWORD data = 0;
    return key.queryDword(value, data) == ERROR_SUCCESS ? data : defaultValue;
}

bool WriteProfileInt(std::u16string_view section, std::u16string_view value, std::uint32_t data) {
    platform::RegistryKey key;
    return platform::RegistryKey::create(platform::RegistryHive::CurrentUser, profileSubKey(section), key) ==
               ERROR_SUCCESS &&
           key.setDword(value, data) == ERROR_SUCCESS;
}

CKBXApp::CKBXApp(int& argc, char** argv, Setup setup)
    : FrameApplication(argc, argv), setup_(std::move(setup)) {
    std::setlocale(LC_ALL, "");
    OutputLogSwitch = Reg_Check_Value();
    setMainWindowSource(&mainWindowOfApplication);
    onCommand(57600, [this] { OnLabelNew(); });
    onCommand(57601, [this] { OnLabelOpen(); });
    onCommand(57664, [this] { OnAppAbout(); });
    onCommand(57665, [this] {
        if (GetMainWnd())
            GetMainWnd()->close();
    });
    messages_.setHandler([this](const AppMessage& message) { return onAppMessage(message); });
}

void CKBXApp::watchTerminationSignals() {
    stopWatchingTerminationSignals();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    g_signalWriteFd = fds[1];
    signalNotifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, signalNotifier_.get(),
                     [fd = fds[0]] {
                         char bytes[16];
                         while (::read(fd, bytes, sizeof bytes) > 0) {
                         }
                         quitOnceRunning();
                     });
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

CKBXApp::~CKBXApp() {
    stopWatchingTerminationSignals();
    setMainWindowSource(nullptr);
}

void CKBXApp::stopWatchingTerminationSignals() {
    if (!signalNotifier_)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    const int readFd = static_cast<int>(signalNotifier_->socket());
    signalNotifier_.reset();
    ::close(readFd);
    ::close(std::exchange(g_signalWriteFd, -1));
}

CKBXApp* CKBXApp::instance() {
    return dynamic_cast<CKBXApp*>(QCoreApplication::instance());
}

const std::vector<CKBXApp::AddCursorRow>& CKBXApp::addCursorRows() {
    static const std::vector<AddCursorRow> rows = {{0, 600}, {1, 601}, {2, 602}, {3, 603},
                                                   {4, 604}, {5, 605}, {7, 607}, {8, 608}};
    return rows;
}

const std::vector<std::u16string>& CKBXApp::layoutKeys() {
    static const std::vector<std::u16string> keys = {u"BasePane-33201",
                                                     u"BasePane-33202",
                                                     u"BasePane-33203",
                                                     u"BasePane-33204",
                                                     u"BasePane-33205",
                                                     u"BasePane-59392",
                                                     u"BasePane-59398",
                                                     u"MFCOutlookBar-33205",
                                                     u"MFCToolBar-33201",
                                                     u"MFCToolBar-33202",
                                                     u"MFCToolBar-33203",
                                                     u"MFCToolBar-33204",
                                                     u"MFCToolBar-59392",
                                                     u"MFCToolBar-59398",
                                                     u"Pane-33201",
                                                     u"Pane-33202",
                                                     u"Pane-33203",
                                                     u"Pane-33204",
                                                     u"Pane-33205",
                                                     u"Pane-59392",
                                                     u"Pane-59398",
                                                     u"DockablePaneAdapter-1",
                                                     u"DockablePaneAdapter-2",
                                                     u"DockablePaneAdapter-3",
                                                     u"DockingManager-150"};
    return keys;
}

std::u16string CKBXApp::commandLinePath() const {
    return joinCommandLine(QCoreApplication::arguments().mid(1));
}

std::u16string CKBXApp::joinCommandLine(const QStringList& arguments) {
    // The whole text after the program name, as written: a path with blanks needs no quotes.
    QString text = arguments.join(u' ');
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text.toStdU16String();
}

bool CKBXApp::pickLanguage() {
    const LanguageRow& row = languageRowForIndex(getSystemLanguageIndex());
    LanguageChoice = &row;
    const std::filesystem::path folder =
        setup_.languageFolder.empty() ? platform::suiteLibraryFolder() : setup_.languageFolder;
    if (Language.load(folder / languageLibraryFileName(row)) == ERROR_SUCCESS) {
        useResourceLibrary(&Language);
        return true;
    }
    useResourceLibrary(nullptr);
    // The program's own sentence in the chosen language, in a box of its own (there is no window yet).
    const std::u16string text = missingLibraryText(row.languageId);
    messageBoxProvider().show(nullptr, QString::fromStdU16String(text), QStringLiteral("Kabrix Didovav"),
                              mb::ICONERROR);
    return false;
}

bool CKBXApp::takeInstance() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kInstanceWaitMs);
    for (;;) {
        InstanceMutex.close();
        const DWORD rc = platform::createMutex(kInstanceMutexName, true, InstanceMutex);
        if (rc == ERROR_SUCCESS)
            return true;
        InstanceMutex.close();
        if (rc != ERROR_ALREADY_EXISTS) {
            std::fprintf(stderr, "KbxApp: cannot start: the one-instance lock fails (error %u)\n",
                         unsigned(rc));
            return false;
        }
        // The running instance comes forward; this start ends (a line on the terminal says where it went).
        std::int64_t result = 0;
        if (sendAppMessage({kActivateMessage, 0, 0}, &result, kInstanceWaitMs) == ERROR_SUCCESS) {
            std::fputs("KbxApp is running already: its window was brought forward\n", stderr);
            return false;
        }
        // It holds the mutex but does not answer yet: it is ending, or still starting. Give it a moment.
        if (Clock::now() >= deadline) {
            std::fputs("KbxApp: another KbxApp of this user holds the one-instance lock but does not answer; "
                       "end it and start again\n",
                       stderr);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void CKBXApp::fillDefaultFontNames() {
    LOGFONTW messageFont{};
    GetMessageLOGFONT(&messageFont);
    std::u16string face;
    for (const WCHAR* c = messageFont.lfFaceName; c < messageFont.lfFaceName + 32 && *c; ++c)
        face += static_cast<char16_t>(*c);
    ObjectDefaults& user = Settings->userDefaults;
    ObjectDefaults& factory = Settings->factoryDefaults;
    // The eight default records in their order, each with its font-name fields (text and barcode have two).
    struct Record {
        const char16_t* log;
        OwnedWideString* face;
        OwnedWideString* full;
    };
    const auto fields = [](auto& record) -> std::pair<OwnedWideString*, OwnedWideString*> {
        return record ? std::pair{&record->faceName, &record->fullName} : std::pair{nullptr, nullptr};
    };
    const Record records[] = {
        {u"Get User Default of Text Property:Call", fields(user.text).first, fields(user.text).second},
        {u"Get Default of Text Property:Call", fields(factory.text).first, fields(factory.text).second},
        {u"Get User Default of Barcode Property:Call", fields(user.barcode).first,
         fields(user.barcode).second},
        {u"Get Default of Barcode Property:Call", fields(factory.barcode).first,
         fields(factory.barcode).second},
        {u"Get User Default of Date-Time Property:Call", fields(user.dateTime).first, nullptr},
        {u"Get Default of Date-Time Property:Call", fields(factory.dateTime).first, nullptr},
        {u"Get User Default of Return-Address Property:Call", fields(user.address).first, nullptr},
        {u"Get Default of Return-Address Property:Call", fields(factory.address).first, nullptr},
    };
    for (const Record& record : records) {
        logDebug(record.log);
        for (OwnedWideString* field : {record.face, record.full})
            if (field)
                fillFaceName(*field, face);
    }
}

void CKBXApp::readProfile() {
    profileKeySet_ = true;
    // A new interface language brings the bars and panes back in their default places, sizes and captions.
    const std::uint32_t chosen = LanguageChoice ? LanguageChoice->languageId : 1033;
    if (GetProfileInt(u"Workspace\\Language", u"IsLangID", 0) != chosen) {
        for (const std::u16string& key : layoutKeys())
            platform::RegistryKey::deleteTree(platform::RegistryHive::CurrentUser,
                                              profileSubKey(u"Workspace\\" + key));
        WriteProfileInt(u"Workspace\\Language", u"IsLangID", chosen);
    }
    RulerShown = static_cast<int>(GetProfileInt(u"Workspace\\Ruler", u"IsVisible", 1));
    OutlineShown = static_cast<int>(GetProfileInt(u"Workspace\\Outline", u"IsVisible", 1));
    // The database pane starts hidden on the first run.
    if (GetProfileInt(u"Workspace\\BasePane-34103", u"IsFirst", 1) == 1)
        WriteProfileInt(u"Workspace\\BasePane-34103", u"IsVisible", 0);
    DatabasePaneShown = static_cast<int>(GetProfileInt(u"Workspace\\BasePane-34103", u"IsVisible", 1));
}

void CKBXApp::writeProfile() {
    // A start that failed before the profile was reached leaves the profile as it was.
    if (!profileKeySet_)
        return;
    WriteProfileInt(u"Workspace\\Ruler", u"IsVisible", static_cast<std::uint32_t>(RulerShown));
    WriteProfileInt(u"Workspace\\Outline", u"IsVisible", static_cast<std::uint32_t>(OutlineShown));
    WriteProfileInt(u"Workspace\\BasePane-34103", u"IsFirst", 0);
    WriteProfileInt(u"Workspace\\BasePane-34103", u"IsVisible",
                    static_cast<std::uint32_t>(DatabasePaneShown));
}

bool CKBXApp::InitInstance() {
    setExitCode(1);
    // Before anything lasting is made: a stop asked for during the start is kept and ends the loop at once.
    watchTerminationSignals();
    profileKeySet_ = false;
    managersMade_ = false;
    logInfo(u"Kabrix Didovav:Start");
    struct utsname system {};
    if (::uname(&system) == 0)
        std::sscanf(system.release, "%d.%d", &OsVersion.major, &OsVersion.minor);
    if (!pickLanguage())
        return false;
    std::setlocale(LC_ALL, "");
    if (!takeInstance()) {
        setExitCode(0);
        return false;
    }
    managersMade_ = true;
    Settings = AppSettingManager::GetInstance();
    if (!Settings) {
        std::fputs("KbxApp: cannot start: the settings cannot be made (out of memory)\n", stderr);
        return false;
    }
    const std::int32_t unit = Settings->factorySettings.displayUnit;
    if (unit == 0)
        MeasureUnit = LanguageChoice && LanguageChoice->index == 1 ? 1 : 0;
    else
        MeasureUnit = unit == 2 ? 1 : 0;
    FillObjectCreators();
    RegisterEditingPages();
    fillDefaultFontNames();
    readProfile();
    PreLoadState();
    SavedPrinterModel = setup_.loadSavedPrinter ? setup_.loadSavedPrinter() : 0;
    setPrintUi(&printUi_);

    DocumentManager::Template documentTemplate = setup_.documentTemplate;
    if (!documentTemplate.createDocument || !documentTemplate.createFrame) {
        std::fputs("KbxApp: cannot start: no document template\n", stderr);
        return false;
    }
    {
        // The window title and untitled name of the template's document string (string 150).
        const QStringList parts = resourceString(150).split(u'\n');
        if (!parts.value(0).isEmpty())
            documentTemplate.applicationTitle = parts.value(0).toStdU16String();
        if (const QString untitled = resourceString(61443); !untitled.isEmpty())
            documentTemplate.untitledTitle = untitled.toStdU16String();
    }
    auto* manager = new CKbxDocManager(std::move(documentTemplate));
    setDocumentManager(std::unique_ptr<DocumentManager>(manager));
    const std::u16string path = commandLinePath();
    // A label named on the command line that cannot be opened (the document reported it) leaves a new one.
    if (!manager->OpenDocumentFile(path.empty() ? nullptr : &path) &&
        (path.empty() || !manager->OpenDocumentFile(nullptr))) {
        std::fputs("KbxApp: cannot start: no label could be made (the log folder names the cause)\n", stderr);
        return false;
    }
    auto* frame = dynamic_cast<FrameWindow*>(manager->frame());
    if (!frame) {
        std::fputs("KbxApp: cannot start: the main window cannot be made\n", stderr);
        return false;
    }
    SetMainWnd(frame);
    CKBXDoc::setLabelSettingsDialog(&RunLabelSettingsDialog);
    const auto activeDocument = []() -> CKBXDoc* {
        CMainFrame* main = CKBXDoc::mainFrame();
        return main ? main->labelDocument() : nullptr;
    };
    installPropertyEditing(activeDocument);
    installContentsEditing(activeDocument);
    frame->show();
    frame->setAcceptDrops(true);
    // From now on another start finds this one by its socket and brings this window forward.
    messages_.listen();

    AddModeCursors.clear();
    for (const AddCursorRow& row : addCursorRows()) {
        QPixmap image;
        if (image.loadFromData(resourceImage(row.image), "PNG"))
            AddModeCursors.emplace_back(QCursor(image, 4, 4));
        else
            AddModeCursors.emplace_back(std::nullopt);
    }
    setExitCode(0);
    return true;
}

int CKBXApp::ExitInstance() {
    if (::printUi() == &printUi_)
        setPrintUi(nullptr);
    // The frame, its view and the document go first: they use the managers below.
    installPropertyEditing(nullptr);
    installContentsEditing(nullptr);
    CKBXDoc::setLabelSettingsDialog(nullptr);
    SetMainWnd(nullptr);
    setDocumentManager(nullptr);
    writeProfile();
    useResourceLibrary(nullptr);
    Language.unload();
    if (Settings) {
        logDebug(u"Destroy App Setting Manager Instance:Start");
        AppSettingManager::DestroyInstance();
        Settings = nullptr;
        logDebug(u"Destroy App Setting Manager Instance:End");
    }
    logDebug(u"Destroy Instance of Label Manager:Start");
    if (managersMade_) {
        logDebug(u"De-constructor of Label Manager:Start");
        LabelManager::DestroyInstance();
        logDebug(u"De-constructor of Label Manager:End");
    }
    logDebug(u"Destroy Instance of Label Manager:End");
    logDebug(u"Destroy Instance of Database Manager: Start");
    if (managersMade_) {
        logDebug(u"Database De-constructor Manager: Start");
        DatabaseManager::destroyInstance();
        logDebug(u"Database De-constructor Manager: End");
    }
    logDebug(u"Destroy Instance of Database Manager: End");
    messages_.close();
    stopWatchingTerminationSignals();
    if (InstanceMutex) {
        platform::releaseMutex(InstanceMutex);
        InstanceMutex.close();
    }
    return FrameApplication::ExitInstance();
}

void CKBXApp::PreLoadState() {
    contextMenus_.clear();
    contextMenus_.emplace_back(resourceString(10400), 151);
}

std::uint32_t CKBXApp::contextMenu(const QString& name) const {
    for (const auto& [menuName, menuId] : contextMenus_)
        if (menuName == name)
            return menuId;
    return 0;
}

std::int64_t CKBXApp::onAppMessage(const AppMessage& message) {
    FrameWindow* frame = GetMainWnd();
    if (message.name == kActivateMessage) {
        if (!frame)
            return 0;
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        frame->activateWindow();
        return 1;
    }
    return frame ? frame->OnAppMessage(message) : 0;
}

bool CKBXApp::QuerySaveModified(FrameDocument& document, bool* discarded) {
    if (discarded)
        *discarded = false;
    if (!document.IsModified())
        return true;
    QString text = QStringLiteral("(%1)\n").arg(QString::fromStdU16String(document.GetTitle()));
    std::u16string question;
    if (loadResourceString(kStringSaveChanges, question))
        text += QString::fromStdU16String(question);
    else
        ShowMessageText(1, GetMainWnd(), mb::ICONERROR,
                        resourceString(kStringFileCannotOpen).toStdU16String().c_str());
    const int answer =
        messageBoxProvider().show(GetMainWnd(), text, messageBoxCaption(), mb::YESNOCANCEL | mb::ICONWARNING);
    if (answer == mb::IDYES)
        return document.DoFileSave();
    if (answer != mb::IDNO)
        return false; // Cancel, or a box that could not be shown: nothing may be thrown away unasked.
    if (discarded)
        *discarded = true;
    return true;
}

void CKBXApp::OnLabelNew() {
    logInfo(u"MenuBar:Label:New:Click");
    FrameDocument* document = GetMainWnd() ? GetActiveDocument() : nullptr;
    const bool currentSeries = SavedPrinterModel >= 0x1001;
    if (!document) {
        logDebug(u"Get User Default of Label Property:Call");
        const LabelProperty* defaults = Settings ? Settings->userDefaults.label.get() : nullptr;
        if (defaults) {
            NewLabelParams.category = std::uint32_t(defaults->labelTypeAttributes);
            NewLabelParams.labelTypeId = defaults->labelTypeId;
            NewLabelParams.orientation = defaults->orientation;
            NewLabelParams.form = defaults->labelForm;
        }
        NewLabelParams.CurrentSeriesPrinter = currentSeries ? 1 : 0;
        if (documentManager())
            documentManager()->OpenDocumentFile(nullptr);
    } else {
        if (setup_.endTextEdit)
            setup_.endTextEdit();
        if (!QuerySaveModified(*document))
            return;
        // A label saved by the question counts as not modified.
        const bool modified = document->IsModified();
        document->SetModifiedFlag(false);
        CNewLabelDlg dialog;
        dialog.m_bCurrentSeries = currentSeries ? 1 : 0;
        if (dialog.DoModal() != QDialog::Accepted) {
            document->SetModifiedFlag(modified);
            return;
        }
        NewLabelParams.category = dialog.m_nCategory;
        NewLabelParams.labelTypeId = std::uint32_t(std::uint16_t(dialog.m_nLabelTypeId));
        NewLabelParams.orientation = dialog.m_nOrientationChoice;
        NewLabelParams.form = dialog.m_nFormChoice;
        NewLabelParams.CurrentSeriesPrinter = currentSeries ? 1 : 0;
        if (documentManager())
            documentManager()->OpenDocumentFile(nullptr);
        CKBXDoc::UpdateRecentLabelType();
    }
    if (auto* main = dynamic_cast<CMainFrame*>(GetMainWnd()); main && main->formatToolBar())
        main->formatToolBar()->ResetMenuFaces();
    if (auto* main = dynamic_cast<CMainFrame*>(GetMainWnd()))
        if (CKBXView* view = main->activeView()) {
            view->ResetView();
            view->UpdateScrollSizes();
            view->viewport()->update();
        }
    if (FrameDocument* active = GetActiveDocument()) {
        active->SetModifiedFlag(false);
        if (CCommandHistory* history = active->GetCommandHistory())
            history->ClearAll();
    }
}

void CKBXApp::OnLabelOpen() {
    logInfo(u"MenuBar:Label:Open:Click");
    FrameDocument* document = GetActiveDocument();
    if (!document)
        return;
    if (setup_.endTextEdit)
        setup_.endTextEdit();
    bool discarded = false;
    if (!QuerySaveModified(*document, &discarded))
        return;
    const auto text = [this](std::uint32_t id) {
        std::u16string loaded;
        if (!loadResourceString(id, loaded)) {
            ShowMessageText(1, GetMainWnd(), mb::ICONERROR,
                            resourceString(kStringFileCannotOpen).toStdU16String().c_str());
            loaded.clear();
        }
        return QString::fromStdU16String(loaded);
    };
    OpenFilesRequest request;
    request.filter = text(kStringOpenFilter);
    request.title = text(kStringOpenPrompt).section(u'\n', 1, 1);
    request.checkText = text(kStringPrintSelected);
    request.folder = labelFolder();
    std::vector<std::u16string> files;
    bool print = false;
    if (!PromptForFiles(nullptr, request, files, print) || files.empty()) {
        logInfo(u"Open Label:Cancel:Click");
        return;
    }
    logInfo(u"Open Label:Open:Click");
    std::vector<std::u16string> chosen;
    for (const std::u16string& file : files) {
        const std::u16string path = modelPathOf(file);
        chosen.push_back(path);
        std::u16string line = u"File Path = ";
        line += path;
        // The line is built in a buffer of 512 characters.
        if (line.size() > 511)
            line.resize(511);
        KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
        KbxOutputLog_APP_DBG(u"Output LabelFile_LogOut.kx", OutputLogSwitch, 1);
        KbxOutputLog_Copy_File_Rename(path.c_str(), 1, OutputLogSwitch);
    }
    if (print) {
        PrintLabelFiles(chosen);
        return;
    }
    if (openInDocument(*document, chosen.front(), discarded))
        if (auto* label = dynamic_cast<CKBXDoc*>(document))
            label->UpdateAllViews();
}

bool CKBXApp::OpenLabelFile(const std::u16string& path) {
    FrameDocument* document = GetActiveDocument();
    if (!document)
        return false;
    if (setup_.endTextEdit)
        setup_.endTextEdit();
    bool discarded = false;
    if (!QuerySaveModified(*document, &discarded))
        return false;
    return openInDocument(*document, path, discarded);
}

bool CKBXApp::openInDocument(FrameDocument& document, const std::u16string& path, bool discarded) {
    // Straight to the document: the framework's recent files and its own question stay out of it.
    const unsigned clearsBefore = document.pathClears();
    if (document.OnOpenDocument(path)) {
        if (document.pathClears() == clearsBefore && document.GetPathName().empty())
            document.SetPathName(path);
        document.SetModifiedFlag(false);
        return true;
    }
    // A label whose changes the user declined to save stays marked as changed.
    document.SetModifiedFlag(discarded);
    return false;
}

void CKBXApp::OnAppAbout() {
    logInfo(u"MenuBar:Help:About Kabrix Didovav:Click");
    if (setup_.endTextEdit)
        setup_.endTextEdit();
    CAboutDlg dialog(GetMainWnd());
    dialog.exec();
}

int CKBXApp::ShowMessageByIdOwned(std::uint32_t id, QWidget*, std::uint32_t type) {
    return ShowMessageById(id, GetMainWnd(), type);
}
