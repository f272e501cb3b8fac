/*
 * Fills the navigation bar's pages from the settings manager's recent lists and turns a chosen
 * button back into an action on the current label document. The lists are stored oldest first, so
 * the pages walk them backwards, and a button is tied to its entry by position alone. Every
 * handler therefore works out the display order again and checks the index before touching a
 * record. Labels and templates open through one shared routine that deals with unsaved changes,
 * while a label type is applied through the document's command history.
 */
#include "app/frame/RecentPages.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "app/commands/EditCommands.h"
#include "app/commands/PropertyCopy.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CContextMenuManager.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/UImage.h"
#include "app/widgets/ResourceImages.h"
#include "applog/Kbx6log.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>

namespace {

constexpr std::uint32_t kStringGeneralUse = 10203, kStringRecipients = 10204;
constexpr std::uint32_t kStringAddFavorite = 15180, kStringRemoveFavorite = 15181;
constexpr std::uint32_t kStringLabelName = 15300, kStringLabelSize = 15301, kStringLabelType = 15302,
                        kStringDatabaseName = 15303, kStringTemplateName = 15304;
constexpr std::uint32_t kStringSaveChanges = 15538;
constexpr std::uint32_t kTemplateIcons = 158, kFavoriteMarker = 403;
// Cells 0 to 66 exist; UpdateList of the templates passes any higher number on as -1, which gives
// a transparent icon.
constexpr int kTemplateIconCount = 67;

AppSettingManager* settings() {
    return AppSettingManager::GetInstance();
}

CMainFrame* frame() {
    return CKBXDoc::mainFrame();
}

// A text the record lacks comes back as an empty string, so callers can join or compare the result
// without a null test.
QString textOf(const KBXRecentInfo& record, int number) {
    const char16_t* text = record.getText(number);
    return text ? QString::fromUtf16(text) : QString();
}

// Picks the size text of the recent labels' tooltip: 1 when this holds, else 2. The label types'
// tooltip asks imperialLabelTypes instead, which reads another setting, so the two pages can show
// different units.
bool imperialLabels() {
    const CKBXApp* app = CKBXApp::instance();
    return app && app->MeasureUnit == 1;
}

bool imperialLabelTypes() {
    const AppSettingManager* s = AppSettingManager::existingInstance();
    return s && s->factorySettings.displayUnit == 2;
}

// Returns a null image when the record has no data, the read fails or the bytes are not a PNG. The
// pages of labels and label types take that null image as the sign to stop adding buttons.
QImage thumbnailOf(const KBXRecentInfo& record) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    QImage image;
    if (!record.hasData() || record.getData(&data, &size, nullptr, nullptr, nullptr) != 0 || !data ||
        !image.loadFromData(data, int(size), "PNG"))
        return {};
    return image;
}

// Opens a label or template file in place of the current label; kind 1 label, 2 template (the log copy).
void openRecentFile(const std::u16string& path, std::int32_t kind) {
    CMainFrame* main = frame();
    CKBXDoc* document = main ? main->labelDocument() : nullptr;
    if (!document)
        return;
    // The save question comes before anything is changed: when it is not passed, the current label
    // and its modified flag stay as they are.
    CKBXApp* app = CKBXApp::instance();
    bool discarded = false;
    if (!app || !app->QuerySaveModified(*document, &discarded))
        return;
    // Cleared before the open, which is why the failure branch has to set the flag again from what
    // the save question reported.
    document->SetModifiedFlag(false);
    if (!document->OnOpenDocument(path)) {
        // The open reported its failure; a label whose changes were declined stays marked as changed.
        document->SetModifiedFlag(discarded);
        return;
    }
    std::u16string line = u"File Path = ";
    line += path;
    KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
    KbxOutputLog_APP_DBG(kind == 1 ? u"Output LabelFile_LogOut.kx" : u"Output TemplateFile_LogOut.kx",
                         OutputLogSwitch, 1);
    KbxOutputLog_Copy_File_Rename(path.c_str(), kind, OutputLogSwitch);
    // The frame is fetched and tested again after the open rather than relying on the pointer
    // taken before it.
    if (CMainFrame* after = frame()) {
        after->ResetObjectPaneTooltip();
        after->UpdateObjectList();
    }
}

} // namespace

// Cell 2 covers x from 96 to 143, so it needs a strip at least 144 pixels wide. A negative cell or
// a strip that is too short leaves the icon null.
QImage iconCellImage(const QImage& strip, int cell) {
    QImage icon;
    if (cell >= 0 && !strip.isNull() && strip.width() >= (cell + 1) * CRecentPage::kButtonWidth)
        icon = strip.copy(cell * CRecentPage::kButtonWidth, 0, CRecentPage::kButtonWidth,
                          CRecentPage::kButtonHeight);
    QByteArray png;
    QImage image;
    if (!IconToPngImage(&png, &icon) || !image.loadFromData(png, "PNG")) {
        // A new QImage has undefined pixels, so the fallback must be filled before use. It has the
        // size of a button, which keeps captions aligned with those of rows that have a picture.
        image = QImage(CRecentPage::kButtonWidth, CRecentPage::kButtonHeight, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

// ---- the page

CRecentPage::CRecentPage(std::uint32_t base, std::uint32_t promptPrefix, QWidget* parent)
    : QListWidget(parent), base_(base), promptPrefix_(promptPrefix) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setIconSize(QSize(kButtonWidth, kButtonHeight));
    // Without tracking, Qt sends move events only while a mouse button is held, and the tooltip
    // and prompt would not follow the pointer.
    setMouseTracking(true);
}

QString CRecentPage::pageString(std::uint32_t id) {
    std::u16string text;
    if (!loadResourceString(id, text))
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
    return QString::fromStdU16String(text);
}

QString CRecentPage::captionAt(int index) const {
    const QListWidgetItem* button = item(index);
    return button ? button->text() : QString();
}

// The hovered row is forgotten along with the buttons: after a refill the same row number can
// stand for another entry, and the next mouse move has to build its texts anew.
void CRecentPage::removeButtons() {
    clear();
    hoveredRow_ = -1;
}

// Forgetting the row lets the prompt appear again when the pointer comes back to the button it
// left.
void CRecentPage::leaveEvent(QEvent* event) {
    hoveredRow_ = -1;
    QListWidget::leaveEvent(event);
}

// The item inserts itself into the list that is passed as its parent and is owned by it. It is
// therefore already counted when its id is set: the first button gets base_ + 0, the third base_ +
// 2.
void CRecentPage::addButton(const QImage& image, const QString& caption) {
    auto* button = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), caption, this);
    button->setData(Qt::UserRole, base_ + std::uint32_t(count() - 1));
}

void CRecentPage::GetPromptText(std::uint32_t id, QString& text) {
    const QString prefix = pageString(promptPrefix_);
    if (ownId(id))
        text = prefix + captionAt(int(id - base_));
}

// Translates the two stored built-in names into the user's language and passes other names through
// unchanged; null reads as an empty name.
QString CRecentPage::databaseText(const char16_t* name) {
    const std::u16string_view value = name ? name : u"";
    if (value == u"DefaultGeneral")
        return resourceString(kStringGeneralUse);
    if (value == u"DefaultAddress")
        return resourceString(kStringRecipients);
    return QString::fromUtf16(value.data(), qsizetype(value.size()));
}

void CRecentPage::mouseMoveEvent(QMouseEvent* event) {
    // The tooltip and the status prompt follow the button under the pointer.
    const QListWidgetItem* button = itemAt(event->position().toPoint());
    const int hovered = button ? row(button) : -1;
    // While the pointer stays on one row the texts are kept, which spares a rebuild of the display
    // list and several string loads for each small move.
    if (hovered == hoveredRow_) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    hoveredRow_ = hovered;
    // Both stay empty when the pointer is over no button, so the calls below also clear the old
    // tooltip and status prompt.
    QString tip, prompt;
    if (button) {
        const std::uint32_t id = base_ + std::uint32_t(row(button));
        GetToolTipText(id, tip);
        GetPromptText(id, prompt);
    }
    viewport()->setToolTip(tip);
    if (auto* window = qobject_cast<QMainWindow*>(this->window()))
        if (QStatusBar* status = window->statusBar())
            status->showMessage(prompt);
    QListWidget::mouseMoveEvent(event);
}

// ---- recent labels

CRecentLabels::CRecentLabels(QWidget* parent)
    : CRecentPage(CMainFrame::kRecentLabelFirst, 15312, parent),
      marker_(iconCellImage(maskedResourceImage(kFavoriteMarker), 0)) {
    setObjectName(QStringLiteral("RecentList0"));
}

void CRecentLabels::GetDisplayList(std::vector<RecentLabel>& list) {
    list.clear();
    kbxlog::debug(u"Get Recent Label:Call");
    const AppSettingManager* s = settings();
    if (!s)
        return;
    // Two backward passes, favourites first. With A, B*, C, D* stored oldest to newest and *
    // marking favourites, the result is D*, B*, C, A. The records are copied, so callers can
    // change the stored list while they hold the result.
    for (const std::uint8_t favorite : {1, 0})
        for (auto it = s->recentLabels.rbegin(); it != s->recentLabels.rend(); ++it)
            if ((it->getFavorite() != 0) == (favorite != 0))
                list.push_back(*it);
}

// "my.label.kx" gives "my.label", while "label" without a dot gives an empty caption.
QString CRecentLabels::captionOf(const RecentLabel& record) {
    const QString name = textOf(record, 4);
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.left(dot);
}

// Stopping at a record without a picture, rather than skipping it, keeps button i on entry i of
// GetDisplayList. A skipped record would shift every later button, and its tooltip, click and menu
// would reach the wrong entry.
void CRecentLabels::UpdateList() {
    std::vector<RecentLabel> records;
    GetDisplayList(records);
    removeButtons();
    for (const RecentLabel& record : records) {
        if (count() >= kMaxButtons)
            break;
        QImage image = thumbnailOf(record);
        // A record without a picture ends the page: the later ones get no button.
        if (image.isNull())
            break;
        if (record.getFavorite() && !marker_.isNull()) {
            // QPainter cannot draw on indexed images, which a PNG may decode to, so the thumbnail
            // is converted before the marker goes on top.
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The painter lives only in this block, so it has finished with the image before
            // addButton converts it to a pixmap.
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QRect(0, 0, kButtonWidth, kButtonHeight), marker_);
        }
        addButton(image, captionOf(record));
    }
}

int CRecentLabels::GetToolTipText(std::uint32_t id, QString& text) {
    if (!ownId(id))
        return 0;
    std::vector<RecentLabel> records;
    GetDisplayList(records);
    // ownId has ruled out ids below the base, so the unsigned subtraction cannot wrap. The list
    // can still be shorter than the page's nine ids, hence the next check.
    const std::size_t index = id - base();
    if (index >= records.size())
        return 0;
    const RecentLabel& record = records[index];
    // Text 7 is translated only when text 6 is empty; otherwise it is shown exactly as stored.
    const QString database =
        textOf(record, 6).isEmpty() ? databaseText(record.getText(7)) : textOf(record, 7);
    text = pageString(kStringLabelName) + captionAt(int(index)) + u'\n' + pageString(kStringLabelSize) +
           textOf(record, imperialLabels() ? 1 : 2) + u'\n' + pageString(kStringLabelType) +
           textOf(record, 8) + u'\n' + pageString(kStringDatabaseName) + database;
    return 1;
}

void CRecentLabels::OpenEntry(int index) {
    kbxlog::info(u"Navigation Pane:Recent Labels:Labe Icon:Click");
    std::vector<RecentLabel> records;
    GetDisplayList(records);
    // The sign is tested first because -1 cast to size_t would become a huge number.
    if (index < 0 || std::size_t(index) >= records.size())
        return;
    openRecentFile(textOf(records[std::size_t(index)], 3).toStdU16String(), 1);
}

// Takes the record out of the stored list and appends it with the flag reversed. From A, B, C,
// toggling A stores B, C, A*, and the page then shows A*, C, B. The limit kMaxFavorites is applied
// by the context menu and not here.
void CRecentLabels::ToggleFavorite(int index) {
    std::vector<RecentLabel> records;
    GetDisplayList(records);
    AppSettingManager* s = settings();
    if (!s || index < 0 || std::size_t(index) >= records.size())
        return;
    RecentLabel chosen = records[std::size_t(index)];
    kbxlog::debug(chosen.getFavorite() ? u"Remove from Favorites" : u"Add to Favorites");
    kbxlog::debug(u"Get Recent Label:Call");
    const QString path = textOf(chosen, 3);
    auto& list = s->recentLabels;
    // The path identifies the record in the stored list, since its display index does not match
    // its place there. The loop must end after the erase, which invalidates the iterator.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (textOf(*it, 3) == path) {
            list.erase(it);
            break;
        }
    chosen.setFavorite(chosen.getFavorite() ? 0 : 1);
    list.push_back(chosen);
    if (CMainFrame* main = frame())
        main->FillRecentLists();
    else
        UpdateList();
}

void CRecentLabels::contextMenuEvent(QContextMenuEvent* event) {
    kbxlog::info(u"Navigation Pane:Recent Labels:Labe Icon:Right Click");
    // itemAt expects viewport coordinates, so the global position of the event is mapped to the
    // viewport first.
    const QListWidgetItem* button = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!button)
        return;
    const int index = row(button);
    std::vector<RecentLabel> records;
    GetDisplayList(records);
    if (std::size_t(index) >= records.size())
        return;
    // Counts favourites in the whole list, including those beyond the nine buttons that fit on the
    // page.
    const auto favorites = std::count_if(records.begin(), records.end(),
                                         [](const RecentLabel& r) { return r.getFavorite() != 0; });
    const bool favorite = records[std::size_t(index)].getFavorite() != 0;
    QMenu menu(this);
    QAction* item = menu.addAction(pageString(favorite ? kStringRemoveFavorite : kStringAddFavorite));
    item->setData(favorite ? 2 : 1);
    // Removing is possible at any time; adding is greyed out once five favourites exist.
    item->setEnabled(favorite || favorites < kMaxFavorites);
    QAction* chosen = CContextMenuManager::instance().TrackPopupMenu(menu, event->globalPos());
    if (chosen == item && item->isEnabled())
        ToggleFavorite(index);
}

// ---- recent templates

CRecentFormats::CRecentFormats(QWidget* parent)
    : CRecentPage(CMainFrame::kRecentTemplateFirst, 15313, parent),
      icons_(maskedResourceImage(kTemplateIcons)) {
    setObjectName(QStringLiteral("RecentList1"));
}

// "T012" is read from its first zero and gives 12; "12" has no zero, is read from the start and
// also gives 12. A key that is null or has no digits at the reading position gives 0.
int CRecentFormats::iconIndexOfKey(const char16_t* key) {
    const std::u16string_view text = key ? key : u"";
    const std::size_t zero = text.find(u'0');
    std::size_t i = zero == std::u16string_view::npos ? 0 : zero;
    int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Leaving at 65536 or more also keeps a long run of digits from overflowing the int.
        if (value > 0xFFFF)
            return -1;
    }
    return value;
}

void CRecentFormats::UpdateList() {
    const AppSettingManager* s = settings();
    // Emptied before the settings test, so a page without settings shows no old buttons.
    removeButtons();
    if (!s)
        return;
    kbxlog::debug(u"Get Recent Template:Call");
    for (auto it = s->recentTemplates.rbegin(); it != s->recentTemplates.rend() && count() < kMaxButtons;
         ++it) {
        const int cell = iconIndexOfKey(it->getKey());
        addButton(iconCellImage(icons_, cell < kTemplateIconCount ? cell : -1), textOf(*it, 5));
    }
}

int CRecentFormats::GetToolTipText(std::uint32_t id, QString& text) {
    const AppSettingManager* s = settings();
    if (!ownId(id) || !s)
        return 0;
    // Button 0 is the last stored entry: with four templates it maps to index 3. The range check
    // has to come before that subtraction, which would otherwise wrap.
    const std::size_t index = id - base();
    if (index >= s->recentTemplates.size())
        return 0;
    const RecentFormat& record = s->recentTemplates[s->recentTemplates.size() - 1 - index];
    text = pageString(kStringTemplateName) + captionAt(int(index)) + u'\n' + pageString(kStringDatabaseName) +
           databaseText(record.getText(7));
    return 1;
}

void CRecentFormats::OpenEntry(int index) {
    kbxlog::info(u"Navigation Pane:Recent Template:Template Icon:Click");
    const AppSettingManager* s = settings();
    if (!s)
        return;
    kbxlog::debug(u"Get Recent Template:Call");
    const auto& list = s->recentTemplates;
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    std::u16string path;
    // A template record supplies just a file name in text 4, which is joined to the Template
    // folder under the application data; label records carry a path in text 3.
    getAppDataFolder(path);
    path += u"\\Template\\";
    path += textOf(list[list.size() - 1 - std::size_t(index)], 4).toStdU16String();
    openRecentFile(path, 2);
}

// ---- recent label types

CRecentLabelTypes::CRecentLabelTypes(QWidget* parent)
    : CRecentPage(CMainFrame::kRecentLabelTypeFirst, 15314, parent) {
    setObjectName(QStringLiteral("RecentList2"));
}

void CRecentLabelTypes::UpdateList() {
    const AppSettingManager* s = settings();
    removeButtons();
    if (!s)
        return;
    kbxlog::debug(u"Get Recent Label Type:Call");
    for (auto it = s->recentLabelTypes.rbegin(); it != s->recentLabelTypes.rend() && count() < kMaxButtons;
         ++it) {
        // As on the labels page, a missing picture ends the list so that buttons and entries keep
        // the same index.
        QImage image = thumbnailOf(*it);
        if (image.isNull())
            break;
        if (image.hasAlphaChannel()) {
            // The loop reads each pixel as a 32-bit QRgb, so other pixel layouts must be converted
            // first.
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int a = qAlpha(row[x]);
                    // Colours are scaled by alpha with rounding: red 200 at alpha 128 becomes
                    // (25600 + 128) / 256 = 100. Opaque pixels are left out because the division
                    // by 256 would darken them, turning 255 into 254.
                    if (a != 255)
                        row[x] = qRgba((qRed(row[x]) * a + 128) / 256, (qGreen(row[x]) * a + 128) / 256,
                                       (qBlue(row[x]) * a + 128) / 256, a);
                }
            }
        }
        addButton(image, textOf(*it, 8));
    }
}

int CRecentLabelTypes::GetToolTipText(std::uint32_t id, QString& text) {
    const AppSettingManager* s = settings();
    if (!ownId(id) || !s)
        return 0;
    const std::size_t index = id - base();
    if (index >= s->recentLabelTypes.size())
        return 0;
    const RecentType& record = s->recentLabelTypes[s->recentLabelTypes.size() - 1 - index];
    text = pageString(kStringLabelType) + captionAt(int(index)) + u'\n' + pageString(kStringLabelSize) +
           textOf(record, imperialLabelTypes() ? 1 : 2);
    return 1;
}

void CRecentLabelTypes::ApplyEntry(int index) {
    kbxlog::info(u"Navigation Pane:Recent Label Types:Label Type Icon:Click");
    kbxlog::debug(u"Get Recent Label Type:Call");
    const AppSettingManager* s = settings();
    CMainFrame* main = frame();
    CKBXDoc* document = main ? main->labelDocument() : nullptr;
    LabelManager* labels = LabelManager::GetInstance();
    Label* label = labels ? labels->getCurrentLabel() : nullptr;
    if (!s || !document || !label || index < 0 || std::size_t(index) >= s->recentLabelTypes.size())
        return;
    // The type number is copied out before any command runs, so later changes to the recent list
    // do not matter. With five entries, button 1 reads index 3.
    const std::uint32_t typeId =
        s->recentLabelTypes[s->recentLabelTypes.size() - 1 - std::size_t(index)].getNumber();
    // Starts from the label's present properties and changes the type alone, so the other settings
    // go into the command as they are. The copy is freed when the function returns.
    std::unique_ptr<LabelProperty> property(CopyLabelProperty(nullptr, &label->labelProperty));
    if (!property)
        return;
    property->labelTypeId = typeId;
    // Every step goes into the group the application opened for this event: one Undo takes all back.
    CCommandHistory* history = document->GetCommandHistory();
    addViewCommand(history, new CCmdApplyLabelProperty(document, *property));
    document->RefreshViewZoom();
    if (RootLabelObject* root = label->root.get()) {
        // The pointers are gathered first so that the loop running commands does not iterate over
        // the root's own container.
        std::vector<LabelObject*> objects;
        for (const auto& object : root->objects())
            objects.push_back(object.get());
        for (LabelObject* object : objects)
            if (CWinLabelObject* drawing = CWinLabelObject::from(object)) {
                FloatPair p;
                drawing->GetPosition(p, 1.0f);
                // The target is the position the object already has, read after the new label type
                // was applied. Objects without a drawing counterpart are passed over.
                addViewCommand(history, new CCmdMove(document, object, p.x, p.y, 1.0f, 1));
            }
    }
    CKBXDoc::UpdateRecentLabelType();
    if (CMainFrame* after = frame()) {
        after->ResetObjectPaneTooltip();
        after->UpdateObjectList();
    }
}
