#pragma once
// The dot editor of one character: a grid of 16 x 28 dots with the character area framed in red (12 x 24
// or 8 x 16 dots in the middle), drawn with the left button, erased with the right one, and moved over with
// the keys (Space sets, Delete clears the focus dot). One step of undo. Every change is reported to the
// owner, which enables its buttons from it.

#include "CodePageGridView.h"

#include <cstdint>
#include <functional>
#include <vector>

class CCharacterView : public CCodePageGridView {
public:
    static constexpr int kColumns = 16, kRows = 28;

    explicit CCharacterView(QWidget* parent = nullptr);

    // 0: 12 x 24, any other value 8 x 16.
    int SetDisplayForm(int form);
    int displayForm() const { return form_; }
    // Loads a character (48 or 16 bytes, bit 0 the leftmost dot): keep 0 replaces the dots, else adds them.
    void Set_Pointarray_FromData(const std::uint8_t* data, int length, int keep);
    // Without a buffer: size becomes the data size; with one: size bytes cleared, then the character.
    void Get_CharViewData(std::uint8_t* buffer, int& size) const;
    void OnBtnClear();
    void Clear();
    void Undo();
    void Memory();
    // 0 up, 1 down, 2 left, 3 right.
    void Move(int direction);
    int Is_Empty() const;
    int Is_MemoryEmpty() const { return memory_.empty() ? 1 : 0; }

    int dot(int row, int column) const { return points_[std::size_t(row)][std::size_t(column)]; }
    int focusColumn() const { return focusColumn_; }
    int focusRow() const { return focusRow_; }
    // The dot under a point of the view (clamped onto the grid).
    QPoint cellAt(QPoint point) const;
    QRect cellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using Grid = std::vector<std::vector<int>>;
    QRect gridArea() const;
    int SetPrevPointArray(QPoint point, int mode);
    void SetForcusPointArray(QPoint point);
    int FillInTheGaps(QPoint point, int mode);
    int firstRow() const { return form_ == 0 ? 2 : 6; }
    int firstColumn() const { return form_ == 0 ? 2 : 4; }
    int dataSize() const { return form_ == 0 ? 48 : 16; }

    Grid points_;
    Grid memory_;
    int leftDrag_ = 0, rightDrag_ = 0;
    int focusColumn_ = 2, focusRow_ = 2;
    QPoint previous_{-1, -1};
    int form_ = 1;
};
