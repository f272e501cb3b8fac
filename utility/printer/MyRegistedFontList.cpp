// Shows numbered entries in a table whose rows are painted by one widget, while the texts in the
// third column are small list boxes lying on top of it. CMyRegistedFontList holds the entries, the
// header and the scroll bars; CMyListBox2 holds the row heights, the selection, the caret and the
// anchor. Mouse and key input ends up in CMyListBox2, which passes a row's state to its child
// lists and reports changes through notifyOwner. Changes of entries, columns or size go through
// Layout_Control, which sets the bars and then places children and rows. Children are kept in the
// order of rows and sub-items, and the placing relies on that order.
#define KBX_LOG_SOURCE ".\\utility\\printer\\MyRegistedFontList.cpp"
#include "MyRegistedFontList.h"

#include "UtlLog.h"

#include "utility/controls/CMyCtrlHexEdit.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// These numbers become the widgets' object names through idName; the child lists count up from the
// last one.
constexpr int kHeaderId = 10000, kRowsId = 10001, kViewportId = 10002, kVerticalId = 10020,
              kHorizontalId = 10021, kSizeBoxId = 10022, kFirstChildId = 10100;

QString idName(int id) {
    return QString::number(id);
}

// Lines a row stands on: an entry without texts still shows its number.
int rowLines(const RegistedFontItem& item) {
    return std::max(1, Get_ItemLines(&item));
}

struct RowColours {
    QColor text, back;
};

// Selected rows in the highlight while the rows have the keyboard, else on the button face.
RowColours coloursOf(const QWidget* w, bool selected, bool rowsFocused) {
    const QPalette& p = w->palette();
    if (!w->isEnabled())
        return {p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Button)};
    if (selected)
        return rowsFocused ? RowColours{p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)}
                           : RowColours{p.color(QPalette::Text), p.color(QPalette::Button)};
    return {p.color(QPalette::Text), p.color(QPalette::Base)};
}

// A text wider than its room is left out rather than cut.
void drawWhole(QPainter& painter, const QRect& room, int flags, const QString& text) {
    if (painter.fontMetrics().horizontalAdvance(text) > room.width())
        return;
    painter.drawText(room, flags | Qt::TextSingleLine, text);
}

class ChildDelegate : public QStyledItemDelegate {
public:
    ChildDelegate(CMyChildListBox* list, const QWidget* rows)
        : QStyledItemDelegate(list), list_(list), rows_(rows) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The child list does not take the focus itself, so the highlight depends on the focus of
        // the rows widget.
        const RowColours c = coloursOf(list_, option.state & QStyle::State_Selected, rows_->hasFocus());
        painter->fillRect(option.rect, c.back);
        painter->setPen(c.text);
        painter->setFont(list_->font());
        drawWhole(*painter, option.rect, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }

private:
    CMyChildListBox* list_;
    const QWidget* rows_;
};

} // namespace

int Get_ItemLines(const RegistedFontItem* item) {
    if (!item)
        return 0;
    int lines = 0;
    // A sub-item takes up two lines at most, however many texts it has; the rest is reached by
    // scrolling its list. Sub-items with 1 and 3 texts give 1 + 2 = 3 lines.
    for (const RegistedFontSubItem& s : item->subItems)
        lines += std::min<int>(static_cast<int>(s.texts.size()), 2);
    return lines;
}

CMyHeaderCtrl2::CMyHeaderCtrl2(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(idName(kHeaderId));
    setSectionsClickable(false);
    setHighlightSections(false);
    // Lets a column be closed down to nothing; placeChildLists then hides the lists in it.
    setMinimumSectionSize(0);
    // The layout takes the header's length as the width of the content. A stretched last section
    // would grow with the header and spoil that figure.
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSectionResizeMode(QHeaderView::Interactive);
}

// ---------------------------------------------------------------------------------------------------------

CMyChildListBox::CMyChildListBox(CMyListBox2* rows, int id, const RegistedFontSubItem& sub,
                                 std::int32_t number, int lines)
    : QListWidget(rows), rows_(rows), sub_(&sub), number_(number), lines_(lines) {
    setObjectName(idName(id));
    // The keyboard stays with the rows widget, whose focus also decides the colours.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // All texts of a row are selected together, which single selection would not allow.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar then counts texts and not pixels, which the Alt key handling in CMyListBox2 relies
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setItemDelegate(new ChildDelegate(this, rows));
    for (const std::u16string& t : sub.texts)
        addItem(QString::fromStdU16String(t));
}

void CMyChildListBox::selectAll(bool selected) {
    for (int i = 0; i < count(); ++i)
        item(i)->setSelected(selected);
}

void CMyChildListBox::setItemHeight(int height) {
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(1, height));
}

void CMyChildListBox::mousePressEvent(QMouseEvent* event) {
    // The row takes the click, with all its texts.
    rows_->press(rows_->mapFromGlobal(event->globalPosition().toPoint()), event->modifiers());
    event->accept();
}

void CMyChildListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click acts as another press, so quick clicks with Ctrl toggle
    // the row twice.
    mousePressEvent(event);
}

void CMyChildListBox::mouseMoveEvent(QMouseEvent* event) {
    // Taken without reaching the base class, which would otherwise select texts by dragging.
    event->accept();
}

// ---------------------------------------------------------------------------------------------------------

CMyListBox2::CMyListBox2(CMyRegistedFontList* owner, QWidget* viewport) : QWidget(viewport), owner_(owner) {
    setObjectName(idName(kRowsId));
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background, so paintEvent has to fill the whole area it is asked
    // for.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CMyListBox2::isSelected(int row) const {
    return row >= 0 && row < count() && selected_[static_cast<std::size_t>(row)];
}

// A row at or past the end gives the height of all rows together.
int CMyListBox2::rowTop(int row) const {
    int top = 0;
    for (int r = 0; r < row && r < count(); ++r)
        top += heights_[static_cast<std::size_t>(r)];
    return top;
}

int CMyListBox2::rowHeight(int row) const {
    return row >= 0 && row < count() ? heights_[static_cast<std::size_t>(row)] : 0;
}

int CMyListBox2::rowAt(int y) const {
    if (y < 0)
        return -1;
    int top = 0;
    // Rows differ in height, so they are added up from the top. With heights 20 and 40, y = 20
    // falls in row 1 and y = 60 is past the end and gives -1.
    for (int r = 0; r < count(); ++r) {
        top += heights_[static_cast<std::size_t>(r)];
        if (y < top)
            return r;
    }
    return -1;
}

void CMyListBox2::addRow(int height) {
    heights_.push_back(height);
    selected_.push_back(0);
}

void CMyListBox2::clearRows() {
    // Children go first, together with the row data that describes them, and the caret and anchor
    // fall back to "none".
    for (CMyChildListBox* c : children_)
        delete c;
    children_.clear();
    heights_.clear();
    selected_.clear();
    caret_ = -1;
    anchor_ = -1;
}

// Changes the flag alone. The caller still has to call followRow for the child lists and update
// for the painting.
void CMyListBox2::setSelected(int row, bool selected) {
    if (row >= 0 && row < count())
        selected_[static_cast<std::size_t>(row)] = selected ? 1 : 0;
}

void CMyListBox2::followRow(int row) {
    const RegistedFontItem* item = owner_->item(row);
    if (!item)
        return;
    // Children are found by the entry's number and not by the row, so numbers have to differ
    // between rows for the right lists to follow.
    for (CMyChildListBox* c : children_)
        if (c->number() == item->number)
            c->selectAll(isSelected(row));
}

void CMyListBox2::selectOnly(int row) {
    for (int r = 0; r < count(); ++r)
        if (isSelected(r) != (r == row)) {
            setSelected(r, r == row);
            followRow(r);
        }
    caret_ = anchor_ = row;
}

// Selects exactly the rows between anchor and target, and moves the caret but not the anchor. With
// the anchor at 4, a target of 2 selects 2 to 4, and a later target of 6 selects 4 to 6 and clears
// 2 and 3. Without an anchor the target becomes it.
void CMyListBox2::extendTo(int row) {
    if (anchor_ < 0)
        anchor_ = row;
    const int from = std::min(anchor_, row), to = std::max(anchor_, row);
    for (int r = 0; r < count(); ++r) {
        setSelected(r, r >= from && r <= to);
        followRow(r);
    }
    caret_ = row;
}

void CMyListBox2::press(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    // The focus is taken before the row is looked up, so a click below the last row brings the
    // keyboard here too.
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(point.y());
    if (row < 0)
        return;
    // Compared at the end, so that a click which changes nothing is not reported.
    const std::vector<char> before = selected_;
    int selectedCount = 0;
    for (int r = 0; r < count(); ++r)
        selectedCount += isSelected(r) ? 1 : 0;
    // Ctrl toggles the row, even together with Shift. A plain click while nothing is selected
    // takes the same path and so selects the row and sets the anchor.
    if ((modifiers & Qt::ControlModifier) || (!(modifiers & Qt::ShiftModifier) && selectedCount == 0)) {
        anchor_ = row;
        setSelected(row, !isSelected(row));
        followRow(row);
        caret_ = row;
    } else if (modifiers & Qt::ShiftModifier) {
        extendTo(row);
    } else if (!(selectedCount == 1 && row == anchor_ && isSelected(row))) {
        selectOnly(row);
    }
    update();
    if (selected_ != before)
        owner_->notifyOwner();
}

void CMyListBox2::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CMyListBox2::moveTo(int target, int key, Qt::KeyboardModifiers modifiers) {
    struct Move {
        int key;
        bool vertical;
        QAbstractSlider::SliderAction action;
    };
    static constexpr Move kMoves[] = {
        {Qt::Key_Up, true, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, true, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, true, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, true, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, true, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_End, true, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Left, false, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Right, false, QAbstractSlider::SliderSingleStepAdd},
    };
    // The result is used without a test for "not found", so callers may pass just the keys in the
    // table. keyPressEvent does so; a new key there needs a row here.
    const Move* move =
        std::find_if(std::begin(kMoves), std::end(kMoves), [&](const Move& m) { return m.key == key; });
    // Up from the first row, or with no caret, gives a negative target that becomes 0, and Down on
    // the last row stays there.
    target = count() == 0 ? 0 : std::clamp(target, 0, count() - 1);
    if (move->vertical) {
        if (target != caret_) {
            // From the line before the target, so that a line step puts the target at the top.
            int above = 0;
            // The vertical bar counts text lines, so the lines of the rows above are added up, not
            // the rows.
            for (int r = 0; r < target; ++r)
                above += rowLines(*owner_->item(r));
            QScrollBar* bar = owner_->verticalBar();
            const bool down = target > caret_;
            // The action below adds the missing step. With 6 lines above the target, moving down
            // sets 5 and a line step makes it 6; moving up sets 7 and a line step makes it 6.
            bar->setValue(std::min(down ? above - 1 : above + 1, bar->maximum()));
        }
        owner_->scrollVertical(move->action);
    } else {
        owner_->scrollHorizontal(move->action);
    }
    // Left and Right pass the caret itself as target, so with a caret on a row they scroll and
    // stop here. The same goes for Up on the first row and Down on the last.
    if (target == caret_ || count() == 0)
        return;
    if ((modifiers & Qt::ShiftModifier) && move->vertical) {
        extendTo(target);
    } else if (modifiers & Qt::ControlModifier) {
        // Moves the caret and leaves selection and anchor alone, so that Space can then pick rows
        // one by one.
        caret_ = target;
    } else {
        selectOnly(target);
        update();
        owner_->notifyOwner();
        return;
    }
    update();
    // With Ctrl the selection is unchanged, so there is nothing to report.
    if (modifiers & Qt::ShiftModifier)
        owner_->notifyOwner();
}

void CMyListBox2::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Accepted from the start, so Escape and Return end here and do not reach a surrounding
    // dialog. The paths that want the parent to have the key call ignore again.
    event->accept();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        return;
    if (mods & Qt::AltModifier) {
        // One row selected: its texts scroll by one.
        std::vector<int> rows;
        owner_->Get_SelectItems(rows);
        const bool up = key == Qt::Key_Left || key == Qt::Key_Up;
        const bool down = key == Qt::Key_Right || key == Qt::Key_Down;
        // With no row or several rows selected it is not clear whose texts should move, so the key
        // goes on to the parent.
        if (rows.size() != 1 || (!up && !down)) {
            event->ignore();
            return;
        }
        const std::int32_t number = owner_->item(rows[0])->number;
        for (CMyChildListBox* c : children_) {
            if (c->number() != number)
                continue;
            QScrollBar* bar = c->verticalScrollBar();
            if (up && bar->value() > 0)
                bar->setValue(bar->value() - 1);
            else if (down && bar->value() < c->count() - 2)
                bar->setValue(bar->value() + 1);
        }
        return;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        return moveTo(caret_ - 1, key, mods);
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        return moveTo(caret_ + 1, key, mods);
    case Qt::Key_Home:
        return moveTo(0, key, mods);
    case Qt::Key_End:
        return moveTo(count() - 1, key, mods);
    case Qt::Key_Left:
    case Qt::Key_Right:
        return moveTo(caret_, key, mods);
    case Qt::Key_Space:
        if (caret_ < 0 || caret_ >= count())
            return;
        // Ctrl with Space toggles the caret row and anchors there. Plain Space can only add a row,
        // and needs a caret that was moved away from the anchor; otherwise it returns without a
        // report.
        if (mods & Qt::ControlModifier) {
            setSelected(caret_, !isSelected(caret_));
            anchor_ = caret_;
        } else if (caret_ != anchor_ && !isSelected(caret_)) {
            setSelected(caret_, true);
        } else {
            return;
        }
        followRow(caret_);
        update();
        owner_->notifyOwner();
        return;
    default:
        event->ignore();
        QWidget::keyPressEvent(event);
    }
}

void CMyListBox2::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // The children's colours depend on this widget's focus, but they are widgets of their own, so
    // the update of the rows does not reach them.
    for (CMyChildListBox* c : children_)
        c->viewport()->update();
}

void CMyListBox2::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
    for (CMyChildListBox* c : children_)
        c->viewport()->update();
}

void CMyListBox2::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Base));
    const int columns = owner_->columnCount();
    const bool focused = hasFocus();
    int top = 0;
    // The height of the row just handled is added before r moves on, and this also happens on
    // continue, so top stays right for rows that are skipped.
    for (int r = 0; r < count(); top += rowHeight(r), ++r) {
        const QRect row(0, top, width(), rowHeight(r));
        if (!row.intersects(dirty))
            continue;
        const RegistedFontItem& item = *owner_->item(r);
        const RowColours c = coloursOf(this, isSelected(r), focused);
        painter.fillRect(row, c.back);
        // The grid: a line left of each column's right edge, one under each sub-row, one under the row.
        painter.setPen(QPen(palette().color(QPalette::Button), 1));
        for (int col = 0; col < columns; ++col) {
            const int x = owner_->columnLeft(col) + owner_->columnWidth(col) - 2;
            painter.drawLine(x, row.top(), x, row.bottom());
        }
        // Add_Item made the height from the same number of lines, so this gives back the height of
        // one line.
        const int lineH = rowHeight(r) / rowLines(item);
        int band = row.top();
        for (const RegistedFontSubItem& sub : item.subItems) {
            // A sub-item without texts has a band of 0 and moves nothing. placeChildLists steps in
            // the same way, which keeps labels and child lists level.
            const int bandH = std::min<int>(static_cast<int>(sub.texts.size()), 2) * lineH;
            if (item.subItems.size() >= 2)
                painter.drawLine(owner_->columnLeft(1) - 1, band + bandH - 1, row.right(), band + bandH - 1);
            band += bandH;
        }
        painter.drawLine(row.left(), row.bottom(), row.right(), row.bottom());
        painter.setPen(c.text);
        if (columns > 0) {
            const QRect cell(owner_->columnLeft(0) + 3, row.top() + 1, owner_->columnWidth(0) - 7,
                             row.height() - 2);
            // A negative number is shown as a dash.
            drawWhole(painter, cell, Qt::AlignLeft | Qt::AlignVCenter,
                      item.number < 0 ? QStringLiteral("-") : QString::number(item.number));
        }
        // The third column is not painted here, as the child lists lie over it.
        if (columns > 1) {
            band = row.top();
            for (const RegistedFontSubItem& sub : item.subItems) {
                const int bandH = std::min<int>(static_cast<int>(sub.texts.size()), 2) * lineH;
                const QRect cell(owner_->columnLeft(1) + 3, band + 1, owner_->columnWidth(1) - 7, bandH - 2);
                drawWhole(painter, cell, Qt::AlignLeft | Qt::AlignTop, QString::fromStdU16String(sub.label));
                band += bandH;
            }
        }
        // The frame marks the caret, which after Ctrl with an arrow key may be a row that is not
        // selected.
        if (r == caret_ && focused) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = row.adjusted(1, 0, 0, -1);
            option.backgroundColor = c.back;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

CMyRegistedFontList::CMyRegistedFontList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("1130"));
    setAccessibleName(QStringLiteral("RegistedList"));
    // The border: two pixels on every side.
    setContentsMargins(2, 2, 2, 2);
    dpi_ = ScaleByScreenDpi(96);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName(idName(kVerticalId));
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(idName(kHorizontalId));
    for (QScrollBar* bar : {vbar_, hbar_}) {
        // A dragged thumb scrolls when it is let go.
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    sizeBox_ = new QWidget(this);
    sizeBox_->setObjectName(idName(kSizeBoxId));
    sizeBox_->setAutoFillBackground(true);
    sizeBox_->setBackgroundRole(QPalette::Button);
    sizeBox_->setEnabled(false);
    sizeBox_->hide();
    header_ = new CMyHeaderCtrl2(this);
    headings_ = new QStandardItemModel(0, 0, header_);
    header_->setModel(headings_);
    viewport_ = new QWidget(this);
    viewport_->setObjectName(idName(kViewportId));
    viewport_->setAccessibleName(QStringLiteral("TmpListBox"));
    viewport_->setAutoFillBackground(true);
    viewport_->setBackgroundRole(QPalette::Base);
    rows_ = new CMyListBox2(this, viewport_);
    // Focus given to the whole control goes to the rows, which handle the keys.
    setFocusProxy(rows_);

    connect(vbar_, &QScrollBar::valueChanged, this, [this] { placeRows(); });
    connect(hbar_, &QScrollBar::valueChanged, this, [this] { placeRows(); });
    // A column dragged in the header changes the content width, so bars and child lists have to be
    // laid out again.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        Layout_Control();
        rows_->update();
    });
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        Fit_Column(column);
        // The double click was in the header, so the keyboard is handed back to the rows.
        rows_->setFocus();
    });
    Layout_Control();
}

CMyRegistedFontList::~CMyRegistedFontList() {
    // Members are destroyed before the QWidget base deletes its child widgets. Without this the
    // child lists would outlive the entries they point to.
    rows_->clearRows();
}

bool CMyRegistedFontList::Create(QWidget* owner, const QRect& rect) {
    UTL_LOG_IN();
    if (owner)
        setParent(owner);
    setGeometry(rect);
    // Qt hides a widget when setParent gives it a parent, so it has to be shown again.
    show();
    return true;
}

void CMyRegistedFontList::setScreenDpi(int dpi) {
    dpi_ = dpi > 0 ? dpi : 96;
    Layout_Control();
}

int CMyRegistedFontList::lineHeight() const {
    // The font's pixel size plus 4: 12 pixels give lines of 16.
    return std::abs(QFontInfo(font()).pixelSize()) + 4;
}

const RegistedFontItem* CMyRegistedFontList::item(int row) const {
    return row >= 0 && row < count() ? &items_[static_cast<std::size_t>(row)] : nullptr;
}

int CMyRegistedFontList::columnCount() const {
    return headings_->columnCount();
}

int CMyRegistedFontList::columnLeft(int column) const {
    // A column past the last one starts at the end of the header, so callers may ask for columns
    // that have not been inserted yet.
    return column < columnCount() ? header_->sectionPosition(column) : header_->length();
}

int CMyRegistedFontList::columnWidth(int column) const {
    return column < columnCount() ? header_->sectionSize(column) : 0;
}

int CMyRegistedFontList::totalLines() const {
    int lines = 0;
    for (const RegistedFontItem& i : items_)
        lines += rowLines(i);
    return lines;
}

int CMyRegistedFontList::Insert_Column(int index, const std::u16string& text, int width) {
    UTL_LOG_IN();
    // An index out of range is moved to the nearer end: with three columns, 9 appends and -1
    // inserts in front.
    index = std::clamp(index, 0, columnCount());
    headings_->insertColumns(index, 1);
    headings_->setHeaderData(index, Qt::Horizontal, QString::fromStdU16String(text));
    headings_->setHeaderData(index, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter),
                             Qt::TextAlignmentRole);
    header_->resizeSection(index, width);
    Layout_Control();
    return 0;
}

int CMyRegistedFontList::Get_TextWidth(const std::u16string& text) const {
    return QFontMetrics(font()).horizontalAdvance(QString::fromStdU16String(text)) + 35;
}

int CMyRegistedFontList::Add_Item(RegistedFontItem item) {
    UTL_LOG_IN();
    item.index = static_cast<std::int32_t>(items_.size());
    items_.push_back(std::move(item));
    // The argument has been moved from and ends with the call. The children must point to the
    // stored entry, so everything below reads this one.
    const RegistedFontItem& added = items_.back();
    const int lineH = lineHeight();
    // The height is fixed here from the present font, and later layouts use the stored figure.
    rows_->addRow(rowLines(added) * lineH);
    for (const RegistedFontSubItem& sub : added.subItems) {
        const int lines = std::min<int>(static_cast<int>(sub.texts.size()), 2);
        // A sub-item without texts gets no child list. placeChildLists has to skip the same ones,
        // or the lists after it would land in the wrong rows.
        if (lines == 0)
            continue;
        auto* child = new CMyChildListBox(rows_, kFirstChildId + static_cast<int>(rows_->childLists().size()),
                                          sub, added.number, lines);
        rows_->addChild(child);
        child->show();
    }
    Layout_Control();
    return 0;
}

int CMyRegistedFontList::Delete_AllItems() {
    UTL_LOG_IN();
    // The child lists point into the entries, so they have to go before the entries do.
    rows_->clearRows();
    items_.clear();
    Layout_Control();
    rows_->update();
    return 0;
}

int CMyRegistedFontList::Select_FirstItem() {
    UTL_LOG_IN();
    if (items_.empty())
        return 0;
    rows_->setAnchor(0);
    // Adds row 0 to the selection without clearing other rows, and does not report a change to the
    // owner.
    rows_->setSelected(0, true);
    rows_->followRow(0);
    rows_->setCaret(0);
    rows_->update();
    return 0;
}

void CMyRegistedFontList::selectRows(const std::vector<int>& rows) {
    for (int r = 0; r < count(); ++r) {
        // Sets the state of each row, so rows missing from the list are cleared. An empty list
        // clears the selection but leaves caret and anchor where they were.
        rows_->setSelected(r, std::find(rows.begin(), rows.end(), r) != rows.end());
        rows_->followRow(r);
    }
    if (!rows.empty()) {
        rows_->setCaret(rows.back());
        rows_->setAnchor(rows.back());
    }
    rows_->update();
    notifyOwner();
}

void CMyRegistedFontList::notifyOwner() {
    if (onSelectionChanged)
        onSelectionChanged();
}

int CMyRegistedFontList::Get_ItemNumber(int row, int& number) const {
    // For a row out of range, number is left as it was.
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return -1;
    number = items_[static_cast<std::size_t>(row)].number;
    return 0;
}

int CMyRegistedFontList::Get_SelectItems(std::vector<int>& rows) const {
    for (int i = 0; i < rows_->count(); ++i)
        if (rows_->isSelected(i))
            rows.push_back(i);
    std::sort(rows.begin(), rows.end());
    return 0;
}

int CMyRegistedFontList::Get_ItemString(int row, int column, std::vector<std::u16string>& texts,
                                        std::vector<bool>* scrolled) const {
    if (column < 0 || column > 2) {
        UTL_ASSERT(0);
        return 107;
    }
    // A row out of range is no error: nothing is added and the result is 0. A column outside 0 to
    // 2 gives 107.
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return 0;
    const RegistedFontItem& item = items_[static_cast<std::size_t>(row)];
    // Both lists grow together, so the flag at an index belongs to the text at the same index.
    auto add = [&](std::u16string text, bool scrolls) {
        texts.push_back(std::move(text));
        if (scrolled)
            scrolled->push_back(scrolls);
    };
    if (column == 0) {
        const std::string n = std::to_string(item.number);
        add(std::u16string(n.begin(), n.end()), false);
    }
    for (const RegistedFontSubItem& s : item.subItems) {
        if (column == 1)
            add(s.label, false);
        if (column == 2)
            for (const std::u16string& t : s.texts)
                add(t, s.texts.size() >= 3);
    }
    return 0;
}

int CMyRegistedFontList::Fit_Column(int column) {
    if (column < 0 || column >= columnCount())
        return 107;
    const QFontMetrics fm(header_->font());
    int width = 0;
    for (int r = 0; r < count(); ++r) {
        std::vector<std::u16string> texts;
        std::vector<bool> scrolls;
        Get_ItemString(r, column, texts, &scrolls);
        for (std::size_t i = 0; i < texts.size(); ++i)
            width = std::max(width, fm.horizontalAdvance(QString::fromStdU16String(texts[i])) + 10 +
                                        (scrolls[i] ? scaled(18) : 0));
    }
    // resizeSection leads through sectionResized to a new layout, which is not needed when the
    // width is already right.
    if (width != columnWidth(column))
        header_->resizeSection(column, width);
    return 0;
}

void CMyRegistedFontList::scrollVertical(int action) {
    // Without a visible bar the whole content fits, so there is nothing to scroll.
    if (vbar_->isVisible())
        vbar_->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
}

void CMyRegistedFontList::scrollHorizontal(int action) {
    if (hbar_->isVisible())
        hbar_->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
}

void CMyRegistedFontList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout_Control();
}

void CMyRegistedFontList::Layout_Control() {
    // Changes made below can send signals that lead back here; the flag ends such a nested call at
    // once.
    if (laying_)
        return;
    laying_ = true;
    const QRect client = contentsRect();
    const int headerH = scaled(19);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_);
    const int contentW = header_->length();
    int contentH = 0;
    for (int r = 0; r < rows_->count(); ++r)
        contentH += rows_->rowHeight(r);
    const int below = client.height() - headerH;
    bool needH = contentW >= client.width() && contentW > 0;
    bool needV = contentH >= below && contentH > 0;
    // A bar takes room from the other direction and can make the second bar necessary. With 200
    // pixels below the header, a bar of 16 and rows of 190, the rows fit alone, but not in the 184
    // left above a horizontal bar.
    if (needH && !needV)
        needV = contentH > 0 && contentH >= below - bar;
    else if (needV && !needH)
        needH = contentW > 0 && contentW >= client.width() - bar;

    // Columns wider than the view carry the header and the rows past it, up to the last column and a bar.
    const int wide = contentW > client.width() ? contentW + bar : client.width();
    header_->resize(wide, headerH);
    const QRect view(client.left(), client.top() + headerH, client.width() - (needV ? bar : 0),
                     std::max(0, below - (needH ? bar : 0)));
    viewport_->setGeometry(view);
    rows_->resize(std::max(view.width(), wide), contentH);

    const int lines = totalLines();
    // Set before the ranges change, because a bar whose value moves calls placeRows, which divides
    // by vMax_ + 1.
    vMax_ = lines > 0 ? lines - 1 : 0;
    if (needV) {
        // The range is in text lines. For 12 lines vMax_ is 11: with both bars a page is 4 and the
        // range ends at 11 - 4 + 1 = 8, with the vertical bar alone it is 5 and ends at 7.
        const int page = std::min(vMax_, needH ? 4 : 5);
        vbar_->setRange(0, std::max(0, vMax_ - std::max(page, 1) + 1));
        vbar_->setPageStep(std::max(page, 1));
        vbar_->setSingleStep(1);
        vbar_->setGeometry(client.right() - bar + 1, client.top() + headerH, bar, view.height());
        vbar_->show();
    } else {
        vbar_->hide();
        vbar_->setRange(0, 0);
        // Back to 0, so that content which now fits is not left scrolled away.
        vbar_->setValue(0);
    }
    if (needH) {
        const int page = view.width();
        // This range is in pixels: columns of 500 in a view of 300 give 0 to 200.
        hbar_->setRange(0, std::max(0, contentW - page));
        hbar_->setPageStep(std::max(page, 1));
        hbar_->setSingleStep(1);
        hbar_->setGeometry(client.left(), client.bottom() - bar + 1, view.width(), bar);
        hbar_->show();
    } else {
        hbar_->hide();
        hbar_->setRange(0, 0);
        hbar_->setValue(0);
    }
    // Shown, disabled, only between two bars.
    sizeBox_->setGeometry(client.right() - bar + 1, client.bottom() - bar + 1, bar, bar);
    sizeBox_->setVisible(needV && needH);
    placeChildLists();
    placeRows();
    laying_ = false;
}

void CMyRegistedFontList::placeRows() {
    const QRect client = contentsRect();
    const int x = -hbar_->value();
    // The header moves sideways with the rows, so headings stay over their columns, but it does
    // not move up or down.
    header_->move(client.left() + x, client.top());
    int y = 0;
    if (rows_->height() > viewport_->height() && vMax_ >= 0)
        y = -(rows_->height() / (vMax_ + 1)) * vbar_->value();
    rows_->move(x, y);
}

void CMyRegistedFontList::placeChildLists() {
    const auto& children = rows_->childLists();
    std::size_t next = 0;
    // One pixel in from the left and three less in width, so the painted grid lines stay visible
    // beside the lists.
    const int left = columnLeft(2) + 1, width = columnWidth(2) - 3;
    for (int r = 0; r < count() && next < children.size(); ++r) {
        const RegistedFontItem& entry = items_[static_cast<std::size_t>(r)];
        const int lineH = rows_->rowHeight(r) / rowLines(entry);
        int top = rows_->rowTop(r);
        // Walks rows and sub-items in the order in which Add_Item made the children, so the next
        // child belongs to the next sub-item with texts.
        for (const RegistedFontSubItem& sub : entry.subItems) {
            const int lines = std::min<int>(static_cast<int>(sub.texts.size()), 2);
            if (lines == 0)
                continue;
            if (next >= children.size())
                break;
            CMyChildListBox* child = children[next++];
            child->setGeometry(left, top + 1, std::max(0, width), lines * lineH - 2);
            // Without a third column, or with one closed to nothing, there is no place for the
            // lists.
            child->setVisible(columnCount() > 2 && width > 0);
            // The lines share the height left inside the grid: two lines of 16 give a list of 30
            // and texts of 15.
            child->setItemHeight(std::max(1, (lines * lineH - 2) / lines));
            top += lines * lineH;
        }
    }
}

void CMyRegistedFontList::paintEvent(QPaintEvent*) {
    // The themed border: a one-pixel frame.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(QColor(127, 157, 185));
    // drawRect paints its right and bottom edges one pixel past the rectangle's size, so the
    // rectangle is made one smaller to keep them inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
