#pragma once
// The byte grid of the hex editor: a buffer of fixed capacity shown as two-digit cells, sixteen to a line,
// edited on its own copy with hex digits (insert and overwrite), deletion, caret moves, selection, clipboard
// and a 32-step undo. The owner hears of every change through WM_HEXEDIT_CHANGE.

#include <QWidget>

#include <cstdint>
#include <vector>

class CMyCtrlHexEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopy = 36, kCut = 37, kPaste = 38, kDelete = 4096;

    explicit CMyCtrlHexEdit(QWidget* parent = nullptr);

    // 0, or 1 when the copy or the undo ring cannot be had (a negative or impossible size included).
    int Init_Buffer(int capacity, int length, const std::uint8_t* data);
    int Edit(int operation);
    void UndoRecord(int kind);
    void UndoRedo(int direction);
    int Get_PointIndex(QPoint point) const;
    void Update_Caret();
    void Notify_Change();

    const std::uint8_t* data() const { return m_data.data(); }
    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    int caret() const { return m_caret; }
    int selection() const { return m_selection; }
    bool insertMode() const { return m_insert; }
    bool digitPending() const { return m_digitPending; }
    int rowHeight() const { return m_rowH; }
    int columnWidth() const { return m_colW; }
    QRect caretRect() const { return m_caretRect; }
    QRect cellRect(int index) const;

signals:
    void WM_HEXEDIT_CHANGE(int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Record {
        int length = 0, caret = 0, selection = 0;
        std::vector<std::uint8_t> bytes;
    };
    static constexpr int kRecords = 33;

    bool range(int& first, int& count) const;
    void insertAt(int at, std::uint8_t value);
    void removeAt(int at, int count);
    int hexDigit(const QKeyEvent* event) const;
    void followMouse(QPoint point);

    int m_rowH = 13, m_colW = 21;
    bool m_insert = true;
    int m_caret = 0;
    bool m_digitPending = false;
    int m_dragAnchor = -1;
    int m_selection = 0;
    std::vector<std::uint8_t> m_data;
    int m_length = 0, m_capacity = 0;
    QRect m_caretRect;
    bool m_caretShown = false;
    int m_undoCount = 0, m_undoPosition = 0;
    std::vector<Record> m_undo;
};

// x scaled from 96 dpi to the screen's resolution (never below 96).
int ScaleByScreenDpi(int x);
// Each of red, green and blue as a weighed percent of a and the rest of b.
QColor MixColorPercent(QColor a, QColor b, int percent);
