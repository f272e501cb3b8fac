#pragma once
// A log line that comes back every polling cycle: the first written, the second with a note, the rest only
// into the trace ring, until another text comes (or the state changes and the line is cleared).

#include "CommLib/LogCall.h"

#include <mutex>
#include <string>

class RepeatLine {
public:
    explicit RepeatLine(LogModule module) : module_(module) {}
    void clear();
    void log(DWORD flags, const char* function, const char* source, int line, const std::u16string& text);

private:
    const LogModule module_;
    std::mutex m_;
    std::u16string last_;
    int count_ = 0;
};
