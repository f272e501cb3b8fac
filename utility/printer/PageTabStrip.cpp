#include "PageTabStrip.h"

CPageTabStrip::CPageTabStrip(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("1374"));
    setDrawBase(false);
    setExpanding(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTabBar::currentChanged, this, [this](int) { emit clicked(); });
}

bool CPageTabStrip::Add_Item(const QString& name, int id) {
    if (count() >= kMaxItems)
        return false;
    const QSignalBlocker quiet(this);
    const int at = addTab(name);
    setTabData(at, id);
    return true;
}

void CPageTabStrip::Select_Item(int id) {
    const QSignalBlocker quiet(this);
    for (int i = 0; i < count(); ++i)
        if (tabData(i).toInt() == id)
            setCurrentIndex(i);
}

int CPageTabStrip::Get_SelItemId() const {
    const int i = currentIndex();
    return i < 0 ? -1 : tabData(i).toInt();
}

QRect CPageTabStrip::Get_SelItemRect() const {
    const int i = currentIndex();
    return i < 0 ? QRect() : tabRect(i);
}
