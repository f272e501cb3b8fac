#pragma once
// The application log's lines as the logging library has written them. The library takes its folder when it
// is loaded, so a test program's main remembers the folder of the root it started under
// (rememberStartLogFolder) before any test makes a root of its own; without a root nothing is read, since
// the log would be the user's own.

#include "Models/Common/KbxModelLog.h"
#include "applog/Kbx6log.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/file.h>
#include <unistd.h>

namespace kbxtest {

inline std::filesystem::path& startLogFolder() {
    static std::filesystem::path folder;
    return folder;
}

inline void rememberStartLogFolder() {
    if (std::getenv("KBX_ROOT"))
        startLogFolder() = platform::toNativePath(u"C:\\DNL\\Kabrix Didovav\\Logs");
}

// Test programs run side by side share the test root's log: a test that reads it holds this lock from its
// mark to its read, so that no other such test writes lines in between, and each mark names its process.
class AppLogLock {
public:
    AppLogLock() {
        if (startLogFolder().empty())
            return;
        std::error_code ignored;
        std::filesystem::create_directories(startLogFolder(), ignored);
        fd_ = ::open((startLogFolder() / "APP.test-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~AppLogLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AppLogLock(const AppLogLock&) = delete;
    AppLogLock& operator=(const AppLogLock&) = delete;

private:
    int fd_ = -1;
};

inline std::u16string processMark(const char16_t* mark) {
    const std::string pid = std::to_string(::getpid());
    return std::u16string(mark) + u" [" + std::u16string(pid.begin(), pid.end()) + u"]";
}

// Writes a debug line that later reads start after; it also puts the lines buffered so far into the file.
inline void markAppLog(const char16_t* mark) {
    KbxOutputLog_APP_DBG(processMark(mark).c_str(), 1, 1);
}

// The texts (after the category prefix) of the lines written since the last line of the mark that contain
// the part.
inline std::vector<std::string> appLogSince(const char16_t* mark, const std::string& part) {
    KbxOutputLog_APP_DBG(u"Test:Read Log", 1, 1);
    std::ifstream in(startLogFolder() / "APP.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    const std::u16string markLine = u"] " + processMark(mark) + u"\r\n";
    const std::size_t from = text.rfind(markLine);
    std::vector<std::string> lines;
    if (from == std::u16string::npos)
        return lines;
    std::size_t at = from + markLine.size();
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(u"\r\n", at), text.size());
        const std::string line = platform::utf16ToUtf8(std::u16string_view(text).substr(at, end - at));
        const std::size_t prefix = line.find("] ");
        if (prefix != std::string::npos && line.find(part) != std::string::npos)
            lines.push_back(line.substr(prefix + 2));
        at = end + 2;
    }
    return lines;
}

// The dialogs' construction and destruction lines (those of the part, when given) written while the step
// ran, with logging on; false (and nothing run) without a test root, whose log alone can be read.
inline bool dialogLifeLines(const std::function<void()>& step, std::vector<std::string>& lines,
                            const std::string& part = "Dialog:") {
    if (startLogFolder().empty())
        return false;
    const AppLogLock lock;
    const std::int32_t before = OutputLogSwitch;
    OutputLogSwitch = 1;
    markAppLog(u"Test:Dialog Lines");
    step();
    OutputLogSwitch = before;
    lines.clear();
    for (const std::string& line : appLogSince(u"Test:Dialog Lines", part))
        if (line.ends_with(":Construct") || line.ends_with(":Destroy"))
            lines.push_back(line);
    return true;
}

} // namespace kbxtest
