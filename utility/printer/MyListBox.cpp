/*
 * Draws and measures the entries of a command list in which an entry has one or two lines, and
 * turns the selected row into a command index. The delegate takes its heights and widths from the
 * box's own measuring methods, so row sizes, painting and the scroll range rest on the same
 * figures. The scroll extent is stored and not followed: Adjust_HorizontalExtent has to run after
 * the entries or the font change, or the sideways range stays at the old width.
 */
#include "MyListBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

class EntryDelegate : public QStyledItemDelegate {
public:
    // The box is also the parent, so the delegate is deleted with it and box_ stays valid for the
    // delegate's whole life.
    explicit EntryDelegate(CMyListBox* box) : QStyledItemDelegate(box), box_(box) {}

    // Wide enough for the widest line within the style's own text room; how far the box scrolls
    // sideways is its extent, not this width (see updateGeometries).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        QStyleOptionViewItem probe;
        probe.initFrom(box_);
        probe.text = text;
        probe.features = QStyleOptionViewItem::HasDisplay;
        probe.decorationSize = box_->iconSize().isValid() ? box_->iconSize() : QSize(16, 16);
        probe.rect = QRect(0, 0, 1000, box_->MeasureItem(text));
        // The style lays the text out in a trial row 1000 pixels wide, and what it keeps back is
        // the margin. For a widest line of 200 the extent is 210: a margin of 6 gives 206 and
        // leaves 210, a margin of 14 gives 214.
        const int margin =
            1000 - box_->style()->subElementRect(QStyle::SE_ItemViewItemText, &probe, box_).width();
        const int width = std::max(box_->LineExtent(text), box_->LineExtent(text) - 10 + margin);
        return {std::max(option.rect.width(), width), box_->MeasureItem(text)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QPalette& pal = option.palette;
        QColor back = pal.color(QPalette::Base), fore = pal.color(QPalette::Text);
        // Disabled is tested first, so a selected entry in a disabled box gets no highlight.
        if (!(option.state & QStyle::State_Enabled)) {
            back = pal.color(QPalette::Button);
            fore = pal.color(QPalette::Disabled, QPalette::Text);
        } else if (option.state & QStyle::State_Selected) {
            back = pal.color(QPalette::Highlight);
            fore = pal.color(QPalette::HighlightedText);
        }
        painter->save();
        painter->fillRect(option.rect, back);
        painter->setPen(fore);
        const QString text = index.data().toString();
        const bool twoLines = text.contains(QLatin1Char('\n'));
        // Undoes the 2 * h + 1 of MeasureItem: a height of 41 gives lines of 20, and the second
        // line starts 21 below the top, past a gap of one pixel.
        const int lineHeight = twoLines ? (option.rect.height() - 1) / 2 : option.rect.height();
        int x = option.rect.left() + 2;
        auto drawLine = [&](const QString& line, int top, int left, const QFont& font) {
            painter->setFont(font);
            painter->drawText(QRect(left, top, option.rect.right() - left, lineHeight),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            return left + QFontMetrics(font).horizontalAdvance(line);
        };
        QString first = twoLines ? text.section(QLatin1Char('\n'), 0, 0) : text;
        const QString second = twoLines ? text.section(QLatin1Char('\n'), 1) : QString();
        const int colon = first.indexOf(QLatin1Char(':'));
        // drawLine returns where its text ended, so the rest, beginning with the colon itself,
        // goes on in the plain font right after the underlined label. A colon in the second line
        // is not looked for.
        if (colon >= 0) {
            QFont underlined = box_->font();
            underlined.setUnderline(true);
            x = drawLine(first.left(colon), option.rect.top(), x, underlined);
            first = first.mid(colon);
        }
        drawLine(first, option.rect.top(), x, box_->font());
        if (twoLines)
            drawLine(second, option.rect.top() + lineHeight + 1, option.rect.left() + 2, box_->font());
        if (option.state & QStyle::State_HasFocus && box_->hasFocus()) {
            painter->setPen(QPen(fore, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    CMyListBox* box_;
};

} // namespace

CMyListBox::CMyListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new EntryDelegate(this));
    // One-line and two-line entries differ in height, so the view must not take one entry's size
    // for the others.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int CMyListBox::MeasureItem(const QString& text) const {
    const double dpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    const int fontHeight = QFontMetrics(font()).height();
    // The font height grows by 30 per cent of the screen's excess over 96 dpi, then by 4 pixels. A
    // font height of 20 at 120 dpi gives 20 * 1.075 + 4 = 25.5, cut to 25, and two lines take 51.
    const int h = static_cast<int>(std::abs(fontHeight * ((dpi / 96.0 - 1.0) * 0.3 + 1.0)) + 4);
    return text.contains(QLatin1Char('\n')) ? 2 * h + 1 : h;
}

int CMyListBox::Get_SelCmdIndex() const {
    const int selected = currentRow();
    // A list can have a current row that is not selected, so the row number alone does not prove a
    // selection.
    if (selected < 0 || selectedItems().isEmpty())
        return -1;
    int index = selected;
    // A two-line entry above stands for two commands and pushes the index on by one more: row 3
    // with one such entry above it gives 4.
    for (int i = 0; i < selected; ++i)
        if (item(i)->text().contains(QLatin1Char('\n')))
            ++index;
    return index;
}

int CMyListBox::LineExtent(const QString& text) const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest + 10;
}

int CMyListBox::Adjust_HorizontalExtent() {
    // An empty list keeps an extent of 10.
    int extent = 10;
    for (int i = 0; i < count(); ++i)
        extent = std::max(extent, LineExtent(item(i)->text()));
    extent_ = extent;
    updateGeometries();
    return 0;
}

void CMyListBox::updateGeometries() {
    // The base class sets the range from its own item widths, so the override has to come after
    // it. An extent of 420 in a viewport of 300 gives 0 to 120.
    QListWidget::updateGeometries();
    horizontalScrollBar()->setRange(0, std::max(0, extent_ - viewport()->width()));
}

void CMyListBox::keyPressEvent(QKeyEvent* event) {
    // Space acts as a double click on the entry.
    if (event->key() == Qt::Key_Space && currentItem()) {
        emit itemDoubleClicked(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}
