#pragma once
// What the main window needs of a page: its application core, creation from its dialog id as a hidden
// child, the first-display work and the status notification. A page whose own class is not written yet
// stays an empty page of its template's size.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CMainApp;

class CUtilityPage : public QWidget {
    Q_OBJECT
public:
    explicit CUtilityPage(int pageIndex);
    ~CUtilityPage() override;

    CMainApp* mainApp = nullptr;
    int firstDisplay = 0;
    int result = 0; // read by the main window after creating the page

    int pageIndex() const { return pageIndex_; }
    int dialogId() const { return dialogId_; }
    // Builds the page as a hidden child of parent; false when it cannot.
    virtual bool Create(int dialogId, QWidget* parent);
    bool created() const { return created_; }
    // Destroys what Create built; the object stays.
    virtual void DestroyWindow();

    virtual void Init_DispFunc() {}
    virtual int Init_DispFunc_LoadImage() { return 0; }
    virtual int Update_StatusThread(std::uint32_t status);
    // Tab and Shift+Tab coming into the page from outside it: true when handled.
    virtual bool PreTranslateTab(bool backwards);
    // The page's controls that Tab stops at, in Tab order.
    std::vector<QWidget*> TabStops() const;

private:
    int pageIndex_;
    int dialogId_ = -1;
    bool created_ = false;
    std::uint32_t lastStatus_ = 0xFFFFFFFFu;
};

// The page object of an index (an empty page until the page's own class exists).
std::unique_ptr<CUtilityPage> CreatePageObject(int pageIndex);
