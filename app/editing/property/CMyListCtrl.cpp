/*
 * Shows a list whose rows have an image at the left and one line of text beside it. addItem stores
 * the image as a pixmap under the decoration role, and the delegate reads that back along with the
 * text, also accepting a QIcon for items made in other ways.
 */
#include "app/editing/property/CMyListCtrl.h"

#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class ImageTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        // An item made with a QIcon shows that icon at the list's icon size.
        const QVariant decoration = index.data(Qt::DecorationRole);
        // Without any decoration the icon is empty and so is its pixmap; then no image is drawn
        // and the text starts at the left edge.
        const QPixmap image = decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull()
                                  ? decoration.value<QPixmap>()
                                  : decoration.value<QIcon>().pixmap(option.decorationSize);
        if (!image.isNull())
            painter->drawPixmap(option.rect.topLeft(), image);
        // In a row 100 wide with an image 16 wide, the text gets 100 - 16 - 4 = 80. If the image
        // leaves no width, the rectangle is invalid and the text is left out.
        QRect label = option.rect.adjusted(image.isNull() ? 0 : image.width(), 0, -4, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (label.isValid() && !text.isEmpty()) {
            painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            // The text is shortened beforehand because drawText does not add an ellipsis itself.
            const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, label.width());
            painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        }
        painter->restore();
    }
};

} // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ImageTextDelegate(this));
}

// This name hides QListWidget's own addItem overloads for calls made on a CMyListCtrl. The item is
// appended by its constructor and belongs to the list.
int CMyListCtrl::addItem(const QPixmap& image, const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    item->setData(Qt::DecorationRole, image);
    return row(item);
}
