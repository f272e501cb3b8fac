/*
 * Offers a command id to an ordered route of targets and collects the state of the actions that
 * stand for it. Each source is called afresh for its current target, and null ones are skipped, so
 * order in the route is priority. updateActions applies what update finds to the actions.
 */
#include "app/frame/CommandRouter.h"

#include <QAction>

// False means either no handler or one that declined; in both cases execute tries the next target.
bool CommandTarget::OnCmdMsg(std::uint32_t id) {
    const auto found = handlers_.find(id);
    return found != handlers_.end() && found->second();
}

bool CommandTarget::OnUpdateCmdMsg(CommandUI& ui) {
    const auto found = updates_.find(ui.id());
    if (found == updates_.end())
        return false;
    found->second(ui);
    return true;
}

// The wrapper reports true, so such a command never travels further. Registering an id again
// replaces its handler.
void CommandTarget::onCommand(std::uint32_t id, std::function<void()> handler) {
    handlers_[id] = [h = std::move(handler)] {
        h();
        return true;
    };
}

void CommandTarget::onCommandMayDecline(std::uint32_t id, Handler handler) {
    handlers_[id] = std::move(handler);
}

void CommandTarget::onUpdate(std::uint32_t id, UpdateHandler handler) {
    updates_[id] = std::move(handler);
}

bool CommandRouter::execute(std::uint32_t id) const {
    for (const TargetSource& source : route_)
        if (CommandTarget* target = source ? source() : nullptr; target && target->OnCmdMsg(id))
            return true;
    return false;
}

CommandUI CommandRouter::update(std::uint32_t id) const {
    CommandUI ui(id);
    for (const TargetSource& source : route_)
        if (CommandTarget* target = source ? source() : nullptr; target && target->OnUpdateCmdMsg(ui))
            return ui;
    // With no update handler on the route, the command is enabled only if some target could run
    // it.
    ui.Enable(handledBySomeone(id));
    return ui;
}

bool CommandRouter::handledBySomeone(std::uint32_t id) const {
    // Whether a handler would decline is known only by running it; having one enables the command.
    for (const TargetSource& source : route_)
        if (CommandTarget* target = source ? source() : nullptr; target && target->HasCmdHandler(id))
            return true;
    return false;
}

void CommandRouter::updateActions(const std::vector<QAction*>& actions) const {
    for (QAction* action : actions) {
        // The action's data holds the command id; actions without data are left untouched.
        if (!action || !action->data().isValid())
            continue;
        const CommandUI ui = update(action->data().toUInt());
        action->setEnabled(ui.enabled());
        if (!ui.text().empty())
            action->setText(QString::fromStdU16String(ui.text()));
        // A command whose handler sets a check state shows a check mark, unless its owner (a toolbar) has
        // decided whether the action checks.
        if (ui.checkable() && !action->isCheckable() && !action->property(kFixedCheckProperty).toBool())
            action->setCheckable(true);
        if (action->isCheckable())
            action->setChecked(ui.checked());
    }
}
