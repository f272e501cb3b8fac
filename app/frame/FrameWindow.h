#pragma once
// The frame window of the single-document framework: a QMainWindow that takes part in the command route and
// makes the actions of its menus and bars, whose enabled and checked states its update handlers keep (when a
// menu opens and on a short idle timer).

#include "app/frame/AppMessageChannel.h"
#include "app/frame/CommandRouter.h"

#include <QMainWindow>

#include <cstdint>
#include <vector>

class FrameDocument;
class QMenu;
class QTimer;

class FrameWindow : public QMainWindow, public CommandTarget {
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    // The targets before the document on the route; none by default.
    virtual CommandTarget* GetActiveEditorTarget() { return nullptr; }
    virtual CommandTarget* GetActiveViewTarget() { return nullptr; }
    virtual FrameDocument* GetActiveDocument() { return document_; }
    void setDocument(FrameDocument* document) { document_ = document; }

    // The action of a command: its text and status tip from the command's string, its key from the
    // accelerator table; triggering it routes the command.
    QAction* commandAction(std::uint32_t commandId);
    // The menu bar built from menu resource n (string 65536 + n: "popup:id,id,0,id;popup:...", 0 a
    // separator, @m the first popup of menu resource m as a submenu).
    void buildMenuBar(std::uint32_t menuId);
    // The first popup of menu resource n as a menu of this frame's command actions (a context menu).
    QMenu* createMenuFromResource(std::uint32_t menuId, QWidget* parent);

    // Runs the update handlers of every action of this frame now.
    void updateCommandStates();

    // A message of another program (the companion tools) that the application hands to its frame; the
    // result goes back to the sender.
    virtual std::int64_t OnAppMessage(const AppMessage&) { return 0; }

private:
    void fillMenu(QMenu* menu, const QString& items, int depth = 0);

    FrameDocument* document_ = nullptr;
    std::vector<QAction*> actions_;
    QTimer* idleTimer_ = nullptr;
};
