#pragma once
// The main window until the label frame with its view, bars and panes takes its place: the main menu (menu
// 150), an empty client area and the splash window of the start.

#include "app/frame/CKBXApp.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/FrameWindow.h"

class PlainMainFrame : public FrameWindow {
public:
    static constexpr std::uint32_t kMainMenu = 150;

    PlainMainFrame();
    ~PlainMainFrame() override;

    CSplashWnd& splash() { return splash_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CSplashWnd splash_;
};

// The start of the program with this frame and the framework's plain document.
CKBXApp::Setup plainFrameSetup();
