/*
 * Each function returns before building any string while the switch is zero, and otherwise hands
 * Kbx6log a temporary copy and the switch value.
 */
#include "Models/Common/KbxModelLog.h"

#include "applog/Kbx6log.h"

// Starts at zero, so lines logged before the application sets it are dropped.
std::int32_t OutputLogSwitch = 0;

namespace kbxlog {

void debug(std::u16string_view text) {
    if (!OutputLogSwitch)
        return;
    // A view need not end in a null, which c_str() guarantees.
    const std::u16string line(text);
    KbxOutputLog_APP_DBG(line.c_str(), OutputLogSwitch, 0);
}

void info(std::u16string_view text) {
    if (!OutputLogSwitch)
        return;
    const std::u16string line(text);
    KbxOutputLog_APP_INFO(line.c_str(), OutputLogSwitch, 0);
}

void error(std::u16string_view message, std::u16string_view extra, const char* sourceFile, int line,
           std::uint32_t code) {
    if (!OutputLogSwitch)
        return;
    const std::u16string m(message), e(extra);
    KbxOutputLog_ERR(KBXLOG_APP, m.c_str(), e.c_str(), sourceFile, line, OutputLogSwitch, code, 0, 0, 0);
}

void systemError(std::u16string_view message, const char* sourceFile, int line, std::uint32_t systemCode) {
    if (!OutputLogSwitch)
        return;
    const std::u16string m(message);
    // Passes 1 after the code where error() passes 0.
    KbxOutputLog_ERR(KBXLOG_APP, m.c_str(), u"", sourceFile, line, OutputLogSwitch, systemCode, 1, 0, 0);
}

} // namespace kbxlog
