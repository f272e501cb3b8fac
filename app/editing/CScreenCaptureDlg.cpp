/*
 * Runs one screen cut as a modal session. OnInitDialog hides the application's windows, waits,
 * takes the snapshot and lays the window over the same area, so that a point in the window is also
 * a point in the snapshot. Showing the window then grabs mouse and keyboard, and the mouse
 * handlers feed selection_, whose outcomes decide between repainting, capturing and cancelling.
 * Closing through done, or destruction, releases the grabs and shows the hidden windows again.
 */
#include "CScreenCaptureDlg.h"

#include "EditingMessage.h"
#include "EditingSeams.h"

#include "Models/Common/KbxModelLog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <utility>

namespace {

// The static inside the function is the one shared hook. While it is empty, OnInitDialog falls
// back to grabVirtualScreen.
ScreenGrabHook& grabHook() {
    static ScreenGrabHook installed;
    return installed;
}

} // namespace

void setScreenGrabHook(ScreenGrabHook hook) {
    grabHook() = std::move(hook);
}

// The result is as large as the union of the screens, each drawn relative to its top left corner.
// With screens at (-1920,0) sized 1920x1080 and (0,0) sized 2560x1440 the union starts at
// (-1920,0) and measures 4480x1440; the first screen lands at (0,0), the second at (1920,0).
// Without a screen the image is null and the rectangle empty.
QImage grabVirtualScreen(QRect& virtualScreen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    virtualScreen = QRect();
    for (QScreen* screen : screens)
        virtualScreen = virtualScreen.united(screen->geometry());
    if (virtualScreen.isEmpty())
        return {};
    QImage whole(virtualScreen.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so areas that no screen covers, or whose grab
    // failed, would otherwise show garbage.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        // The target rectangle has the screen's logical size, so a shot with more physical pixels
        // is scaled down to fit.
        if (!shot.isNull())
            painter.drawPixmap(QRect(screen->geometry().topLeft() - virtualScreen.topLeft(), screen->size()),
                               shot);
    }
    return whole;
}

CScreenCaptureDlg::CScreenCaptureDlg(PictureSourceData* data, QWidget* parent)
    : EditingDialog(parent), m_pData(data) {
    kbxlog::debug(u"Screen Capture Dialog:Construct");
    setObjectName(QString::number(IDD));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With tracking on, moves arrive without a pressed button too, which lets mouseMoveEvent take
    // back a lost mouse grab early.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Covers a dialog destroyed without passing through done. After done this does nothing more, as
// the grabs are released and hidden_ is empty.
CScreenCaptureDlg::~CScreenCaptureDlg() {
    restoreWindows();
    kbxlog::debug(u"Screen Capture Dialog:Destroy");
}

// The grabs wait until here because a widget must be visible to grab the mouse.
void CScreenCaptureDlg::showEvent(QShowEvent* event) {
    EditingDialog::showEvent(event);
    takeMouse();
}

void CScreenCaptureDlg::cancelRequested() {
    endDialog(editing::kIdCancel);
}

void CScreenCaptureDlg::OnInitDialog() {
    kbxlog::debug(u"Screen Capture Dialog:Initialize");
    m_nCaptured = 0;
    // The parent and the main window leave the screen before the snapshot.
    std::vector<QWidget*> toHide;
    if (parentWidget())
        toHide.push_back(parentWidget()->window());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(top))
            toHide.push_back(top);
    }
    for (QWidget* window : toHide) {
        // A main window that is also the parent's window is in the list twice. The first pass
        // hides it, so the visibility test keeps it from being recorded again.
        if (window && window != this && window->isVisible()) {
            window->hide();
            hidden_.emplace_back(window);
        }
    }
    // Hiding takes effect on the screen with a delay; without the wait the snapshot could still
    // show the hidden windows.
    editing::waitMilliseconds(300);
    QRect virtualScreen;
    snapshot_ = grabHook() ? grabHook()(virtualScreen) : grabVirtualScreen(virtualScreen);
    // A hook that leaves the rectangle empty gets a window at the origin in the size of its image.
    if (virtualScreen.isEmpty())
        virtualScreen = QRect(QPoint(0, 0), snapshot_.size());
    setGeometry(virtualScreen);
    selection_.clear();
}

void CScreenCaptureDlg::takeMouse() {
    raise();
    activateWindow();
    grabMouse(Qt::CrossCursor);
    grabKeyboard();
    setFocus();
}

void CScreenCaptureDlg::restoreWindows() {
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    for (const QPointer<QWidget>& window : hidden_) {
        if (window)
            window->show();
    }
    hidden_.clear();
}

void CScreenCaptureDlg::done(int result) {
    active_ = false; // the windows shown again take the focus: that is no cancel
    restoreWindows();
    QDialog::done(result);
}

void CScreenCaptureDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!snapshot_.isNull())
        painter.drawImage(0, 0, snapshot_);
    else
        painter.fillRect(rect(), Qt::black);
    // The frame is empty while no rectangle is being dragged, and the bare snapshot is shown.
    const QRect frame = selection_.frame();
    if (frame.isEmpty())
        return;
    // The inverted dotted frame stays visible on any background.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    // The mode combines the inverted pen colour with the background by XOR, so the black pen
    // inverts what lies below: a channel of 0x20 becomes 0xDF. The snapshot is painted first in
    // each pass, so an earlier frame is not inverted back.
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}

void CScreenCaptureDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    kbxlog::info(u"Screen Capture:Mouse Down");
    selection_.leftDown(event->position().toPoint());
}

void CScreenCaptureDlg::mouseMoveEvent(QMouseEvent* event) {
    if (QWidget::mouseGrabber() != this)
        takeMouse();
    QRect before, after;
    if (selection_.move(event->position().toPoint(), &before, &after)) {
        // The old frame must be repainted as well as the new one, or its dots would stay on the
        // screen.
        update(before);
        update(after);
    }
}

void CScreenCaptureDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        kbxlog::info(u"Screen Capture:Right Click Mouse Up");
        if (selection_.rightUp() == ScreenCaptureSelection::Outcome::Cancel) {
            kbxlog::debug(u"Screen Capture Dialog:Cancel:Right Click");
            endDialog(editing::kIdCancel);
        } else {
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    kbxlog::info(u"Screen Capture:Left Click Mouse Up");
    // A release that arrives without the grab does not belong to a drag this window controls.
    if (QWidget::mouseGrabber() != this)
        return;
    switch (selection_.leftUp(event->position().toPoint())) {
    case ScreenCaptureSelection::Outcome::Cleared:
        update();
        break;
    case ScreenCaptureSelection::Outcome::Captured:
        capture();
        break;
    default:
        break;
    }
}

void CScreenCaptureDlg::capture() {
    const QRect area = selection_.captureRect();
    if (!snapshot_.isNull()) {
        // The copy has its own pixels, so the full snapshot can be dropped right after.
        QImage piece = snapshot_.copy(area).convertToFormat(QImage::Format_RGB888);
        if (!piece.isNull() && m_pData)
            m_pData->image = std::move(piece);
        snapshot_ = QImage();
    }
    m_nCaptured = 1;
    kbxlog::debug(u"Screen Capture Dialog:Save");
    endDialog(editing::kIdOk);
}

// Another window taking over (a system dialog, say) ends the capture rather than leaving the screen covered.
void CScreenCaptureDlg::changeEvent(QEvent* event) {
    EditingDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible())
        return;
    // Losing activation counts only after the window has been active once, so changes during
    // start-up do not cancel. The flag is cleared before endDialog, so a further change while
    // closing cannot end the dialog twice.
    if (isActiveWindow()) {
        active_ = true;
    } else if (active_) {
        active_ = false;
        endDialog(editing::kIdCancel);
    }
}

void CScreenCaptureDlg::keyPressEvent(QKeyEvent* event) {
    const bool escape = event->key() == Qt::Key_Escape;
    // A key that clears a rectangle keeps the capture running; with any other outcome the key
    // closes the dialog.
    if (selection_.key(escape) == ScreenCaptureSelection::Outcome::Cleared) {
        update();
        return;
    }
    kbxlog::debug(u"Screen Capture Dialog:Cancel:ESC Key");
    endDialog(editing::kIdCancel);
}
