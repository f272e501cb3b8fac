/*
 * Lets the language sub-page run inside the Font page by giving it a host that turns its calls
 * into two callbacks. Sheet changes go to one and preview updates to the other; the remaining host
 * calls do nothing or report success. The page is created and initialised in one call, and saved
 * later through a plain widget pointer.
 */
#include "FontLanguagePage.h"

#include "CDlgLanguage.h"

#include <utility>

namespace {

// The Font page as the sub-page's host: it has no presets, no tree rows and no option tabs of its own.
class FontPageHost : public QObject, public DocSubPageHost {
public:
    FontPageHost(QObject* owner, std::function<void()> changed, std::function<int()> preview)
        : QObject(owner), changed_(std::move(changed)), preview_(std::move(preview)) {}
    void PresetCustom() override {}
    int UpdatePreview() override { return preview_ ? preview_() : kUiOk; }
    int UpdateTreeView() override { return kUiOk; }
    int OptionTabChanged(int) override { return kUiOk; }
    void SheetChanged() override {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
    std::function<int()> preview_;
};

} // namespace

QWidget* CreateFontLanguagePage(QWidget* parent, DocPageState* state, std::function<void()> changed,
                                std::function<int()> preview) {
    // The host is a QObject child of parent, so Qt deletes it with that widget.
    auto* host = new FontPageHost(parent, std::move(changed), std::move(preview));
    auto* page = new CDlgLanguage(parent, host, state);
    page->onInitDialog();
    return page;
}

void SaveFontLanguagePage(QWidget* page) {
    // A null pointer or another kind of widget fails the cast and nothing is saved.
    if (auto* language = dynamic_cast<CDlgLanguage*>(page))
        language->Save_UISetting();
}
