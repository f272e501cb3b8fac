#pragma once
// CRulerView: one of the two thin scales along the top and the left edge of the label view, in millimetres or
// inches, whose zero sits at the top-left corner of the view's canvas. The view writes its zoom, unit, scroll
// position and canvas origin into it; the ruler only paints.

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <vector>

struct RulerTickScale {
    float pixelsPerUnit = 0;
    float step = 0;        // units per tick
    int halfTickEvery = 0; // ticks
    int labelEvery = 0;    // ticks
};

// One tick of a ruler: its place along the axis, where it starts across the ruler (it runs to the far edge),
// and the number written beside a long tick.
struct RulerTick {
    enum Kind { Short, Half, Long };
    int position = 0;
    int start = 0;
    Kind kind = Short;
    float value = 0;
};

class CRulerView : public QWidget {
public:
    static constexpr int kHorizontal = 1;
    static constexpr int kVertical = 2;

    explicit CRulerView(QWidget* parent = nullptr);
    ~CRulerView() override;

    std::int32_t m_nOrigin = 0;
    std::int32_t m_nScrollPos = 0;
    std::int32_t m_bInch = 0;
    std::int32_t m_nOrientation = kHorizontal;
    float m_fZoom = 1.0f;

    RulerTickScale GetTickScale() const;
    static RulerTickScale tickScale(float zoom, bool inch);
    // The ticks a ruler of this client size draws: from the scale's zero to the far edge.
    std::vector<RulerTick> ticks(int width, int height) const;
    // Stores the state the view hands over; true (and repainted) when any of it changed.
    bool setState(float zoom, int origin, int scroll, int inch, int orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
};
