#pragma once
// CMainFrame: the one top-level window of the label design application. It owns every bar and pane around
// the label view: the menu bar, the label, edit, object, format and website toolbars, the status bar, the
// navigation bar with the three recent lists, the object pane and the database pane. The bars' places and
// visibility are kept in the profile (one binary value, dropped when the interface language changes).

#include "app/frame/CKBXApp.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/FrameWindow.h"

#include <QPointer>

#include <array>
#include <functional>
#include <string>

class CFormatToolBar;
class CDatabasePane;
class CKBXDoc;
class Database;
class CKBXView;
class CNavigationBar;
class CObjManagementPane;
class CRecentPage;
class CMyToolTipCtrl;
class QComboBox;
class QDockWidget;
class QListWidget;
class QStatusBar;
class QToolBar;
class QToolBox;
class QToolButton;

class CMainFrame : public FrameWindow {
public:
    static constexpr std::uint32_t kMainMenu = 150;
    static constexpr std::uint32_t kDrawingMenu = 152;
    // Toolbar resources are strings 0x20000 + n: the button ids, 0 a separator.
    static constexpr std::uint32_t kToolbarResourceBase = 0x20000;
    static constexpr int kWidth = 1024, kHeight = 640;
    static constexpr int kMinimumWidth = 800, kMinimumHeight = 500;

    // Window ids of the bars and panes (their object names).
    static constexpr std::uint32_t kLabelToolbar = 59392, kEditToolbar = 33201, kObjectToolbar = 33203,
                                   kFormatToolbar = 33202, kWebsiteToolbar = 33204, kNavigationBar = 33205,
                                   kObjectPane = 34101, kDatabasePane = 34103, kStatusBar = 59393;
    static constexpr std::uint32_t kZoomCombo = 40502, kFontNameBox = 40500, kFontSizeBox = 40501;
    static constexpr std::uint32_t kDrawingButton = 33403;
    static constexpr std::uint32_t kCustomizeCommand = 34104;
    static constexpr std::uint32_t kRecentLabelFirst = 48000, kRecentTemplateFirst = 48050,
                                   kRecentLabelTypeFirst = 48100;

    // What the database pane offers the frame; the database side installs its pane and these.
    struct DatabasePaneHooks {
        std::function<void()> rebuildGrid;
        std::function<int()> firstSelectedRow; // -1 when no row is selected
    };

    // The database dialogs above this library (the program installs them; tests script them). A dialog
    // without a hook is not shown and counts as cancelled; import and the add-in hand-off default to the
    // import dialog.
    struct DatabaseDialogHooks {
        std::function<bool(QWidget* owner)> chooseTemplate;
        // On OK: the chosen file (Windows path text) and the hit's row and field (-1 for none).
        std::function<bool(QWidget* owner, std::u16string& path, int& row, int& field)> search;
        std::function<void(QWidget* owner)> registerFieldList;
        std::function<void(QWidget* owner)> deleteFieldList;
        std::function<void(QWidget* owner)> exportDatabase;
        std::function<bool(QWidget* owner)> editFieldNames;
        std::function<bool(QWidget* owner)> importDatabase;
        std::function<bool(std::int64_t kind, QWidget* owner)> importAddinData;
        std::function<bool(QWidget* owner, Database& workingCopy, std::int32_t& index)> recordDialog;
    };
    static void setDatabaseDialogHooks(DatabaseDialogHooks hooks);

    explicit CMainFrame(CKBXDoc* document);
    ~CMainFrame() override;

    CKBXView* activeView() const { return view_; }
    CKBXDoc* labelDocument() const { return document_; }
    QComboBox* zoomCombo() const { return zoomCombo_; }
    int zoomComboIndex() const;
    CSplashWnd& splash() { return splash_; }
    void setVisible(bool visible) override;

    QToolBar* toolBar(std::uint32_t id) const;
    QDockWidget* pane(std::uint32_t id) const;
    QToolButton* drawingButton() const { return drawingButton_; }
    QListWidget* objectList() const { return objectList_; }
    QListWidget* recentList(int page) const;
    CRecentPage* recentPage(int page) const;
    CNavigationBar* navigationBar() const { return navigation_; }
    CObjManagementPane* objectPane() const { return objectPane_; }
    CMyToolTipCtrl* toolTipCtrl() const { return toolTip_; }
    CFormatToolBar* formatToolBar() const { return formatBar_; }

    // Shows the database pane the first time a database is in use (text not empty, pane not meant shown).
    virtual void ShowDatabasePaneOnce(const std::u16string& text);
    // Asks whether to save the database's unsaved changes: 1 go on, 0 not saved, -1 cancelled.
    int QuerySaveDatabase(int variant, int force);
    // Asks whether to save the changed label: 0 the caller must stop, 1 go on.
    int QuerySaveLabel();
    CDatabasePane* databasePane() const;
    // The Database menu (33600 to 33610).
    void OnDatabaseCommand(std::uint32_t id);
    // The add-in hand-off: -1 while a modal dialog is open, else 0 (the import runs from the event loop).
    std::int64_t OnAddinImport(std::int64_t kind);
    void OnOutputLogSwitch(std::int64_t on);
    // After the view painted: warns once per shrinking text object whose text did not fit; the focus goes
    // back to focus after a warning.
    void OnCheckTextFit(QWidget* focus);
    // The close road: false when the window is to stay open.
    bool OnClose();
    std::int64_t OnAppMessage(const AppMessage& message) override;
    // The copied-text notice goes on to the view's paste of the clipboard text, which the view side installs;
    // without one (or before the view exists) the notice is answered 0.
    using CopyTextHandler = std::function<std::int64_t(std::int64_t wParam, std::int64_t lParam)>;
    void setCopyTextHandler(CopyTextHandler handler) { copyTextHandler_ = std::move(handler); }
    void FillRecentLists();
    // The object pane rewrites its rows from the label's objects.
    void UpdateObjectList();
    void ResetObjectPaneTooltip();
    // The view's selection changed: the object pane marks the frontmost selected object.
    void SyncObjectSelection();
    // The keyboard focus is in the navigation bar or the object pane.
    bool PanesActive() const;
    void RebuildDatabaseGrid();
    int firstSelectedDatabaseRow() const;
    void setDatabasePane(QWidget* pane, DatabasePaneHooks hooks);

    // The show and hide commands of the View menu (33200 to 33207).
    void OnShowBar(std::uint32_t id);
    bool barShown(std::uint32_t id) const;

    // Option, backup, label-type, template and help commands (CMainFrameOptions.cpp).
    static constexpr std::uint32_t kTemplateOpen = 33004, kTemplateSave = 33005, kTemplateDelete = 33006,
                                   kDefaultSettings = 34204, kOptionSettings = 33700, kRestore = 33701,
                                   kBackup = 33702, kAddLabelType = 33703, kHelp = 33800,
                                   kOrderLabels = 33801, kWebsite = 33802;
    // What other parts supply: the template dialogs (by command), the object-defaults dialog (true on OK)
    // and the opening of a web address (true when it opened). Unset: the frame's template dialogs, the
    // editing side's default settings dialog, the desktop's opener.
    struct OptionHooks {
        std::function<void(std::uint32_t command)> templateDialog;
        std::function<bool()> defaultSettingsDialog;
        std::function<bool(const QString& address)> openAddress;
    };
    static void setOptionHooks(OptionHooks hooks);
    void OnTemplateCommand(std::uint32_t id);
    void OnDefaultSettings();
    void OnOptionSettings();
    void OnRestore();
    void OnBackup();
    void OnAddLabelType();
    void fitDatabasePane(QDockWidget* database);
    void showConnectFailure(const QString& address);
    void OnHelpPage(std::uint32_t id);
    void OnWebsite();

    // Workspace state in the profile.
    void SaveWorkspace();
    bool RestoreWorkspace();

    CommandTarget* GetActiveViewTarget() override;
    CommandTarget* GetActiveEditorTarget() override;
    FrameDocument* GetActiveDocument() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QToolBar* makeToolBar(std::uint32_t id, std::uint32_t resource, std::uint32_t title);
    void makeFormatToolBar();
    void makeDrawingButton(QToolBar* bar);
    // The glyphs of toolbar resource n's image strip on its buttons' commands.
    void giveToolbarImages(std::uint32_t resource, QToolBar* bar);
    void makePanes();
    void registerOptionCommands();
    void loadDefaultDatabase();
    void openRecent(int list, int index);
    void registerDatabaseCommands();
    void makeDatabasePane(QDockWidget* dock);
    // Writes the current database to path; false (save-needed kept, the failure shown) when it was not.
    bool writeDatabaseFile(const std::u16string& path);
    // The file dialog of the database saves; false when cancelled. path: the chosen Windows path.
    bool chooseDatabaseFile(std::u16string& path);
    // Saving before a command replaces the database; false when the command is to end.
    bool saveBeforeReplace();
    // The question before a command replaces the database: false when the command is to end.
    bool askBeforeReplace(bool& answeredNo);
    void runAddinImport(std::int64_t kind);

    CKBXDoc* document_;
    CKBXView* view_ = nullptr;
    QComboBox* zoomCombo_ = nullptr;
    QToolButton* drawingButton_ = nullptr;
    QListWidget* objectList_ = nullptr;
    CNavigationBar* navigation_ = nullptr;
    std::array<CRecentPage*, 3> recentLists_{};
    CObjManagementPane* objectPane_ = nullptr;
    QPointer<QWidget> databaseWidget_;
    DatabasePaneHooks databaseHooks_;
    CMyToolTipCtrl* toolTip_ = nullptr;
    CFormatToolBar* formatBar_ = nullptr;
    CSplashWnd splash_;
    bool splashShown_ = false;
    int closingGuard_ = 0;
    CopyTextHandler copyTextHandler_;
};

// The start of the program with the label document, this frame and its view.
CKBXApp::Setup labelFrameSetup();
