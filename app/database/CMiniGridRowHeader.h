#pragma once
// CMiniGridRowHeader: base of the row headers, a second list that lies over its grid's column 0 (a sibling
// of the grid) with one short row per grid row. It follows the grid's place and size, scrolls with it rather
// than being redrawn, and never shows scroll bars.

#include <QPointer>
#include <QTableView>

class CMiniGridRowHeader : public QTableView {
    Q_OBJECT
public:
    explicit CMiniGridRowHeader(QWidget* parent = nullptr);

    QTableView* grid() const { return grid_; }
    // Makes this the grid's row header: a sibling of the grid with the control id and width, its columns set
    // up, the grid's column 0 fixed to its width, placed over it.
    void attachTo(QTableView* grid, int controlId, int width);
    // Gives the grid's column 0 the row header's width, fixed (again after the grid's columns changed).
    void fixGridColumn();
    // Accompanies grid from now on: takes its font and row height, places itself and keeps level with it.
    void setGrid(QTableView* grid);

    virtual void RequestRefresh() { refreshNeeded_ = true; }
    virtual void SetupColumns(int width);
    // Whether the row header is a virtual list.
    virtual bool IsOwnerData() const { return false; }
    virtual void Refresh() {}
    // A left-button press at (x, y) of the list's viewport.
    virtual void OnCellClick(Qt::KeyboardModifiers flags, int x, int y);

    // Over the grid's client area: the grid's header row and rows, the row header's own width.
    void place();
    // Scrolls vertically to the grid's position.
    void keepLevel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<QTableView> grid_;
    bool refreshNeeded_ = false;
};
