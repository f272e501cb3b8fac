// The command route (editor, view, document, frame, application; a target may decline) and its update
// handlers; and the undo step around each dispatched event.

#include "FrameTestSupport.h"

#include "app/commands/CCommandHistory.h"
#include "app/frame/FrameDocument.h"
#include "app/frame/FrameWindow.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks in which order command targets are asked, and how commands added during one event are
// joined into undo steps. Targets append their names to a shared trace, so the trace reads as the
// path a command took. The document and the frame pass their routing calls to such targets, and
// the application reaches them once the frame is its main window. For the undo steps, a receiver
// adds counting commands while it handles a posted event, and the document's history is then asked
// how many steps it holds.
class Target : public CommandTarget {
public:
    Target(std::string name, std::string& trace) : name_(std::move(name)), trace_(trace) {}
    void handles(std::uint32_t id) {
        onCommand(id, [this] { trace_ += name_ + " "; });
    }
    void declines(std::uint32_t id) {
        // Returning false sends the command on to the next target; the trace still shows that this
        // one was asked.
        onCommandMayDecline(id, [this] {
            trace_ += name_ + "(declined) ";
            return false;
        });
    }
    // The two states are independent: a disabled command can still carry a mark, as 40001 does in
    // the view.
    void updates(std::uint32_t id, bool enable, bool check) {
        onUpdate(id, [enable, check](CommandUI& ui) {
            ui.Enable(enable);
            ui.SetCheck(check ? 1 : 0);
        });
    }

private:
    std::string name_;
    // Refers to the test's own string, which must outlive the target.
    std::string& trace_;
};

class Document : public FrameDocument {
public:
    explicit Document(std::string& trace) : target("document", trace) {}
    // All three routing calls go to the same target, so the answer whether a handler exists agrees
    // with what running the command does.
    bool OnCmdMsg(std::uint32_t id) override { return target.OnCmdMsg(id); }
    bool OnUpdateCmdMsg(CommandUI& ui) override { return target.OnUpdateCmdMsg(ui); }
    bool HasCmdHandler(std::uint32_t id) const override { return target.HasCmdHandler(id); }
    CCommandHistory* GetCommandHistory() override { return &history; }
    Target target;
    CCommandHistory history;
};

class Frame : public FrameWindow {
public:
    Frame(std::string& trace, Document& document)
        : editor("editor", trace), view("view", trace), own("frame", trace) {
        setDocument(&document);
    }
    // The editor and the view are reached through these getters, while the frame answers for
    // itself through own.
    CommandTarget* GetActiveEditorTarget() override { return &editor; }
    CommandTarget* GetActiveViewTarget() override { return &view; }
    bool OnCmdMsg(std::uint32_t id) override { return own.OnCmdMsg(id); }
    bool OnUpdateCmdMsg(CommandUI& ui) override { return own.OnUpdateCmdMsg(ui); }
    bool HasCmdHandler(std::uint32_t id) const override { return own.HasCmdHandler(id); }
    Target editor, view, own;
};

class Counted : public CCommand {
public:
    explicit Counted(int& runs) : runs_(runs) {}
    // The count shows that adding a command also runs it: three added commands must give 3.
    void Execute() override { ++runs_; }

private:
    int& runs_;
};

// An object whose events add commands to a history, as a view's handlers do.
class Receiver : public QObject {
public:
    CCommandHistory* history = nullptr;
    int commandsPerEvent = 1;
    bool closeGroupInBetween = false;
    int runs = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        for (int i = 0; i < commandsPerEvent; ++i) {
            // Ends the group after the first command, so that command and the later ones fall into
            // different steps.
            if (i == 1 && closeGroupInBetween)
                history->EndGroup();
            auto command = RefPtr<CCommand>::adopt(new Counted(runs));
            history->AddCommand(command.get());
        }
        return true;
    }
};

} // namespace

TEST(CommandRoute, OrderDeclineAndUpdates) {
    std::string trace;
    Document document(trace);
    // Declared after document, so the frame goes first and its document pointer stays valid
    // throughout its life.
    Frame frame(trace, document);
    CKBXApp& app = frametest::app();
    app.SetMainWnd(&frame);
    // 40001: everybody; 40002: the editor declines; 40003: document and frame; 40004: frame only;
    // 40005: nobody.
    for (Target* t : {&frame.editor, &frame.view, &document.target, &frame.own})
        t->handles(40001);
    frame.editor.declines(40002);
    frame.view.handles(40002);
    document.target.handles(40003);
    frame.own.handles(40003);
    frame.own.handles(40004);
    struct Row {
        std::uint32_t id;
        bool handled;
        const char* trace;
    };
    // For 40002 the editor is asked and declines, then the view handles it and the route ends.
    // 40003 stops at the document although the frame has a handler too.
    static const Row rows[] = {{40001, true, "editor "},
                               {40002, true, "editor(declined) view "},
                               {40003, true, "document "},
                               {40004, true, "frame "},
                               {40005, false, ""}};
    for (const Row& row : rows) {
        trace.clear();
        EXPECT_EQ(app.router().execute(row.id), row.handled) << row.id;
        EXPECT_EQ(trace, row.trace) << row.id;
    }
    // Updates: the first target with an update handler decides; handled without one is enabled; a command
    // nobody handles is disabled.
    frame.view.updates(40001, false, true);
    // The view and the document give opposite states, so disabled with a mark proves that the view
    // decided, even though the editor is the one to run 40001.
    document.target.updates(40001, true, false);
    EXPECT_FALSE(app.router().update(40001).enabled());
    EXPECT_TRUE(app.router().update(40001).checked());
    EXPECT_TRUE(app.router().update(40004).enabled());
    EXPECT_FALSE(app.router().update(40005).enabled());
    QAction* action = frame.commandAction(40001);
    // A QAction can be checked only if it is checkable, so this comes before the update that sets
    // the mark.
    action->setCheckable(true);
    frame.updateCommandStates();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(action->isChecked());
    // The application's own commands come last: About is the application's.
    EXPECT_TRUE(app.HasCmdHandler(57664));
    // The frame is a local object, so the application must let go of it before it is destroyed.
    app.SetMainWnd(nullptr);
}

TEST(CommandRoute, EachEventIsOneUndoStep) {
    std::string trace;
    Document document(trace);
    Frame frame(trace, document);
    CKBXApp& app = frametest::app();
    app.SetMainWnd(&frame);
    Receiver receiver;
    receiver.history = &document.history;

    receiver.commandsPerEvent = 3;
    // Posted rather than handed to event() directly, so that it passes through the application's
    // dispatch, which forms the undo step. The queue takes ownership of the event.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.runs, 3);
    EXPECT_EQ(document.history.GetUndoCount(), 1u) << "three commands of one event: one step";

    // A handler that closes the step itself: the command after it is kept as a step of its own.
    receiver.closeGroupInBetween = true;
    receiver.commandsPerEvent = 2;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // One step from the first event plus two from this one, one on each side of EndGroup.
    EXPECT_EQ(document.history.GetUndoCount(), 3u);
    EXPECT_FALSE(CCommandHistory::IsDispatchActive());

    // Events without commands leave the steps alone.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Passes through the event loop with nothing added must not record empty steps.
    EXPECT_EQ(document.history.GetUndoCount(), 3u);
    app.SetMainWnd(nullptr);
}
