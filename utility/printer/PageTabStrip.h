#pragma once
// The tab strip of the utility window: the fading tab strip of the controls library, one item per shown
// page (at most 10), each with its page index. Choosing an item by mouse or keyboard reports the click;
// the window then shows that page.

#include "utility/controls/CMyFadeWindow.h"

#include <QStringList>

class CPageTabStrip : public CMyFadeWindow {
    Q_OBJECT
public:
    static constexpr int kControlId = 1374;

    explicit CPageTabStrip(QWidget* parent = nullptr);

    // The strip width at which every caption shows whole on its tab (the tabs share the width evenly).
    static int WidthFor(const QStringList& captions);

    // The page index and caption of an item, in strip order.
    int itemId(int item) const;
    QString itemCaption(int item) const;
};
