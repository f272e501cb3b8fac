#include "app/editing/property/CPropertyDialog.h"

#include "Models/Common/KbxModelLog.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PropertyText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 8> kCaptions{15527, 15528, 15529, 15530, 15531, 15532, 15533, 15534};
constexpr std::array<const char16_t*, 8> kKindNames{u"Text",  u"Image",     u"Barcode",        u"Drawing",
                                                    u"Frame", u"Date-Time", u"Return-Address", u"Group"};

// Symbologies that print no readable text: the font page's format controls are off for them.
bool withoutReadableText(int symbologyIndex) {
    static constexpr int indexes[] = {11, 12, 15, 16, 17, 18, 19};
    return std::find(std::begin(indexes), std::end(indexes), symbologyIndex) != std::end(indexes);
}

void logKindButton(int kindIndex, std::u16string_view button) {
    if (kindIndex < 0 || kindIndex > 7)
        return;
    std::u16string line = u"Property:";
    line += kKindNames[std::size_t(kindIndex)];
    line += u':';
    line += button;
    line += u":Click";
    kbxlog::info(line);
}

} // namespace

CPropertyDialog::CPropertyDialog(QWidget*) : QDialog(QApplication::activeWindow()) {
    setObjectName(propertyui::idName(kTemplateId));
    setWindowTitle(propertyui::text(kTemplateId));
    setModal(true);
    tab_ = new QTabWidget(this);
    tab_->setObjectName(propertyui::idName(kTabId));
    tab_->tabBar()->setFocusPolicy(Qt::TabFocus);
    ok_ = new QPushButton(propertyui::text(kOkId), this);
    ok_->setObjectName(propertyui::idName(kOkId));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_ = new QPushButton(propertyui::text(kCancelId), this);
    cancel_->setObjectName(propertyui::idName(kCancelId));
    cancel_->setAutoDefault(false);
    default_ = new QPushButton(propertyui::text(kDefaultId), this);
    default_->setObjectName(propertyui::idName(kDefaultId));
    default_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(default_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    body_ = new QHBoxLayout;
    body_->addWidget(tab_, 1);
    layout->addLayout(body_, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(default_, &QPushButton::clicked, this, [this] { SetDefaults(); });
    connect(tab_, &QTabWidget::currentChanged, this, [this](int) {
        if (initialized_)
            OnTabSelChange();
    });
}

CPropertyDialog::~CPropertyDialog() {
    // The pages belong to the creator, which reads and deletes them after the dialog.
    RemoveAllPages();
}

int CPropertyDialog::DoModal() {
    return propertyui::runModal(*this);
}

void CPropertyDialog::showEvent(QShowEvent* event) {
    if (!initialized_) {
        initialized_ = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CPropertyDialog::OnInitDialog() {
    const bool laidOut = LayoutPages();
    if (laidOut) {
        OnTabSelChange();
        if (kindIndex >= 0 && kindIndex <= 7) {
            const int caption = kCaptions[std::size_t(kindIndex)];
            if (propertyui::hasText(caption))
                setWindowTitle(propertyui::text(caption));
            if (kindIndex == 7)
                default_->hide();
        }
        if (singleObject != 1 && defaultsMode == 0)
            default_->setEnabled(false);
    }
    if (CTabPage* page = GetCurrentPage())
        return page->SetInitialFocus();
    return true;
}

bool CPropertyDialog::LayoutPages() {
    bool result = true;
    QSize bounds(0, 0);
    for (const PropertyPageEntry& entry : pages) {
        if (!result)
            break;
        CTabPage* page = entry.page;
        if (!page)
            continue;
        const bool created = !page->initialized();
        if (!propertyui::hasText(int(entry.captionId))) {
            result = false;
            break;
        }
        tab_->addTab(page, propertyui::text(int(entry.captionId)));
        page->initializeOnce();
        if (created && entry.initialize)
            entry.initialize(page);
        bounds = bounds.expandedTo(page->sizeHint());
    }
    // Grow only: a layout with the same pages again changes nothing.
    const QSize now = tab_->minimumSize();
    tab_->setMinimumSize(now.expandedTo(bounds + QSize(20, 40)));
    // The buttons move below and beside the grown tab control at once, not at the next event.
    layout()->activate();
    return result;
}

void CPropertyDialog::RemoveAllPages() {
    for (const PropertyPageEntry& entry : pages)
        if (entry.page) {
            const int index = tab_->indexOf(entry.page);
            if (index >= 0)
                tab_->removeTab(index);
            entry.page->hide();
            entry.page->setParent(nullptr);
        }
    pages.clear();
    while (tab_->count() > 0)
        tab_->removeTab(0);
}

CTabPage* CPropertyDialog::GetCurrentPage() const {
    const int selected = tab_->currentIndex();
    if (selected < 0 || std::size_t(selected) >= pages.size())
        return nullptr;
    return pages[std::size_t(selected)].page;
}

void CPropertyDialog::OnTabSelChange() {
    // The barcode page stands before the font page, so its symbology is known when the font page is met.
    bool noReadableText = false;
    for (const PropertyPageEntry& entry : pages) {
        if (!entry.page)
            continue;
        if (entry.templateId == kBarcodePageTemplate)
            noReadableText = noReadableText || withoutReadableText(entry.page->SymbologyIndex());
        else if (entry.templateId == kFontPageTemplate)
            entry.page->EnableTextFormatControls(!noReadableText);
    }
    tab_->tabBar()->setFocus(Qt::TabFocusReason);
}

void CPropertyDialog::SetDefaults() {
    kbxlog::info(u"Property:Default:Click");
    for (const PropertyPageEntry& entry : pages)
        if (entry.page)
            entry.page->SendMessage(CTabPage::kDefaultRequest);
}

bool CPropertyDialog::barcodeDataTooLong(const std::vector<PropertyPageEntry>& list) {
    for (const PropertyPageEntry& entry : list)
        if (entry.page && entry.templateId == kBarcodePageTemplate && entry.page->IsDataTooLong()) {
            propertyui::showMessageById(propertyui::kDataTooLong, this,
                                        propertyui::kMbOk | propertyui::kMbIconWarning);
            return true;
        }
    return false;
}

bool CPropertyDialog::applyPages(const std::vector<PropertyPageEntry>& list) {
    bool accepted = true;
    for (const PropertyPageEntry& entry : list)
        if (entry.page && entry.page->SendMessage(CTabPage::kApplyRequest) == CTabPage::kRefuse)
            accepted = false;
    return accepted;
}

void CPropertyDialog::OnOK() {
    logKindButton(kindIndex, u"OK");
    if (barcodeDataTooLong(pages))
        return;
    if (!applyPages(pages))
        return;
    done(QDialog::Accepted);
}

void CPropertyDialog::OnCancel() {
    logKindButton(kindIndex, u"Cancel");
    done(QDialog::Rejected);
}

bool CPropertyDialog::focusNextPrevChild(bool next) {
    // One cycle: the tab strip, the current page's controls, then the dialog's buttons.
    std::vector<QWidget*> cycle{tab_->tabBar()};
    if (CTabPage* page = GetCurrentPage()) {
        const std::vector<QWidget*> items = page->CollectTabItems();
        cycle.insert(cycle.end(), items.begin(), items.end());
    }
    for (QWidget* button :
         {static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_), static_cast<QWidget*>(default_)})
        if (button->isVisible() && button->isEnabled())
            cycle.push_back(button);
    QWidget* focus = QApplication::focusWidget();
    auto at = cycle.end();
    for (QWidget* w = focus; w && at == cycle.end(); w = w->parentWidget())
        at = std::find(cycle.begin(), cycle.end(), w);
    if (at == cycle.end())
        return QDialog::focusNextPrevChild(next);
    const std::size_t i = std::size_t(at - cycle.begin());
    const std::size_t n = cycle.size();
    cycle[next ? (i + 1) % n : (i + n - 1) % n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
