/*
 * Keeps a separate list of pages for each kind in pagesByKind_ and copies the list of the chosen
 * kind into the base dialog's pages, which is what the base class lays out. AddDefaultSettingPages
 * fills the map, and it has to run before the first LayoutPages, since that call goes through
 * every kind once. After that a radio button click swaps the shown list through OnKindChanged.
 * OnOK works on the whole map, while Reset works only on the list being shown.
 */
#include "app/editing/property/CDefaultSettingDialog.h"

#include "Models/Common/KbxModelLog.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CTabDateDlg.h"
#include "app/editing/property/CTabFontCustomizeDlg.h"
#include "app/editing/property/CTabIllustDlg.h"
#include "app/editing/property/CTabPictureSetupDlg.h"
#include "app/editing/property/CTabSerialDlg.h"
#include "app/editing/property/CTabTextSetupDlg.h"
#include "app/editing/property/PageFactories.h"
#include "app/editing/property/PropertyText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

std::int32_t DefaultSettingsApplying = 0;

namespace {

constexpr int kKindGroup = 45110;
constexpr int kKindCount = 7;
constexpr int kResetQuestion = 15311;

} // namespace

CDefaultSettingDialog::CDefaultSettingDialog(QWidget* owner) : CPropertyDialog(owner) {
    setObjectName(propertyui::idName(kTemplateId));
    defaultsMode = 1;
    singleObject = 1;
    kindIndex = -1;
    auto* group = new QGroupBox(propertyui::text(kKindGroup), this);
    group->setObjectName(propertyui::idName(kKindGroup));
    auto* column = new QVBoxLayout(group);
    kinds_ = new QButtonGroup(this);
    // The button's id in the group is the same number as its text id, and OnKindChanged subtracts
    // kFirstKindId from it to get the kind index.
    for (int i = 0; i < kKindCount; ++i) {
        auto* radio = new QRadioButton(propertyui::text(kFirstKindId + i), group);
        radio->setObjectName(propertyui::idName(kFirstKindId + i));
        kinds_->addButton(radio, kFirstKindId + i);
        column->addWidget(radio);
    }
    column->addStretch(1);
    // Agrees with the initial kind of 0. idClicked reports user clicks only, so checking the
    // button here does not run OnKindChanged.
    kinds_->button(kFirstKindId)->setChecked(true);
    bodyLayout()->insertWidget(0, group);
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { OnKindChanged(id); });
}

// The pages are taken out of the dialog before they are deleted, so the base class is not left
// showing a deleted page. An entry whose page is null is harmless here, as deleting null does
// nothing.
CDefaultSettingDialog::~CDefaultSettingDialog() {
    RemoveAllPages();
    for (auto& [key, entries] : pagesByKind_)
        for (PropertyPageEntry& entry : entries)
            delete entry.page;
}

// Pages appear in the order they were added under a key. With a key outside 1 to 7 the result is 0
// and nothing is stored, so the page remains the caller's to delete.
int CDefaultSettingDialog::AddPage(const PropertyPageEntry& entry, std::int32_t key) {
    if (key < 1 || key > kKindCount)
        return 0;
    pagesByKind_[key].push_back(entry);
    return 1;
}

// Map keys are one above the kind index: kind 2 (barcode) reads key 3, which is kBarcodeKey.
bool CDefaultSettingDialog::layoutCurrentKind() {
    const auto found = pagesByKind_.find(kind + 1);
    if (found != pagesByKind_.end())
        pages = found->second;
    return CPropertyDialog::LayoutPages();
}

bool CDefaultSettingDialog::LayoutPages() {
    // The trial pass runs on the first call only. It stops at the first kind that fails to lay
    // out, and that failure is kept, so later calls return false without trying again.
    if (!pagesCreated_) {
        // Every kind's pages once, so that the tab control is large enough for the largest of them all.
        bool ok = true;
        for (std::int32_t key = 1; key <= kKindCount && ok; ++key) {
            const auto found = pagesByKind_.find(key);
            if (found == pagesByKind_.end())
                continue;
            pages = found->second;
            ok = CPropertyDialog::LayoutPages();
            // Each trial list is removed again before the next kind's is laid out, and the last
            // one before layoutCurrentKind puts up the real choice.
            RemoveAllPages();
        }
        pagesCreated_ = 1;
        firstLayoutFailed_ = !ok;
    }
    if (firstLayoutFailed_)
        return false;
    return layoutCurrentKind();
}

void CDefaultSettingDialog::OnKindChanged(int commandId) {
    // Must come before kind changes, because the tab index still belongs to the kind being left.
    rememberedTab_[kind + 1] = tabControl()->currentIndex();
    // For example, command 45113 gives kind 2, whose pages and remembered tab are under key 3.
    kind = commandId - kFirstKindId;
    RemoveAllPages();
    layoutCurrentKind();
    const auto remembered = rememberedTab_.find(kind + 1);
    const int tab = remembered == rememberedTab_.end() ? 0 : remembered->second;
    // A tab control without tabs reports index -1, which may have been remembered, so the index is
    // raised to 0.
    tabControl()->setCurrentIndex(std::max(0, tab));
    OnTabSelChange();
}

void CDefaultSettingDialog::OnOK() {
    kbxlog::info(u"Default Properties Settings:OK:Click");
    DefaultSettingsApplying = 1;
    // Checked before any page is applied, so barcode data that is too long keeps the dialog open
    // with no kind's defaults changed.
    const auto barcode = pagesByKind_.find(kBarcodeKey);
    if (barcode != pagesByKind_.end() && barcodeDataTooLong(barcode->second)) {
        DefaultSettingsApplying = 0;
        return;
    }
    bool accepted = true;
    // Goes through the map and not pages, which holds the shown kind only. A kind that fails does
    // not end the loop: the others are still applied, but the dialog stays open.
    for (std::int32_t key = 1; key <= kKindCount; ++key) {
        const auto found = pagesByKind_.find(key);
        if (found != pagesByKind_.end() && !applyPages(found->second))
            accepted = false;
    }
    if (accepted)
        done(QDialog::Accepted);
    // The flag has to drop on every way out, as it is global and outlives the dialog; the early
    // return above clears it too.
    DefaultSettingsApplying = 0;
}

void CDefaultSettingDialog::OnCancel() {
    kbxlog::info(u"Default Properties Settings:Cancel:Click");
    done(QDialog::Rejected);
}

void CDefaultSettingDialog::Reset() {
    kbxlog::info(u"Default Properties Settings:Reset:Click");
    const int answer = propertyui::showMessageById(kResetQuestion, this,
                                                   propertyui::kMbOkCancel | propertyui::kMbIconQuestion);
    if (answer != propertyui::kIdOk)
        return;
    // Only the shown kind's pages get the request. The null test is needed because an entry built
    // from a factory can hold no page.
    for (const PropertyPageEntry& entry : pages)
        if (entry.page)
            entry.page->SendMessage(CTabPage::kDefaultRequest);
}

// The key given to AddPage is the kind index plus one, and the order of the calls for one key is
// the order of its tabs. The font and serial pages serve several kinds, so each gets its own
// instance with objectKind set before it is added.
void AddDefaultSettingPages(CDefaultSettingDialog& dialog) {
    const auto font = [](std::uint32_t kind) {
        auto* page = new CTabFontCustomizeDlg(nullptr, nullptr);
        page->objectKind = kind;
        return PropertyPageEntry{page, CTabFontCustomizeDlg::kTemplateId, CTabFontCustomizeDlg::kCaptionId};
    };
    const auto serial = [](std::uint32_t kind) {
        auto* page = new CTabSerialDlg(nullptr, nullptr);
        page->objectKind = kind;
        return PropertyPageEntry{page, CTabSerialDlg::kTemplateId, CTabSerialDlg::kCaptionId};
    };
    dialog.AddPage(font(CTabFontCustomizeDlg::kText), 1);
    dialog.AddPage(serial(CTabSerialDlg::kText), 1);
    dialog.AddPage(
        {new CTabTextSetupDlg(nullptr, nullptr), CTabTextSetupDlg::kTemplateId, CTabTextSetupDlg::kCaptionId},
        1);
    dialog.AddPage(
        {new CBarcodeEditDlg(nullptr, nullptr), CBarcodeEditDlg::kTemplateId, CBarcodeEditDlg::kCaptionId},
        3);
    dialog.AddPage(font(CTabFontCustomizeDlg::kBarcode), 3);
    dialog.AddPage(serial(CTabSerialDlg::kBarcode), 3);
    const propertyui::PageFactories& made = propertyui::pageFactories();
    // The pages made above this library are the dialog's to delete, as the others.
    const auto madePage = [](std::unique_ptr<CTabPage> page) {
        // The id is read from the page's object name, so this must happen before release() empties
        // the pointer. A null page, or a name that is not a number, gives id 0.
        const std::uint32_t id = page ? page->objectName().toUInt() : 0;
        return PropertyPageEntry{page.release(), id, 15000};
    };
    // The factories are optional: when one is not set, its kind simply goes without that page.
    if (made.pictureSource)
        dialog.AddPage(madePage(made.pictureSource(nullptr, nullptr)), 2);
    dialog.AddPage({new CTabPictureSetupDlg(nullptr, nullptr), CTabPictureSetupDlg::kTemplateId,
                    CTabPictureSetupDlg::kCaptionId},
                   2);
    dialog.AddPage(
        {new CTabIllustDlg(nullptr, nullptr), CTabIllustDlg::kTemplateId, CTabIllustDlg::kCaptionId}, 4);
    if (made.frame)
        dialog.AddPage(madePage(made.frame(nullptr, nullptr)), 5);
    dialog.AddPage({new CTabDateDlg(nullptr, nullptr), CTabDateDlg::kTemplateId, CTabDateDlg::kCaptionId}, 6);
    dialog.AddPage(font(CTabFontCustomizeDlg::kDateTime), 6);
    if (made.returnAddress)
        dialog.AddPage(madePage(made.returnAddress(nullptr, nullptr, false)), 7);
}
