#pragma once
// CPropertyDialog: the modal tabbed dialog in which the user edits the properties of one or more objects of
// one kind. Its creator gives it the pages; the dialog lays them out in its tab control (growing, never
// shrinking), keeps the keyboard focus cycling through the tab strip, the page and its buttons, asks every
// page for its defaults on Default and to apply its values on OK. The dialog never deletes its pages.

#include "app/editing/property/CTabPage.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QTabWidget;

struct PropertyPageEntry {
    CTabPage* page = nullptr;
    std::uint32_t templateId = 0;
    std::uint32_t captionId = 0;
    void (*initialize)(CTabPage*) = nullptr;
};

class CPropertyDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1500;
    static constexpr int kTabId = 43000, kOkId = 43001, kCancelId = 43002, kDefaultId = 43003;
    static constexpr std::uint32_t kBarcodePageTemplate = 1802;
    static constexpr std::uint32_t kFontPageTemplate = 2002;

    explicit CPropertyDialog(QWidget* owner = nullptr);
    ~CPropertyDialog() override;

    std::int32_t singleObject = 1;
    std::int32_t defaultsMode = 0;
    std::vector<PropertyPageEntry> pages;
    // 0 text, 1 image, 2 barcode, 3 drawing, 4 frame, 5 date-time, 6 return address, 7 group.
    std::int32_t kindIndex = -1;

    void AddPage(const PropertyPageEntry& entry) { pages.push_back(entry); }
    int DoModal();

    virtual bool OnInitDialog();
    virtual bool LayoutPages();
    virtual void SetDefaults();
    virtual void OnOK();
    virtual void OnCancel();
    void OnTabSelChange();
    CTabPage* GetCurrentPage() const;
    void RemoveAllPages();

    QTabWidget* tabControl() const { return tab_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // The row holding the tab control; the default settings dialog puts its kind column before it.
    QHBoxLayout* bodyLayout() const { return body_; }
    void showEvent(QShowEvent* event) override;
    void reject() override { OnCancel(); }
    bool focusNextPrevChild(bool next) override;
    // The apply request to every page of the list, in order, even after one refused; false when one did.
    bool applyPages(const std::vector<PropertyPageEntry>& list);
    // Whether a barcode page of the list holds too long data (then the message is shown).
    bool barcodeDataTooLong(const std::vector<PropertyPageEntry>& list);

private:
    QTabWidget* tab_;
    QHBoxLayout* body_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* default_;
    bool initialized_ = false;
};
