#pragma once
// The bar of the NV image and code page pages that shows how much of the printer's user memory is used:
// the free and used colours are columns of picture 206 of the resource library. The owner sets used and
// total (the same unit) and repaints.

#include <QWidget>

class CMemoryIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CMemoryIndicator(QWidget* parent = nullptr);

    // The width of the used part for an inside of that width (0 when total is 0).
    static int UsedWidth(int used, int total, int insideWidth);

    int used = 0;
    int total = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
