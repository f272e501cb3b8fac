#pragma once
// The keys of the main menu's commands (the accelerator table of the main frame), by command id.

#include <QKeySequence>
#include <QList>

#include <cstdint>
#include <span>

struct Accelerator {
    std::uint32_t command;
    QKeyCombination key;
};

std::span<const Accelerator> mainAccelerators();
// The key of a command, or an empty sequence.
QKeySequence acceleratorFor(std::uint32_t command);
// Every key of a command, the menu's first (a command may have more than one key).
QList<QKeySequence> acceleratorsFor(std::uint32_t command);
