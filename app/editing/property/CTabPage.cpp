/*
 * Connects a property page to its host dialog. SendMessage turns the dialog's numbers into calls
 * of the virtual request handlers and hands their answer back unchanged. initializeOnce lets the
 * subclass fill the page on the first call, and endHost closes the nearest dialog above it.
 */
#include "app/editing/property/CTabPage.h"

#include "app/editing/property/PropertyText.h"

#include <QDialog>

#include <algorithm>

CTabPage::CTabPage(QWidget* parent) : QWidget(parent) {}

int CTabPage::SendMessage(int message) {
    if (message == kDefaultRequest)
        return OnDefaultRequest();
    if (message == kApplyRequest)
        return OnApplyRequest();
    return 0;
}

// The flag is set before OnInitDialog, so a call that comes back here from inside it does not fill
// the page twice.
void CTabPage::initializeOnce() {
    if (initialized_)
        return;
    initialized_ = true;
    OnInitDialog();
    propertyui::applyTemplateTexts(this);
}

std::vector<QWidget*> CTabPage::CollectTabItems() const {
    std::vector<QWidget*> items;
    // The focus chain of the window, restricted to this page's descendants.
    QWidget* start = const_cast<CTabPage*>(this);
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (!w->isEnabled() || w->isHidden())
            continue;
        // The edit part of a combo box is the box's own stop.
        if (w->focusProxy())
            continue;
        if (std::find(items.begin(), items.end(), w) != items.end())
            break;
        // A control nested in one already listed belongs to that stop and is left out.
        bool insideItem = false;
        for (QWidget* a = w->parentWidget(); a && a != this && !insideItem; a = a->parentWidget())
            insideItem = std::find(items.begin(), items.end(), a) != items.end();
        if (!insideItem)
            items.push_back(w);
    }
    return items;
}

void CTabPage::endHost(int result) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(result);
            return;
        }
}
