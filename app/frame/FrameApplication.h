#pragma once
// The application of the single-document framework, over QApplication: the start (InitInstance), the end
// (ExitInstance, also after a failed start), the command route, and the undo step around every event: the
// outermost dispatch of each event opens a group on the active document's history and closes it afterwards,
// so everything one user action changes is one step.

#include "app/frame/CommandRouter.h"
#include "app/frame/DocumentManager.h"

#include <QApplication>

#include <memory>

class CCommandHistory;
class FrameWindow;

class FrameApplication : public QApplication, public CommandTarget {
public:
    FrameApplication(int& argc, char** argv);
    ~FrameApplication() override;

    // The process's application object, or null.
    static FrameApplication* instance();

    virtual bool InitInstance() { return true; }
    // The process's exit code.
    virtual int ExitInstance() { return exitCode_; }
    // InitInstance, the event loop while it succeeded, then ExitInstance in every case.
    int Run();

    FrameWindow* GetMainWnd() const { return mainWindow_; }
    void SetMainWnd(FrameWindow* window) { mainWindow_ = window; }
    DocumentManager* documentManager() const { return documentManager_.get(); }
    const CommandRouter& router() const { return router_; }

    // The document of the main window's active view (the one document of the run), or null.
    virtual FrameDocument* GetActiveDocument() const;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    void setDocumentManager(std::unique_ptr<DocumentManager> manager) {
        documentManager_ = std::move(manager);
    }
    void setExitCode(int code) { exitCode_ = code; }
    CCommandHistory* activeCommandHistory() const;

private:
    CommandRouter router_;
    std::unique_ptr<DocumentManager> documentManager_;
    FrameWindow* mainWindow_ = nullptr;
    int dispatchDepth_ = 0;
    int exitCode_ = 0;
};
