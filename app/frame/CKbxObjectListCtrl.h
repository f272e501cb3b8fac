#pragma once
// CKbxObjectListCtrl: the object pane's list. Rows are 48 pixels high with the kind icon, the default marker
// and the row text; a row dragged with the mouse is dropped before the row under the pointer (after it below
// the row's middle), shown by a dotted line, and the pane is told the move.

#include <QListWidget>

class CObjManagementPane;

class CKbxObjectListCtrl : public QListWidget {
public:
    static constexpr int kRowHeight = 48;

    CKbxObjectListCtrl(CObjManagementPane* pane, QWidget* parent);
    ~CKbxObjectListCtrl() override;

    // The drop row for a pointer at height y over row `under` (its top and bottom), or the row count when no
    // row is under it.
    static int dropRowAt(int under, int top, int bottom, int y, int count);
    // The row the dragged row ends up in for drop row d; the drag row itself means no move.
    static int targetRowOf(int drop, int drag) { return drop > drag ? drop - 1 : drop; }

    int dragRow() const { return m_nDragRow; }
    int dropRow() const { return m_nDropRow; }
    bool dragging() const { return m_bDragging != 0; }
    CObjManagementPane* pane() const { return pane_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Delete removes the selected objects, as in the view (Shift+Delete stays the Cut accelerator).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void invalidateRow(int row);

    CObjManagementPane* pane_;
    int m_nDragRow = -1;
    int m_bDragging = 0;
    int m_nDropRow = -1;
    int m_nLastToolTipRow = -1;
    int pressRow_ = -1;
    QPoint pressPoint_;
};
