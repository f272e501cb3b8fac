#pragma once
// The state of Kbx6log in one process: the log folder, the category files, the four buffer groups and the
// Tech switch. The exports in Kbx6log.cpp are thin gates in front of it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace kbx6log {

inline constexpr int kCategoryCount = 9;
// Pending text above this many UTF-16 units is written at once (or dropped when the file cannot be opened).
inline constexpr std::int32_t kFlushThreshold = 150528;
inline constexpr std::size_t kTextBufferUnits = 153600;
// A formatted line holds at most this many characters (the formatter's 1024 including the terminator).
inline constexpr std::size_t kMaxLineChars = 1023;

enum class LineKind { Info, Debug };

class LogWriter {
public:
    static LogWriter& instance();

    void attach(); // process attach
    void detach(); // process detach

    bool ready() const { return ready_; }
    const std::filesystem::path& folder() const { return folder_; }

    // 1 only when the registry value Tech reads exactly 1 (4 bytes; its type plays no part).
    bool Read_Tech_Value();

    // An operation line of a category 1-9; the result of the shared line writer.
    std::int32_t Output_Log_Line(int category, LineKind kind, const char16_t* text, std::int32_t flushNow);
    // An error line of a category 1-9 (0 and nothing written for other categories).
    std::int32_t Output_Err_Line(int category, const char16_t* message, const char16_t* extra,
                                 const char* sourceFile, std::int32_t line, std::uint32_t code,
                                 std::int32_t rawCode, std::int32_t fatal, std::int32_t flushNow);

    // Copies a file into the log folder under the given name; true on success.
    bool copyIntoFolder(const char16_t* sourceWindowsPath, std::u16string_view name);
    std::int32_t dumpClipboard();
    std::int32_t dumpData(const char16_t* fileName, const void* data, std::uint32_t byteCount,
                          std::int32_t replace);

private:
    // The log folder (made when missing) and the nine category paths; false when the library cannot log.
    bool Init_Log_Folder();

    struct Group {
        std::mutex gate;
        std::u16string text; // pending lines; capacity reserved once
        bool hasBuffers = false;
        std::int32_t count = 0;
        std::uint64_t endTick = 0;
    };

    Group& groupOf(int category);
    // Steps shared by operation and error lines: append, flush rule, write, end tick.
    std::int32_t appendAndFlush(Group& g, int category, std::u16string_view line, std::uint64_t startTick,
                                std::int32_t flushNow);
    // opened (when given) is set once the file is open, so that a failed write can be told from a failed
    // open.
    static bool appendToFile(const std::filesystem::path& file, std::u16string_view text,
                             bool* opened = nullptr);
    std::filesystem::path filePath(int category) const;

    bool ready_ = false;
    std::filesystem::path folder_;
    std::array<std::filesystem::path, kCategoryCount> files_;
    std::array<Group, 4> groups_; // APP, DRV, MON, COM
};

} // namespace kbx6log
