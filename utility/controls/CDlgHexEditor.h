#pragma once
// The modal byte editor: the hex grid over a caller's buffer, with an offset column, a column heading, the
// byte count and OK/Cancel, placed below or above an anchor rectangle and dragged by any point of its
// surface. Only OK writes back, and never beyond the caller's capacity.

#include "CMyCtrlHexEdit.h"
#include "CMyDibSection2.h"

#include <QDialog>
#include <QRect>

class QPushButton;

// Where the editor's outer frame goes: below (1) or above (2) the anchor, 8 pixels from it, its left edge the
// grid's left inset left of the anchor's; then into the work area (an invalid one: anywhere).
QRect PlaceHexEditorFrame(const QRect& frame, const QRect& anchor, int gridLeft, int placement,
                          const QRect& work);

class CDlgHexEditor : public QDialog {
    Q_OBJECT
public:
    explicit CDlgHexEditor(QWidget* parent = nullptr);

    // The modal result (QDialog::Accepted for OK); on OK length and anchor (screen coordinates) are set.
    int Exec_Modal(std::uint8_t* buffer, int capacity, int& length, QRect& anchor, int placement);
    // Lays the dialog out for the stored values; false when the grid could not be made.
    bool OnInitDialog();

    CMyCtrlHexEdit* grid() const { return m_grid; }
    QRect gridRect() const { return m_gridRect; }
    QRect sizeTextRect() const { return m_sizeTextRect; }

    std::uint8_t* buffer = nullptr;
    int capacity = 0;
    int length = 0;
    QRect anchor;
    int placement = 0;
    CMyDibSection2 corner;

public slots:
    void accept() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Moves the window by the frame of m_placedFrame to its place at the anchor.
    void place();

    CMyCtrlHexEdit* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QRect m_gridRect, m_sizeTextRect;
    int m_rowH = 13, m_colW = 21;
    QPoint m_dragFrom;
    QMargins m_placedFrame; // the frame the window was last placed by
    bool m_dragged = false; // the user's place stays
};
