#include "app/frame/Accelerators.h"

namespace {
constexpr Accelerator kMain[] = {
    {57600, Qt::CTRL | Qt::Key_N}, // Label > New
    {57601, Qt::CTRL | Qt::Key_O}, // Label > Open
    {57603, Qt::CTRL | Qt::Key_S}, // Label > Save
    {33008, Qt::CTRL | Qt::Key_P}, // Label > Print
    {33100, Qt::CTRL | Qt::Key_Z}, // Edit > Undo
    {33100, Qt::ALT | Qt::Key_Backspace},
    {33101, Qt::CTRL | Qt::Key_Y}, // Edit > Redo
    {33102, Qt::CTRL | Qt::Key_X}, // Edit > Cut
    {33103, Qt::CTRL | Qt::Key_C}, // Edit > Copy
    {33104, Qt::CTRL | Qt::Key_V}, // Edit > Paste
    {33105, Qt::CTRL | Qt::Key_A}, // Edit > Select All (objects, or the text in the editor)
    // The format commands.
    {33900, Qt::CTRL | Qt::Key_B},
    {33901, Qt::CTRL | Qt::Key_I},
    {33909, Qt::CTRL | Qt::Key_U},
    {33910, Qt::CTRL | Qt::Key_D},
    {33905, Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    {34000, Qt::CTRL | Qt::Key_L},
    {34001, Qt::CTRL | Qt::Key_E},
    {34002, Qt::CTRL | Qt::Key_R},
    {34003, Qt::CTRL | Qt::SHIFT | Qt::Key_P},
    {34004, Qt::CTRL | Qt::SHIFT | Qt::Key_V},
    {34005, Qt::CTRL | Qt::SHIFT | Qt::Key_M},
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

QList<QKeySequence> acceleratorsFor(std::uint32_t command) {
    QList<QKeySequence> keys;
    for (const Accelerator& a : kMain)
        if (a.command == command)
            keys.push_back(QKeySequence(a.key));
    return keys;
}
