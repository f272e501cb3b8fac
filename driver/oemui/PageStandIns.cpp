// Plain pages in place of the Document Settings, Font and Watermark pages: each shows its title.
#include "DocPageState.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Lives on the heap and ends through Release; the private destructor stops anyone else from
// deleting it or making one on the stack.
class TitlePage final : public IPropSheetPage {
public:
    TitlePage(QWidget* parent, const PROPSHEETPAGEW* page) : widget_(new QWidget(parent)) {
        // The template id in decimal becomes the object name, by which the page's widget can be
        // found.
        widget_->setObjectName(QString::number(page->templateId));
        auto* layout = new QVBoxLayout(widget_);
        layout->addWidget(new QLabel(page->pszTitle ? QString::fromUtf16(page->pszTitle) : QString()));
        // The stretch takes the spare height and keeps the title at the top.
        layout->addStretch();
    }
    QWidget* Widget() override { return widget_; }
    BOOL OnSetActive() override { return TRUE; }
    BOOL OnKillActive() override { return TRUE; }
    LONG OnApply() override { return PSNRET_NOERROR; }
    void OnReset() override {}
    // Deletes the page object alone; the widget is left to its Qt parent.
    void Release() override { delete this; }

private:
    ~TitlePage() = default;
    QWidget* widget_;
};

} // namespace

IPropSheetPage* CallBackFormatProc(IPropSheetSite*, QWidget* parent, const PROPSHEETPAGEW* page) {
    return page ? new TitlePage(parent, page) : nullptr;
}

IPropSheetPage* CallBackFontProc(IPropSheetSite*, QWidget* parent, const PROPSHEETPAGEW* page) {
    return page ? new TitlePage(parent, page) : nullptr;
}

IPropSheetPage* CallBackWMProc(IPropSheetSite*, QWidget* parent, const PROPSHEETPAGEW* page) {
    return page ? new TitlePage(parent, page) : nullptr;
}
