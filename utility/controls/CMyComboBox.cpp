/*
 * Keeps a combo box's rows in two stages and turns Qt's popup, key and focus events into coded
 * notifications for the page. InsertString collects rows in m_vecItem, Update_Content moves them
 * into the widget, and SetCurSel or Select_ItemData picks one afterwards, since a rebuild leaves
 * nothing selected. The delegate passes each popup row back to DrawItem, which paintEvent also
 * uses for the closed field unless the two-colour theme is on. A choice from the open list is held
 * in m_chosenInPopup until the closing has finished, while a choice with the list closed goes
 * straight through userChose.
 */
#include "CMyComboBox.h"

#include "CMyDibSection.h"
#include "CommLib/LogCall.h"
#include "DibResources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr char kSource[] = ".\\driver\\oemui\\MyComboBox.cpp";
#define COMBO_ASSERT(function) OutputAssertLog(0, ".\\MyComboBox", function, __LINE__, 0)

// The drop-down list's items are drawn by the control itself.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    explicit ComboItemDelegate(CMyComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The popup's highlighted row is treated as the focused one too, so DrawItem gives it the
        // highlight colours and the focus rectangle.
        unsigned state = 0;
        if (option.state & QStyle::State_Selected)
            state |= ODS_SELECTED | ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled))
            state |= ODS_DISABLED;
        m_combo->DrawItem(painter, index.row(), option.rect, state);
    }
    // The width is the style's own, but the height starts from the control's item height, which
    // MeasureItem may then replace for this row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int height = m_combo->itemHeight();
        m_combo->MeasureItem(index.row(), height);
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height);
    }

private:
    CMyComboBox* m_combo;
};

} // namespace

CMyComboBox::CMyComboBox(QWidget* parent, ControlBuild build) : QComboBox(parent), m_build(build) {
    ControlTrace(m_build, "CMyComboBox::CMyComboBox", kSource);
    // One text line plus 2 pixels is the starting height; Set_DrawBmpID can only raise it.
    m_itemHeight = fontMetrics().height() + 2;
    setItemDelegate(new ComboItemDelegate(this));
    // Qt emits activated for user choices, not for setCurrentIndex, so selections made by code
    // send no notifications from here. While the list is open or its closing is still being
    // handled, the row is only noted for the timer in hidePopup; otherwise it is reported at once.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_chosenInPopup != -2 || m_popupOpen)
            m_chosenInPopup = index;
        else
            userChose(index);
    });
}

CMyComboBox::~CMyComboBox() {
    ControlTrace(m_build, "CMyComboBox::~CMyComboBox", kSource);
}

// The edit is created on the first call, and later calls return the same one. setEditable installs
// a default line edit, which setLineEdit then replaces with the CMyEdit.
CMyEdit* CMyComboBox::Attach_Edit() {
    if (!m_edit) {
        m_edit = new CMyEdit(this, m_build);
        setEditable(true);
        setLineEdit(m_edit);
    }
    return m_edit;
}

// Hides the base class's version to give a plain int; a row without convertible data yields 0.
int CMyComboBox::itemData(int index) const {
    return QComboBox::itemData(index).toInt();
}

// Reports a code from a later turn of the event loop, so the handler runs after the current event.
// For control 1060, kSelEndOk gives (9 << 16) | 1060 = 590884. The id is cut to 16 bits so that it
// cannot spill into the code.
void CMyComboBox::post(unsigned code) {
    const unsigned w = (code << 16) | (static_cast<unsigned>(ControlId(this)) & 0xFFFF);
    // Inside the deferred end of a drop-down the codes are already as late as posted ones.
    if (m_deferred) {
        emit WM_MYCOMBO_CHECK(w, this);
        return;
    }
    // With this as the context object, Qt drops the pending call if the control is destroyed
    // first.
    QTimer::singleShot(0, this, [this, w] { emit WM_MYCOMBO_CHECK(w, this); });
}

// The immediate counterpart of post: the handlers connected directly have run by the time this
// returns.
void CMyComboBox::send(unsigned code) {
    emit WM_MYCOMBO_CHECK((code << 16) | (static_cast<unsigned>(ControlId(this)) & 0xFFFF), this);
}

// Stages one row without touching the visible list. Index 0 starts a new list and each further
// call is expected to pass the current count; another index is logged, and the row is still
// appended at the end.
int CMyComboBox::InsertString(int index, const QString& text, int data) {
    ControlTrace(m_build, "CMyComboBox::InsertString", kSource);
    // This build keeps item data as a signed 16-bit value: 40000 is stored as -25536 and is found
    // again only under that number.
    if (m_build == ControlBuild::UiPlugin)
        data = static_cast<std::int16_t>(data);
    if (index == 0)
        m_vecItem.clear();
    else if (static_cast<std::size_t>(index) != m_vecItem.size())
        COMBO_ASSERT("CMyComboBox::InsertString");
    m_vecItem.push_back({text, data});
    return 0;
}

int CMyComboBox::InsertString(int index, const char16_t* text, int data) {
    return InsertString(index, text ? QString::fromUtf16(text) : QString(), data);
}

int CMyComboBox::InsertString(int index, unsigned stringId, int data) {
    ControlTrace(m_build, "CMyComboBox::InsertString", kSource);
    // Data -1 stages a blank separator row here, and the string id is not looked up.
    if (m_build == ControlBuild::Utility && data == -1)
        return InsertString(index, QString(), -1);
    const DibResources* resources = CurrentDibResources();
    const QString text = resources ? resources->String(stringId) : QString();
    // Missing or empty text stages nothing and returns -1, so the staged count does not advance
    // and the caller's next index must allow for that.
    if (text.isEmpty()) {
        if (m_build == ControlBuild::UiPlugin)
            OutputLogEx(LOG_ERROR, LOG_MODULE_DRV_UI, "CMyComboBox::InsertString", kSource, __LINE__,
                        commlib::logProcessId(), commlib::logThreadId(), u"Failed to load resource.[res:%d]",
                        static_cast<int>(stringId));
        return -1;
    }
    return InsertString(index, text, data);
}

// Compares the staged rows with the shown ones by count, text and data, and returns TRUE only if
// the list was rebuilt. After TRUE the caller has to select again. Staging nothing empties a list
// that had rows.
BOOL CMyComboBox::Update_Content() {
    ControlTrace(m_build, "CMyComboBox::Update_Content", kSource);
    bool same = static_cast<std::size_t>(count()) == m_vecItem.size();
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == m_vecItem[static_cast<std::size_t>(i)].text &&
               itemData(i) == m_vecItem[static_cast<std::size_t>(i)].data;
    if (!same) {
        clear();
        for (const ComboItemEntry& item : m_vecItem)
            addItem(item.text, item.data);
        // A rebuilt list has no selection; the page selects again by item data.
        setCurrentIndex(-1);
        Set_ListWidth();
        if (QWidget* parent = parentWidget())
            parent->update();
    }
    // Cleared in both cases, so each update needs its rows staged afresh.
    m_vecItem.clear();
    return same ? FALSE : TRUE;
}

// Makes the popup as wide as the control or the longest text, whichever is more, leaving room for
// a scroll bar and 8 pixels. With a 120-pixel control, a 140-pixel text and a 17-pixel scroll bar
// the width is 165.
void CMyComboBox::Set_ListWidth() {
    ControlTrace(m_build, "CMyComboBox::Set_ListWidth", kSource);
    const QFontMetrics metrics(font());
    int widest = width();
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) +
                                      style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    m_droppedWidth = widest;
    view()->setMinimumWidth(widest);
}

// Returns -1 without a selection, which a selected row whose data is -1 also gives.
int CMyComboBox::Get_SelectItemData() const {
    ControlTrace(m_build, "CMyComboBox::Get_SelectItemData", kSource);
    return currentIndex() < 0 ? -1 : itemData(currentIndex());
}

int CMyComboBox::SetCurSel(int index) {
    ControlTrace(m_build, "CMyComboBox::SetCurSel", kSource);
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
        m_nLastSel = index;
        return index;
    }
    // As CB_SETCURSEL: -1 or an index beyond the list clears the selection and fails.
    setCurrentIndex(-1);
    // Only an explicit -1 forgets the remembered row. Another invalid index clears the visible
    // selection but keeps m_nLastSel, which OnSelendOK can restore.
    if (index == -1)
        m_nLastSel = -1;
    return -1;
}

// Selects the first row with this data, so later duplicates are not reached. Success returns the
// number of rows, not the chosen index. If nothing matches, the result is -1 and row 0 becomes the
// selection when the list has rows.
int CMyComboBox::Select_ItemData(int data) {
    ControlTrace(m_build, "CMyComboBox::Select_ItemData", kSource);
    if (data == -1)
        COMBO_ASSERT("CMyComboBox::Select_ItemData");
    for (int i = 0; i < count(); ++i) {
        if (itemData(i) == data) {
            SetCurSel(i);
            return count();
        }
    }
    COMBO_ASSERT("CMyComboBox::Select_ItemData");
    if (m_build == ControlBuild::UiPlugin)
        OutputLogEx(LOG_ERROR, LOG_MODULE_DRV_UI, "CMyComboBox::Select_ItemData", kSource, __LINE__,
                    commlib::logProcessId(), commlib::logThreadId(),
                    u"Failed in internal processing.[item:%d]", data);
    if (count() > 0) {
        setCurrentIndex(0);
        m_nLastSel = 0;
    }
    return -1;
}

// Ties a picture to a row number, not to the row's text or data, and Update_Content leaves these
// entries in place. When a row has several entries, DrawItem uses the first.
void CMyComboBox::Set_DrawBmpID(int item, unsigned resourceId) {
    ControlTrace(m_build, "CMyComboBox::Set_DrawBmpID", kSource);
    m_vecDrawBmpID.push_back({item, static_cast<int>(resourceId), m_build == ControlBuild::Utility ? 1 : 0});
    const DibResources* resources = CurrentDibResources();
    const QImage bitmap = resources ? resources->Bitmap(resourceId) : QImage();
    if (!bitmap.isNull() && bitmap.height() > m_itemHeight)
        m_itemHeight = bitmap.height();
}

// Leaves height as the caller set it unless the row qualifies. In the three lists, a row with
// non-zero data gets the font's pixel size plus 2, so a 12-pixel font gives 14, even if a picture
// had raised the common height.
void CMyComboBox::MeasureItem(int item, int& height) const {
    if (m_build != ControlBuild::Utility)
        return;
    const int id = ControlId(this);
    if ((id == 1060 || id == 1062 || id == 1071) && item >= 0 && item < count() && itemData(item) != 0)
        height = QFontInfo(font()).pixelSize() + 2;
}

void CMyComboBox::MyDrawFocusRect(QPainter* dc, const QRect& rect) {
    ControlTrace(m_build, "CMyComboBox::MyDrawFocusRect", kSource);
    // 0xFFFFFFFF in m_crText means that no theme is set, so the style draws its usual focus frame.
    if (m_crText == 0xFFFFFFFF) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, dc, this);
        return;
    }
    dc->save();
    dc->setPen(FromColorRef(m_crText));
    const int right = rect.x() + rect.width() - 1, bottom = rect.y() + rect.height() - 1;
    // Dots go on even coordinates rather than on every second pixel from the corner. For x = 3 and
    // width 6 the right edge is 8 and the top dots fall on 4, 6 and 8.
    for (int x = rect.x(); x <= right; ++x)
        if (x % 2 == 0) {
            dc->drawPoint(x, rect.y());
            dc->drawPoint(x, bottom);
        }
    for (int y = rect.y(); y <= bottom; ++y)
        if (y % 2 == 0) {
            dc->drawPoint(rect.x(), y);
            dc->drawPoint(right, y);
        }
    dc->restore();
}

void CMyComboBox::DrawItem(QPainter* dc, int item, const QRect& rect, unsigned state) {
    ControlTrace(m_build, "CMyComboBox::DrawItem", kSource);
    // The control keeps the focus while its list is dropped down.
    const bool focused = hasFocus() || m_popupOpen;
    dc->save();
    // An index outside the list draws no background, picture or text; only the focus rectangle
    // below can still appear.
    if (item >= 0 && item < count()) {
        const QString text = itemText(item);
        // A row without text is never highlighted: it keeps the window background even when
        // selected. The disabled colours are chosen last and override both selection and blank
        // text.
        int textIndex = text.isEmpty()           ? COLOR_GRAYTEXT
                        : (state & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                 : COLOR_WINDOWTEXT;
        int backIndex = (state & ODS_SELECTED) && !text.isEmpty() ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        if (state & (ODS_GRAYED | ODS_DISABLED)) {
            textIndex = COLOR_GRAYTEXT;
            backIndex = COLOR_BTNFACE;
        }
        QColor textColour, backColour;
        // Without a theme the chosen text colour counts only while the control has focus;
        // otherwise plain window text is used. With a theme the text is always m_crText, and the
        // system highlight shows only behind a selected row of the open list.
        if (m_crText == 0xFFFFFFFF) {
            textColour = GetSysColor(focused ? textIndex : COLOR_WINDOWTEXT, this);
            backColour = GetSysColor(backIndex, this);
        } else {
            textColour = FromColorRef(m_crText);
            backColour = backIndex == COLOR_HIGHLIGHT && m_popupOpen ? GetSysColor(COLOR_HIGHLIGHT, this)
                                                                     : FromColorRef(m_crBack);
        }
        dc->fillRect(rect, backColour);
        if ((state & ODS_FOCUS) && !focused)
            dc->fillRect(rect, GetSysColor(COLOR_BTNFACE, this));

        // Text starts 2 pixels inside the row, or after the picture if one was drawn. A 16-pixel
        // picture in a row starting at 0 covers 3 to 18, left becomes 24 and the text begins at
        // 26.
        int left = rect.left();
        for (const DrawBmpIDEntry& entry : m_vecDrawBmpID) {
            if (entry.item != item)
                continue;
            if (entry.kind == 1) {
                CMyDibSection2 picture(m_build);
                // The text moves right only if loading, scaling and drawing all succeed; after a
                // failure it stays at the row's left edge.
                if (picture.Load_ResourceData(entry.resourceId) == 0 && picture.Scale_ScreenDpi() == 0 &&
                    picture.Blt(dc, rect.left() + 3, rect.top() + (rect.height() - picture.Height()) / 2,
                                picture.Width(), picture.Height(), 0x00FFFFFF) == 0)
                    left = rect.left() + picture.Width() + 8;
            } else if (entry.kind == 0) {
                CMyDibSection bitmap(m_build);
                if (bitmap.LoadBitamp(static_cast<unsigned>(entry.resourceId)) == 0) {
                    bitmap.TransBlt(dc, rect.left() + 3, rect.top() + (rect.height() - bitmap.Height()) / 2,
                                    bitmap.Width(), bitmap.Height());
                    left = rect.left() + bitmap.Width() + 8;
                }
            } else {
                COMBO_ASSERT("CMyComboBox::DrawItem");
            }
            break;
        }
        if (!text.isEmpty()) {
            QRect textRect = rect;
            textRect.setLeft(left + 2);
            dc->setFont(font());
            dc->setPen(textColour);
            dc->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         dc->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        }
    }
    // Restored before the focus rectangle, so the row's font and pen do not carry over into it.
    dc->restore();
    if ((state & ODS_FOCUS) && focused)
        MyDrawFocusRect(dc, rect);
}

void CMyComboBox::paintEvent(QPaintEvent*) {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QPainter painter(this);
    // This branch paints the whole control itself and returns. It writes the current text directly
    // instead of calling DrawItem, so row pictures do not appear in the closed field.
    if (m_build == ControlBuild::Utility && m_crText != 0xFFFFFFFF) {
        // The themed look: a rounded field in the two colours with its own arrow; off-screen, then copied.
        QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter dc(&canvas);
        dc.setRenderHint(QPainter::Antialiasing);
        const int l = 0, t = 0, r = width(), b = height();
        // Each corner is a quarter of an 8-pixel circle, and the edges are inset by one pixel so
        // that the outline stays on the canvas. At width 100 the top line runs from 4 to 95, and
        // the arc's box spans 91 to 99.
        QPainterPath path;
        path.moveTo(l + 4, t);
        path.lineTo(r - 5, t);
        path.arcTo(QRectF(r - 9, t, 8, 8), 90, -90);
        path.lineTo(r - 1, b - 5);
        path.arcTo(QRectF(r - 9, b - 9, 8, 8), 0, -90);
        path.lineTo(l + 4, b - 1);
        path.arcTo(QRectF(l, b - 9, 8, 8), 270, -90);
        path.lineTo(l, t + 4);
        path.arcTo(QRectF(l, t, 8, 8), 180, -90);
        path.closeSubpath();
        const QPen pen(FromColorRef(m_crText), 1.0);
        dc.fillPath(path, FromColorRef(m_crBack));
        dc.strokePath(path, pen);
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        // Centres a triangle 8 wide and 4 high in the style's arrow area: an area starting at 80
        // and 18 wide puts x0 at 85.
        const int x0 = arrow.left() + (arrow.width() - 8) / 2, y0 = arrow.top() + (arrow.height() - 4) / 2;
        QPainterPath triangle;
        triangle.moveTo(x0, y0);
        triangle.lineTo(x0 + 8, y0);
        triangle.lineTo(x0 + 4, y0 + 4);
        triangle.closeSubpath();
        dc.fillPath(triangle, FromColorRef(m_crText));
        dc.strokePath(triangle, pen);
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setFont(font());
        dc.setPen(FromColorRef(m_crText));
        dc.drawText(field.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    currentText());
        if (hasFocus() && !m_popupOpen)
            MyDrawFocusRect(&dc, field);
        // Painting on the canvas must end before the image is drawn onto the widget.
        dc.end();
        painter.drawImage(0, 0, canvas);
        return;
    }
    // The frame as the style draws it; the selection field as an item.
    option.currentText.clear();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    // An editable box shows its text through the line edit, so the field is painted here only for
    // the plain list.
    if (!isEditable()) {
        const int item = currentIndex();
        unsigned state = hasFocus() ? ODS_SELECTED | ODS_FOCUS : 0;
        if (!isEnabled())
            state |= ODS_DISABLED;
        if (item >= 0)
            DrawItem(&painter, item, field, state);
        else if (state & ODS_FOCUS)
            MyDrawFocusRect(&painter, field);
    }
}

// Moves the selection with the arrow keys while the list is closed. Other keys, Alt combinations
// and editable boxes keep Qt's handling.
void CMyComboBox::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        break;
    }
    if (step == 0 || (event->modifiers() & Qt::AltModifier) || isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // An item without text is a separator row: the arrow steps over it.
    int index = currentIndex();
    // Moves onto the separator first, and the next step then leaves it. With rows A, blank, B and
    // A selected, Down sets index to 1 and then selects 2. One blank row is passed per key press.
    if (index + step >= 0 && index + step < count() && itemText(index + step).isEmpty())
        setCurrentIndex(index += step);
    if (index + step >= 0 && index + step < count()) {
        setCurrentIndex(index + step);
        // setCurrentIndex does not emit activated, so the choice has to be reported by hand.
        userChose(index + step);
    }
    event->accept();
}

void CMyComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The drop-down list of the control itself takes no focus from it.
    const bool ownPopup =
        event->reason() == Qt::PopupFocusReason || m_popupOpen ||
        (event->reason() == Qt::ActiveWindowFocusReason && QApplication::activeWindow() == view()->window());
    // The base class has already handled the event; the notification is limited to the utility
    // build and to focus that really leaves the control.
    if (!ownPopup && m_build == ControlBuild::Utility)
        OnCbnKillfocus();
}

// The flag is set before the base call so that DrawItem and focusOutEvent already see the list as
// open while it appears.
void CMyComboBox::showPopup() {
    m_popupOpen = true;
    m_chosenInPopup = -2;
    QComboBox::showPopup();
}

void CMyComboBox::hidePopup() {
    QComboBox::hidePopup();
    // Qt may call this with no list open; without this check each such call would report a
    // cancelled choice.
    if (!m_popupOpen)
        return;
    m_popupOpen = false;
    // -1 means closing with no choice so far, a row number means a choice, and -2 means no closing
    // is pending. The constructor's handler relies on this to tell a popup choice from a direct
    // one.
    m_chosenInPopup = -1;
    // The choice (activated) follows the closing within the same event; the notifications go after it.
    QTimer::singleShot(0, this, [this] {
        const int chosen = m_chosenInPopup;
        m_chosenInPopup = -2;
        // Makes post emit directly, so the parent gets the end code and then kCloseUp within this
        // one call, in that order: 9 then 8 after a choice, 10 then 8 after a cancel.
        m_deferred = true;
        if (chosen >= 0) {
            OnCbnSelChange();
            OnSelendOK();
        } else {
            OnCbnSelendCancel();
        }
        OnCbnCloseup();
        m_deferred = false;
        update();
    });
}

void CMyComboBox::userChose(int) {
    OnCbnSelChange();
    OnSelendOK();
}

// If the list ended up without a selection, the row last set through SetCurSel or Select_ItemData
// comes back before the parent is told, provided it still exists.
void CMyComboBox::OnSelendOK() {
    ControlTrace(m_build, "CMyComboBox::OnSelendOK", kSource);
    if (currentIndex() < 0 && m_nLastSel >= 0 && m_nLastSel < count())
        setCurrentIndex(m_nLastSel);
    post(kSelEndOk);
}

// The edit part reports first, then the combo box. Both calls are made during the focus change
// itself, not deferred.
void CMyComboBox::OnCbnKillfocus() {
    ControlTrace(m_build, "CMyComboBox::OnCbnKillfocus", kSource);
    if (m_edit)
        m_edit->Notify_Parent(CMyEdit::kKillFocus);
    send(kKillFocus);
}

void CMyComboBox::OnCbnSelendCancel() {
    ControlTrace(m_build, "CMyComboBox::OnCbnSelendCancel", kSource);
    post(kSelEndCancel);
}

void CMyComboBox::OnCbnCloseup() {
    ControlTrace(m_build, "CMyComboBox::OnCbnCloseup", kSource);
    post(kCloseUp);
}

// Under a parent with id 1132 the change travels as a coded message like the other notifications.
// Elsewhere CBN_SELCHANGE is emitted at once, so for a choice made with the list closed it arrives
// before the posted kSelEndOk. Without a parent nothing is sent.
void CMyComboBox::OnCbnSelChange() {
    ControlTrace(m_build, "CMyComboBox::OnCbnSelChange", kSource);
    if (!parentWidget())
        return;
    if (m_build == ControlBuild::Utility && ControlId(parentWidget()) == 1132)
        post(kSelChange);
    else
        emit CBN_SELCHANGE(ControlId(this));
}
