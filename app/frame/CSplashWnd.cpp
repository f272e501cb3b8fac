/*
 * Shows a frameless picture centred on the primary screen until a timer or a mouse press hides it.
 * ShowSplash loads the image, sizes the window to it and starts the timer; both endings go through
 * OnTimer, which hides the window without deleting it.
 */
#include "app/frame/CSplashWnd.h"

#include "Models/Common/KbxModelLog.h"
#include "app/frame/LanguageLibrary.h"
#include "applog/Kbx6log.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("1000"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The splash never keeps the program alive: closing the main window within the two seconds ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(1); });
    KbxOutputLog_APP_DBG(u"Open Splash Screen:Construct ", OutputLogSwitch, 0);
}

CSplashWnd::~CSplashWnd() {
    KbxOutputLog_APP_DBG(u"Open Splash Screen:Destroy ", OutputLogSwitch, 0);
}

void CSplashWnd::ShowSplash() {
    if (!image_.loadFromData(resourceImage(kSplashImage), "PNG"))
        return;
    resize(image_.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The screen's own offset is added, as its origin need not be 0: an image 600 wide on a
        // 1920 screen starts 660 from its left edge.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - image_.width()) / 2,
             area.y() + (area.height() - image_.height()) / 2);
    }
    setWindowOpacity(254.0 / 255.0);
    show();
    timer_.start(kShowMs);
}

void CSplashWnd::OnTimer(int) {
    // Needed after a click, when the timer is still running.
    timer_.stop();
    hide();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Copies the picture's alpha instead of blending it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, image_);
}

void CSplashWnd::mousePressEvent(QMouseEvent*) {
    OnTimer(1);
}
