#include "app/frame/Accelerators.h"

namespace {
constexpr Accelerator kMain[] = {
    {57600, Qt::CTRL | Qt::Key_N}, // Label > New
    {57601, Qt::CTRL | Qt::Key_O}, // Label > Open
    {57603, Qt::CTRL | Qt::Key_S}, // Label > Save
    {57607, Qt::CTRL | Qt::Key_P}, // Label > Print
    {33100, Qt::CTRL | Qt::Key_Z}, // Edit > Undo
    {33101, Qt::CTRL | Qt::Key_Y}, // Edit > Redo
    {33102, Qt::CTRL | Qt::Key_X}, // Edit > Cut
    {33103, Qt::CTRL | Qt::Key_C}, // Edit > Copy
    {33104, Qt::CTRL | Qt::Key_V}, // Edit > Paste
};
} // namespace

std::span<const Accelerator> mainAccelerators() {
    return kMain;
}

QKeySequence acceleratorFor(std::uint32_t command) {
    for (const Accelerator& a : kMain)
        if (a.command == command)
            return QKeySequence(a.key);
    return {};
}
