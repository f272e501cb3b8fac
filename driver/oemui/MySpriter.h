#pragma once
// The splitter bar between a document page's preview (above) and its settings tree (below). Dragging it
// reports the bar's new top-left to the page (WM_SPRITER_MOVE), which moves it with Move_Position.

#include <QWidget>

#include <functional>

class CMySpriter : public QWidget {
public:
    static constexpr unsigned WM_SPRITER_MOVE = 1632;
    static constexpr int kPreviewId = 1047;
    static constexpr int kTreeId = 1050;

    explicit CMySpriter(QWidget* parent = nullptr);
    ~CMySpriter() override;

    // Puts the bar's top at y (kept 32 pixels inside the preview's top and the tree's bottom) and makes the
    // preview end at the bar and the tree start below it.
    void Move_Position(QWidget* page, int id, int y);

    // WM_SPRITER_MOVE: wParam low word x, high word y in the page's client coordinates.
    std::function<void(unsigned wParam)> onMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint m_ptGrip;
    bool m_captured = false;
};
