#include "Log.h"

#include "platform/codepage/CodePage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<DebugOutputHook> g_debugHook{nullptr};

} // namespace

void OutputAssertLog(int condition, const char* sourceFile, const char* function, unsigned line,
                     int errorCode) {
    if (condition)
        return;
    const DWORD saved = GetLastError();
    char text[512];
    std::snprintf(text, sizeof text, "Assert!! \r\nFile:%s(line:%d)/ %s\r\n(system error code :%d)",
                  sourceFile ? sourceFile : "", int(line), function ? function : "", errorCode);
    auto wide = platform::toUtf16(platform::CP_ACP, text);
    std::u16string out = wide ? *wide : platform::utf8ToUtf16(text);
    if (out.size() > 511)
        out.resize(511);
    OutputDebugText(out);
    SetLastError(saved);
}

void DebugTrace(const char16_t*, ...) {}

void OutputDebugText(std::u16string_view text) {
    if (auto hook = g_debugHook.load())
        hook(text);
    if (const char* v = std::getenv("KBX_DEBUG_OUTPUT"); v && *v) {
        const std::string s = platform::utf16ToUtf8(text);
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

void SetDebugOutputHook(DebugOutputHook hook) {
    g_debugHook.store(hook);
}
