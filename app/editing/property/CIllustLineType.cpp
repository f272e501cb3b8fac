/*
 * Draws line samples in a combo box, both in the drop-down list and in the closed field. The
 * delegate and paintEvent both end in DrawItem, which takes its geometry and pen style from
 * sampleOf, so an item looks the same in either place. The item's index alone decides the sample;
 * no item text is used.
 */
#include "app/editing/property/CIllustLineType.h"

#include "Models/Common/KbxModelLog.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

class LineTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CIllustLineType::DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected,
                                  option.state & QStyle::State_Enabled);
    }
    // A row is at least 18 high, which leaves room for the double line: in a row from y 0 to 18
    // its strokes lie at 8 and 11.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), 18));
        return s;
    }
};

} // namespace

CIllustLineType::CIllustLineType(QWidget* parent) : QComboBox(parent) {
    kbxlog::debug(u"Drawing Object Property:Setting:Line Type:Construct");
    setItemDelegate(new LineTypeDelegate(this));
}

CIllustLineType::~CIllustLineType() {
    kbxlog::debug(u"Drawing Object Property:Setting:Line Type:Destroy");
}

// Any item other than 1, 2 or 3 gives a single solid line. For a rectangle at 0,0 of 100 by 18,
// the line runs from x 5 to x 95 at y 9.
CIllustLineType::Sample CIllustLineType::sampleOf(int item, const QRect& r) {
    Sample s;
    s.style = item == 1 ? Qt::DotLine : item == 3 ? Qt::DashLine : Qt::SolidLine;
    // Win32 rectangles end one past their last pixel.
    const int top = r.top(), bottom = r.top() + r.height();
    const int left = r.left() + 5, right = r.left() + r.width() - 5;
    const int middle = top + (bottom - top) / 2;
    if (item == 2) {
        s.lines.emplace_back(left, middle - 1, right, middle - 1);
        s.lines.emplace_back(left, middle + 2, right, middle + 2);
    } else {
        s.lines.emplace_back(left, middle, right, middle);
    }
    return s;
}

void CIllustLineType::DrawItem(QPainter& painter, int item, const QRect& r, bool selected, bool enabled) {
    // A combo box with no current item passes -1, and then nothing is painted, not even the
    // background.
    if (item < 0)
        return;
    // The view uses one painter for all its rows, so the pen set here must not carry over to the
    // next one.
    painter.save();
    if (!enabled)
        painter.fillRect(r, painter.background());
    else
        painter.fillRect(r, selected ? QColor::fromRgb(kHighlight) : QColor(Qt::white));
    const Sample s = sampleOf(item, r);
    QPen pen(Qt::black, 1, s.style);
    painter.setPen(pen);
    for (const QLine& line : s.lines)
        painter.drawLine(line);
    painter.restore();
}

void CIllustLineType::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    // This draws the frame and arrow but not the label; the sample is then painted into the edit
    // field's rectangle in its place. It is drawn as not selected, so the closed box stays white
    // while enabled.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, currentIndex(), field, false, isEnabled());
}
