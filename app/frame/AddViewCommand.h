#pragma once
// Hands a new command to the history, which executes it and keeps its own reference; the creator's goes.

#include "app/commands/CCommand.h"
#include "app/commands/CCommandHistory.h"

inline void addViewCommand(CCommandHistory* history, CCommand* command) {
    if (!command)
        return;
    if (history)
        history->AddCommand(command);
    command->release();
}
