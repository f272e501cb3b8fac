#pragma once
// The tab control that hosts the sheets of the Information, Memory Switch, NV image and code page pages:
// its header band is painted in the highlight colour around the tabs, and Enter in any of its windows is
// kept from closing the page (except in a combo box whose list is open).

#include <QTabWidget>

class CMyTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);
    ~CMyTabCtrl() override;

    // The header band: from the top down to 2 pixels below the tabs, over the whole width.
    QRect headerBand() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
