#pragma once
// CCommandHistory: the undo and redo steps of a document (at most ten) or of the in-place editor (one). A
// step is a group of commands, newest first; the application opens a group before it dispatches an event and
// closes it afterwards, so everything one user action changes undoes and redoes together.
//
// Recording is never lost while an event is dispatched: while the application marks a dispatch as running, a
// command added to a history without an open group opens a group of its own, which the end of the dispatch
// closes. Outside a dispatch a command added without an open group runs and is not recorded.

#include "app/commands/CCommand.h"

#include <cstdint>
#include <deque>
#include <memory>

class CCommandHistory {
public:
    static constexpr std::uint32_t kDocumentSteps = 10;

    // Newest command at the front; each entry holds the history's reference.
    using CommandGroup = std::deque<RefPtr<CCommand>>;

    explicit CCommandHistory(std::uint32_t maximumSteps = kDocumentSteps) : maximum_(maximumSteps) {}
    CCommandHistory(const CCommandHistory&) = delete;
    CCommandHistory& operator=(const CCommandHistory&) = delete;
    ~CCommandHistory();

    // Opens an empty group when none is open.
    void BeginGroup();
    // A non-empty open group becomes the newest undo step (the oldest beyond the maximum is released); an
    // empty one stays open for the next BeginGroup.
    void EndGroup();
    // Executes the command and clears the redo steps; records it in the open group (taking a reference).
    void AddCommand(CCommand* command);
    void Undo();
    void Redo();
    void ClearUndo();
    void ClearRedo();
    // Both lists, and the commands of the open group (which stays open).
    void ClearAll();
    // Releases a group's commands and frees it.
    static void DeleteGroup(std::unique_ptr<CommandGroup> group);

    std::uint32_t GetUndoCount() const { return static_cast<std::uint32_t>(undo_.size()); }
    std::uint32_t GetRedoCount() const { return static_cast<std::uint32_t>(redo_.size()); }
    std::uint32_t GetMaximumSteps() const { return maximum_; }
    bool IsGroupOpen() const { return open_ != nullptr; }
    // The newest undo step, the step Redo would bring back and the open group; null when there is none.
    const CommandGroup* GetNewestUndoGroup() const { return undo_.empty() ? nullptr : undo_.front().get(); }
    const CommandGroup* GetNewestRedoGroup() const { return redo_.empty() ? nullptr : redo_.front().get(); }
    const CommandGroup* GetOpenGroup() const { return open_.get(); }
    std::size_t GetOpenGroupSize() const { return open_ ? open_->size() : 0; }

    // Process-wide, on the user-interface thread: set by the application around its outermost dispatch.
    static void SetDispatchActive(bool active);
    static bool IsDispatchActive();

private:
    std::deque<std::unique_ptr<CommandGroup>> undo_; // newest step first
    std::deque<std::unique_ptr<CommandGroup>> redo_; // most recently undone first
    std::unique_ptr<CommandGroup> open_;
    std::uint32_t maximum_;
};
