#pragma once
// CDatabaseColumnHeader: the database grid's column header. A click on a column asks the grid to sort; a
// press moved 3 pixels away begins dragging the column's field (not on a column divider, which resizes).

#include <QHeaderView>

class CDatabaseColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kDragDistance = 3;

    explicit CDatabaseColumnHeader(QWidget* parent = nullptr);

    QPoint pressPoint() const { return pressPoint_; }

signals:
    // The column's field is being dragged (the grid starts the drag).
    void fieldDragBegin(int column);
    void columnClicked(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onDivider(const QPoint& at) const;

    QPoint pressPoint_;
    int pressed_ = -1;
    bool dragged_ = false;
};
