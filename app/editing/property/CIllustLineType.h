#pragma once
// CIllustLineType: the line-type list of the drawing page; each of its four items is drawn as a sample line
// (solid, dotted, double, dashed) in place of a text.

#include <QComboBox>
#include <QLine>
#include <QRect>

#include <vector>

class CIllustLineType : public QComboBox {
    Q_OBJECT
public:
    struct Sample {
        Qt::PenStyle style = Qt::SolidLine;
        std::vector<QLine> lines;
    };
    static constexpr QRgb kHighlight = 0xFF3399FF; // RGB(51, 153, 255)

    explicit CIllustLineType(QWidget* parent = nullptr);
    ~CIllustLineType() override;

    // The pen and lines of item i in the item rectangle r: 5 units in from either side, at the vertical
    // middle; the double line one unit above and two below it.
    static Sample sampleOf(int item, const QRect& r);
    // Paints an item: white, or the highlight when selected, or the window colour when disabled.
    static void DrawItem(QPainter& painter, int item, const QRect& r, bool selected, bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
};
