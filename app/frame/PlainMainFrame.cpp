/*
 * Provides a bare main window with a menu and a splash, and the setup whose factories create its
 * document and frame. Closing reaches the splash before the base class handles the event.
 */
#include "app/frame/PlainMainFrame.h"

#include "app/frame/FrameDocument.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

PlainMainFrame::PlainMainFrame() {
    setObjectName(QStringLiteral("150"));
    buildMenuBar(kMainMenu);
    setCentralWidget(new QWidget(this));
    // On a free area of 1920 x 1080 this gives 1280 x 720; without a screen the default size
    // stays.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 2 / 3);
    splash_.ShowSplash();
}

PlainMainFrame::~PlainMainFrame() = default;

void PlainMainFrame::closeEvent(QCloseEvent* event) {
    splash_.OnTimer(1);
    FrameWindow::closeEvent(event);
}

CKBXApp::Setup plainFrameSetup() {
    CKBXApp::Setup setup;
    setup.documentTemplate.createDocument = [] { return std::make_unique<FrameDocument>(); };
    setup.documentTemplate.createFrame = [](FrameDocument& document) -> QMainWindow* {
        auto* frame = new PlainMainFrame();
        frame->setDocument(&document);
        return frame;
    };
    return setup;
}
