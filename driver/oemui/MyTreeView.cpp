// Keeps a flat list of rows and shows it as a tree that can be expanded, scrolled and used by
// mouse or keyboard. Rows name their parent by key, with 0 for none, and parents must precede
// their children because layout and visibility follow list order. Once the rows are inserted,
// Update_Content resets, measures and expands them. Input handlers change row flags, refresh the
// scroll bars and request a repaint; choices and Tab leave through onSelect and onTab. List
// indexes count every row, view indexes only drawn ones, and painting, hit tests and scrolling
// convert between them.
#define KBX_LOG_SOURCE ".\\MyTreeView.cpp"
#include "MyTreeView.h"

#include "DocPageHelpers.h"
#include "OemUiResources.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr QRgb kGroupSelected = qRgb(161, 187, 215);
constexpr QRgb kGroupBackground = qRgb(240, 240, 240);

// The lowest byte is red, then green, then blue, so 0x0000FF is pure red. This is the reverse of
// QRgb, so the value cannot be passed to QColor directly.
QColor colorRef(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
} // namespace

CMyTreeView::CMyTreeView(QWidget* parent) : QAbstractScrollArea(parent) {
    KBX_UILOG_IN();
    setFrameShape(QFrame::StyledPanel); // the client edge
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor
    // would not follow the mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    font_ = parent ? parent->font() : font();
    font_.setFamily(QStringLiteral("MS Shell Dlg 2"));
    const QFontMetrics metrics(font_);
    const int textHeight = metrics.size(0, QStringLiteral("|_")).height();
    // A text height of 13 gives rows of 21 and icons of 15, which leaves 3 pixels above and below
    // each icon.
    rowHeight_ = textHeight + 8;
    iconSize_ = textHeight + 2;
}

CMyTreeView::~CMyTreeView() {
    KBX_UILOG_IN();
}

// Searches from the start, so with duplicate keys the first row wins. The result is -1 when no row
// has the key.
int CMyTreeView::indexOf(int key) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into items_, so a later Insert_Item can invalidate it when the vector grows.
const TreeViewItem* CMyTreeView::Item(int key) const {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &items_[std::size_t(i)];
}

int CMyTreeView::Set_IconList(const std::vector<int>* icons) {
    KBX_UILOG_IN();
    if (!icons) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.");
        return kUiInvalid;
    }
    icons_ = *icons;
    return kUiOk;
}

int CMyTreeView::Insert_Item(const TreeViewItem* item) {
    KBX_UILOG_IN();
    if (!item) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.");
        return kUiInvalid;
    }
    // The row is only appended here. Its positions and state flags are set by Update_Content.
    items_.push_back(*item);
    return kUiOk;
}

// Places button, icon and text from left to right, starting at the parent's text position or at 2
// for a top row. With icons of 15, a top group without an icon has its button at 2 and its text at
// 18; a child with an icon then has the icon at 18 and its text at 34. Parts that a row lacks get
// -1.
int CMyTreeView::Set_DispStrLeft(int index) {
    TreeViewItem& item = items_[std::size_t(index)];
    int x = 2;
    if (item.parentKey != 0) {
        const int parent = indexOf(item.parentKey);
        // A parent that is not laid out yet still has -1 here, and the row then starts at the left
        // margin.
        if (parent >= 0 && items_[std::size_t(parent)].textX >= 0)
            x = items_[std::size_t(parent)].textX;
    }
    item.buttonX = -1;
    if (item.hasChildren) {
        item.buttonX = x;
        x += iconSize_ + 1;
    }
    item.iconX = -1;
    if (item.iconId != -1) {
        item.iconX = x;
        x += iconSize_ + 1;
    }
    item.textX = x;
    return kUiOk;
}

int CMyTreeView::Set_DispStrW(int index) {
    TreeViewItem& item = items_[std::size_t(index)];
    QFont f = font_;
    // Rows of kind 0 are drawn underlined, so they are measured with the same font.
    f.setUnderline(item.kind == 0);
    item.textWidth = QFontMetrics(f).horizontalAdvance(item.text);
    return kUiOk;
}

int CMyTreeView::Update_Content() {
    KBX_UILOG_IN();
    if (items_.empty()) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.");
        return 201;
    }
    for (TreeViewItem& item : items_) {
        // Only top rows start in view; the others appear when Set_Expand passes visibility down
        // from their parent.
        item.inShow = (item.show == 1 && item.parentKey == 0) ? 1 : 0;
        item.selected = item.focused = item.expanded = 0;
        item.expandable = item.hasChildren == 1 ? 1 : 0;
        item.buttonX = item.iconX = item.textX = item.textWidth = -1;
    }
    // List order matters, since a child's indent is taken from its parent's finished textX.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        int result = Set_DispStrLeft(int(i));
        if (result == kUiOk)
            result = Set_DispStrW(int(i));
        if (result != kUiOk)
            return result;
        if (items_[i].kind == 0 && items_[i].hasChildren == 1)
            Set_Expand(items_[i].key, items_[i].initialExpand);
    }
    return kUiOk;
}

// Clears the old selection first, so an unknown key leaves nothing selected and returns
// kUiInvalid. The key of a disabled row also leaves nothing selected but returns kUiOk.
int CMyTreeView::Select_Key(int key) {
    KBX_UILOG_IN();
    const int index = indexOf(key);
    for (TreeViewItem& item : items_)
        item.selected = (item.key == key && item.enabled) ? 1 : 0;
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return kUiInvalid;
    }
    // The chosen row's enabled ancestors are shaded with it.
    int at = index;
    // The climb ends at the first disabled ancestor, so enabled rows above that one are not
    // shaded.
    while (at >= 0 && items_[std::size_t(at)].enabled) {
        items_[std::size_t(at)].selected = 1;
        const int parent = items_[std::size_t(at)].parentKey;
        at = parent == 0 ? -1 : indexOf(parent);
    }
    return kUiOk;
}

int CMyTreeView::Set_ItemFocus(int key) {
    KBX_UILOG_IN();
    // The old mark is removed in the same pass, so an unknown key leaves no row focused.
    for (TreeViewItem& item : items_)
        item.focused = item.key == key ? 1 : 0;
    if (indexOf(key) < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return kUiInvalid;
    }
    return kUiOk;
}

// Hands visibility down the subtree. Children are in show only if this row is both expanded and in
// show itself. Their own expanded flags are not touched, so a group that was open inside a
// collapsed one is open again when the outer one expands. The search starts after the row, so the
// recursion always moves forward and ends.
void CMyTreeView::propagate(int index) {
    const TreeViewItem& row = items_[std::size_t(index)];
    const int visible = (row.expanded && row.inShow) ? 1 : 0;
    for (std::size_t i = std::size_t(index) + 1; i < items_.size(); ++i)
        if (items_[i].parentKey == row.key) {
            items_[i].inShow = visible;
            propagate(int(i));
        }
}

int CMyTreeView::Set_Expand(int key, int expand) {
    KBX_UILOG_IN();
    const int index = indexOf(key);
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        Update_ScrollBar();
        return kUiInvalid;
    }
    TreeViewItem& row = items_[std::size_t(index)];
    // A row that is disabled or cannot expand keeps its state, yet the visibility below it is
    // still worked out again.
    if (row.enabled && row.hasChildren && row.expandable)
        row.expanded = expand ? 1 : 0;
    propagate(index);
    Update_ScrollBar();
    return kUiOk;
}

int CMyTreeView::Ensure_Visible(int key) {
    KBX_UILOG_IN();
    const int index = indexOf(key);
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return kUiInvalid;
    }
    const TreeViewItem& row = items_[std::size_t(index)];
    Scroll_ToItem(index);
    if (row.hasChildren && row.expanded) {
        int last = -1;
        for (std::size_t i = std::size_t(index) + 1; i < items_.size(); ++i)
            if (items_[i].parentKey == row.key && drawn(items_[i]))
                last = int(i);
        // Scrolling to the last drawn child first brings in as much of the group as possible. The
        // second scroll to the row itself then wins if the whole group does not fit on a page.
        if (last >= 0)
            Scroll_ToItem(last);
        Scroll_ToItem(index);
    }
    return kUiOk;
}

int CMyTreeView::Update_DispStringStatus(int key, const QString& text, std::uint32_t color) {
    KBX_UILOG_IN();
    const int index = indexOf(key);
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return kUiInvalid;
    }
    items_[std::size_t(index)].text = text;
    items_[std::size_t(index)].textColor = color;
    // New text needs a new width, which hit tests and the scroll range use. No repaint is
    // requested here; Update_View does that.
    const int result = Set_DispStrLeft(index);
    return result != kUiOk ? result : Set_DispStrW(index);
}

int CMyTreeView::Update_ShowHideStatus(int key, int show) {
    KBX_UILOG_IN();
    const int index = indexOf(key);
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return kUiInvalid;
    }
    // Only this row's show flag changes; inShow stays as it was, here and in its descendants.
    items_[std::size_t(index)].show = show;
    Update_ScrollBar();
    return kUiOk;
}

void CMyTreeView::Update_View() {
    KBX_UILOG_IN();
    Update_ScrollBar();
    viewport()->update();
}

int CMyTreeView::Get_FocusIndex() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].focused)
            return int(i);
    // No focus is reported as the list size, not -1, so callers must compare with items_.size()
    // before indexing.
    return int(items_.size());
}

// Finds the next drawn row of kind 0 in the given direction; other kinds are passed over. If there
// is none, start comes back unchanged, which callers can use to see that nothing was found.
int CMyTreeView::Get_NextFocusItem(Direction direction, int start) const {
    const int n = int(items_.size());
    if (direction == Down) {
        for (int i = start + 1; i < n; ++i)
            if (drawn(items_[std::size_t(i)]) && items_[std::size_t(i)].kind == 0)
                return i;
    } else {
        for (int i = std::min(start, n) - 1; i >= 0; --i)
            if (drawn(items_[std::size_t(i)]) && items_[std::size_t(i)].kind == 0)
                return i;
    }
    return start;
}

int CMyTreeView::Get_ParentIndex(int key) const {
    return key == 0 ? -1 : indexOf(key);
}

int CMyTreeView::Get_ListIndexFromViewIndex(int n) const {
    int seen = 0;
    // The counter goes up only for drawn rows, because && skips the second test for the others.
    // With the middle one of three rows hidden, view index 1 gives list index 2.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (drawn(items_[i]) && seen++ == n)
            return int(i);
    return -1;
}

// The reverse of Get_ListIndexFromViewIndex. For a row that is not drawn the loop runs to the end,
// and the result is the number of all drawn rows.
int CMyTreeView::Get_ViewIndexFromListIndex(int position) const {
    int before = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (int(i) == position && drawn(items_[i]))
            return before;
        if (drawn(items_[i]))
            ++before;
    }
    return before;
}

bool CMyTreeView::IsInShow(int key) const {
    const int index = indexOf(key);
    if (index < 0) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.[size:%d]", int(items_.size()));
        return false;
    }
    return drawn(items_[std::size_t(index)]);
}

// An icon that is not in the list gives icons_.size(), which Draw_Item checks before it uses the
// index.
int CMyTreeView::Get_IconIndex(int iconId) const {
    const auto it = std::find(icons_.begin(), icons_.end(), iconId);
    return int(it - icons_.begin());
}

int CMyTreeView::VerticalPos() const {
    return verticalScrollBar()->value();
}

int CMyTreeView::HorizontalPos() const {
    return horizontalScrollBar()->value();
}

int CMyTreeView::contentWidth() const {
    int widest = 0;
    for (const TreeViewItem& item : items_)
        if (drawn(item))
            widest = std::max(widest, item.textX + item.textWidth + 10);
    // The result is never narrower than the viewport, so row backgrounds reach its right edge. The
    // extra 10 pixels agree with hMax_ + 1 in Update_ScrollBar.
    return std::max(viewport()->width(), widest);
}

// Works out ranges and pages in pixels from the drawn rows. Ten rows of 21 in a viewport 100 high
// give vMax_ 209, vPage_ 84 and a range of 0 to 126, so the last position shows the last four
// rows. It must run after each change to visibility, text width or viewport size, since scrolling
// relies on the stored values.
void CMyTreeView::Update_ScrollBar() {
    int n = 0, widest = 0;
    for (const TreeViewItem& item : items_)
        if (drawn(item)) {
            ++n;
            widest = std::max(widest, item.textX + item.textWidth);
        }
    // With no drawn row the former values and bars remain.
    if (n == 0 || rowHeight_ <= 0)
        return;
    vMax_ = rowHeight_ * n - 1;
    // The page is rounded down to whole rows, so a partly visible row at the bottom does not count
    // as shown.
    vPage_ = rowHeight_ * (viewport()->height() / rowHeight_);
    vShown_ = vPage_ < vMax_ + 1;
    setVerticalScrollBarPolicy(vShown_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setPageStep(std::max(vPage_, 1));
    verticalScrollBar()->setSingleStep(rowHeight_);
    verticalScrollBar()->setRange(0, std::max(0, vMax_ + 1 - vPage_));
    hMax_ = widest + 9;
    // Read after the vertical bar's policy is set, as that bar takes width from the viewport.
    hPage_ = viewport()->width();
    hShown_ = hPage_ < hMax_ + 1;
    setHorizontalScrollBarPolicy(hShown_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setPageStep(std::max(hPage_, 1));
    horizontalScrollBar()->setSingleStep(rowHeight_);
    horizontalScrollBar()->setRange(0, std::max(0, hMax_ + 1 - hPage_));
}

// Scrolls by the fewest whole rows that bring the item onto the page. With rows of 21, a page of
// 84 and position 0, view rows 0 to 3 are shown; view row 5 moves the position to 42, which shows
// rows 2 to 5.
void CMyTreeView::Scroll_ToItem(int index) {
    if (!vShown_ || vPage_ >= vMax_ + 1 || rowHeight_ <= 0)
        return;
    const int pos = VerticalPos();
    const int first = pos / rowHeight_;
    // In a viewport lower than one row the page is 0, and the maximum keeps last from falling
    // below first.
    const int last = std::max(first, first + vPage_ / rowHeight_ - 1);
    const int v = Get_ViewIndexFromListIndex(index);
    int target = pos;
    if (v < first)
        target = pos - (first - v) * rowHeight_;
    else if (v > last)
        target = pos + (v - last) * rowHeight_;
    // The early return above ensures that the upper bound is positive, as std::clamp requires.
    verticalScrollBar()->setValue(std::clamp(target, 0, vMax_ + 1 - vPage_));
}

void CMyTreeView::Draw_Item(QPainter& painter, int index, const QRect& rect) {
    TreeViewItem& item = items_[std::size_t(index)];
    const bool group = item.kind == 0;
    painter.fillRect(rect, group ? QColor(item.selected ? kGroupSelected : kGroupBackground)
                                 : palette().color(QPalette::Base));
    if (hasFocus() && item.focused) {
        if (!group)
            OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
        QStyleOptionFocusRect option;
        option.rect = rect.adjusted(0, 0, -1, -1);
        option.palette = palette();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    // The positions are refreshed at each drawing, so a change to the row's button, icon or parent
    // takes effect here.
    Set_DispStrLeft(index);
    const int top = rect.top() + (rowHeight_ - iconSize_) / 2;
    auto drawIcon = [&](int id, int x) {
        const int at = Get_IconIndex(id);
        if (at >= int(icons_.size()))
            return; // not in the list: the space stays empty
        const QPixmap picture = LoadOemUiPicture(static_cast<std::uint32_t>(icons_[std::size_t(at)]));
        if (!picture.isNull())
            painter.drawPixmap(QRect(x, top, iconSize_, iconSize_), picture);
    };
    if (item.hasChildren)
        drawIcon(item.expanded ? kIconExpanded : kIconCollapsed, item.buttonX);
    if (item.iconId != -1)
        drawIcon(item.iconId, item.iconX);
    QFont f = font_;
    f.setUnderline(group);
    painter.setFont(f);
    painter.setPen(group ? QColor(Qt::black) : colorRef(item.textColor));
    const QFontMetrics metrics(f);
    const QRect textRect(item.textX, rect.top() + (rowHeight_ - metrics.height()) / 2,
                         metrics.horizontalAdvance(item.text) + 1, metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, item.text);
    // Stored for the mouse handlers, which compare the pointer with the width as drawn.
    item.textWidth = metrics.horizontalAdvance(item.text);
}

void CMyTreeView::paintEvent(QPaintEvent*) {
    QPainter out(viewport());
    const QColor window = palette().color(QPalette::Base);
    if (items_.empty()) {
        KBX_UILOG(LOG_ERROR, u"Failed in internal processing.");
        out.fillRect(viewport()->rect(), window);
        return;
    }
    const int width = contentWidth(), height = viewport()->height();
    // Rows are drawn at full content width into a buffer, and only the part at the horizontal
    // position is copied out. This also avoids flicker.
    QImage buffer(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    buffer.fill(window);
    {
        QPainter painter(&buffer);
        int y = 0;
        // The first row always starts at y 0, because the position is divided down to a whole row.
        // HitRow must round in the same way.
        for (int at = Get_ListIndexFromViewIndex(VerticalPos() / std::max(rowHeight_, 1));
             at >= 0 && at < int(items_.size()) && y < height; ++at) {
            if (!drawn(items_[std::size_t(at)]))
                continue;
            Draw_Item(painter, at, QRect(0, y, width, rowHeight_));
            y += rowHeight_;
        }
    }
    out.drawImage(QPoint(0, 0), buffer, QRect(HorizontalPos(), 0, viewport()->width(), height));
}

int CMyTreeView::HitRow(const QPoint& point) const {
    if (rowHeight_ <= 0 || point.y() < 0)
        return -1;
    // The position is rounded down to a row start, as in painting. With rows of 21 and position 50
    // the offset is 42, so y 30 gives 72 / 21 = view row 3, the second one on screen. A point
    // below the last row gives -1.
    const int view = (point.y() + VerticalPos() / rowHeight_ * rowHeight_) / rowHeight_;
    return Get_ListIndexFromViewIndex(view);
}

// The icon counts as part of the text for clicks, but the expand button does not.
int CMyTreeView::textAreaStart(const TreeViewItem& item) const {
    return item.iconX >= 0 ? item.iconX : item.textX;
}

void CMyTreeView::choose(int index) {
    // The selection is updated before the callback, so a listener already finds the new state.
    Select_Key(items_[std::size_t(index)].key);
    if (onSelect)
        onSelect(items_[std::size_t(index)].key);
}

void CMyTreeView::mouseMoveEvent(QMouseEvent* event) {
    const int at = HitRow(event->position().toPoint());
    bool hand = false;
    if (at >= 0) {
        const TreeViewItem& item = items_[std::size_t(at)];
        // Row positions are in content coordinates, so the horizontal scroll position is added to
        // the pointer's x.
        const int x = event->position().toPoint().x() + HorizontalPos();
        // Rows of kind 1 never show the hand, and rows of kind 0 show it only when enabled.
        hand = item.kind != 1 && (item.kind != 0 || item.enabled) && x >= textAreaStart(item) &&
               x < item.textX + item.textWidth;
    }
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CMyTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int at = HitRow(event->position().toPoint());
    if (at < 0 || items_[std::size_t(at)].kind == 1)
        return;
    TreeViewItem& item = items_[std::size_t(at)];
    const int x = event->position().toPoint().x() + HorizontalPos();
    // There is no right limit, so a click in the empty space after the text counts as well.
    const bool onText = x >= textAreaStart(item);
    // This comes before the enabled test, so a disabled row can take the focus mark but cannot be
    // chosen.
    if (onText)
        Set_ItemFocus(item.key);
    if (item.enabled) {
        if (item.hasChildren && item.buttonX >= 0 && x >= item.buttonX && x <= item.buttonX + iconSize_) {
            const int focus = Get_FocusIndex();
            Set_Expand(item.key, item.expanded ? 0 : 1);
            // A collapsed group takes the focus mark from a direct child that had it.
            if (!items_[std::size_t(at)].expanded && focus < int(items_.size()) &&
                items_[std::size_t(focus)].parentKey == items_[std::size_t(at)].key)
                Set_ItemFocus(items_[std::size_t(at)].key);
        }
        if (onText)
            choose(at);
    }
    setFocus(Qt::MouseFocusReason);
    // Expanding may have changed the number of drawn rows, so the range must be right before
    // scrolling to the row.
    Update_ScrollBar();
    Scroll_ToItem(at);
    viewport()->update();
}

void CMyTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int at = HitRow(event->position().toPoint());
    if (at < 0)
        return;
    TreeViewItem& item = items_[std::size_t(at)];
    if (item.kind == 1 || (item.kind == 0 && !item.enabled))
        return;
    const int x = event->position().toPoint().x() + HorizontalPos();
    // The press that precedes a double click has already toggled an enabled row if it hit the
    // button, so this toggles it back. On the icon or text this is the only toggle.
    if (item.hasChildren && x >= item.buttonX && x <= item.textX + item.textWidth) {
        Set_Expand(item.key, item.expanded ? 0 : 1);
        Update_ScrollBar();
        Scroll_ToItem(at);
    }
    setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void CMyTreeView::wheelEvent(QWheelEvent* event) {
    if (!vShown_) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // One notch is 120 units and positive when turned away from the user, so +120 gives -1 and
    // moves one row up. Deltas smaller than 120 give 0.
    const int notches = event->angleDelta().y() / -120;
    const int before = VerticalPos();
    // The upper bound equals the scroll bar's maximum: with vMax_ 209 and vPage_ 84 it is 209 - 83
    // = 126.
    verticalScrollBar()->setValue(
        std::clamp(before + notches * rowHeight_, 0, vMax_ - std::max(vPage_ - 1, 0)));
    if (VerticalPos() != before)
        viewport()->update();
    event->accept();
}

void CMyTreeView::keyPressEvent(QKeyEvent* event) {
    const int focus = Get_FocusIndex();
    const bool has = focus < int(items_.size());
    TreeViewItem* item = has ? &items_[std::size_t(focus)] : nullptr;
    const bool withChildren = item && item->enabled && item->hasChildren;
    bool moved = false;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The argument is true for moving backwards. The early return keeps Tab from reaching the
        // base class.
        if (onTab)
            onTab(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (item && item->enabled) {
            choose(focus);
            viewport()->update();
        }
        break;
    case Qt::Key_Left:
        if (withChildren) {
            // An open group closes; a closed one passes the focus to its parent, if it has one.
            if (item->expanded)
                Set_Expand(item->key, 0);
            else if (item->parentKey != 0 && indexOf(item->parentKey) >= 0)
                Set_ItemFocus(item->parentKey);
        }
        moved = true;
        break;
    case Qt::Key_Right:
        if (withChildren) {
            if (!item->expanded)
                Set_Expand(item->key, 1);
            else {
                const int next = Get_NextFocusItem(Down, focus);
                // The next focusable row may lie outside this group, when its children are not of
                // kind 0. The focus then stays.
                if (next != focus && items_[std::size_t(next)].parentKey == item->key)
                    Set_ItemFocus(items_[std::size_t(next)].key);
            }
        }
        moved = true;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (has) {
            const int next = Get_NextFocusItem(event->key() == Qt::Key_Down ? Down : Up, focus);
            Set_ItemFocus(items_[std::size_t(next)].key);
        }
        moved = true;
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only the numeric keypad's plus and minus expand or collapse; the main keys change
        // nothing here.
        if ((event->modifiers() & Qt::KeypadModifier) && withChildren) {
            const int want = event->key() == Qt::Key_Plus ? 1 : 0;
            if (item->expanded != want)
                Set_Expand(item->key, want);
        }
        moved = (event->modifiers() & Qt::KeypadModifier) != 0;
        break;
    default:
        break;
    }
    if (moved) {
        Update_ScrollBar();
        // The focus is looked up again because the key may have moved it.
        const int now = Get_FocusIndex();
        if (now < int(items_.size()))
            Scroll_ToItem(now);
        viewport()->update();
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Since this returns false, Qt passes Tab on to keyPressEvent, where onTab is called.
bool CMyTreeView::focusNextPrevChild(bool) {
    // Tab is the tree's own key (it hands the focus on itself).
    return false;
}

void CMyTreeView::focusInEvent(QFocusEvent* event) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The focus frame is drawn only while the tree has the keyboard focus, so gaining or losing it
    // needs a repaint.
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void CMyTreeView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void CMyTreeView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Page sizes and the need for bars depend on the viewport's size.
    Update_ScrollBar();
}

// The distances are ignored, because paintEvent reads the scroll positions itself and snaps to
// whole rows; shifting the old pixels would not match that.
void CMyTreeView::scrollContentsBy(int, int) {
    viewport()->update();
}
