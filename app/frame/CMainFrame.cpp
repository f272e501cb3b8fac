/*
 * Builds the main window around a label document and joins its parts: toolbars, status bar,
 * central view and dock panes. The constructor does this in a fixed order, because the tooltip
 * control must exist before the bars, and the view before the database grid is first rebuilt. Bars
 * and panes carry their numeric id as object name, and both the lookups and the stored layout rely
 * on it. Menu commands, recent lists and drops of label files end in methods here, which pass the
 * work to the view, the panes or the application. Visibility of the database pane is governed by a
 * flag in the application, not by the dock itself.
 */
#include "app/frame/CMainFrame.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/database/CDatabasePane.h"
#include "app/frame/CFormatToolBar.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CKbxObjectListCtrl.h"
#include "app/frame/CMFCToolBarsCustomizeDialog.h"
#include "app/frame/CMyToolTipCtrl.h"
#include "app/frame/CNavigationBar.h"
#include "app/frame/CObjManagementPane.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/RecentPages.h"
#include "app/frame/ToolbarImages.h"
#include "app/render/MyFont.h"
#include "platform/registry/Registry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr std::uint32_t kStringObjectPane = 10100;
constexpr std::uint32_t kStringDatabasePane = 10200;
constexpr std::uint32_t kStringRecentLabels = 10300;
constexpr std::uint32_t kStringFirstFieldName = 10225;
constexpr std::uint32_t kStringZoomFirst = 10070;
constexpr std::uint32_t kStringSaveDatabase = 10220;
constexpr std::uint32_t kStringLinkDatabase = 10269;
constexpr std::uint32_t kStatusIndicators[] = {59137, 59138, 59139};
// The first entry is also the face the drawing button starts with, so the order matters.
constexpr std::uint32_t kDrawingCommands[] = {33404, 33405, 33406};
constexpr int kFieldCount = 22;
constexpr unsigned kDefaultTextSize = 12;
const std::u16string kWorkspaceKey = u"Software\\DNL\\KabrixDidovav\\KbxApp\\Workspace\\DockingManager-150";
constexpr char16_t kWorkspaceValue[] = u"State";
// The window's size and place, beside the bars' state.
const std::u16string kPlacementKey = u"Software\\DNL\\KabrixDidovav\\KbxApp\\Workspace\\WindowPlacement";
constexpr char16_t kPlacementValue[] = u"Geometry";

// Returns an empty array when the key or value is missing or the value is not binary, so callers
// need only one test for "nothing stored".
QByteArray readBinary(const std::u16string& keyName, const char16_t* valueName) {
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, keyName, key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (key.queryValue(valueName, &type, &data) != ERROR_SUCCESS || type != platform::REG_BINARY)
        return {};
    // The constructor of QByteArray copies the bytes, so the result outlives the local vector.
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

// A failure is not reported: if the key can't be opened or created, nothing is written and the
// caller goes on.
void writeBinary(const std::u16string& keyName, const char16_t* valueName, const QByteArray& bytes) {
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::RegistryHive::CurrentUser, keyName, key) == ERROR_SUCCESS)
        key.setValue(valueName, platform::REG_BINARY, bytes.constData(), std::size_t(bytes.size()));
}

// Ties a menu command to the bar it toggles and the line logged for it. The command id and the bar
// id are different numbers: command 33205, for example, stands for kNavigationBar.
struct BarCommand {
    std::uint32_t command;
    std::uint32_t bar;
    const char16_t* log;
};
constexpr BarCommand kBarCommands[] = {
    {33200, CMainFrame::kLabelToolbar, u"MenuBar:Show:Toolbar:Label:Click"},
    {33201, CMainFrame::kEditToolbar, u"MenuBar:Show:Toolbar:Edit:Click"},
    {33202, CMainFrame::kFormatToolbar, u"MenuBar:Show:Toolbar:Format:Click"},
    {33203, CMainFrame::kObjectToolbar, u"MenuBar:Show:Toolbar:Object:Click"},
    {33204, CMainFrame::kWebsiteToolbar, u"MenuBar:Show:Toolbar:Website:Click"},
    {33205, CMainFrame::kNavigationBar, u"MenuBar:Show:Navigation Pane:Click"},
    {33206, CMainFrame::kObjectPane, u"MenuBar:Show:Object Pane:Click"},
    {33207, CMainFrame::kDatabasePane, u"MenuBar:Show:Database Pane:Click"},
};

// Returns a pointer into the static table, so it stays valid for good; a command that is not in
// the table gives nullptr.
const BarCommand* barCommand(std::uint32_t command) {
    for (const BarCommand& row : kBarCommands)
        if (row.command == command)
            return &row;
    return nullptr;
}

// The decimal text of an id serves as object name. toolBar() and pane() search by it, and
// saveState() and restoreState() match bars by it, so changing an id orphans the layout users have
// stored.
QString idName(std::uint32_t id) {
    return QString::number(id);
}

CKBXApp* application() {
    return CKBXApp::instance();
}

} // namespace

// Widgets come first, then the stored layout, then the command handlers, and the view's first
// update last. New bars or panes belong before RestoreWorkspace(), since Qt can only restore those
// that exist by then.
CMainFrame::CMainFrame(CKBXDoc* document) : document_(document) {
    setObjectName(idName(kMainMenu));
    setDocument(document);
    for (const char16_t* line :
         {u"Recent Label:Construct", u"Recent Template:Construct", u"Recent Label Type:Construct"})
        kbxlog::debug(line);
    buildMenuBar(kMainMenu);
    // Needed before any bar or pane is made, because the functions that make them register their
    // widgets with it. It gets no parent here; the destructor deletes it.
    toolTip_ = new CMyToolTipCtrl();

    QToolBar* label = makeToolBar(kLabelToolbar, 200, 10000);
    QToolBar* edit = makeToolBar(kEditToolbar, 201, 10001);
    QToolBar* objects = makeToolBar(kObjectToolbar, 202, 10003);
    // Works on the finished bar, because it looks for a placeholder action that makeToolBar() has
    // put there.
    makeDrawingButton(objects);
    QToolBar* website = makeToolBar(kWebsiteToolbar, 204, 10004);
    for (QToolBar* bar : {label, edit, objects, website})
        addToolBar(Qt::TopToolBarArea, bar);
    // Puts the format toolbar, which is added next, on a row of its own.
    addToolBarBreak(Qt::TopToolBarArea);
    makeFormatToolBar();

    auto* status = new QStatusBar(this);
    status->setObjectName(idName(kStatusBar));
    for (std::uint32_t indicator : kStatusIndicators) {
        auto* field = new QLabel(resourceString(indicator), status);
        field->setObjectName(idName(indicator));
        status->addPermanentWidget(field);
    }
    setStatusBar(status);

    auto* client = new QWidget(this);
    auto* layout = new QGridLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CKBXView(document, client);
    layout->addWidget(view_, 0, 0);
    // The capture tool's copied-text notice goes to the view, which pastes it into the default text.
    setCopyTextHandler(
        [this](std::int64_t, std::int64_t) -> std::int64_t { return view_ ? view_->OnCopyTextNotify() : 0; });
    setCentralWidget(client);

    // The view exists by now, which matters because loading the database ends in
    // RebuildDatabaseGrid(), and that resets the view's record index. The panes come before the
    // data that fills them.
    makePanes();
    loadDefaultDatabase();
    FillRecentLists();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Default place, centred on the primary screen: a window 1000 wide on a screen 1920 wide
        // would start at x = 460. A stored geometry replaces it just below.
        const QRect area = screen->geometry();
        setGeometry((area.width() - kWidth) / 2, (area.height() - kHeight) / 2, kWidth, kHeight);
    } else {
        resize(kWidth, kHeight);
    }
    RestoreWorkspace();
    // The restored layout may show or hide this pane too, so the application's flag is applied
    // after it and wins. Without an application the pane stays hidden.
    if (QDockWidget* database = pane(kDatabasePane))
        database->setVisible(application() && application()->DatabasePaneShown != 0);

    for (const BarCommand& row : kBarCommands) {
        // The id is captured by value, as the handlers run long after this loop has ended. Both
        // handlers take the command id and look the bar up themselves.
        onCommand(row.command, [this, id = row.command] { OnShowBar(id); });
        onUpdate(row.command, [this, id = row.command](CommandUI& ui) { ui.SetCheck(barShown(id) ? 1 : 0); });
    }
    registerOptionCommands();
    onCommand(kCustomizeCommand, [this] { (new CMFCToolBarsCustomizeDialog(this, true))->show(); });
    // The view's update decides whether the font boxes are enabled; their choices come as the toolbar's
    // notifications.
    onCommand(kFontNameBox, [] {});
    onCommand(kFontSizeBox, [] {});
    for (int i = 0; i < 9; ++i) {
        onCommand(kRecentLabelFirst + std::uint32_t(i), [this, i] { openRecent(0, i); });
        onCommand(kRecentTemplateFirst + std::uint32_t(i), [this, i] { openRecent(1, i); });
        onCommand(kRecentLabelTypeFirst + std::uint32_t(i), [this, i] { openRecent(2, i); });
    }
    registerDatabaseCommands();
    // The view gets its frame before its first update, so that the update can already reach it.
    view_->m_pFrame = this;
    view_->OnInitialUpdate();
}

void CMainFrame::setVisible(bool visible) {
    FrameWindow::setVisible(visible);
    // The splash comes up with the window's first showing, just after it (above it): the window's own
    // appearance does not wait for the splash's picture and window.
    if (visible && !splashShown_) {
        // Set before the call, so that a further showing, even one caused by the splash itself,
        // does not bring up a second one.
        splashShown_ = true;
        splash_.ShowSplash();
    }
}

// Detaches the format bar first, then saves the layout while the bars and docks still exist; Qt
// deletes the child widgets only after this body has run. After an ordinary close the layout is
// thus written a second time.
CMainFrame::~CMainFrame() {
    // The boxes of the format toolbar lose the focus as the children go: nothing of the frame may hear it.
    if (formatBar_)
        formatBar_->setNotify({});
    // The application's end takes the frame down without closing it first.
    SaveWorkspace();
    delete toolTip_;
    for (const char16_t* line :
         {u"Recent Label Type:Destroy", u"Recent Template:Destroy", u"Recent Label:Destroy"})
        kbxlog::debug(line);
}

// Builds a bar from a string resource that holds a comma-separated list of command ids. The text
// "33404,0,33405" gives a button, a separator and a button. The given id becomes the object name,
// while resource selects the button list and the images.
QToolBar* CMainFrame::makeToolBar(std::uint32_t id, std::uint32_t resource, std::uint32_t title) {
    auto* bar = new QToolBar(resourceString(title), this);
    bar->setObjectName(idName(id));
    const QString buttons = resourceString(kToolbarResourceBase + resource);
    for (const QString& item : buttons.split(u',', Qt::SkipEmptyParts)) {
        const std::uint32_t command = item.trimmed().toUInt();
        // toUInt() also gives 0 for text that is not a number, so such an entry becomes a
        // separator too.
        if (command == 0)
            bar->addSeparator();
        else
            bar->addAction(commandAction(command));
    }
    giveToolbarImages(resource, bar);
    toolTip_->watch(bar, false);
    return bar;
}

// Hands the picture strip to the commands' actions in the order of the same id list that built the
// bar, so list and strip must be kept in step. The resource number is counted from
// kToolbarResourceBase. A null bar is allowed and skips only the icon size.
void CMainFrame::giveToolbarImages(std::uint32_t resource, QToolBar* bar) {
    const QByteArray strip = resourceImage(toolbarImageOf(resource));
    applyToolbarImages(resource, resourceString(kToolbarResourceBase + resource), strip,
                       [this](std::uint32_t command) { return commandAction(command); });
    // The buttons show their faces at the strip's cell size, not at the style's.
    QPixmap faces;
    // Cells are taken as square, so the strip's height is the icon size: a strip 16 pixels high
    // gives icons of 16 by 16. If the picture can't be loaded, the style's size stays.
    if (bar && faces.loadFromData(strip) && faces.height() > 0)
        bar->setIconSize(QSize(faces.height(), faces.height()));
}

// Replaces the plain action for kDrawingButton with a split button: its face runs the current
// drawing command, its arrow opens the menu. If the bar holds no such action, the button goes to
// the end.
void CMainFrame::makeDrawingButton(QToolBar* bar) {
    QAction* placeholder = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toUInt() == kDrawingButton)
            placeholder = action;
    auto* button = new QToolButton(bar);
    button->setObjectName(idName(kDrawingButton));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = createMenuFromResource(kDrawingMenu, button);
    button->setMenu(menu);
    // The button's face follows the last drawing command chosen from its menu; rectangle first.
    button->setDefaultAction(commandAction(kDrawingCommands[0]));
    // The default action sets both the face and what a click does, so choosing from the menu
    // changes both. The button is the connection's context object, which ends the connection when
    // the button is destroyed, although the actions may live on.
    for (std::uint32_t command : kDrawingCommands)
        connect(commandAction(command), &QAction::triggered, button,
                [button, action = commandAction(command)] { button->setDefaultAction(action); });
    if (placeholder) {
        // The placeholder marks the position, so the button is inserted before it and only then is
        // the placeholder removed.
        bar->insertWidget(placeholder, button);
        bar->removeAction(placeholder);
    } else {
        bar->addWidget(button);
    }
    toolTip_->watch(button, false);
    drawingButton_ = button;
}

// The bar lays itself out in OnReset() and calls back through Parts for whatever belongs to the
// frame: actions, menus and the zoom box. Notifications are connected only after that.
void CMainFrame::makeFormatToolBar() {
    const QFontMetrics metrics(QApplication::font());
    formatBar_ =
        new CFormatToolBar(resourceString(10002), this, metrics.averageCharWidth(), metrics.height());
    formatBar_->setObjectName(idName(kFormatToolbar));
    formatBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    CFormatToolBar::Parts parts;
    parts.action = [this](std::uint32_t command) { return commandAction(command); };
    parts.menu = [this](std::uint32_t menu, QWidget* parent) -> QMenu* {
        // The menu's text is stored under its id plus 0x10000, so menu 200 is looked up as string
        // 65736. An empty text means there is no such menu, and the bar gets nullptr instead of an
        // empty one.
        if (resourceString(0x10000 + menu).isEmpty())
            return nullptr;
        return createMenuFromResource(menu, parent);
    };
    parts.zoomBox = [this](QToolBar* bar) -> QWidget* {
        zoomCombo_ = new QComboBox(bar);
        zoomCombo_->setObjectName(idName(kZoomCombo));
        // Item positions equal positions in kZoomTable, so zoomComboIndex() can serve as an index
        // into it. The texts have consecutive ids: item 3 shows string 10073.
        for (std::uint32_t i = 0; i < CKBXView::kZoomTable.size(); ++i)
            zoomCombo_->addItem(resourceString(kStringZoomFirst + i));
        zoomCombo_->setCurrentIndex(0);
        zoomCombo_->setToolTip(commandMenuText(kZoomCombo));
        // Qt emits activated only when the user chooses an item, so setting the index from code
        // does not call back into the view.
        connect(zoomCombo_, &QComboBox::activated, this, [this] {
            if (view_)
                view_->OnZoomComboSelChange();
        });
        return zoomCombo_;
    };
    formatBar_->OnReset(parts);
    giveToolbarImages(CFormatToolBar::kToolbarResource - kToolbarResourceBase, formatBar_);
    // The constructor makes this bar before the view, so the handler tests the view at each call.
    formatBar_->setNotify([this](std::uint32_t id, int code) {
        if (view_)
            view_->OnFormatBoxNotify(id, code);
    });
    // The size box starts with the user's default text size, the name box with the message font's face.
    TextFormatInfo shown;
    LOGFONTW messageFont{};
    if (GetMessageLOGFONT(&messageFont) == 0)
        shown.faceName = QString::fromUtf16(messageFont.lfFaceName).toStdU16String();
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    shown.size =
        settings && settings->userDefaults.text ? settings->userDefaults.text->pointSize : kDefaultTextSize;
    shown.format = CFormatToolBar::kInitialFormatCode;
    formatBar_->SetFontInfo(textattr::kFace | textattr::kSize, shown);
    formatBar_->m_dwValidMask = 0;
    toolTip_->watch(formatBar_, false);
    addToolBar(Qt::TopToolBarArea, formatBar_);
}

// Creates the three docks: recent lists on the left, objects on the right, the database at the
// bottom. The page numbers 0, 1 and 2 mean labels, templates and label types, and the titles, the
// command ranges and openRecent() all count on that order.
void CMainFrame::makePanes() {
    auto* navigation = new QDockWidget(QString(), this);
    navigation->setObjectName(idName(kNavigationBar));
    navigation->setFeatures(QDockWidget::NoDockWidgetFeatures);
    navigation_ = new CNavigationBar(navigation);
    for (int page = 0; page < 3; ++page) {
        CRecentPage* list = page == 0   ? static_cast<CRecentPage*>(new CRecentLabels(navigation_))
                            : page == 1 ? static_cast<CRecentPage*>(new CRecentFormats(navigation_))
                                        : static_cast<CRecentPage*>(new CRecentLabelTypes(navigation_));
        // Activating a row is turned into a command and goes through the router like a menu
        // choice. Row 2 of page 1 executes kRecentTemplateFirst + 2, whose handler calls
        // openRecent(1, 2).
        connect(list, &QListWidget::itemActivated, this, [this, page, list](QListWidgetItem* item) {
            const std::uint32_t first = page == 0   ? kRecentLabelFirst
                                        : page == 1 ? kRecentTemplateFirst
                                                    : kRecentLabelTypeFirst;
            if (FrameApplication* app = FrameApplication::instance())
                app->router().execute(first + std::uint32_t(list->row(item)));
        });
        toolTip_->watch(list->viewport(), true);
        navigation_->addItem(list, resourceString(kStringRecentLabels + std::uint32_t(page)));
        recentLists_[std::size_t(page)] = list;
    }
    navigation->setWidget(navigation_);
    addDockWidget(Qt::LeftDockWidgetArea, navigation);

    auto* objects = new CObjManagementPane(resourceString(kStringObjectPane), this);
    objects->setObjectName(idName(kObjectPane));
    // Movable only: the pane has no close button and can't float, so it is shown and hidden
    // through the menu command.
    objects->setFeatures(QDockWidget::DockWidgetMovable);
    objectPane_ = objects;
    objectList_ = objects->list();
    // Its rows' texts are the whole tooltip, without a command's description.
    toolTip_->watch(objectList_->viewport(), true);
    addDockWidget(Qt::RightDockWidgetArea, objects);

    auto* database = new QDockWidget(resourceString(kStringDatabasePane), this);
    database->setObjectName(idName(kDatabasePane));
    database->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::BottomDockWidgetArea, database);
    makeDatabasePane(database);
}

// Loads the general database from the application data folder and replaces its first field names
// with texts in the interface language. If the folder is unknown, it returns without touching the
// grid; a failed load still rebuilds it.
void CMainFrame::loadDefaultDatabase() {
    std::u16string path;
    if (!getAppDataFolder(path))
        return;
    path += u"\\Database\\KXCDefaultGeneral.kxdb";
    DatabaseManager* manager = DatabaseManager::GetInstance();
    if (manager && manager->loadDatabase(path.c_str()) == 0)
        if (DatabaseSet* set = manager->getDatabase(); set && set->firstDatabase()) {
            DatabaseTable& table = set->firstDatabase()->table;
            // Stops at the shorter of the two, so a table with fewer than 22 fields is fine. Field
            // 0 takes string 10225 and field 21 takes string 10246; further fields keep the names
            // from the file.
            for (int i = 0; i < kFieldCount && std::size_t(i) < table.fieldNames.size(); ++i) {
                std::u16string name;
                // A missing text is reported but does not end the loop, so several missing texts
                // give several messages.
                if (!loadResourceString(kStringFirstFieldName + std::uint32_t(i), name))
                    ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
                table.fieldNames[std::size_t(i)].assign(name.c_str());
            }
        }
    RebuildDatabaseGrid();
}

// Searches direct children only, so a toolbar nested inside a pane or the view is not found by
// mistake. The result is nullptr when no bar has this id.
QToolBar* CMainFrame::toolBar(std::uint32_t id) const {
    return findChild<QToolBar*>(idName(id), Qt::FindDirectChildrenOnly);
}

QDockWidget* CMainFrame::pane(std::uint32_t id) const {
    return findChild<QDockWidget*>(idName(id), Qt::FindDirectChildrenOnly);
}

QListWidget* CMainFrame::recentList(int page) const {
    return page >= 0 && page < 3 ? recentLists_[std::size_t(page)] : nullptr;
}

// An absent box or an empty selection, which Qt reports as -1, counts as the first entry, so the
// result is never negative.
int CMainFrame::zoomComboIndex() const {
    return zoomCombo_ && zoomCombo_->currentIndex() >= 0 ? zoomCombo_->currentIndex() : 0;
}

CommandTarget* CMainFrame::GetActiveEditorTarget() {
    return view_ ? view_->editorCommandTarget() : nullptr;
}

CommandTarget* CMainFrame::GetActiveViewTarget() {
    return view_;
}

FrameDocument* CMainFrame::GetActiveDocument() {
    return document_;
}

// Brings the pane up the first time there is text to show. The flag keeps later calls from doing
// it again, but OnShowBar() clears it when the user hides the pane, and then the next text that is
// not empty shows it once more.
void CMainFrame::ShowDatabasePaneOnce(const std::u16string& text) {
    CKBXApp* app = application();
    if (!app || app->DatabasePaneShown != 0 || text.empty())
        return;
    if (QDockWidget* database = pane(kDatabasePane)) {
        database->show();
        fitDatabasePane(database);
    }
    app->DatabasePaneShown = 1;
}

void CMainFrame::fitDatabasePane(QDockWidget* database) {
    // A pane first shown after start-up, restored from a state saved while hidden, or laid out around an
    // empty grid has no height for records: a third of the window, and never less than five rows.
    const auto* records = qobject_cast<const CDatabasePane*>(database->widget());
    const int title = database->fontMetrics().height() + 8;
    // The least height fits the title and one record. If the dock holds some other widget, six
    // text lines serve as both minimum and target.
    const int least = records ? title + records->heightForRows(1) : database->fontMetrics().height() * 6;
    const int usable = records ? title + records->heightForRows(5) : least;
    database->setMinimumHeight(least);
    // A pane that is already high enough keeps the user's size. With a window 900 high, a target
    // of 150 and a pane of 80, the pane grows to 300.
    if (database->height() < usable)
        resizeDocks({database}, {std::max(usable, height() / 3)}, Qt::Vertical);
}

// Returns 1 when the caller may go on with nothing left to save, 0 when the user answered No, and
// -1 when the question was cancelled or the saving failed. The variant selects the wording, and a
// force other than 0 asks even if the current label uses no database field.
int CMainFrame::QuerySaveDatabase(int variant, int force) {
    CKBXApp* app = application();
    if (app && app->SuppressDatabaseQuestion == 1)
        return 1;
    DatabaseManager* manager = DatabaseManager::GetInstance();
    kbxlog::debug(u"Get Judgment of Necessity about Save of Database: Call");
    if (!manager || manager->saveNeeded != 1)
        return 1;
    DatabaseSet* set = manager->hasCurrentSet() ? manager->getDatabase() : nullptr;
    // Without force, unsaved records matter only to a label linked to a field; with no set, no
    // label or no link the question is skipped and the need to save stays recorded.
    if (force == 0) {
        LabelManager* labels = LabelManager::GetInstance();
        Label* label = labels ? labels->getCurrentLabel() : nullptr;
        if (!set || !label || !label->root || !label->root->hasFieldLink())
            return 1;
    }
    const int answer = ShowMessageById(variant == 0 ? kStringSaveDatabase : kStringLinkDatabase, this,
                                       mb::YESNOCANCEL | mb::ICONWARNING);
    // The need to save is not cleared here, so a later call can ask again.
    if (answer == mb::IDNO)
        return 0;
    // A box that could not be shown answers nothing: nothing is given up on its behalf.
    if (answer != mb::IDYES)
        return -1;
    if (set) {
        // A path already known to the pane is reused without a dialog. An empty one means the
        // database has no file yet, and cancelling the dialog then cancels the whole operation.
        std::u16string path = databasePane() ? databasePane()->m_strFilePath : std::u16string();
        if (path.empty()) {
            if (!chooseDatabaseFile(path)) {
                kbxlog::info(u"Save Database:Cancel:Click");
                return -1;
            }
            kbxlog::info(u"Save Database:Save:Click");
        }
        // The label's own modified flag is the label's business: saving the database leaves it alone.
        if (!writeDatabaseFile(path))
            return -1;
        // Reached only after a successful write. The path is recorded in both the set and the
        // pane, so the next save goes to the same file without asking.
        set->filePath.assign(path.c_str());
        if (databasePane())
            databasePane()->m_strFilePath = path;
    }
    kbxlog::debug(u"Set Judgment of Necessity about Save of Database: Call");
    manager->setSaveNeeded(0);
    return 1;
}

void CMainFrame::FillRecentLists() {
    // Labels, templates, label types, in this order.
    for (CRecentPage* page : recentLists_)
        if (page)
            page->UpdateList();
}

// The handlers of the recent commands end here. List 0 opens a label and 1 a template; every other
// value goes to the label types, so a new list needs its own branch before the last one.
void CMainFrame::openRecent(int list, int index) {
    // The typed text goes into the label before the label is replaced or changed.
    if (CKBXApp* app = application(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
    if (list == 0) {
        if (auto* page = dynamic_cast<CRecentLabels*>(recentPage(0)))
            page->OpenEntry(index);
    } else if (list == 1) {
        if (auto* page = dynamic_cast<CRecentFormats*>(recentPage(1)))
            page->OpenEntry(index);
    } else if (auto* page = dynamic_cast<CRecentLabelTypes*>(recentPage(2))) {
        page->ApplyEntry(index);
    }
}

CRecentPage* CMainFrame::recentPage(int page) const {
    return page >= 0 && page < 3 ? recentLists_[std::size_t(page)] : nullptr;
}

void CMainFrame::UpdateObjectList() {
    if (objectPane_)
        objectPane_->OnUpdateObjectList();
}

void CMainFrame::SyncObjectSelection() {
    if (objectPane_)
        objectPane_->OnSyncObjectSelection();
}

// True if either the navigation or the object pane reports itself active; the database pane is not
// consulted.
bool CMainFrame::PanesActive() const {
    return (navigation_ && navigation_->IsActive() == 1) || (objectPane_ && objectPane_->IsActive() == 1);
}

void CMainFrame::ResetObjectPaneTooltip() {
    if (objectPane_)
        objectPane_->ResetTooltipPosition();
}

// Does the rebuilding through the hook given to setDatabasePane(), and does without it if none is
// set. The view's record index goes back to -1 so that it does not keep a row of the former grid.
void CMainFrame::RebuildDatabaseGrid() {
    if (databaseHooks_.rebuildGrid)
        databaseHooks_.rebuildGrid();
    if (view_)
        view_->m_nRecordIndex = -1;
}

// Asks the pane's hook first and falls back to the selection model of an item view. Rows count
// from 0, and -1 means that nothing is selected or there is no grid to ask.
int CMainFrame::firstSelectedDatabaseRow() const {
    if (databaseHooks_.firstSelectedRow)
        return databaseHooks_.firstSelectedRow();
    if (auto* grid = qobject_cast<QAbstractItemView*>(databaseWidget_.data()))
        if (QItemSelectionModel* selection = grid->selectionModel()) {
            int first = -1;
            // Qt does not promise the selected rows in ascending order, so the smallest is
            // searched for: 7, 3, 5 gives 3.
            for (const QModelIndex& row : selection->selectedRows())
                if (first < 0 || row.row() < first)
                    first = row.row();
            return first;
        }
    return -1;
}

// Puts a new widget into the database dock, which then owns it. The former widget is deleted
// first, so the new one must not be the one already there. The hooks are replaced even if the
// widget is null or the dock is absent.
void CMainFrame::setDatabasePane(QWidget* widget, DatabasePaneHooks hooks) {
    if (QDockWidget* database = pane(kDatabasePane); database && widget) {
        delete database->widget();
        database->setWidget(widget);
        databaseWidget_ = widget;
    }
    databaseHooks_ = std::move(hooks);
}

// Takes the menu command id, not the bar's id, and supplies the check mark in the menu. For the
// database pane the application's flag decides, not the dock's own state.
bool CMainFrame::barShown(std::uint32_t id) const {
    const BarCommand* row = barCommand(id);
    if (!row)
        return false;
    if (row->bar == kDatabasePane) {
        CKBXApp* app = application();
        if (!app)
            return false;
        // Brings any other value to 1, so a flag of 5 counts as shown in the comparison that
        // follows.
        app->DatabasePaneShown = app->DatabasePaneShown ? 1 : 0;
        return app->DatabasePaneShown == 1;
    }
    QWidget* bar = row->bar == kNavigationBar || row->bar == kObjectPane
                       ? static_cast<QWidget*>(pane(row->bar))
                       : static_cast<QWidget*>(toolBar(row->bar));
    // isHidden() tells only whether the bar itself was hidden, so the check mark is right even
    // while the whole window is not visible.
    return bar && !bar->isHidden();
}

// Toggles the bar of a menu command. An unknown command does nothing and is not logged.
void CMainFrame::OnShowBar(std::uint32_t id) {
    const BarCommand* row = barCommand(id);
    if (!row)
        return;
    kbxlog::info(row->log);
    if (row->bar == kDatabasePane) {
        CKBXApp* app = application();
        QDockWidget* database = pane(kDatabasePane);
        if (!app || !database)
            return;
        // The flag changes first and the dock follows it, which keeps the pane in step with what
        // barShown() reports. The height is fitted only after showing.
        app->DatabasePaneShown = app->DatabasePaneShown == 0 ? 1 : 0;
        database->setVisible(app->DatabasePaneShown == 1);
        if (app->DatabasePaneShown == 1)
            fitDatabasePane(database);
        return;
    }
    QWidget* bar = row->bar == kNavigationBar || row->bar == kObjectPane
                       ? static_cast<QWidget*>(pane(row->bar))
                       : static_cast<QWidget*>(toolBar(row->bar));
    if (bar)
        bar->setVisible(bar->isHidden());
}

// Stores the arrangement of bars and docks and the window's geometry as separate values;
// RestoreWorkspace() reads the same two.
void CMainFrame::SaveWorkspace() {
    writeBinary(kWorkspaceKey, kWorkspaceValue, saveState());
    writeBinary(kPlacementKey, kPlacementValue, saveGeometry());
}

// Restores the window's geometry before the bars, so that these are arranged in a window of the
// final size. The result speaks for the bars alone: it is false if no state is stored or Qt
// rejects it, even when the geometry was restored.
bool CMainFrame::RestoreWorkspace() {
    const QByteArray geometry = readBinary(kPlacementKey, kPlacementValue);
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = readBinary(kWorkspaceKey, kWorkspaceValue);
    return !state.isEmpty() && restoreState(state);
}

// A refusal from OnClose() keeps the window open and nothing is saved. Otherwise the layout is
// stored before the base class handles the closing.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!OnClose()) {
        event->ignore();
        return;
    }
    splash_.OnTimer(1);
    SaveWorkspace();
    FrameWindow::closeEvent(event);
}

void CMainFrame::showEvent(QShowEvent* event) {
    FrameWindow::showEvent(event);
    // Qt enlarges a window that is below a newly set minimum, so a smaller stored geometry is
    // corrected when the window is shown.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

// One local label file among the dragged items is enough, and the ending may be in any case, as in
// "A.KX". Unless the proposed action is accepted here, Qt delivers no drop.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".kx"), Qt::CaseInsensitive)) {
            event->acceptProposedAction();
            return;
        }
}

// Opens only the first matching file and ignores the rest: from a.txt, b.kx and c.kx it opens
// b.kx. The test must stay the same as in dragEnterEvent(), or an accepted drag could end in a
// drop that does nothing.
void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".kx"), Qt::CaseInsensitive)) {
            event->acceptProposedAction();
            if (CKBXApp* app = application())
                app->OpenLabelFile(url.toLocalFile().toStdU16String());
            return;
        }
}

// Supplies the factories with which the application creates a document and its window. Other setup
// fields keep their defaults and are left to the caller.
CKBXApp::Setup labelFrameSetup() {
    CKBXApp::Setup setup;
    setup.documentTemplate.createDocument = [] { return std::make_unique<CKBXDoc>(); };
    setup.documentTemplate.createFrame = [](FrameDocument& document) -> QMainWindow* {
        // The frame works only with a CKBXDoc; for any other document the factory returns nullptr,
        // and the caller must expect that.
        auto* labelDocument = dynamic_cast<CKBXDoc*>(&document);
        if (!labelDocument)
            return nullptr;
        auto* frame = new CMainFrame(labelDocument);
        // The document's first label already talks to its frame and view.
        if (FrameApplication* app = FrameApplication::instance())
            app->SetMainWnd(frame);
        return frame;
    };
    return setup;
}
