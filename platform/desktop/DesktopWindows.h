#pragma once
// The top-level windows of the user's desktop, topmost first, and a key chord sent to one of them as if
// typed: what a tool needs to copy the selection of another program's window. X11 only; without a display
// (or on Wayland, which lets no program type into another's window) every call fails and says so.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

struct DesktopWindow {
    std::uint64_t id = 0;
    std::u16string title; // empty when it has none
    std::int64_t pid = 0; // 0 when the window does not say
};

class Desktop {
public:
    // The display of DISPLAY; null when there is none to open.
    static std::unique_ptr<Desktop> open();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The viewable top-level windows in stacking order, topmost first: the window manager's client list
    // when it keeps one, else the root's children (their client windows when a manager frames them).
    std::vector<DesktopWindow> topLevelWindows() const;

    // Raises the window, gives it the keyboard focus and types Ctrl+C with `step` between the four key
    // events; the focus then goes back where it was. False when the window is gone or keys cannot be
    // typed (no XTest).
    bool typeCopyChord(std::uint64_t window, std::chrono::milliseconds step);

    // The window that owns the clipboard selection, 0 when none does.
    std::uint64_t clipboardOwner() const;
    // The clipboard's text as its owner converts it (UTF-8, else Latin-1), asked at the current time so
    // that an owner which took it a moment ago answers; empty when there is none within the time.
    std::u16string clipboardText(std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    explicit Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
#pragma GCC visibility pop
