/*
 * Lays a second table over its grid's column 0 and holds it there. attachTo makes it a sibling of
 * the grid, and setGrid installs the event filters and scroll bar connections that later lead to
 * place (position and size) and keepLevel (vertical scrolling). Wheel turns are passed to the
 * grid, so scrolling starts there and comes back through keepLevel.
 */
#include "CMiniGridRowHeader.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

CMiniGridRowHeader::CMiniGridRowHeader(QWidget* parent) : QTableView(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // It keeps no selection of its own, and the keyboard stays with the grid.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void CMiniGridRowHeader::setGrid(QTableView* grid) {
    if (grid_)
        grid_->removeEventFilter(this);
    grid_ = grid;
    if (!grid)
        return;
    setFont(grid->font());
    // keepLevel copies a pixel position, so the rows must be equally high: with 20-pixel rows,
    // position 100 puts row 5 at the top of both lists.
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &CMiniGridRowHeader::keepLevel);
    connect(grid->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CMiniGridRowHeader::keepLevel);
    place();
}

void CMiniGridRowHeader::attachTo(QTableView* grid, int controlId, int width) {
    setParent(grid->parentWidget());
    setObjectName(QString::number(controlId));
    // The height 0 is provisional: place keeps the current width but takes the height from the
    // grid, so the width must be set before setGrid calls it.
    resize(width, 0);
    setGrid(grid);
    SetupColumns(width);
    fixGridColumn();
    place();
    // setParent hides a widget. For a grid that is already visible no Show event will follow, so
    // the row header is shown here; otherwise eventFilter shows it together with the grid.
    if (grid->isVisible())
        show();
}

void CMiniGridRowHeader::fixGridColumn() {
    // Section 0 exists only once the grid's model has a column; QHeaderView's calls for a single
    // section need it.
    if (!grid_ || !grid_->model() || grid_->model()->columnCount() < 1)
        return;
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid_->horizontalHeader()->resizeSection(0, width());
}

void CMiniGridRowHeader::SetupColumns(int /*width*/) {}

void CMiniGridRowHeader::OnCellClick(Qt::KeyboardModifiers /*flags*/, int /*x*/, int /*y*/) {}

void CMiniGridRowHeader::place() {
    if (!grid_)
        return;
    const QRect viewport = grid_->viewport()->geometry();
    const int headerHeight = grid_->horizontalHeader()->isVisible() ? grid_->horizontalHeader()->height() : 0;
    horizontalHeader()->setFixedHeight(headerHeight);
    horizontalHeader()->setVisible(headerHeight > 0);
    // The viewport's geometry is relative to the grid, and adding the grid's position gives the
    // parent's coordinates, which a sibling shares. Grid at (10, 20), viewport at (1, 25) and 200
    // high, header 24 high: the row header goes to (11, 21) with height 224.
    const QPoint topLeft = grid_->pos() + QPoint(viewport.left(), viewport.top() - headerHeight);
    setGeometry(QRect(topLeft, QSize(width(), headerHeight + viewport.height())));
    raise();
    keepLevel();
}

void CMiniGridRowHeader::keepLevel() {
    if (!grid_)
        return;
    // Both lists scroll by pixels with equal row heights: equal positions show the same rows. The row
    // header's range is brought up to date first, or the value would be cut to a stale maximum.
    updateGeometries();
    QScrollBar* own = verticalScrollBar();
    const int wanted = grid_->verticalScrollBar()->value();
    // The own range can still end short of the grid's position, for instance while this list has
    // fewer rows. setValue cuts to the maximum: a wanted 300 with a maximum of 250 would leave the
    // lists 50 pixels apart.
    if (own->maximum() < wanted)
        own->setMaximum(wanted);
    own->setValue(wanted);
}

bool CMiniGridRowHeader::eventFilter(QObject* watched, QEvent* event) {
    if (grid_ && watched == grid_) {
        switch (event->type()) {
        case QEvent::Show:
            show();
            place();
            break;
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            place();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    } else if (grid_ && watched == grid_->viewport()) {
        // A repaint of the grid's rows repaints the row header too, so changes in the data they
        // share show up in both.
        if (event->type() == QEvent::Paint)
            viewport()->update();
        else if (event->type() == QEvent::Resize)
            place();
    }
    return QTableView::eventFilter(watched, event);
}

void CMiniGridRowHeader::paintEvent(QPaintEvent* event) {
    if (refreshNeeded_) {
        // Cleared before the call, so a request made during Refresh survives until the next paint.
        // Several requests between two paints cost one Refresh.
        refreshNeeded_ = false;
        Refresh();
    }
    QTableView::paintEvent(event);
}

// The base class is not called, so QTableView's own handling of a press does not run; a click does
// only what OnCellClick does, and the focus then goes to the grid.
void CMiniGridRowHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        OnCellClick(event->modifiers(), at.x(), at.y());
    }
    if (grid_)
        grid_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CMiniGridRowHeader::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void CMiniGridRowHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click toggles again, as a second press does.
    mousePressEvent(event);
}

void CMiniGridRowHeader::wheelEvent(QWheelEvent* event) {
    // The grid scrolls, and the row header follows it.
    if (grid_)
        QApplication::sendEvent(grid_->viewport(), event);
    else
        event->ignore();
}
