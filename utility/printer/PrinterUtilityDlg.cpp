// Runs the utility's main window: a tab strip over a set of pages, of which the selected one is
// visible, on a painted balloon whose arrow points at the selected tab. DoModal calls
// OnInitDialog, which creates the pages the mode allows, sizes the window around them, builds the
// strip and shows the start page, and then enters the modal loop. Tab clicks go to
// Show_or_DontShow_Window, which also does a page's delayed first load. Printer status comes from
// another thread through PostStatus and is queued to OnStatusNotify for the information page.
// OnClose undoes the registrations and has to run while mainApp is alive.
#define KBX_LOG_SOURCE ".\\utility\\printer\\PrinterUtilityDlg.cpp"
#include "PrinterUtilityDlg.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PrinterUtilityApp.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

// Only its address is used: ownFileVersion asks dladdr which loaded file contains it.
extern "C" const KbxFileVersionRecord kbxFileVersion;

namespace {

constexpr QColor kGradientTop(0x1E, 0x21, 0x24);
constexpr QColor kGradientBottom(0x4C, 0x4A, 0x4F);
constexpr QColor kBalloonOutline(0x4D, 0x4D, 0x4D);
constexpr float kBalloonRadius = 8.0f;
constexpr int kInformationDisplayCaption = 192;
constexpr unsigned kMessageBoxIconError = 0x10;

// These three tables are indexed by page number, like pages_, so a new page needs an entry at the
// same place in each.
const char16_t* const kCreateTags[kPageCount] = {u"[Show Information Tab]", u"[Create Memory Switch Tab]",
                                                 u"[Create Print Job Tab]", u"[Create Test Print Tab]",
                                                 u"[Create NV Image Tab]",  u"[Create Codepage Tab]",
                                                 u"[Create Others Tab]"};
const char16_t* const kShowTags[kPageCount] = {
    u"[Show Information Tab]", u"[Show Memory Switch Tab]", u"[Show Print Job Tab]", u"[Show Test Print Tab]",
    u"[Show NV Image Tab]",    u"[Show Codepage Tab]",      u"[Show Others Tab]"};
const char16_t* const kTabLogLines[kPageCount] = {
    u"[%s] Display information tab.", u"[%s] Display Memory Switch tab.", u"[%s] Display Print Job tab.",
    u"[%s] Display Test Print tab.",  u"[%s] Display NV Image tab.",      u"[%s] Display codepage tab.",
    u"[%s] Display Others tab."};

// The version of this module's own file, as the title shows it: the file that holds its version record.
DWORD ownFileVersion() {
    Dl_info info{};
    if (!::dladdr(static_cast<const void*>(&kbxFileVersion), &info) || !info.dli_fname)
        return 0;
    const std::string path = info.dli_fname;
    const std::u16string wide(path.begin(), path.end());
    return GetFileVersion(wide.c_str());
}

} // namespace

// Fills a rounded rectangle with corner radius r and, if outline is given, strokes its edge.
// Parameter a is the x of an arrow tip standing ah above the top edge; -1 means no arrow.
void MyDrawArrowBalloonRect(QPainter& painter, const QBrush& fill, const QPen* outline, float x, float y,
                            float w, float h, float r, float a, float ah) {
    const float d = 2 * r;
    QPainterPath path;
    path.moveTo(x + r, y);
    // The arrow is left out where its tip would fall on a rounded corner. With x 4, w 100 and r 8,
    // only tips strictly between 12 and 96 are drawn.
    if (a == -1 || a <= x + r || a >= x + w - r) {
        // Stops one radius short of the corner; arcTo joins the gap with a straight line to the
        // start of its arc.
        path.lineTo(x + w - d, y);
    } else {
        // Half the width of the arrow's base: a height of 10 gives 6, so a tip at 50 stands on a
        // base from 44 to 56.
        const float t = ah * 6 / 5 * 0.5f;
        path.lineTo(a - t, y);
        path.lineTo(a, y - ah);
        path.lineTo(a + t, y);
        path.lineTo(x + w - d, y);
    }
    // Qt measures angles counter-clockwise; the figure runs clockwise on the screen.
    path.arcTo(QRectF(x + w - d, y, d, d), 90, -90);
    path.lineTo(x + w, y + h - d);
    path.arcTo(QRectF(x + w - d, y + h - d, d, d), 0, -90);
    path.lineTo(x + r, y + h);
    path.arcTo(QRectF(x, y + h - d, d, d), 270, -90);
    path.lineTo(x, y + r);
    path.arcTo(QRectF(x, y, d, d), 180, -90);
    path.closeSubpath();
    painter.fillPath(path, fill);
    if (outline)
        painter.strokePath(path, *outline);
}

bool MyInitGdiplus() {
    return true; // QPainter needs no start
}

void MyExitGdiplus() {}

// Makes all page objects, but not their windows, so that pages_ can be indexed at any time and
// created() tells whether a page is in use. The icon is a resource, so the resource module has to
// be current by now.
CPrinterUtilityDlg::CPrinterUtilityDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kDialogId));
    for (int i = 0; i < kPageCount; ++i)
        pages_[static_cast<std::size_t>(i)] = CreatePageObject(i);
    setWindowIcon(QIcon(LoadResImage(128)));
    // Qt need not clear the window before painting, as paintBackground covers it whole.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Detaches the window again for the case that OnClose never ran, as after a failed OnInitDialog; a
// status must not be posted to a dead window.
CPrinterUtilityDlg::~CPrinterUtilityDlg() {
    if (mainApp && mainApp->devInterface)
        mainApp->devInterface->SetNotifyWindow(nullptr, nullptr);
    MyExitGdiplus();
}

// The buttons stay hidden. OnInitDialog finds them by object name, reads their captions and
// deletes them once the page table has the names.
void CPrinterUtilityDlg::createTabButtons() {
    // The template's tab buttons: their captions name the pages until the strip replaces them.
    for (const PageTableRow& row : PageTable(0)) {
        auto* button = new QPushButton(LoadResString(static_cast<unsigned>(row.buttonId)), this);
        button->setObjectName(QString::number(row.buttonId));
        button->hide();
    }
}

// Shows and logs the error, and returns false so that OnInitDialog can leave with it in one
// statement.
bool CPrinterUtilityDlg::fail(int code) {
    MyMessageBoxByMode(__LINE__, this, static_cast<DWORD>(code), kMessageBoxIconError, nullptr, nullptr,
                       mainApp ? mainApp->mode : 0);
    UTL_LOG(LOG_ERROR, u"[%s] Display error message box.[res:%d]", LogPrefix(), code);
    setResult(0);
    return false;
}

// Prepares the whole window before it is shown; false means that an error was already reported.
// The order matters: pages come first because their sizes and captions decide the window's width,
// then the strip, then the start page.
bool CPrinterUtilityDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp)
        return fail(104);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Gives the cursor back on every way out, the failing ones included.
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    CMainApp& app = *mainApp;
    const ScreenScale s1 = app.screenScale();
    resize(574 * s1, 430 * s1);
    createTabButtons();
    CPrinterUtilityApp::ToDetermineWhetherXPStyle(app.visualStyles);

    // The version is packed one part per byte and the lowest byte is not shown: 0x05020100 reads
    // as 5.2.1.
    if (const DWORD v = ownFileVersion()) {
        std::u16string title;
        FormatWide(title,
                   app.mode == 1 ? u"Display Setting Utility Ver.%d.%d.%d [%s]"
                                 : u"Printer Setting Utility Ver.%d.%d.%d [%s]",
                   int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), app.displayName.c_str());
        setWindowTitle(QString::fromStdU16String(title));
    }
    if (app.devInterface)
        app.devInterface->SetNotifyWindow(this, &CPrinterUtilityDlg::PostStatus);
    MyInitGdiplus();

    // The plain description at 12 pixels is the fallback. If Segoe UI is installed, it replaces
    // the description at 11 pixels, and only then is dialogFont made. The sizes are passed as
    // negative numbers, hence the abs.
    QFont description = font();
    description.setPixelSize(std::abs(app.Get_ScrPixel(-12)));
    description.setWeight(QFont::Normal);
    app.dialogFontDescription = description;
    const QString family = QStringLiteral("Segoe UI");
    if (QFontDatabase::families().contains(family)) {
        QFont f(family);
        f.setPixelSize(std::abs(app.Get_ScrPixel(-11)));
        f.setWeight(QFont::Normal);
        app.dialogFontDescription = f;
        app.dialogFont = std::make_unique<QFont>(f);
    }

    for (int i = 0; i < kPageCount; ++i) {
        CUtilityPage& p = *pages_[static_cast<std::size_t>(i)];
        // A page the mode lacks gets no window, and its row is marked as not shown so that the
        // strip and the start page choice pass over it.
        if (!PagePresent(app.mode, i)) {
            for (PageTableRow& row : app.pageTable)
                if (row.pageIndex == i)
                    row.shown = 0;
            continue;
        }
        if (p.created())
            continue;
        // Changed before the captions are measured and copied into the page table, so the strip
        // gets this text too.
        if (app.mode == 1 && i == kPageInformation)
            if (auto* b = findChild<QPushButton*>(QStringLiteral("1161")))
                b->setText(LoadResString(kInformationDisplayCaption));
        // Needed before Create, since a page may read its scale and data from mainApp while it is
        // created, as the information page does.
        p.mainApp = mainApp;
        if (!p.Create(PageDialogId(i), this)) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.%s", LogPrefix(), kCreateTags[i]);
            return fail(104);
        }
        if (p.result != 0) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.%s", LogPrefix(), kShowTags[i]);
            return fail(p.result);
        }
        if (i != kPageTestPrint && i != kPageNvImage)
            p.move(0, 0);
    }
    // The window is as wide as its tab strip needs to show every caption whole.
    QStringList captions;
    for (const PageTableRow& row : app.pageTable)
        if (row.shown)
            if (auto* b = findChild<QPushButton*>(QString::number(row.buttonId)))
                captions << b->text();
    // The window only grows here, and before the centering below, which works from its width.
    if (const int strip = CPageTabStrip::WidthFor(captions); strip > width())
        resize(strip, height());
    for (int i = 0; i < kPageCount; ++i)
        if (pages_[static_cast<std::size_t>(i)]->created())
            Centering_DontShow_Window(*pages_[static_cast<std::size_t>(i)]);

    for (PageTableRow& row : app.pageTable)
        if (auto* b = findChild<QPushButton*>(QString::number(row.buttonId))) {
            // From here on the caption lives in the table row, where the strip takes it from.
            row.name = b->text().toStdU16String();
            delete b;
        }
    tabStrip_ = new CPageTabStrip(this);
    for (const PageTableRow& row : app.pageTable) {
        if (!row.shown)
            continue;
        // If several shown rows are marked selected, the last one wins; if none is, the first
        // shown row is taken below. With no shown row at all the window cannot start.
        if (row.selected)
            startPage_ = row.pageIndex;
        tabStrip_->Add_Item(QString::fromStdU16String(row.name), row.pageIndex);
    }
    if (startPage_ < 0)
        for (const PageTableRow& row : app.pageTable)
            if (row.shown) {
                startPage_ = row.pageIndex;
                break;
            }
    if (startPage_ < 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Startup Screen]", LogPrefix());
        return fail(104);
    }
    if (!tabStrip_->Create(this, QRect(0, 0, width(), app.Get_ScrPixel(30)), CPageTabStrip::kControlId)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Create Fade Tab]", LogPrefix());
        return fail(104);
    }
    connect(tabStrip_, &CPageTabStrip::clicked, this, [this] {
        UTL_LOG(LOG_DEBUG, u"[%s] Display Fade tab.", LogPrefix());
        const int id = tabStrip_->Get_SelItemId();
        // Guards only the log table; Show_or_DontShow_Window deals with a bad id itself.
        if (id >= 0 && id < kPageCount)
            UTL_LOG(LOG_DEBUG, kTabLogLines[id], LogPrefix());
        Show_or_DontShow_Window(id);
    });
    tabStrip_->Select_Item(startPage_);
    // No page counts as shown yet, so the next call cannot stop at its test for the same page.
    currentPage_ = -1;
    Show_or_DontShow_Window(startPage_);
    tabStrip_->setFocus(Qt::OtherFocusReason);

    app.Change_DialogFont(this);
    app.Change_DialogFont_All(pages_[kPagePrintJob]->created() ? pages_[kPagePrintJob].get() : nullptr);
    app.Change_DialogFont_All(pages_[kPageOthers]->created() ? pages_[kPageOthers].get() : nullptr);

    // Only outside mode 1 is the command system switched and a status callback wanted; OnClose
    // calls RevertCmdSystem as the counterpart.
    if (app.mode != 1 && app.devInterface) {
        app.GetCmdSystem(0);
        app.SetCmdSystemEscPos();
        // The SDK starts its status thread only once the service has the printer's first status, which
        // can take a poll of the service: the window is shown first and registers right after.
        QTimer::singleShot(0, this, [this] { RegisterStatusCallback(); });
    }
    return true;
}

// Runs from the event queue, so the window may have closed in the meantime, which the first test
// covers. A failure reports the error, cleans up through OnClose and ends the modal loop with 0.
void CPrinterUtilityDlg::RegisterStatusCallback() {
    if (closed_ || !mainApp || !mainApp->devInterface || callbackRegistered_)
        return;
    if (const int r = mainApp->devInterface->SetCallBackStatusFunction()) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set callback status function.[err:%d]", LogPrefix(), r);
        fail(r);
        OnClose();
        done(0);
        return;
    }
    // Set only after success, so that OnClose clears just a callback that was really set.
    callbackRegistered_ = true;
}

// Returns 0 without entering the modal loop when the preparation failed.
int CPrinterUtilityDlg::DoModal() {
    if (!OnInitDialog())
        return 0;
    return exec();
}

// Centers a page in the area below the strip and widens the window if the page is too wide; the
// height never changes. At a scale of 1 a window of 574 by 430 leaves 560 by 380, so a page 700
// wide makes the window 714 wide.
void CPrinterUtilityDlg::Centering_DontShow_Window(CUtilityPage& page) {
    CMainApp& app = *mainApp;
    auto area = [&] {
        return QRect(QPoint(app.Get_ScrPixel(7), app.Get_ScrPixel(43)),
                     QPoint(width() - app.Get_ScrPixel(7) - 1, height() - app.Get_ScrPixel(7) - 1));
    };
    QRect a = area();
    if (a.width() < page.width()) {
        resize(width() + page.width() - a.width(), height());
        // The area depends on the window's width and must be taken anew after the resize.
        a = area();
    }
    if (page.width() > a.width() || page.height() > a.height())
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
    page.move(a.left() + (a.width() - page.width()) / 2, a.top() + (a.height() - page.height()) / 2);
}

// Makes one page visible and hides the other created ones. An index out of range asserts and
// leaves the pages as they are, yet is still remembered as current.
void CPrinterUtilityDlg::Show_or_DontShow_Window(int index) {
    if (index == currentPage_)
        return;
    currentPage_ = index;
    if (index < 0 || index >= kPageCount) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
    } else {
        for (int i = 0; i < kPageCount; ++i) {
            CUtilityPage& p = *pages_[static_cast<std::size_t>(i)];
            if (p.created())
                p.setVisible(i == index);
        }
    }
    // Redraws the band between strip and page, where the balloon's arrow moves with the selection.
    update(0, tabStrip_ ? tabStrip_->geometry().bottom() : 0, width(), mainApp->Get_ScrPixel(43));
    if (index == kPageMemorySwitch || index == kPageCodepage || index == kPageNvImage) {
        CUtilityPage& p = *pages_[static_cast<std::size_t>(index)];
        // Painted at once, so that the new page is on the screen before its first load, which runs
        // right here.
        repaint();
        if (p.firstDisplay) {
            // This page loads in two steps, with a repaint between them, and the second runs only
            // if the first returns 0.
            if (index == kPageNvImage) {
                if (p.Init_DispFunc_LoadImage() == 0) {
                    repaint();
                    p.Init_DispFunc();
                }
            } else {
                p.Init_DispFunc();
            }
            // Cleared after a failed load as well, so the first load is not tried again on the
            // next visit.
            p.firstDisplay = 0;
        }
    }
}

// Draws the gradient and, once a page is current, the balloon over it. It serves both the window's
// painting and renderBackground, so the two show the same picture.
void CPrinterUtilityDlg::paintBackground(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF client = rect();
    QLinearGradient gradient(0, client.top(), 0, client.bottom());
    gradient.setColorAt(0, kGradientTop);
    gradient.setColorAt(1, kGradientBottom);
    painter.fillRect(
        QRectF(client.left() - 0.5, client.top() - 0.5, client.right() + 0.5, client.bottom() + 0.5),
        gradient);
    if (currentPage_ == -1 || !mainApp)
        return;
    const CMainApp& app = *mainApp;
    float arrowX = -1;
    if (tabStrip_) {
        // The center of the selected tab in window coordinates, moved by half a pixel to the
        // pixel's middle. An empty rectangle leaves arrowX at -1, so no arrow is drawn.
        const QRect item = tabStrip_->Get_SelItemRect();
        if (!item.isEmpty())
            arrowX = static_cast<float>(tabStrip_->mapTo(this, item.center()).x()) + 0.5f;
    }
    const float left = static_cast<float>(app.Get_ScrPixel(4)),
                top = static_cast<float>(app.Get_ScrPixel(40));
    const float right = static_cast<float>(width() - app.Get_ScrPixel(4) - 1);
    const float bottom = static_cast<float>(height() - app.Get_ScrPixel(4) - 1);
    const QPen outline(kBalloonOutline, 1.0);
    // At a scale of 1 the balloon's top is at 40 and the arrow is 10 high, so its tip meets the
    // lower edge of the 30 pixel strip.
    MyDrawArrowBalloonRect(painter, palette().color(QPalette::Light), &outline, left, top, right - left,
                           bottom - top, kBalloonRadius, arrowX, static_cast<float>(app.Get_ScrPixel(10)));
}

QImage CPrinterUtilityDlg::renderBackground() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBackground(painter);
    return image;
}

void CPrinterUtilityDlg::paintEvent(QPaintEvent*) {
    // Without a strip there is nothing to draw yet.
    if (!tabStrip_)
        return;
    QPainter painter(this);
    paintBackground(painter);
}

void CPrinterUtilityDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape never closes the window
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves the focus in a ring through the strip and the current page's controls. With stops A, B and
// C, Tab on C and Shift+Tab on A both lead to the strip. From outside the page, the page is first
// asked to take the focus; if it declines, QDialog's own order applies.
bool CPrinterUtilityDlg::focusNextPrevChild(bool next) {
    if (currentPage_ >= 0 && currentPage_ < kPageCount) {
        CUtilityPage& p = *pages_[static_cast<std::size_t>(currentPage_)];
        QWidget* focused = QApplication::focusWidget();
        const bool inPage = focused && p.isAncestorOf(focused);
        if (p.created() && p.isVisible() && !inPage && p.PreTranslateTab(!next))
            return true;
        if (inPage && tabStrip_) {
            // Past either end of the page's controls the focus goes back to the strip.
            const std::vector<QWidget*> stops = p.TabStops();
            if (stops.empty() || focused == (next ? stops.back() : stops.front())) {
                tabStrip_->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QDialog::focusNextPrevChild(next);
}

// Goes through close so that a rejected dialog passes closeEvent and its cleanup as well.
void CPrinterUtilityDlg::reject() {
    close();
}

void CPrinterUtilityDlg::closeEvent(QCloseEvent* event) {
    // OnClose may have run already, after a failed callback registration, and must not run twice.
    if (!closed_)
        OnClose();
    event->accept();
    done(kCancelResult);
}

// Cuts the status source off first, the callback and then the notify window, before the command
// system is put back and the pages' windows are destroyed. The page objects themselves stay in
// pages_.
void CPrinterUtilityDlg::OnClose() {
    UTL_LOG_IN();
    closed_ = true;
    if (mainApp && mainApp->devInterface) {
        if (callbackRegistered_)
            mainApp->devInterface->ClrCallBackStatusFunction();
        callbackRegistered_ = false;
        mainApp->devInterface->SetNotifyWindow(nullptr, nullptr);
    }
    if (mainApp)
        mainApp->RevertCmdSystem();
    for (auto& p : pages_)
        if (p->created())
            p->DestroyWindow();
    if (tabStrip_)
        tabStrip_->hide();
    UTL_LOG(LOG_DEBUG, u"[%s] Closed all dialogs", LogPrefix());
}

void CPrinterUtilityDlg::OnStatusNotify(std::uint32_t status) {
    UTL_LOG_IN();
    CUtilityPage& info = *pages_[kPageInformation];
    // A status queued before OnClose can still arrive after it, when the page has no window any
    // more.
    if (info.created())
        info.Update_StatusThread(status);
}

void CPrinterUtilityDlg::PostStatus(void* window, std::uint32_t status) {
    // Posted, not sent: the status thread never waits on the window, so closing it while a status is on
    // its way cannot stall either side.
    auto* self = static_cast<CPrinterUtilityDlg*>(window);
    // Using the window as context makes the call run in its thread, and Qt drops a call still
    // queued when the window is destroyed.
    QMetaObject::invokeMethod(
        self, [self, status] { self->OnStatusNotify(status); }, Qt::QueuedConnection);
}
