// The settings tree and the preview of the Document Settings page: the rows built from the model's flags,
// their texts and change marks from the working and applied device modes, and the picture composed from
// the plug-in's pictures.
#define KBX_LOG_SOURCE ".\\CDocFormatSetTree.cpp"
#include "CDocFormatSet.h"

#include "MyPreview.h"
#include "MyTreeView.h"
#include "OemUiResources.h"

#include "CommLib/ModelDefinition.h"
#include "platform/printdriver/DeviceOptions.h"
#include "utility/controls/CMyDibSection2.h"
#include "utility/controls/DibResources.h"

#include <QApplication>
#include <QPainter>

#include <cstring>
#include <optional>

namespace {
// Colours are numbers with red in the lowest byte, as in a Windows COLORREF, so 255 is pure red.
constexpr std::uint32_t kRed = 255, kBlack = 0;

// Group rows and their icons.
struct GroupRow {
    int key;
    int parent;
    int icon;
};

// The four option records' setting keys: logo, keycode, position, drawer, on, off, feed, buzzer, external
// buzzer, times, command (0: the record has no such row).
constexpr int kOptionGroups[4] = {14, 26, 35, 44};
// The column order is a contract: kOptionLabels uses the same one, buildTree tests columns by
// number and Update_TreeView reads keys[0] to keys[10]. The second record shows the zeros at work:
// after 29 come three drawer columns without rows, and the feed row follows with 30.
constexpr int kOptionRows[4][11] = {
    {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
    {27, 28, 29, 0, 0, 0, 30, 31, 32, 33, 34},
    {36, 37, 38, 0, 0, 0, 39, 40, 41, 42, 43},
    {45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55},
};
constexpr unsigned kOptionLabels[11] = {414, 82, 426, 415, 419, 420, 422, 424, 111, 112, 425};

QString label(unsigned id) {
    return OemUiText(id);
}

// Gives rows the form "label: value". The whole text is rebuilt at each update, so callers pass
// the label again with the value.
QString withValue(unsigned labelId, const QString& value) {
    return label(labelId) + QStringLiteral(": ") + value;
}

// A string of the table, formatted with one number ("%d%%", "%d dot", ...).
QString numberText(unsigned id, int value) {
    // The number goes in first, then the doubled percent sign is reduced: "%d%%" with 120 becomes
    // "120%%" and then "120%".
    QString format = label(id);
    format.replace(QStringLiteral("%d"), QString::number(value));
    format.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return format;
}

// One row of a value table: a device mode value and the id of the string that names it.
struct ValueText {
    int value;
    unsigned text;
};

// An empty result means that the table does not know the value. The set step in Update_TreeView
// turns that into kUiInvalid, unless the model lacks the row.
std::optional<QString> lookup(std::span<const ValueText> rows, int value) {
    for (const ValueText& row : rows)
        if (row.value == value)
            return label(row.text);
    return std::nullopt;
}

std::optional<QString> lookup(std::span<const platform::DeviceOptionChoice> rows, int value) {
    for (const platform::DeviceOptionChoice& row : rows)
        if (row.value == value)
            return label(row.textId);
    return std::nullopt;
}

constexpr ValueText kEnabled[] = {{0, 88}, {1, 87}};
constexpr ValueText kMarked[] = {{0, 88}, {1, 352}, {2, 353}};
constexpr ValueText kLogo[] = {{0, 6}, {1, 86}};
constexpr ValueText kPositions[] = {{0, 247}, {1, 248}, {2, 249}};
constexpr ValueText kDrawers[] = {{0, 416}, {1, 417}, {2, 418}};
constexpr ValueText kBuzzer[] = {{0, 8}, {1, 7}};
// 255 is the entry for no external buzzer pattern; Update_TreeView hides the row with the number
// of times for it.
constexpr ValueText kExternal[] = {{0, 109}, {1, 110}, {2, 115}, {3, 116}, {255, 108}};
// The direction table, ended by a row without string.
constexpr struct {
    // The end is marked by the text, -1, and not by the value, because the end row's value 0 is
    // also a real direction.
    int value;
    int text;
} kDirections[] = {{0, 56}, {2, 57}, {0, -1}};

// Searches a list that comes from the model, so the same value can have another name, or none, on
// another model.
std::optional<QString> modelText(std::span<const ModelValueEntry> list, std::int64_t value) {
    for (const ModelValueEntry& entry : list)
        if (entry.value == value)
            return ModelLabel(entry.labelJp, entry.labelEn);
    return std::nullopt;
}

// The command bytes as zero-ended strings, then their lengths.
bool sameCommand(const OEMEventRecord& a, const OEMEventRecord& b) {
    const auto* pa = reinterpret_cast<const char*>(a.userCommand.data());
    const auto* pb = reinterpret_cast<const char*>(b.userCommand.data());
    return strncmp(pa, pb, a.userCommand.size()) == 0 && a.userCommandLength == b.userCommandLength;
}

std::uint32_t mark(bool changed) {
    return changed ? kRed : kBlack;
}
} // namespace

// Collects all rows first, leaving out those the model's flags rule out, and then inserts them.
// From there each step runs only while result is still kUiOk, so the first error is the one
// returned. Keys are fixed numbers; a missing row leaves a gap in them and does not shift the
// others.
int CDocFormatSet::buildTree() {
    const BYTE flags = m_pModel->device->flags;
    const bool cutter = flags & kDeviceCutTiming, marked = flags & kDeviceMarkSensor;
    // The gap wording needs both flags; the alternative paper names alone, without a mark sensor,
    // do not switch it on.
    const bool gap = marked && (flags & kDeviceAltPaperNames);
    const std::vector<int> icons = {202, 201, 204, 205, 207};
    int result = m_pTree->Set_IconList(&icons);
    std::vector<TreeViewItem> rows;
    auto group = [&](int key, int parent, int icon, const QString& text) {
        TreeViewItem item;
        item.kind = 0;
        item.key = key;
        item.parentKey = parent;
        item.hasChildren = 1;
        item.initialExpand = 1;
        item.iconId = icon;
        item.text = text;
        rows.push_back(item);
    };
    auto setting = [&](int key, int parent, const QString& text) {
        TreeViewItem item;
        item.kind = 1;
        item.key = key;
        item.parentKey = parent;
        item.text = text;
        rows.push_back(item);
    };
    group(1, 0, 204, label(300));
    setting(2, 1, label(311));
    // With a single speed there is nothing to choose, so the row is left out.
    if (m_pModel->option->speeds.size() > 1)
        setting(3, 1, label(312));
    setting(4, 1, label(313));
    setting(5, 1, label(314));
    setting(6, 1, label(315));
    setting(7, 1, label(316));
    // The caption names what the group really offers. A model with cutter and mark sensor but no
    // gap wording gets 301, a cutter alone 63, gap without a cutter 1372, and a model with none of
    // them 106.
    const unsigned caption = cutter ? (gap ? 305 : marked ? 301 : 63) : (gap ? 1372 : marked ? 304 : 106);
    group(8, 0, 205, label(caption));
    if (cutter)
        setting(9, 8, label(341));
    setting(10, 8, label(348));
    if (marked) {
        setting(11, 8, label(gap ? 354 : 351));
        setting(12, 8, label(355));
    }
    group(13, 0, 207, label(303));
    for (int r = 0; r < 4; ++r) {
        // The four captions have consecutive ids, 410 to 413. These groups carry no icon, hence
        // -1.
        group(kOptionGroups[r], 13, -1, label(410u + unsigned(r)));
        for (int s = 0; s < 11; ++s) {
            const int key = kOptionRows[r][s];
            // Columns 3 to 5 belong to the drawer, 7 to the buzzer, 8 and 9 to the external
            // buzzer. A model without the drawer flag thus loses keys 18 to 20 and 48 to 50, while
            // logo, feed and command rows are there on every model.
            const bool drawer = s >= 3 && s <= 5, buzzer = s == 7, external = s == 8 || s == 9;
            if (key == 0 || (drawer && !(flags & kDeviceDrawer)) || (buzzer && !(flags & kDeviceBuzzer)) ||
                (external && !(flags & kDeviceExternalBuzzer)))
                continue;
            setting(key, kOptionGroups[r], label(kOptionLabels[s]));
        }
    }
    // Parents were collected before their children, so a row's parent is already in the tree when
    // the row is inserted.
    for (std::size_t i = 0; result == kUiOk && i < rows.size(); ++i) {
        result = m_pTree->Insert_Item(&rows[i]);
        if (result)
            KBX_UILOG(LOG_ERROR, u"[%s] Failed in setting tree view.[err:%d, size:%d, index:%d]",
                      printer().c_str(), result, int(rows.size()), int(i));
    }
    if (result == kUiOk && (result = m_pTree->Update_Content()) != kUiOk)
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to update list of tree view.[err:%d]", printer().c_str(), result);
    // The rows hold bare labels up to this point; this call adds values, colours and hidden
    // states.
    if (result == kUiOk && (result = Update_TreeView()) != kUiOk)
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to update list of tree view.[err:%d]", printer().c_str(), result);
    // Key 1 matches the starting value of m_nCurrentKey and the sub-page that onInitDialog left
    // visible.
    if (result == kUiOk && (result = m_pTree->Select_Key(1)) != kUiOk)
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to select list of tree view.[err:%d]", printer().c_str(), result);
    if (result == kUiOk && (result = m_pTree->Set_ItemFocus(1)) != kUiOk)
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to set tree view focus.[err:%d]", printer().c_str(), result);
    if (result == kUiOk && (result = m_pTree->Ensure_Visible(1)) != kUiOk)
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to display tree view focus.[err:%d]", printer().c_str(), result);
    return result;
}

// Rewrites text, colour and visibility of the rows from the working mode, with red for values that
// differ from the applied one. Row structure is not changed here, so settings that depend on
// others are hidden and shown, not removed.
int CDocFormatSet::Update_TreeView() {
    KBX_UILOG_IN();
    // Not an error: sub-pages can ask for an update before onInitDialog has created the tree, and
    // buildTree runs this method itself later.
    if (!m_pTree)
        return kUiOk;
    const unsigned short language = UserUiLanguage();
    if (language == 0) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to get user language.[id:%hu]", printer().c_str(), language);
        return kUiInvalid;
    }
    KBX_UILOG(LOG_DEBUG, u"[%s] Get user language.[id:%hu]", printer().c_str(), language);
    const OEMDevmode& w = m_pState->workOemDm;
    const OEMDevmode& a = m_pState->initialOemDm;
    const BYTE flags = m_pModel->device->flags;
    int result = kUiOk;
    // Sets a row that the model has; an undefined value stops the walk.
    auto set = [&](int key, unsigned labelId, const std::optional<QString>& value, bool changed) {
        // The row is tested before the value, so an unknown value matters only where the model
        // shows it. On a model with one speed key 3 does not exist, and an unlisted printSpeed
        // passes without an error.
        if (result != kUiOk || !m_pTree->Item(key))
            return;
        if (!value) {
            result = kUiInvalid;
            return;
        }
        result = m_pTree->Update_DispStringStatus(key, withValue(labelId, *value), mark(changed));
    };
    auto show = [&](int key, bool shown) {
        if (result == kUiOk && m_pTree->Item(key))
            result = m_pTree->Update_ShowHideStatus(key, shown ? 1 : 0);
    };
    set(2, 311, lookup(kEnabled, w.sendReset), w.sendReset != a.sendReset);
    set(3, 312, modelText(m_pModel->option->speeds, w.printSpeed), w.printSpeed != a.printSpeed);
    set(4, 313, w.printDensity == 255 ? label(2030) : numberText(91, w.printDensity),
        w.printDensity != a.printDensity);
    set(5, 314, lookup(platform::kMarginChoices, w.paperValue1), w.paperValue1 != a.paperValue1);
    // A direction without a row leaves the text as it was.
    if (result == kUiOk && kDirections[0].text != -1)
        for (const auto& row : kDirections) {
            // Direction 1 passes the rows for 0 and 2 and ends here, so row 6 keeps both its text
            // and its colour.
            if (row.text == -1)
                break;
            if (row.value == w.paperValue2) {
                set(6, 315, label(unsigned(row.text)), w.paperValue2 != a.paperValue2);
                break;
            }
        }
    if (result == kUiOk) {
        // The model lists width and option as one number, option times 256 plus width: fitToWidth
        // 1 with fitOption 2 is looked up as 513. If several entries match, the last one counts.
        std::optional<QString> reduction;
        for (const ModelValueEntry& entry : m_pModel->paper->fitList)
            if (entry.value == w.fitToWidth + 256 * w.fitOption)
                reduction = ModelLabel(entry.labelJp, entry.labelEn);
        // A pair the model does not list shows its value.
        if (!reduction)
            reduction = QString::number(w.fitToWidth);
        // 255 is the value with a free scale, so the scale is added in brackets; elsewhere it
        // would say nothing about the result.
        if (w.fitToWidth == 255)
            *reduction += QStringLiteral("[") + numberText(91, w.scale) + QStringLiteral("]");
        set(7, 316, reduction,
            w.fitToWidth != a.fitToWidth || w.scale != a.scale || w.fitOption != a.fitOption);
    }
    // Without a cutter (255) the row says None.
    set(9, 341, lookup(platform::kPaperCutChoices, w.cutTiming == 255 ? 0 : w.cutTiming),
        w.cutTiming != a.cutTiming);
    set(10, 348, lookup(kEnabled, w.cutKind), w.cutKind != a.cutKind);
    // With a cutter, the row makes sense only while some cut is chosen, so cutTiming 0 hides it. A
    // model without a cutter has no row 9 to switch it off and shows it in any case.
    show(10, (flags & kDeviceCutTiming) ? w.cutTiming != 0 : true);
    // Must be worked out as in buildTree: the label is written anew here, and another result would
    // rename the row at the first update.
    const bool gap = (flags & kDeviceMarkSensor) && (flags & kDeviceAltPaperNames);
    set(11, gap ? 354 : 351, lookup(kMarked, w.markMode), w.markMode != a.markMode);
    set(12, 355, numberText(89, w.markAdjustment), w.markAdjustment != a.markAdjustment);
    // The adjustment has no effect to show while the mark mode is 0.
    show(12, w.markMode != 0);
    for (int r = 0; r < 4 && result == kUiOk; ++r) {
        const OEMEventRecord& e = w.events[std::size_t(r)];
        const OEMEventRecord& o = a.events[std::size_t(r)];
        const int* keys = kOptionRows[r];
        set(keys[0], 414, lookup(kLogo, e.printLogo), e.printLogo != o.printLogo);
        // Written without the set step because this row may stand without a value: the key appears
        // only for printLogo 1, otherwise the bare label remains. The bytes are printed as
        // characters and in hex, so '0' and '1' give "01 ( 0x30, 0x31 )".
        if (result == kUiOk && m_pTree->Item(keys[1])) {
            const QString text =
                e.printLogo == 1 ? withValue(82, QString::asprintf("%c%c ( 0x%02x, 0x%02x )", e.logoKey[0],
                                                                   e.logoKey[1], e.logoKey[0], e.logoKey[1]))
                                 : label(82);
            result = m_pTree->Update_DispStringStatus(keys[1], text, mark(e.logoKey != o.logoKey));
        }
        show(keys[1], e.printLogo != 0);
        set(keys[2], 426, lookup(kPositions, e.logoAlignment), e.logoAlignment != o.logoAlignment);
        show(keys[2], e.printLogo != 0);
        // The second and third records have 0 here and in the next two columns, so the whole
        // drawer block is skipped for them.
        if (keys[3]) {
            set(keys[3], 415, lookup(kDrawers, e.drawer), e.drawer != o.drawer);
            set(keys[4], 419, numberText(90, e.drawerOnTime), e.drawerOnTime != o.drawerOnTime);
            // The pulse times count only with a drawer chosen; value 0 hides both of them.
            show(keys[4], e.drawer != 0);
            set(keys[5], 420, numberText(90, e.drawerOffTime), e.drawerOffTime != o.drawerOffTime);
            show(keys[5], e.drawer != 0);
        }
        set(keys[6], 422, numberText(89, e.paperFeed), e.paperFeed != o.paperFeed);
        set(keys[7], 424, lookup(kBuzzer, e.buzzer), e.buzzer != o.buzzer);
        set(keys[8], 111, lookup(kExternal, e.externalBuzzerPattern),
            e.externalBuzzerPattern != o.externalBuzzerPattern);
        set(keys[9], 112, numberText(113, e.externalBuzzerCount),
            e.externalBuzzerCount != o.externalBuzzerCount);
        show(keys[9], e.externalBuzzerPattern != 255);
        if (result == kUiOk) {
            // The stored length is forced into 0 to 128 before use, and at most 16 bytes are
            // shown. A length of 20 gives 16 bytes and "...", and a negative one gives an empty
            // text.
            const auto length = static_cast<std::size_t>(std::clamp(e.userCommandLength, 0, 128));
            QString command = HexToString(
                std::span<const std::uint8_t>(e.userCommand.data(), std::min<std::size_t>(length, 16)));
            if (length > 16)
                command += QStringLiteral("...");
            set(keys[10], 425, command, !sameCommand(e, o));
        }
    }
    // Runs after an error too, so the rows changed before it are still redrawn.
    m_pTree->Update_View();
    return result;
}

namespace {
// The printed copies' picture and left edge by orientation and direction.
struct Placement {
    // The left edge goes with the picture: 229 and 231 stand at 68, 230 and 232 at 72.
    // ComposePreview also picks its table of tops by this edge.
    int picture;
    int x;
};
constexpr Placement kPortrait[4] = {{229, 68}, {230, 72}, {231, 68}, {232, 72}};
// Landscape is the portrait table turned by one step: direction 0 takes what portrait has for 1,
// and direction 3 wraps round to picture 229.
constexpr Placement kLandscape[4] = {{230, 72}, {231, 68}, {232, 72}, {229, 68}};

// Copies the picture into a Qt image and back: the raster operations the composition needs.
QImage imageOf(const CMyDibSection2& dib) {
    return dib.ToImage().convertToFormat(QImage::Format_RGB32);
}

void storeImage(CMyDibSection2* dib, const QImage& image) {
    // BGR888 has the byte order of a 24-bit DIB, so each row can be copied as it is, three bytes a
    // pixel. The image must be no wider than the DIB; here it was made from that same DIB.
    const QImage rows = image.convertToFormat(QImage::Format_BGR888);
    // The height is taken without its sign because a DIB can state a negative height for rows
    // stored from the top down.
    for (int y = 0; y < rows.height() && y < std::abs(dib->Height()); ++y)
        std::memcpy(dib->Get_LinePtr(0, y), rows.constScanLine(y),
                    static_cast<std::size_t>(rows.width()) * 3);
}

void combine(QImage& canvas, const CMyDibSection2& picture, int x, int y, QPainter::CompositionMode mode) {
    QPainter painter(&canvas);
    painter.setCompositionMode(mode);
    painter.drawImage(QPoint(x, y), imageOf(picture));
}
} // namespace

// Draws in layers on a copy of the background: two printed copies, the cut marks, then the
// drawers. The result goes back into canvasDib only at the very end, so after an error the caller
// must not use the picture.
int CDocFormatSet::ComposePreview(CMyDibSection2* canvasDib) {
    const OEMDevmode& dm = m_pState->workOemDm;
    const int margin = dm.paperValue1;
    const DibResources* previous = CurrentDibResources();
    SetDibResources(OemUiPictures());
    // Puts the previous pictures back on every return path. The constructor may have left another
    // owner's set installed, so the plug-in's own set is selected just for this drawing.
    struct Restore {
        const DibResources* previous;
        ~Restore() { SetDibResources(previous); }
    } restore{previous};
    // The margin indexes all the position tables below, which have four entries each, so a greater
    // value is refused first.
    if (margin > 3) {
        KBX_UILOG(LOG_ERROR, u"[%s] Invalid argument.[margin:%d]", printer().c_str(), margin);
        return kUiInvalid;
    }
    // The middle margins 1 and 2 share background 224; the positions for them still differ in the
    // tops of the copies.
    const int background = margin == 0 ? 223 : margin == 3 ? 225 : 224;
    if (const int result = canvasDib->Load_ResourceImage(background)) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to load resource.[err:%d, res:%d]", printer().c_str(), result,
                  background);
        return result;
    }
    QImage canvas = imageOf(*canvasDib);
    const CommonUiUserData* data = userData();
    // Without the shared user data the orientation is unknown and portrait is drawn.
    const bool landscape = data && data->isLandscape == 1;
    if (dm.paperValue2 > 3) {
        KBX_UILOG(LOG_ERROR, u"[%s] Invalid argument.[rotate:%d]", printer().c_str(), int(dm.paperValue2));
        return kUiInvalid;
    }
    const Placement place = (landscape ? kLandscape : kPortrait)[dm.paperValue2];
    // Tops of the first and second copy for each margin, one table per left edge. Margin 2 with
    // edge 68 puts the copies at 28 and 92, with edge 72 at 21 and 85.
    static constexpr int kTops68[4][2] = {{13, 62}, {13, 77}, {28, 92}, {29, 111}};
    static constexpr int kTops72[4][2] = {{9, 58}, {13, 77}, {21, 85}, {25, 107}};
    const int* tops = place.x == 68 ? kTops68[margin] : kTops72[margin];
    for (int copy = 0; copy < 2; ++copy) {
        // Loaded afresh for each copy, so Density works on the untouched picture both times.
        CMyDibSection2 printed(DibBuild::UiPlugin);
        if (const int result = printed.Load_ResourceImage(place.picture)) {
            KBX_UILOG(LOG_WARNING, u"[%s] Failed to load resource.[err:%d, res:%d]", printer().c_str(),
                      result, place.picture);
            return result;
        }
        // 255 is the setting that leaves the density to its default, drawn as 100.
        const int density = dm.printDensity == 255 ? 100 : dm.printDensity;
        if (const int result = printed.Density(density)) {
            KBX_UILOG(LOG_WARNING, u"[%s] Failed to convert.[density:%d, err:%d]", printer().c_str(), density,
                      result);
            return result;
        }
        // Combining by AND keeps the background wherever the picture is white, so its white paper
        // does not cover the layer below.
        combine(canvas, printed, place.x, tops[copy], QPainter::RasterOp_SourceAndDestination);
    }
    // Heights of the mark between the copies and of the one after the second, by margin: with
    // margin 3 they are 76 and 158.
    static constexpr int kBetween[4] = {43, 58, 58, 76}, kEnd[4] = {92, 122, 122, 158};
    const bool feed = dm.cutKind == 1;
    const int cut = dm.cutTiming;
    // Six timings in four flags: 1 is a full cut at the end, 2 a partial one there, 3 full at both
    // places, 4 partial at both, 5 partial between and full at the end. 0 and 255 set no flag and
    // draw nothing.
    const bool fullBetween = cut == 3, fullEnd = cut == 1 || cut == 3 || cut == 5;
    const bool partialBetween = cut == 4 || cut == 5, partialEnd = cut == 2 || cut == 4;
    auto drawMark = [&](bool full, int top) {
        // Each mark picture is followed by its mask: a full cut with feed loads 221 and mask 222,
        // a partial one without feed 215 and mask 216.
        const int picture = full ? (feed ? 221 : 219) : (feed ? 217 : 215);
        CMyDibSection2 mask(DibBuild::UiPlugin), image(DibBuild::UiPlugin);
        for (auto [dib, id] : {std::pair{&mask, picture + 1}, std::pair{&image, picture}})
            if (const int result = dib->Load_ResourceImage(id)) {
                KBX_UILOG(LOG_WARNING, u"[%s] Failed to load resource.[err:%d, res:%u]", printer().c_str(),
                          result, unsigned(id));
                return result;
            }
        // The order matters: the AND with the mask first blackens the mark's shape on the canvas,
        // then the OR puts the image into it. Reversed, the mask would wipe out the mark just
        // drawn.
        combine(canvas, mask, 44, top, QPainter::RasterOp_SourceAndDestination);
        combine(canvas, image, 44, top, QPainter::RasterOp_SourceOrDestination);
        return kUiOk;
    };
    int result = kUiOk;
    if (fullBetween)
        result = drawMark(true, kBetween[margin]);
    if (result == kUiOk && fullEnd)
        result = drawMark(true, kEnd[margin]);
    if (result == kUiOk && partialBetween)
        result = drawMark(false, kBetween[margin]);
    if (result == kUiOk && partialEnd)
        result = drawMark(false, kEnd[margin]);
    if (result)
        return result;
    static constexpr int kDrawerTop[4] = {119, 149, 149, 185};
    // Only the first and last records are looked at, the same two that have drawer rows in the
    // tree. Their pictures stand near the top and, at a height set by the margin, near the bottom.
    if (dm.events[0].drawer != 0 || dm.events[3].drawer != 0) {
        CMyDibSection2 drawer(DibBuild::UiPlugin);
        if (const int loaded = drawer.Load_ResourceImage(246)) {
            KBX_UILOG(LOG_WARNING, u"[%s] Failed to load resource.[err:%d, res:%u]", printer().c_str(),
                      loaded, 246u);
            return loaded;
        }
        if (dm.events[0].drawer != 0)
            combine(canvas, drawer, 24, 0, QPainter::CompositionMode_Source);
        if (dm.events[3].drawer != 0)
            combine(canvas, drawer, 147, kDrawerTop[margin], QPainter::CompositionMode_Source);
    }
    storeImage(canvasDib, canvas);
    return kUiOk;
}

int CDocFormatSet::Update_Preview() {
    KBX_UILOG_IN();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CMyDibSection2 canvas(DibBuild::UiPlugin);
    const int result = ComposePreview(&canvas);
    // On an error the preview keeps the picture it had. There is no return between setting and
    // restoring the cursor; Qt stacks override cursors, so a missed restore would leave the wait
    // cursor on.
    if (result == kUiOk && m_pPreview)
        m_pPreview->SetBitmap(canvas);
    QApplication::restoreOverrideCursor();
    return result;
}
