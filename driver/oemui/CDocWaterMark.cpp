/*
 * Builds the watermark page and keeps its controls, preview and summary tree in step with the
 * working device mode. onInitDialog creates the widgets, loads them from the settings and sets
 * ready_ last; the sheet callbacks check that flag before using the page. A user change runs
 * through OnProcClicked or OnProcCbnSelChange, which redraw what depends on it and end in
 * Save_UISetting, where control values are copied to workOemDm. The tree compares the controls
 * with initialOemDm, and applying copies the working settings there as the new base. Arrow keys
 * and splitter moves arrive as posted messages in event().
 */
#include "CDocWaterMark.h"

#include "ButtonPicture.h"
#include "CmdFunc.h"
#include "MyPreview.h"
#include "MyRadBtn.h"
#include "MySpriter.h"
#include "MyTreeView.h"
#include "OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/Log.h"
#include "CommLib/PrintSettingsLog.h"

#define KBX_LOG_SOURCE ".\\docwatermark"
#include "CommLib/LogCall.h"
#include "utility/controls/ScreenScale.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// Text ids indexed by position 0 to 8, row by row from the top left; the order must match
// positions_.
constexpr std::uint32_t kPositionNames[] = {18, 19, 75, 76, 77, 78, 79, 80, 81};
// The nine position buttons have consecutive ids, 1315 to 1323, so id minus this base is the
// position that gets stored.
constexpr int kFirstPositionButton = 1315;
constexpr int kRootKey = 60;
// Rows are inserted in this order, which is why 68 stands before 66. Init_TreeView shows the keys
// below 64 and hides the rest.
constexpr int kChildKeys[] = {61, 62, 63, 64, 65, 68, 66, 67};

// The position grid behind the nine buttons: picture 155 through its mask 167 (the mask's white keeps the
// page below, its black takes the picture), centred, at its own size at 96 dpi and else over 96 % of the
// width and 98 % of the height.
class PositionGrid : public QWidget {
public:
    // Both pictures are tested once here. If either is missing, the widget paints nothing and the
    // buttons above it still work.
    explicit PositionGrid(QWidget* parent)
        : QWidget(parent), loaded_(!LoadOemUiPicture(155).isNull() && !LoadOemUiPicture(167).isNull()) {}
    bool loaded() const { return loaded_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!loaded())
            return;
        QPainter painter(this);
        // The mask leaves some pixels untouched, so the page colour has to be laid down before the
        // picture.
        painter.fillRect(rect(), palette().color(backgroundRole()));
        DrawBitmapToButtonNew(nullptr, nullptr, this, &painter, 155, 167);
    }

private:
    bool loaded_;
};

} // namespace

// The outer cells keep a fixed margin to the edge and the middle ones are centred. A 41 x 38
// marker at position 4 lands at x = (141 - 41) / 2 + 2 = 52 and y = (138 - 38) / 2 + 16 = 66; at
// position 8 it lands at 98, 112.
QPoint WatermarkMarkerPosition(int position, int w, int h) {
    const int column = position % 3, row = position / 3;
    const int x = column == 0 ? 6 : column == 1 ? (141 - w) / 2 + 2 : 139 - w;
    const int y = row == 0 ? 20 : row == 1 ? (138 - h) / 2 + 16 : 150 - h;
    return {x, y};
}

// Direction 3 in landscape wraps to 0. The range test also catches negative input, because % keeps
// the sign in C++: -2 in landscape gives -1 and therefore 0. Update_Preview relies on a result of
// 0 to 3 to pick a picture.
int Get_PaperAngle(int direction, bool landscape) {
    const int angle = landscape ? (direction + 1) % 4 : direction;
    return angle >= 0 && angle <= 3 ? angle : 0;
}

// Stores the arguments and sets the unscaled size; the controls come later in onInitDialog, which
// can fail and return a code.
CDocWaterMark::CDocWaterMark(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page)
    : QWidget(parent), sheet_(sheet), page_(page) {
    setObjectName(QString::number(kDlgWatermark));
    resize(660, 480);
}

// Deletion waits for the event loop, so a handler of this widget that is still on the call stack
// can finish first.
void CDocWaterMark::Release() {
    deleteLater();
}

// Returns kUiOk or the code of the first step that failed. The order matters: the controls must
// exist before scaling, the lists must be filled before Reflect_SettingItem selects in them, and
// the pictures must be loaded before Update_Preview draws.
DWORD CDocWaterMark::onInitDialog() {
    DocPageState* state = page_ ? reinterpret_cast<DocPageState*>(page_->lParam) : nullptr;
    if (!state) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", u"????");
        return kUiNoWindow;
    }
    // Filled before the name is known, so the link already holds the state if a later step fails;
    // the real name replaces the placeholder below.
    link_ = {sheet_, this, state, nullptr, u"????"};
    const std::u16string name = PrinterNameOf(state->hPrinter);
    if (name.empty()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to get printer name.[handle:0x%08x])", u"????",
                 unsigned(std::uintptr_t(state->hPrinter)));
        return kUiInternal;
    }
    link_.printerName = name;
    if (const DWORD r = Get_Printer(state->hPrinter); r)
        return r;
    // Update_DispItem reads this flag, so it has to be set before the first call.
    permission_ = state->canChange;

    Named(new QGroupBox(OemUiText(14), this), 1301)->setGeometry(216, 8, 436, 464);
    DialogLabel(this, 1304, 5940, 232, 36);
    DialogLabel(this, 1305, 5941, 232, 66, 80);
    kind_ = Named(new QComboBox(this), 1306);
    kind_->setGeometry(320, 66, 200, 24);
    // Collects the widgets that belong to the NV watermark; Update_DispItem shows or hides them
    // together. A new control for that mode has to be added here too.
    nvControls_ = {DialogLabel(this, 1307, 5942, 232, 100, 80), DialogLabel(this, 1308, 5914, 232, 122, 0)};
    key1_ = Named(new QComboBox(this), 1356);
    key2_ = Named(new QComboBox(this), 1357);
    key1_->setGeometry(320, 100, 60, 24);
    key2_->setGeometry(390, 100, 60, 24);
    nvControls_.insert(nvControls_.end(), {key1_, key2_, DialogLabel(this, 1313, 5943, 232, 134, 80),
                                           DialogLabel(this, 1314, 5914, 232, 156, 0)});
    // Created before the buttons because later siblings are stacked on top; the other way round
    // the grid would cover them.
    auto* grid = Named(new PositionGrid(this), 1218);
    grid->setGeometry(320, 134, 180, 150);
    nvControls_.push_back(grid);
    auto* positionGroup = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        positions_[i] = Named(new CMyRadBtn(QString(), this), kFirstPositionButton + i);
        // The arrow key is posted instead of handled here, so the focus moves after the button's
        // own key handling has returned.
        positions_[i]->onArrow = [this](unsigned message, int id) {
            PostUiMessage(this, message, std::uintptr_t(id));
        };
        // Column is i % 3 and row is i / 3, as in WatermarkMarkerPosition: button 5 sits at 330 +
        // 120 = 450, 144 + 48 = 192.
        positions_[i]->setGeometry(330 + 60 * (i % 3), 144 + 48 * (i / 3), 24, 24);
        positionGroup->addButton(positions_[i]);
        nvControls_.push_back(positions_[i]);
    }
    nvControls_.insert(nvControls_.end(),
                       {DialogLabel(this, 1349, 5944, 232, 300), DialogLabel(this, 1350, 5914, 232, 322, 0),
                        DialogLabel(this, 1351, 5921, 232, 330, 80),
                        DialogLabel(this, 1352, 5914, 232, 352, 0)});
    // All radio buttons share one parent, and Qt would treat them as a single exclusive set. The
    // two groups let a position and an info choice be checked at the same time.
    auto* infoGroup = new QButtonGroup(this);
    infoOn_ = Named(new QRadioButton(OemUiText(5922), this), 1353);
    infoOff_ = Named(new QRadioButton(OemUiText(5923), this), 1354);
    infoOn_->setGeometry(320, 330, 80, 22);
    infoOff_->setGeometry(410, 330, 80, 22);
    infoGroup->addButton(infoOn_);
    infoGroup->addButton(infoOff_);
    print_ = Named(new QPushButton(OemUiText(5925), this), 1355);
    print_->setGeometry(320, 364, 100, 28);
    nvControls_.insert(nvControls_.end(), {infoOn_, infoOff_, print_});

    preview_ = Named(new CMyPreview(this), CMySpriter::kPreviewId);
    preview_->setGeometry(8, 8, 200, 190);
    splitter_ = Named(new CMySpriter(this), 1287);
    splitter_->setGeometry(8, 198, 200, 6);
    tree_ = Named(new CMyTreeView(this), CMySpriter::kTreeId);
    tree_->setGeometry(8, 204, 200, 268);
    // The coordinates above are unscaled, so this follows the last setGeometry call.
    ScaleTemplate(this, PrimaryScreenScale());
    // -1 means that no splitter place is stored yet. The default is read after scaling, so it is
    // the place the splitter really has.
    if (state->splitterTop == -1)
        state->splitterTop = splitter_->y();
    splitter_->onMove = [this](unsigned wParam) { PostUiMessage(this, WM_SET_SPLITTER_POS, wParam); };
    tree_->onTab = [this](bool backwards) {
        if (QWidget* next = backwards ? tree_->previousInFocusChain() : tree_->nextInFocusChain())
            next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    };
    // The top goes into the high word and the left edge into the low word: top 198 and left 8 give
    // 0x00C60008. event() unpacks the high word.
    PostUiMessage(this, WM_SET_SPLITTER_POS,
                  (std::uintptr_t(state->splitterTop & 0xFFFF) << 16) |
                      std::uintptr_t(splitter_->x() & 0xFFFF));

    kind_->addItem(OemUiText(11), 0);
    kind_->addItem(OemUiText(12), 1);
    // The selectable key codes run from 0x20 (space) to 0x39 ('9'), and each entry carries its
    // code as item data. Reflect_SettingItem finds entries by that data, not by index.
    for (int c = 0x20; c <= 0x39; ++c) {
        key1_->addItem(QString(QChar(c)), c);
        key2_->addItem(QString(QChar(c)), c);
    }
    FitTemplateTexts(this);
    // Each step needs the one before: the first failure ends the opening with its code.
    if (const DWORD r = Reflect_SettingItem(); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to reflect settind item.[err:%d]", name.c_str(), int(r));
        return r;
    }
    background_ = LoadOemUiPicture(189).toImage().convertToFormat(QImage::Format_ARGB32);
    marker_ = LoadOemUiPicture(245).toImage().convertToFormat(QImage::Format_ARGB32);
    if (background_.isNull() || marker_.isNull()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to load resource.[err:%d, res:%u]", name.c_str(), int(kUiInvalid),
                 background_.isNull() ? 189u : 245u);
        return kUiInvalid;
    }
    Update_DispItem();
    if (const DWORD r = Init_TreeView(); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to setting list of tree view at initialization.[err:%d]",
                 name.c_str(), int(r));
        return r;
    }
    Update_Preview();
    if (const DWORD r = Update_TreeView(); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to update list of tree view.[err:%d]", name.c_str(), int(r));
        return r;
    }
    // Without permission the settings are locked, while the preview, splitter and tree stay
    // usable. Update_DispItem applies the same flag, so a later refresh doesn't unlock the NV
    // controls.
    if (!permission_)
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != preview_ && w != splitter_ && w != tree_)
                w->setEnabled(false);

    // activated is emitted for a user's choice and not for setCurrentIndex, so loading settings
    // into the lists doesn't trigger a save.
    QObject::connect(kind_, &QComboBox::activated, this, [this] { report(OnProcCbnSelChange(1306)); });
    QObject::connect(key1_, &QComboBox::activated, this, [this] { report(OnProcCbnSelChange(1356)); });
    QObject::connect(key2_, &QComboBox::activated, this, [this] { report(OnProcCbnSelChange(1357)); });
    for (CMyRadBtn* b : positions_)
        QObject::connect(b, &QRadioButton::clicked, this,
                         [this, b] { report(OnProcClicked(b->objectName().toInt())); });
    QObject::connect(print_, &QPushButton::clicked, this, [this] { report(OnProcClicked(1355)); });
    QObject::connect(infoOn_, &QRadioButton::clicked, this, [this] { OnProcClicked(1353); });
    QObject::connect(infoOff_, &QRadioButton::clicked, this, [this] { OnProcClicked(1354); });
    // From here on the sheet callbacks may use link_.state and the widgets.
    ready_ = true;
    return kUiOk;
}

// Inserts the root first, since the children refer to it by key. The first insertion that fails
// ends the method with its code.
DWORD CDocWaterMark::Init_TreeView() {
    const char16_t* name = link_.printerName.c_str();
    const std::vector<int> icons = {202, 201, 208};
    tree_->Set_IconList(&icons);
    std::vector<TreeViewItem> rows;
    TreeViewItem root;
    root.kind = 0;
    root.key = kRootKey;
    root.hasChildren = 1;
    root.initialExpand = 1;
    root.iconId = 208;
    root.text = OemUiText(14);
    rows.push_back(root);
    for (int key : kChildKeys) {
        TreeViewItem item;
        item.kind = 1;
        item.key = key;
        item.parentKey = kRootKey;
        // Placeholder text: Update_TreeView writes the real text of rows 61 to 63, and the others
        // start hidden.
        item.text = "Dummy";
        item.show = (key >= 64) ? 0 : 1;
        rows.push_back(item);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const int r = tree_->Insert_Item(&rows[i]); r) {
            KBX_CLOG(LOG_ERROR, u"[%s] Failed in setting tree view.[err:%d, size:%d, index:%d]", name, r,
                     int(rows.size()), int(i));
            return DWORD(r);
        }
    return FocusTreeRow(tree_, kRootKey, link_.printerName);
}

// Loads the working device mode into the controls. A value without a list entry is logged and
// shown as the first entry; a position above 8 is shown as position 0.
DWORD CDocWaterMark::Reflect_SettingItem() {
    const OEMDevmode& dm = link_.state->workOemDm;
    QSignalBlocker b1(kind_), b2(key1_), b3(key2_);
    const auto select = [](QComboBox* list, int data) {
        const int at = list->findData(data);
        if (at < 0)
            KBX_CLOG(LOG_WARNING, u"Failed in internal processing.[item:%d]", data);
        list->setCurrentIndex(at >= 0 ? at : 0);
    };
    select(kind_, dm.watermarkMode);
    select(key1_, dm.watermarkKey[0]);
    select(key2_, dm.watermarkKey[1]);
    positions_[dm.watermarkPosition <= 8 ? dm.watermarkPosition : 0]->setChecked(true);
    // The info choice has no field in the device mode, so it starts as off each time the page is
    // opened.
    infoOff_->setChecked(true);
    return kUiOk;
}

// Must run before Update_TreeView, which reads the enabled state of the position buttons set here.
void CDocWaterMark::Update_DispItem() {
    const bool nv = ItemData(kind_) == 1;
    for (QWidget* w : nvControls_) {
        w->setVisible(nv);
        w->setEnabled(nv && permission_);
    }
}

// Falls back to 0 when no button is checked, so the result can be used as an index and stored
// directly.
int CDocWaterMark::checkedPosition() const {
    for (int i = 0; i < 9; ++i)
        if (positions_[i]->isChecked())
            return i;
    return 0;
}

// Draws from the controls, not from the saved watermark fields, so it can run before
// Save_UISetting. If the paper picture is missing, the rest is still shown and the error code is
// returned.
DWORD CDocWaterMark::Update_Preview() {
    // QImage shares its data until written to; painting on this copy detaches it and leaves
    // background_ clean for the next call.
    QImage picture = background_.isNull() ? QImage(146, 169, QImage::Format_ARGB32) : background_;
    if (background_.isNull())
        picture.fill(Qt::white);
    QPainter p(&picture);
    if (ItemData(kind_) == 1 && !marker_.isNull())
        p.drawImage(WatermarkMarkerPosition(checkedPosition(), marker_.width(), marker_.height()), marker_);
    const CommonUiUserData* data = link_.state->commonUserData();
    // Without the common user data the paper counts as portrait. The angle selects one of the
    // pictures 196 to 199.
    const int angle = Get_PaperAngle(link_.state->workOemDm.paperValue2, data && data->isLandscape);
    paperPicture_ = 196 + angle;
    const QImage paper = LoadOemUiPicture(std::uint32_t(paperPicture_)).toImage();
    DWORD result = kUiOk;
    if (paper.isNull()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u, err:%d]", link_.printerName.c_str(),
                 unsigned(paperPicture_), int(kUiInvalid));
        result = kUiInvalid;
    } else {
        // The paper uses the centring of the middle marker cell and is drawn after the marker, so
        // it lies on top where they overlap.
        p.drawImage(QPoint((141 - paper.width()) / 2 + 2, (138 - paper.height()) / 2 + 16), paper);
    }
    p.end();
    previewImage_ = picture;
    if (const DWORD r = ShowPreviewPicture(preview_, picture); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to load resource.[err:%d]", link_.printerName.c_str(), int(r));
        result = r;
    }
    return result;
}

// Writes the summary rows from the controls and marks those that differ from the applied settings:
// 255 for changed, 0 for unchanged. After a failure the remaining texts are skipped, but row
// visibility and the view are still updated.
DWORD CDocWaterMark::Update_TreeView() {
    const OEMDevmode& dm = link_.state->workOemDm;
    const OEMDevmode& applied = link_.state->initialOemDm;
    const int kind = ItemData(kind_);
    const auto mark = [](bool changed) { return changed ? 255u : 0u; };
    const std::uint32_t kindName = kind == 1 ? 12 : kind == 2 ? 13 : 11;
    DWORD r = tree_->Update_DispStringStatus(61, OemUiText(10) + ": " + OemUiText(kindName),
                                             mark(kind != applied.watermarkMode));
    // ItemData can be negative, so it is raised to 0 before the cast. The keys '0' and '1' give
    // "01 ( 0x30, 0x31 )".
    const BYTE k1 = BYTE(std::max(0, ItemData(key1_))), k2 = BYTE(std::max(0, ItemData(key2_)));
    const QString keys = QString::asprintf("%c%c ( 0x%02x, 0x%02x )", k1, k2, k1, k2);
    if (!r)
        r = tree_->Update_DispStringStatus(
            62, OemUiText(82) + ": " + keys,
            mark(k1 != applied.watermarkKey[0] || k2 != applied.watermarkKey[1]));
    // The nine buttons are enabled together, so the first one speaks for all. While they are
    // disabled, row 63 has no position name and no change mark.
    const bool enabled = positions_[0]->isEnabled();
    const int position = checkedPosition();
    if (!r)
        r = tree_->Update_DispStringStatus(
            63, OemUiText(15) + ": " + (enabled ? OemUiText(kPositionNames[position]) : QString()),
            mark(enabled && position != applied.watermarkPosition));
    tree_->Update_ShowHideStatus(62, kind == 1);
    tree_->Update_ShowHideStatus(63, kind == 1);
    (void)dm;
    tree_->Update_View();
    return r;
}

// Copies the controls into the working device mode and refreshes the tree. link_.changed() is
// called when at least one field got a new value and the tree update succeeded.
DWORD CDocWaterMark::Save_UISetting() {
    OEMDevmode& dm = link_.state->workOemDm;
    bool changed = false;
    const auto put = [&changed](auto& field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    put(dm.watermarkMode, BYTE(std::max(0, ItemData(kind_))));
    // 0x20 is the lowest code in the key lists, so a missing selection is stored as a space.
    put(dm.watermarkKey[0], BYTE(std::max(0x20, ItemData(key1_))));
    put(dm.watermarkKey[1], BYTE(std::max(0x20, ItemData(key2_))));
    put(dm.watermarkPosition, BYTE(checkedPosition()));
    // No control edits this field; it is just brought into 1 to 100. A stored 0 becomes 1 and
    // counts as a change.
    put(dm.watermarkValue, BYTE(std::clamp<int>(dm.watermarkValue, 1, 100)));
    const DWORD r = Update_TreeView();
    if (r)
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to update list of tree view.[err:%d]", link_.printerName.c_str(),
                 int(r));
    else if (changed)
        link_.changed();
    return r;
}

// The info buttons have no branch of their own and go straight to the save. A failed save is
// logged, while the returned code is that of the preview, tree or test print.
DWORD CDocWaterMark::OnProcClicked(int id) {
    DWORD r = kUiOk;
    if (id >= kFirstPositionButton && id < kFirstPositionButton + 9) {
        r = Update_Preview();
        if (!r)
            r = Update_TreeView();
    } else if (id == 1355) {
        r = OnBnClickedTestPrintBtn();
    }
    if (const DWORD s = Save_UISetting(); s)
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to save UI settings.[err:%d]", link_.printerName.c_str(), int(s));
    return r;
}

// Handles a user's choice in one of the three lists. The key lists don't affect the picture, so
// they skip the preview.
DWORD CDocWaterMark::OnProcCbnSelChange(int id) {
    OEMDevmode& dm = link_.state->workOemDm;
    CommonUiUserData* data = link_.state->commonUserData();
    if (id == 1306) {
        const bool landscape = data && data->isLandscape;
        const bool fontsUsable = data ? data->deviceFontUsable != 0 : DeviceFontsUsable(dm, nullptr);
        // The message box runs its own event loop, so another selection could arrive while it is
        // open; the flag makes that call return at once.
        if (confirming_)
            return kUiOk;
        // dm still holds the old mode because nothing has been saved yet, so this detects the step
        // from no watermark to a watermark. The question is asked just when the other settings
        // leave device fonts usable.
        if (dm.watermarkMode == 0 && ItemData(kind_) != 0 && dm.paperValue2 == 0 && dm.fitToWidth == 0 &&
            !landscape && fontsUsable) {
            confirming_ = 1;
            const int answer = MyMessageBox(this, kUiConfirmFontOff, kMbOkCancel | kMbIconQuestion);
            KBX_CLOG(LOG_INFO, u"[%s] Display message box.[res:%lu]", link_.printerName.c_str(),
                     (unsigned long)answer);
            confirming_ = 0;
            if (answer != kIdOk) {
                KBX_CLOG(LOG_INFO, u"[%s] Canceled by user.", link_.printerName.c_str());
                // Cancelling puts the list back to mode 0 and returns before any save, so the
                // working settings stay as they were.
                QSignalBlocker block(kind_);
                kind_->setCurrentIndex(kind_->findData(0));
                return kUiOk;
            }
            // Written directly, outside the change test in Save_UISetting. The mode changes from 0
            // in the same pass, so that save still detects a change.
            dm.paperId = -1;
        }
        Update_DispItem();
        DWORD r = Update_Preview();
        if (!r)
            r = Save_UISetting();
        if (data) {
            // Check_FontUse gets the common data, so its pointer is set to the working device mode
            // that was just saved.
            data->workOemDm = &dm;
            Check_FontUse(data);
        }
        return r;
    }
    Update_DispItem();
    return Save_UISetting();
}

// Prints with the keys saved in the working device mode, not with the list selections. In a mode
// other than 1 it returns kUiOk without printing.
DWORD CDocWaterMark::OnBnClickedTestPrintBtn() {
    KBX_CLOG(LOG_INFO, u"[%s] Test printing watermark.", link_.printerName.c_str());
    const OEMDevmode& dm = link_.state->workOemDm;
    const BOOL info = infoOn_->isChecked() && !infoOff_->isChecked();
    if (dm.watermarkMode != 1)
        return kUiOk;
    const DWORD r = Print_NvImageFunc(link_.state->hPrinter, dm.watermarkKey[0], dm.watermarkKey[1], info);
    if (r)
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to print NV watermark.[kercode:(0x%02x,0x%02x), info:%d, err:%d]",
                 link_.printerName.c_str(), dm.watermarkKey[0], dm.watermarkKey[1], int(info), int(r));
    return r;
}

// Brings the page back in line with the shared state when it is shown again. It reselects the mode
// and redraws with the current paper direction; the key and position controls keep their
// selection.
DWORD CDocWaterMark::Check_FromatSetting() {
    {
        QSignalBlocker block(kind_);
        const int at = kind_->findData(int(link_.state->workOemDm.watermarkMode));
        kind_->setCurrentIndex(at >= 0 ? at : 0);
    }
    Update_DispItem();
    DWORD r = Update_Preview();
    if (!r)
        r = Update_TreeView();
    return r;
}

// Moves the check mark one step along a fixed order and wraps at both ends. Up and Down walk the
// columns, Left and Right the rows. Down on button 1321 (position 6) is entry 2 of kColumns, so
// entry 3, position 1, is next. An id outside the nine buttons gives kUiInvalid.
DWORD CDocWaterMark::movePosition(UINT key, int buttonId) {
    static constexpr int kRows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int kColumns[] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    const bool byColumn = key == 1654 || key == 1655;
    const bool forward = key == 1655 || key == 1657;
    const int* order = byColumn ? kColumns : kRows;
    const int position = buttonId - kFirstPositionButton;
    const int at = int(std::find(order, order + 9, position) - order);
    if (at >= 9)
        return kUiInvalid;
    // Adding 8 modulo 9 is one step back without a negative index: from entry 0 it leads to entry
    // 8.
    const int next = order[(at + (forward ? 1 : 8)) % 9];
    positions_[next]->setFocus();
    // setChecked doesn't emit clicked, so OnProcClicked is called directly to redraw and save.
    positions_[next]->setChecked(true);
    return OnProcClicked(kFirstPositionButton + next);
}

// Code 0 shows nothing, so handlers can pass their result on unchecked. The cancel is posted after
// the message box has been closed.
void CDocWaterMark::report(DWORD code) {
    if (!code)
        return;
    MyMessageBox(this, code, kMbIconError);
    KBX_CLOG(LOG_INFO, u"Display error message box.[res:%d]", int(code));
    if (code == kUiInternal || code == kUiNoPrinter)
        PostSheetCancel(sheet_);
}

// Restores the splitter place that OnKillActive stored in the shared state, then refreshes the
// page from the settings.
BOOL CDocWaterMark::OnSetActive() {
    if (!ready_)
        return TRUE;
    splitter_->Move_Position(this, CMySpriter::kPreviewId, link_.state->splitterTop);
    report(Check_FromatSetting());
    return TRUE;
}

BOOL CDocWaterMark::OnKillActive() {
    if (ready_)
        link_.state->splitterTop = splitter_->y();
    return TRUE;
}

LONG CDocWaterMark::OnApply() {
    onApply();
    return PSNRET_NOERROR;
}

// Does nothing if the opening failed. Otherwise the working settings become the base for the
// change marks, which disappear at the next tree update.
void CDocWaterMark::onApply() {
    DocPageState* state = link_.state;
    if (!state || !ready_)
        return;
    state->initialOemDm = state->workOemDm;
    const OEMDevmode& dm = state->workOemDm;
    OutputPrintSettingsLog(LOG_INFO, nullptr, __func__, KBX_LOG_SOURCE, __LINE__, link_.printerName.c_str(),
                           u"Print settings applied.", dm, kPrintSettingsWatermark);
    ReportPageResult(state);
}

bool CDocWaterMark::event(QEvent* e) {
    if (UiMessageEvent::is(e)) {
        auto* m = static_cast<UiMessageEvent*>(e);
        // The high word is read as a signed 16-bit value, so a negative top survives the packing:
        // 0xFFFF becomes -1.
        if (m->message == WM_SET_SPLITTER_POS && splitter_)
            splitter_->Move_Position(this, CMySpriter::kPreviewId, std::int16_t((m->wParam >> 16) & 0xFFFF));
        else if (m->message >= 1654 && m->message <= 1657)
            report(movePosition(m->message, int(m->wParam)));
        // Posted UI messages end here, including numbers without a branch; other events go to
        // QWidget.
        return true;
    }
    return QWidget::event(e);
}

// The result of onInitDialog isn't judged here: the page and its code both go to
// FinishPageCreation, whose return value is passed on.
IPropSheetPage* CallBackWMProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page) {
    auto* wm = new CDocWaterMark(sheet, parent, page);
    const DWORD r = wm->onInitDialog();
    return FinishPageCreation(wm, r, sheet);
}
