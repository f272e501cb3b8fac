#pragma once
// The line half of a log object: the text of a line, the writer that appends under the log file's own
// lock (with a pending buffer when the file cannot be opened), the hex dump text and the trace ring of
// suppressed calls.

#include "Log.h"

#include "platform/kernel/KernelObjects.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class CMessage : public virtual LogSettings {
public:
    CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    static constexpr std::size_t kTraceEntries = 32;
    static constexpr std::size_t kTraceEntrySize = 128;
    static constexpr std::size_t kPendingSize = 1024;

    // The finished ANSI line for an ANSI text, or nothing when it does not fit its buffer.
    std::optional<std::string> TemplateMessage(std::string_view text, DWORD flags, DWORD processId,
                                               DWORD threadId, LogModule module, const char* function,
                                               int line) const;
    // The text of a titled hex dump (empty for length 0).
    std::string FormatHexDump(DWORD dumpFlag, LogModule module, const char* function, int line,
                              DWORD processId, DWORD threadId, const char16_t* title, const BYTE* data,
                              LONG length) const;

    void AddTraceEntry(DWORD processId, DWORD threadId, const char* function, int line);
    // Every entry from the oldest, as one text; empties the ring.
    std::string GetTraceRingText();

    // One open log file of the calling thread, under the text mutex from opening to closing.
    class LogFile {
    public:
        explicit LogFile(CMessage& owner) : owner_(owner) {}
        LogFile(const LogFile&) = delete;
        LogFile& operator=(const LogFile&) = delete;
        ~LogFile() { close(); }
        // Opens or creates the file; a new file gets the header. False: the text will go to the pending
        // buffer.
        bool open(const std::filesystem::path& file);
        void append(std::string_view text);
        // The file's size now (0 when nothing is open).
        std::uint64_t size() const;
        // The file's size after the write (0 when nothing was open).
        std::uint64_t close();

    private:
        CMessage& owner_;
        int fd_ = -1;
    };

    // Lines dropped: their file could not be written (or stayed locked) and the pending buffer was full.
    std::uint64_t LostLines() const { return m_lostLines.load(); }

    // Header block of a new daily file.
    static std::string FileHeader();

protected:
    void WaitGate(DWORD timeoutMs);
    void SetGate();

    // WaitGate at construction and SetGate at the end of the scope, also when a write fails by an exception.
    class GateHold {
    public:
        GateHold(CMessage& owner, DWORD timeoutMs) : owner_(owner) { owner_.WaitGate(timeoutMs); }
        ~GateHold() { owner_.SetGate(); }
        GateHold(const GateHold&) = delete;
        GateHold& operator=(const GateHold&) = delete;

    private:
        CMessage& owner_;
    };

    platform::KernelHandle m_hGate;
    std::mutex m_csFormat;

    std::mutex m_csPending;
    char m_pending[kPendingSize] = {};
    DWORD m_dwPendingLength = 0;
    DWORD m_bFailed = 0;
    std::atomic<std::uint64_t> m_lostLines{0};
    std::atomic<bool> m_lockTimedOut{false};

    std::mutex m_csRing;
    std::array<std::array<char, kTraceEntrySize>, kTraceEntries> m_ring{};
    std::uint8_t m_ringIndex = 0;
};
