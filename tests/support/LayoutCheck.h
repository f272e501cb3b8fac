#pragma once
// What a window shows cut off: a control outside its parent or the window, a caption, label or choice wider
// (or a label taller) than its control, a list's heading or cell wider than its column, a horizontal scroll
// bar a list does not have by design, a tab hidden behind the tab row's arrows. A program's own controls that
// draw themselves are checked by the rules its test gives.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kbxtest {

struct LayoutRules {
    // The room a control has for its caption, with the caption in text; -1 to take the common rule, -2 for
    // a control whose caption is not checked.
    std::function<int(const QWidget*, QString& text)> textRoom;
    // The lists that scroll sideways by design.
    std::function<bool(const QWidget*)> scrollsSideways;
    // Controls inside content that the program scrolls itself (not checked against their parent).
    std::function<bool(const QWidget*)> scrolledContent;
    // The program's checks of a control that draws itself.
    std::function<void(const QWidget*, std::vector<std::string>&)> more;
};

// "page/1132" for a control: its object names (or class names) from below the window.
std::string widgetPath(const QWidget* w);

// One line for each cut text of the window or page, as the user sees it.
std::vector<std::string> cutTexts(const QWidget* page, const LayoutRules& rules = {});

} // namespace kbxtest
