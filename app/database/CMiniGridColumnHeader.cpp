/*
 * Keeps a format word for each header section and uses it to draw the section and answer clicks.
 * Sections without a stored word count as format 0. The mouse handlers pair a press with its
 * release and pass a match to clickItem, which flips a check box or emits a sort request;
 * setChecked stores the new state through setItemFormat, which repaints.
 */
#include "CMiniGridColumnHeader.h"

#include "Models/Common/KbxModelLog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CMiniGridColumnHeader::CMiniGridColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Clicks are the items' own (below); the base only resizes.
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

int CMiniGridColumnHeader::itemFormat(int section) const {
    return section >= 0 && section < formats_.size() ? formats_[section] : 0;
}

void CMiniGridColumnHeader::setItemFormat(int section, int format) {
    if (section < 0)
        return;
    // Growing the list fills the gap with 0, so sections skipped over stay flat items.
    if (section >= formats_.size())
        formats_.resize(section + 1);
    formats_[section] = format;
    if (format & kFormatFixedWidth)
        setSectionResizeMode(section, QHeaderView::Fixed);
    viewport()->update();
}

void CMiniGridColumnHeader::setChecked(int section, bool checked) {
    // Both check bits are cleared first so that exactly one of them is set afterwards and the
    // other bits survive. Checking format 0x140 gives 0x100, then 0x180.
    const int format = itemFormat(section) & ~(kFormatCheckBox | kFormatChecked);
    setItemFormat(section, format | (checked ? kFormatChecked : kFormatCheckBox));
}

void CMiniGridColumnHeader::setSortColumn(int column, bool ascending) {
    sortColumn_ = column;
    sortAscending_ = ascending;
}

void CMiniGridColumnHeader::setItemEnabled(int section, bool enabled) {
    if (enabled)
        disabled_.remove(section);
    else
        disabled_.insert(section);
    viewport()->update();
}

void CMiniGridColumnHeader::clickItem(int section) {
    if (!isItemEnabled(section))
        return;
    if (isCheckBoxItem(section)) {
        const bool checked = !isChecked(section);
        // The new state is stored before the signal, so a slot that asks isChecked already sees
        // it.
        setChecked(section, checked);
        kbxlog::info(u"Database Pane:All Select:Click");
        emit itemStateIconClick(section, checked);
    } else if (isSortable(section)) {
        emit columnClick(section);
    }
}

void CMiniGridColumnHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!isCheckBoxItem(logicalIndex))
        return;
    QStyleOptionButton box;
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Centres the indicator in the section: with a centre x of 20 and a width of 13, the box
    // starts at 20 - 6 = 14.
    box.rect = QRect(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
    box.state = (isItemEnabled(logicalIndex) ? QStyle::State_Enabled : QStyle::State_None) |
                (isChecked(logicalIndex) ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void CMiniGridColumnHeader::mousePressEvent(QMouseEvent* event) {
    QHeaderView::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
}

void CMiniGridColumnHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    const int section = logicalIndexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && section >= 0 && section == pressed_;
    // Cleared before clickItem runs, so one press leads to at most one click. Pressing on section
    // 2 and releasing on section 3 does nothing.
    pressed_ = -1;
    if (click)
        clickItem(section);
}
