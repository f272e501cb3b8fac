#pragma once
// The utility's main window: a tab strip over a rounded balloon frame that holds one page at a time, the
// printer's status routed to the Information page, and the command system switched while it is open.

#include "PageTabStrip.h"
#include "PageTable.h"
#include "UtilityPage.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>

class CMainApp;
class QPainter;

class CPrinterUtilityDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 102;
    static constexpr int kCancelResult = 2;

    explicit CPrinterUtilityDlg(QWidget* parent = nullptr);
    ~CPrinterUtilityDlg() override;

    CMainApp* mainApp = nullptr;

    // The initialisation, then the modal run: 0 when the initialisation failed (its message was shown).
    int DoModal();
    // false when the initialisation failed; its message was shown.
    bool OnInitDialog();
    void Show_or_DontShow_Window(int pageIndex);
    void Centering_DontShow_Window(CUtilityPage& page);
    void OnClose();
    // Registers the status callback in printer mode; a failure ends the window after its message.
    void RegisterStatusCallback();
    bool statusCallbackRegistered() const { return callbackRegistered_; }

    int startPage() const { return startPage_; }
    int currentPage() const { return currentPage_; }
    CUtilityPage* page(int index) const { return pages_[static_cast<std::size_t>(index)].get(); }
    CPageTabStrip* tabStrip() const { return tabStrip_; }
    // The window's own drawing (background and balloon) into an image of its client size.
    QImage renderBackground() const;

    // Delivered on the window's thread for each automatic status.
    void OnStatusNotify(std::uint32_t status);
    static void PostStatus(void* window, std::uint32_t status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void reject() override;

private:
    void paintBackground(QPainter& painter) const;
    bool fail(int code);
    void createTabButtons();

    std::array<std::unique_ptr<CUtilityPage>, kPageCount> pages_;
    QPointer<CPageTabStrip> tabStrip_;
    int startPage_ = -1;
    int currentPage_ = -1;
    bool closed_ = false;
    bool callbackRegistered_ = false;
};

// The balloon: a rounded rectangle whose top edge carries an arrow at arrowX (-1: none), filled and
// outlined (pen may be null).
void MyDrawArrowBalloonRect(QPainter& painter, const QBrush& fill, const QPen* outline, float x, float y,
                            float w, float h, float radius, float arrowX, float arrowHeight);
bool MyInitGdiplus();
void MyExitGdiplus();
