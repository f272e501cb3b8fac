#pragma once
// Commands by numeric id, routed as the framework routes them: the in-place editor, the active view, its
// document, the frame, the application, in that order. The first target that handles a command ends the
// route; a target may decline one it has a handler for (its handler returns false), and the route goes on.
// Update handlers decide whether a command's menu item or button is enabled and checked; they run when a menu
// opens and on a short idle timer.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;

// What an update handler sets for one command.
// Set (true) on an action whose owner decided whether it checks: the router then leaves that alone.
inline constexpr char kFixedCheckProperty[] = "kbxFixedCheck";

class CommandUI {
public:
    explicit CommandUI(std::uint32_t id) : id_(id) {}
    std::uint32_t id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int check = 1) {
        checked_ = check != 0;
        checkable_ = true;
    }
    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }
    // Whether the handler set a check state: the command's menu item then shows a check mark.
    bool checkable() const { return checkable_; }
    // A text for the command's menu item in place of its resource text (empty: keep it).
    void SetText(std::u16string text) { text_ = std::move(text); }
    const std::u16string& text() const { return text_; }

private:
    std::uint32_t id_;
    bool enabled_ = true;
    bool checked_ = false;
    bool checkable_ = false;
    std::u16string text_;
};

// A target's command map: handlers and update handlers by id.
class CommandTarget {
public:
    using Handler = std::function<bool()>; // false: declined, the route goes on
    using UpdateHandler = std::function<void(CommandUI&)>;

    virtual ~CommandTarget() = default;

    // True when this target handled the command.
    virtual bool OnCmdMsg(std::uint32_t id);
    // True when this target has an update handler for the command (it has then filled ui).
    virtual bool OnUpdateCmdMsg(CommandUI& ui);
    // Whether this target has a handler for the command (it may still decline it).
    virtual bool HasCmdHandler(std::uint32_t id) const { return handlers_.count(id) != 0; }

protected:
    void onCommand(std::uint32_t id, std::function<void()> handler);
    void onCommandMayDecline(std::uint32_t id, Handler handler);
    void onUpdate(std::uint32_t id, UpdateHandler handler);

private:
    std::map<std::uint32_t, Handler> handlers_;
    std::map<std::uint32_t, UpdateHandler> updates_;
};

class CommandRouter {
public:
    // The targets in route order, asked anew for each command (the active view changes).
    using TargetSource = std::function<CommandTarget*()>;
    void setRoute(std::vector<TargetSource> route) { route_ = std::move(route); }

    // True when a target handled the command.
    bool execute(std::uint32_t id) const;
    // The command's state: the first target with an update handler decides; a command that some target
    // handles but none updates is enabled; one that nobody handles is disabled.
    CommandUI update(std::uint32_t id) const;
    bool handledBySomeone(std::uint32_t id) const;

    // Runs the update handlers of these actions (their data holds the command id).
    void updateActions(const std::vector<QAction*>& actions) const;

private:
    std::vector<TargetSource> route_;
};
