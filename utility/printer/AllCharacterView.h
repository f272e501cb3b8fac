#pragma once
// The grid of all 224 characters of the selected code page (codes 0x20 to 0xFF, 16 columns of 14 rows)
// drawn from its dot image; the user picks a cell with the mouse or the arrow keys, and the cell under the
// pointer shows three times larger in a balloon. An international page has only its 12 cells white.

#include "CodePageGridView.h"

#include <cstdint>
#include <functional>

class CAllCharacterView : public CCodePageGridView {
public:
    explicit CAllCharacterView(QWidget* parent = nullptr);

    void Set_CharType(int type, const std::uint8_t* image, int length);
    void Set_DrawImageRect(const QRect& rect);
    void Get_Pos(int& column, int& row) const;
    int Is_CurrentPos_EnableCel() const;
    // The character under the pointer for the balloon: the page fills buffer (48 bytes) for (column, row)
    // and gives its width and height in dots, or false when it has none.
    std::function<bool(int column, int row, std::uint8_t* buffer, int& width, int& height)> zoomCharacter;

    void resetHover();
    QPoint hoverCell() const { return hover_; }
    // The cell under a point of the view.
    QPoint cellAt(QPoint point) const;
    QRect cellRect(int column, int row) const;
    // Where the balloon of the hover cell goes (left, top) and whether it lies above the cell.
    QRect balloonRect(bool* above = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Set_PosFromPoint(QPoint point);

    int leftDrag_ = 0, rightDrag_ = 0;
    int column_ = 0, row_ = 0;
    QPoint hover_{-1, -1};
    int type_ = 0;
    const std::uint8_t* image_ = nullptr;
    int length_ = 0;
    QRect imageRect_;
};
