/*
 * Shows a list of icons through a delegate that paints the background and the icon itself. addIcon
 * stores the icon under the decoration role, and the delegate reads it back from there.
 */
#include "app/editing/property/CMyListBox.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class IconItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        QRect fill = option.rect;
        fill.setBottom(fill.bottom() + 5);
        painter->save();
        // The fill is 5 pixels taller than the item, and the clip cuts it back to the item's own
        // rectangle so that it does not cover the next one.
        painter->setClipRect(option.rect);
        painter->fillRect(fill, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->restore();
        if (!index.isValid())
            return;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // For an item 40 high this gives an area 38 high that starts 3 below the top.
        const QRect target(option.rect.left(), option.rect.top() + 3, option.rect.width(),
                           option.rect.height() - 2);
        icon.paint(painter, target);
    }
};

} // namespace

CMyListBox::CMyListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IconItemDelegate(this));
}

int CMyListBox::addIcon(const QIcon& icon) {
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::DecorationRole, icon);
    return row(item);
}
