#include "RepeatLine.h"

void RepeatLine::clear() {
    std::lock_guard lock(m_);
    last_.clear();
    count_ = 0;
}

void RepeatLine::log(DWORD flags, const char* function, const char* source, int line,
                     const std::u16string& text) {
    int count = 0;
    {
        std::lock_guard lock(m_);
        count = text == last_ ? ++count_ : (count_ = 1);
        last_ = text;
    }
    const DWORD toRing = count > 2 ? 1 : 0;
    const char16_t* suffix =
        count == 2 ? u" (The same message is recorded. Suppress the same message until the state changes.)"
                   : u"";
    OutputLogEx_(flags, toRing, module_, function, source, line, commlib::logProcessId(),
                 commlib::logThreadId(), u"%s%s", text.c_str(), suffix);
}
