#include "app/frame/FrameApplication.h"

#include "app/commands/CCommandHistory.h"
#include "app/frame/FrameWindow.h"

FrameApplication::FrameApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The route: the in-place editor, the active view, its document, the frame, the application.
    router_.setRoute({
        [this]() -> CommandTarget* { return mainWindow_ ? mainWindow_->GetActiveEditorTarget() : nullptr; },
        [this]() -> CommandTarget* { return mainWindow_ ? mainWindow_->GetActiveViewTarget() : nullptr; },
        [this]() -> CommandTarget* { return GetActiveDocument(); },
        [this]() -> CommandTarget* { return mainWindow_; },
        [this]() -> CommandTarget* { return this; },
    });
}

FrameApplication::~FrameApplication() = default;

FrameApplication* FrameApplication::instance() {
    return dynamic_cast<FrameApplication*>(QCoreApplication::instance());
}

int FrameApplication::Run() {
    if (InitInstance())
        exitCode_ = exec();
    return ExitInstance();
}

FrameDocument* FrameApplication::GetActiveDocument() const {
    return mainWindow_ ? mainWindow_->GetActiveDocument() : nullptr;
}

CCommandHistory* FrameApplication::activeCommandHistory() const {
    FrameDocument* document = GetActiveDocument();
    return document ? document->GetCommandHistory() : nullptr;
}

bool FrameApplication::notify(QObject* receiver, QEvent* event) {
    if (dispatchDepth_ > 0)
        return QApplication::notify(receiver, event);
    // The outermost dispatch: an event from the event loop (input, posted, timer).
    if (CCommandHistory* history = activeCommandHistory())
        history->BeginGroup();
    ++dispatchDepth_;
    CCommandHistory::SetDispatchActive(true);
    const bool result = QApplication::notify(receiver, event);
    CCommandHistory::SetDispatchActive(false);
    --dispatchDepth_;
    // The handler may have replaced the document's history: the group closes on the one active now.
    if (CCommandHistory* history = activeCommandHistory())
        history->EndGroup();
    return result;
}
