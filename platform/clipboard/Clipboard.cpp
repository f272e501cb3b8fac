/*
 * Keeps one process-wide text source behind a mutex; clipboardText copies it under the lock and
 * calls it unlocked, so a source may reinstall itself.
 */
#include "Clipboard.h"

#include <mutex>

namespace platform {
namespace {
std::mutex gate;
ClipboardTextSource current;
} // namespace

void setClipboardTextSource(ClipboardTextSource source) {
    std::lock_guard lock(gate);
    current = std::move(source);
}

std::optional<std::u16string> clipboardText() {
    ClipboardTextSource source;
    {
        std::lock_guard lock(gate);
        source = current;
    }
    if (!source)
        return std::nullopt;
    return source();
}

} // namespace platform
