/*
 * Runs commands and keeps them in groups that are undone and redone as one step. AddCommand
 * executes a command and puts it in the open group, EndGroup turns that group into the newest undo
 * step, and Undo and Redo pass whole groups between the two lists. The dispatch flag is shared by
 * all histories in the process and decides whether AddCommand may open a group itself.
 */
#include "app/commands/CCommandHistory.h"

#include <new>
#include <utility>

namespace {
bool g_dispatchActive = false;
}

void CCommandHistory::SetDispatchActive(bool active) {
    g_dispatchActive = active;
}

bool CCommandHistory::IsDispatchActive() {
    return g_dispatchActive;
}

CCommandHistory::~CCommandHistory() {
    ClearAll();
}

void CCommandHistory::BeginGroup() {
    if (open_)
        return;
    // Without memory for a group nothing is recorded for this event; the commands still run.
    open_.reset(new (std::nothrow) CommandGroup());
}

void CCommandHistory::EndGroup() {
    if (!open_ || open_->empty())
        return;
    undo_.push_front(std::move(open_));
    while (undo_.size() > maximum_) {
        // The step leaves the list before its commands are released, so code run by their
        // destruction sees a consistent history. With a maximum of 10, an eleventh group pushes
        // out the first.
        std::unique_ptr<CommandGroup> oldest = std::move(undo_.back());
        undo_.pop_back();
        DeleteGroup(std::move(oldest));
    }
}

void CCommandHistory::AddCommand(CCommand* command) {
    if (!command)
        return;
    // The history's own reference keeps the command alive while it runs, whatever the command does.
    RefPtr<CCommand> keep = RefPtr<CCommand>::share(command);
    command->Execute();
    // Redo steps were recorded against the state before this command, so they are dropped even
    // when the command itself is not recorded.
    ClearRedo();
    if (!open_ && g_dispatchActive)
        BeginGroup();
    if (open_) {
        try {
            // If the deque cannot grow, the command has already taken effect and simply has no
            // undo step.
            open_->push_front(std::move(keep));
        } catch (const std::bad_alloc&) {
        }
    }
}

void CCommandHistory::Undo() {
    if (undo_.empty())
        return;
    std::unique_ptr<CommandGroup> group = std::move(undo_.front());
    undo_.pop_front();
    // Commands A then B are stored as B, A, so walking forward undoes B first. Redo walks the same
    // group backwards to run A before B.
    for (const RefPtr<CCommand>& command : *group)
        command->Undo();
    redo_.push_front(std::move(group));
}

void CCommandHistory::Redo() {
    if (redo_.empty())
        return;
    std::unique_ptr<CommandGroup> group = std::move(redo_.front());
    redo_.pop_front();
    for (auto it = group->rbegin(); it != group->rend(); ++it)
        (*it)->Redo();
    undo_.push_front(std::move(group));
}

void CCommandHistory::ClearUndo() {
    // Moved out first: releasing a command may run code that looks at the history.
    std::deque<std::unique_ptr<CommandGroup>> groups = std::exchange(undo_, {});
    for (auto& group : groups)
        DeleteGroup(std::move(group));
}

void CCommandHistory::ClearRedo() {
    std::deque<std::unique_ptr<CommandGroup>> groups = std::exchange(redo_, {});
    for (auto& group : groups)
        DeleteGroup(std::move(group));
}

void CCommandHistory::ClearAll() {
    ClearUndo();
    ClearRedo();
    if (open_) {
        // The contents are swapped out while the group object stays, so commands added later in
        // the same event still have an open group.
        CommandGroup commands = std::exchange(*open_, {});
        commands.clear();
    }
}

void CCommandHistory::DeleteGroup(std::unique_ptr<CommandGroup> group) {
    group.reset();
}
