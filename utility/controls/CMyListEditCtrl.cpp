#include "CMyListEditCtrl.h"

#include "CommLib/Log.h"
#include "CommLib/System/SysInfo.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

#define LIST_ASSERT(function) OutputAssertLog(0, "MyListEditCtrl", function, __LINE__, 101)

constexpr int kMemorySwitchList = 1019, kCodePageList = 1132, kStatusList = 1361;

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// The owner-drawn lists (memory switches, printer status) draw their cells themselves.
class ListItemDelegate : public QStyledItemDelegate {
public:
    explicit ListItemDelegate(CMyListEditCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_list->ownerDrawn()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        m_list->drawCell(painter, option, index.row(), index.column());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_list->ownerDrawn())
            size.setHeight(m_list->MeasureItem());
        return size;
    }

private:
    CMyListEditCtrl* m_list;
};

CMyListEditCtrl::CMyListEditCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ListItemDelegate(this));
    installEventFilter(this);
    header()->viewport()->installEventFilter(this);
    // Scrolling and column sizing close an open editor through its focus loss.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &CMyListEditCtrl::leaveEditors);
    connect(&m_edit, &CMyEdit::WM_MYEDIT_CHECK, this, &CMyListEditCtrl::OnMyEditCheck);
    connect(&m_combo, &CMyComboBox::WM_MYCOMBO_CHECK, this, &CMyListEditCtrl::OnMyComboCheck);
}

CMyListEditCtrl::~CMyListEditCtrl() {
    m_edit.disconnect(this);
    m_combo.disconnect(this);
}

bool CMyListEditCtrl::ownerDrawn() const {
    const int id = ControlId(this);
    return id == kMemorySwitchList || id == kStatusList;
}

void CMyListEditCtrl::leaveEditors() {
    if (editShown() || comboShown())
        setFocus(Qt::OtherFocusReason);
}

void CMyListEditCtrl::adoptEditor(QWidget* editor, int id) {
    editor->setParent(this);
    editor->setObjectName(QString::number(id));
    editor->setFont(font());
    editor->installEventFilter(this);
    editor->hide();
    editor->setEnabled(false);
}

BOOL CMyListEditCtrl::Create_EditCtrl() {
    adoptEditor(&m_edit, kEditId);
    return TRUE;
}

BOOL CMyListEditCtrl::Create_ComboCtrl() {
    OSVERSIONINFOW version;
    version.dwOSVersionInfoSize = sizeof version;
    _GetVersionEx(&version);
    m_ownerDrawnCombo = version.dwBuildNumber >= 22000 ? TRUE : FALSE;
    adoptEditor(&m_combo, kComboId);
    return TRUE;
}

int CMyListEditCtrl::append(const LVITEM* item, ContenTableItem entry) {
    if (!item)
        return 0;
    entry.row = item->iItem;
    entry.column = item->iSubItem;
    m_table.push_back(std::move(entry));
    if (item->iSubItem == 0) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, item->pszText);
        const int at = std::clamp(item->iItem, 0, topLevelItemCount());
        insertTopLevelItem(at, row);
        return at;
    }
    QTreeWidgetItem* row = topLevelItem(item->iItem);
    if (!row || item->iSubItem >= columnCount())
        return 0;
    row->setText(item->iSubItem, item->pszText);
    return 1;
}

int CMyListEditCtrl::Set_TextItem(const LVITEM* item, const char16_t* key, int highlight) {
    ContenTableItem entry;
    entry.key = key ? QString::fromUtf16(key) : QString();
    entry.highlight = highlight;
    return append(item, std::move(entry));
}

int CMyListEditCtrl::Set_EditItem(const LVITEM* item, const char16_t* key, int nVal, const char16_t* unit,
                                  int inputKind, int maxChars, int min, int max, int highlight) {
    ContenTableItem entry;
    entry.key = key ? QString::fromUtf16(key) : QString();
    entry.kind = 1;
    entry.nVal = nVal;
    entry.unit = unit ? QString::fromUtf16(unit) : QString();
    entry.inputKind = inputKind;
    entry.maxChars = maxChars;
    entry.min = min;
    entry.max = max;
    entry.highlight = highlight;
    entry.strVal = item ? item->pszText : QString();
    return append(item, std::move(entry));
}

int CMyListEditCtrl::Set_ComboItem(const LVITEM* item, const char16_t* key, int nVal,
                                   const std::vector<ContenComboItem>& items, int highlight) {
    ContenTableItem entry;
    entry.key = key ? QString::fromUtf16(key) : QString();
    entry.kind = 2;
    entry.nVal = nVal;
    entry.comboItems = items;
    entry.highlight = highlight;
    append(item, std::move(entry));
    return 0;
}

ContenTableItem* CMyListEditCtrl::record(int row, int column) {
    for (ContenTableItem& entry : m_table)
        if (entry.row == row && entry.column == column)
            return &entry;
    return nullptr;
}

const ContenTableItem* CMyListEditCtrl::record(int row, int column) const {
    return const_cast<CMyListEditCtrl*>(this)->record(row, column);
}

int CMyListEditCtrl::Get_ContenTable_nVal(const QString& key, int column, int* value, int* editing) const {
    for (const ContenTableItem& entry : m_table) {
        if (entry.key != key || entry.column != column)
            continue;
        if (value)
            *value = entry.nVal;
        if (m_ownerDrawnCombo && editing && entry.row == m_currentRow && entry.column == m_currentColumn)
            *editing = (m_currentRow << 16) | (m_currentColumn & 0xFFFF);
        return 0;
    }
    LIST_ASSERT("CMyListEditCtrl::Get_ContenTable_nVal");
    return 101;
}

int CMyListEditCtrl::Get_ContenTable_strVal(const QString& key, int column, QString& value) const {
    for (const ContenTableItem& entry : m_table) {
        if (entry.key == key && entry.column == column) {
            value = entry.strVal;
            return 0;
        }
    }
    LIST_ASSERT("CMyListEditCtrl::Get_ContenTable_strVal");
    return 101;
}

int CMyListEditCtrl::Set_ContenTable_nVal(int row, int column, int value) {
    if (ContenTableItem* entry = record(row, column)) {
        entry->nVal = value;
        return 0;
    }
    LIST_ASSERT("CMyListEditCtrl::Set_ContenTable_nVal");
    return 101;
}

int CMyListEditCtrl::Set_ContenTable_strVal(int row, int column, const QString& value) {
    if (ContenTableItem* entry = record(row, column)) {
        entry->strVal = value;
        return 0;
    }
    LIST_ASSERT("CMyListEditCtrl::Set_ContenTable_strVal");
    return 101;
}

int CMyListEditCtrl::Update_ContenTable_Unit(int row, int, const QString& unit) {
    for (ContenTableItem& entry : m_table) {
        if (entry.row == row && entry.column == 1 && entry.kind == 1) {
            entry.unit = unit;
            return 0;
        }
    }
    LIST_ASSERT("CMyListEditCtrl::Update_ContenTable_Unit");
    return 101;
}

int CMyListEditCtrl::Get_ContenTable_Highlight(int row, int column) const {
    const ContenTableItem* entry = record(row, column);
    return entry ? entry->highlight : 0;
}

int CMyListEditCtrl::Count_EditCells(int row) const {
    int count = 0;
    bool inRow = false;
    for (const ContenTableItem& entry : m_table) {
        if (entry.row == row) {
            inRow = true;
            if (entry.kind == 1 || entry.kind == 2)
                ++count;
        } else if (inRow) {
            break;
        }
    }
    return count;
}

QRect CMyListEditCtrl::cellRect(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    return visualRect(indexFromItem(item, column)).translated(viewport()->pos());
}

void CMyListEditCtrl::Disp_Item(int row, int column) {
    WaitCursor wait;
    if (row < 0 || column < 0 || column >= columnCount())
        return;
    const ContenTableItem* entry = record(row, column);
    if (!entry)
        return;
    if (entry->kind == 1) {
        Disp_EdtItem(row, column);
    } else if (entry->kind == 2) {
        const std::vector<ContenComboItem> items = entry->comboItems;
        Disp_CmbItem(row, column, items);
    }
}

int CMyListEditCtrl::Disp_EdtItem(int row, int column) {
    if (!editCreated() || row < 0 || column < 0)
        return 0;
    const ContenTableItem* entry = record(row, column);
    const int inputKind = entry ? entry->inputKind : 0, maxChars = entry ? entry->maxChars : 0;
    const QString unit = entry ? entry->unit : QString();
    QRect rect = cellRect(row, column);
    rect.setRight(std::min(rect.right(), viewport()->pos().x() + viewport()->width() - 1));
    QString text = topLevelItem(row) ? topLevelItem(row)->text(column) : QString();
    if (!unit.isEmpty())
        text.chop(unit.size());
    m_edit.setGeometry(rect);
    m_edit.show();
    m_edit.raise();
    m_edit.setEnabled(true);
    m_edit.m_nEditAttribute = inputKind;
    // A code cell keeps the character filter the edit already had.
    if (inputKind >= 0 && inputKind <= 7)
        m_edit.Set_EditAttribute(inputKind);
    m_edit.setMaxLength(maxChars > 0 ? maxChars : 32767);
    SetWindowTextIfChanged(&m_edit, text);
    m_edit.selectAll();
    m_edit.setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return 0;
}

int CMyListEditCtrl::Disp_CmbItem(int row, int column, const std::vector<ContenComboItem>& items) {
    if (!comboCreated() || row < 0 || column < 0)
        return 0;
    const QRect rect = cellRect(row, column);
    const ContenTableItem* found = nullptr;
    for (const ContenTableItem& entry : m_table) {
        if (entry.row != row || entry.column != column)
            continue;
        if (entry.kind == 2) {
            found = &entry;
            break;
        }
        LIST_ASSERT("CMyListEditCtrl::Disp_CmbItem");
    }
    if (!found || found->nVal == -1) {
        LIST_ASSERT("CMyListEditCtrl::Disp_CmbItem");
        return 0;
    }
    const int nVal = found->nVal;
    if (nVal < 0)
        return 0;
    // The drop-down part is the combo box's own popup; the field covers the cell.
    m_combo.setGeometry(rect.left(), rect.top(), rect.width(),
                        std::max(rect.height(), m_combo.minimumSizeHint().height()));
    for (const ContenComboItem& item : items)
        m_combo.InsertString(item.index, item.text, item.data);
    m_combo.Update_Content();
    if (m_ownerDrawnCombo)
        Notify_Parent(kOwnerDrawnCombo);
    if (m_combo.Select_ItemData(nVal) == -1) {
        LIST_ASSERT("CMyListEditCtrl::Disp_CmbItem");
        return 101;
    }
    m_combo.show();
    m_combo.raise();
    m_combo.setEnabled(true);
    m_combo.setFocus(Qt::OtherFocusReason);
    return 0;
}

void CMyListEditCtrl::closeEditor(QWidget* editor) {
    // The focus goes back to the list, not to whatever control follows the hidden editor.
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor->hide();
    editor->setEnabled(false);
}

void CMyListEditCtrl::Hide_EditCtrl() {
    if (!editCreated())
        return;
    m_edit.Notify_Parent(CMyEdit::kKillFocus);
    closeEditor(&m_edit);
    Notify_Parent(m_ownerDrawnCombo && comboShown() ? kOwnerDrawnCombo : kChanged);
    viewport()->update();
}

void CMyListEditCtrl::Hide_ComboCtrl() {
    if (!comboCreated())
        return;
    closeEditor(&m_combo);
    Notify_Parent(kChanged);
    viewport()->update();
}

void CMyListEditCtrl::Hide_EditCtrls() {
    setUpdatesEnabled(false);
    if (editShown()) {
        m_edit.Notify_Parent(CMyEdit::kKillFocus);
        closeEditor(&m_edit);
        Notify_Parent(kChanged);
    }
    if (comboShown()) {
        closeEditor(&m_combo);
        Notify_Parent(kChanged);
    }
    setUpdatesEnabled(true);
}

int CMyListEditCtrl::Notify_Parent(unsigned code) {
    if (m_notifying)
        return 0;
    m_notifying = 1;
    emit WM_MYLIST_CHECK((code << 16) | (static_cast<unsigned>(ControlId(this)) & 0xFFFF), this);
    m_notifying = 0;
    return 1;
}

void CMyListEditCtrl::OnMyEditCheck(unsigned wParam, CMyEdit*) {
    if (!editShown() || !((wParam >> 16) & 1))
        return;
    // After a Tab move the notification belongs to the cell that was left.
    int column = m_currentColumn;
    if (m_tabForward) {
        --column;
        m_tabForward = FALSE;
    }
    if (m_tabBack) {
        ++column;
        m_tabBack = FALSE;
    }
    int min = 0, max = 0, inputKind = -1;
    for (const ContenTableItem& entry : m_table) {
        if (entry.row != m_currentRow || entry.column != column)
            continue;
        if (entry.kind == 1) {
            min = entry.min;
            max = entry.max;
            inputKind = entry.inputKind;
            break;
        }
        LIST_ASSERT("CMyListEditCtrl::OnMyEditCheck");
    }
    const QString text = m_edit.text();
    if (inputKind == 3 || inputKind == 4 || inputKind == 7) {
        int value = TextToInt(text, inputKind == 7 ? 16 : 10);
        if (min != max) {
            value = std::clamp(value, min, std::max(min, max));
            Set_ContenTable_nVal(m_currentRow, column, value);
        }
    } else if (inputKind == 8) {
        unsigned low = u'0', high = u'0';
        if (text.size() == 2) {
            low = text[0].unicode() & 0xFF;
            high = text[1].unicode() & 0xFF;
        } else if (text.size() == 1) {
            low = text[0].unicode() & 0xFF;
        }
        if (min != max) {
            const unsigned lo = static_cast<unsigned>(min), hi = static_cast<unsigned>(max);
            low = std::clamp(low, lo, std::max(lo, hi));
            high = std::clamp(high, lo, std::max(lo, hi));
        }
        Set_ContenTable_nVal(m_currentRow, column, static_cast<int>((high << 8) | low));
    } else {
        Set_ContenTable_strVal(m_currentRow, column, text);
    }
    Hide_EditCtrl();
}

void CMyListEditCtrl::OnMyComboCheck(unsigned wParam, CMyComboBox* combo) {
    if (!comboShown())
        return;
    switch (wParam >> 16) {
    case CMyComboBox::kSelChange:
        if (!parentWidget())
            return;
        Set_ContenTable_nVal(m_currentRow, m_currentColumn, m_combo.Get_SelectItemData());
        if (!(m_ownerDrawnCombo && combo && ControlId(combo) == kComboId))
            Notify_Parent(kChanged);
        return;
    case CMyComboBox::kSelEndOk:
        Set_ContenTable_nVal(m_currentRow, m_currentColumn, m_combo.Get_SelectItemData());
        return;
    case CMyComboBox::kKillFocus:
    case CMyComboBox::kCloseUp:
    case CMyComboBox::kSelEndCancel:
        Hide_ComboCtrl();
        return;
    default:
        return;
    }
}

int CMyListEditCtrl::Get_TextWidth(const char16_t* text, int extra) const {
    return extra + fontMetrics().horizontalAdvance(text ? QString::fromUtf16(text) : QString());
}

void CMyListEditCtrl::Get_SelectedItems(std::vector<int>& rows) const {
    const std::size_t first = rows.size();
    for (QTreeWidgetItem* item : selectedItems())
        rows.push_back(indexOfTopLevelItem(item));
    if (rows.size() >= 2)
        std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
}

BOOL CMyListEditCtrl::DeleteItem(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return FALSE;
    const QString key = item->text(0);
    std::erase_if(m_table, [&key](const ContenTableItem& entry) { return entry.key == key; });
    for (ContenTableItem& entry : m_table)
        if (entry.row > row)
            --entry.row;
    delete takeTopLevelItem(row);
    return TRUE;
}

void CMyListEditCtrl::DeleteAllItems() {
    m_table.clear();
    clear();
}

int CMyListEditCtrl::MeasureItem() const {
    return std::abs(QFontInfo(font()).pixelSize()) + 10;
}

void CMyListEditCtrl::Attach_Header() {
    if (m_header)
        return;
    m_header = new CMyHeaderCtrl(this);
    setHeader(m_header);
    m_header->viewport()->installEventFilter(this);
}

void CMyListEditCtrl::mousePressEvent(QMouseEvent* event) {
    // A click beside the rows keeps the selection.
    if (!itemAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CMyListEditCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    if (!item) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const int row = indexOfTopLevelItem(item);
        int column = columnAt(point.x());
        if (columnCount() == 2)
            column = 1;
        if (row >= 0) {
            m_currentRow = row;
            m_currentColumn = column;
            Disp_Item(row, column);
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

bool CMyListEditCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        m_tabForward = m_tabBack = FALSE;
        if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress)
            leaveEditors();
    }
    if (event->type() == QEvent::KeyPress && preTranslateKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QTreeWidget::eventFilter(watched, event);
}

bool CMyListEditCtrl::preTranslateKey(QObject* watched, QKeyEvent* event) {
    const bool inEdit = watched == &m_edit, inCombo = watched == &m_combo;
    if (!inEdit && !inCombo && watched != this)
        return false;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    int s = -1;
    for (QTreeWidgetItem* item : selected) {
        const int row = indexOfTopLevelItem(item);
        if (s < 0 || row < s)
            s = row;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inEdit) {
            // The key stops here: the edit ignores Enter, which would go on to the list and open the row's
            // cell again.
            Hide_EditCtrl();
            return true;
        }
        if (inCombo) {
            if (m_combo.view()->isVisible())
                return false;
            Hide_ComboCtrl();
            return true;
        }
        [[fallthrough]];
    case Qt::Key_F2:
        if (s >= 0) {
            m_currentRow = s;
            m_currentColumn = 1;
            Disp_Item(s, 1);
        }
        return true;
    case Qt::Key_Escape:
        if (inEdit)
            Hide_EditCtrl();
        else if (inCombo)
            Hide_ComboCtrl();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (s < 0 || (!inEdit && !inCombo))
            return false;
        Notify_Parent(kChanged);
        if (Count_EditCells(s) < 2) {
            Hide_EditCtrls();
            return true;
        }
        if (ControlId(this) != kCodePageList)
            return true;
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        const int column = m_currentColumn + (back ? -1 : 1);
        if (column <= 0 || column >= columnCount()) {
            Hide_EditCtrls();
            return true;
        }
        // The cell that is left keeps what was typed, also when the next cell reuses the edit.
        if (inEdit && editShown())
            m_edit.Notify_Parent(CMyEdit::kKillFocus);
        (back ? m_tabBack : m_tabForward) = TRUE;
        m_currentColumn = column;
        Disp_Item(s, column);
        return true;
    }
    default:
        return false;
    }
}

void CMyListEditCtrl::drawCell(QPainter* painter, const QStyleOptionViewItem& option, int row,
                               int column) const {
    const bool status = ControlId(this) == kStatusList;
    const bool selected = option.state & QStyle::State_Selected;
    const bool disabled = !(option.state & QStyle::State_Enabled);
    const bool focusItem = currentIndex().row() == row;
    const bool listFocus = hasFocus();
    QTreeWidgetItem* item = topLevelItem(row);
    const QString text = item ? item->text(column) : QString();
    QColor textColour;
    if (Get_ContenTable_Highlight(row, column) == 1)
        textColour = QColor(255, 0, 0);
    else if (status || !listFocus)
        textColour = GetSysColor(COLOR_WINDOWTEXT, this);
    else
        textColour = GetSysColor(disabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                            : COLOR_WINDOWTEXT,
                                 this);
    const QRect rect = option.rect;
    if (status) {
        // The status list shows no selection; visual styles are always on.
        painter->fillRect(rect, GetSysColor(COLOR_WINDOW, this));
    } else {
        painter->fillRect(rect, GetSysColor(disabled   ? COLOR_BTNFACE
                                            : selected ? COLOR_HIGHLIGHT
                                                       : COLOR_WINDOW,
                                            this));
        if ((selected || focusItem) && !listFocus)
            painter->fillRect(rect, GetSysColor(COLOR_BTNFACE, this));
    }
    painter->save();
    painter->setPen(textColour);
    painter->setFont(font());
    const QRect textRect = rect.adjusted(2, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
    if (!status && focusItem && listFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(rect.left(), rect.top(), header()->length() - header()->offset() - rect.left(),
                           rect.height() - 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void CMyListEditCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    if (ControlId(this) == kStatusList && currentIndex().row() == index.row() && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = option.rect.adjusted(0, 0, 0, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void CMyListEditCtrl::Set_FitColumns(bool fit) {
    m_fitColumns = fit;
    if (fit)
        FitColumnsToClient();
}

void CMyListEditCtrl::FitColumnsToClient() {
    // Before the list is shown its size is not the page's yet.
    QHeaderView* h = header();
    const int room = viewport()->width();
    if (!isVisible() || room <= 0)
        return;
    int total = 0;
    for (int c = 0; c < columnCount(); ++c)
        total += h->isSectionHidden(c) ? 0 : columnWidth(c);
    for (int c = columnCount() - 1; c >= 0 && total > room; --c) {
        if (h->isSectionHidden(c))
            continue;
        const int least = fontMetrics().horizontalAdvance(headerItem()->text(c)) +
                          2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        const int width = std::max(least, columnWidth(c) - (total - room));
        total -= columnWidth(c) - width;
        setColumnWidth(c, width);
    }
}

void CMyListEditCtrl::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    if (m_fitColumns)
        FitColumnsToClient();
}

void CMyListEditCtrl::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    if (m_fitColumns)
        FitColumnsToClient();
}
