#pragma once
// The request and reply of the channel tests (the real records belong to the label service): a 32-bit
// little-endian length and that many bytes of text at the start of the data area.

#include "CommLib/ProcessCtrl.h"
#include "CommLib/SharedMem.h"

#include <atomic>
#include <cstring>
#include <string>

namespace kbxtest {

inline void putText(BYTE* area, const std::string& text) {
    const auto n = std::uint32_t(text.size());
    const BYTE len[4] = {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
    std::memcpy(area, len, 4);
    std::memcpy(area + 4, text.data(), n);
}

inline std::string getText(const BYTE* area, std::uint32_t room = 4096) {
    std::uint32_t n = std::uint32_t(area[0]) | std::uint32_t(area[1]) << 8 | std::uint32_t(area[2]) << 16 |
                      std::uint32_t(area[3]) << 24;
    if (n > room)
        n = room;
    return std::string(reinterpret_cast<const char*>(area + 4), n);
}

// What the launcher's start function runs, and how often it ran.
struct ServerStart {
    std::u16string program;
    std::u16string commandLine;
    std::atomic<int> starts{0};
};

inline DWORD startServer(std::uintptr_t argument) {
    auto* s = reinterpret_cast<ServerStart*>(argument);
    ++s->starts;
    return ExecuteProcess(s->program.c_str(), s->commandLine.c_str(), 0);
}

// One request of the test layout; returns the channel's result and the reply text.
inline DWORD sendRequest(CSharedMem& shm, const std::string& text, std::string& reply,
                         DWORD budgetMs = 10000) {
    BYTE* area = nullptr;
    DWORD r = shm.WaitForLockSharedMem(budgetMs, &area);
    if (r != ERROR_SUCCESS)
        return r;
    putText(area, text);
    r = shm.RequestToSrv();
    if (r == ERROR_SUCCESS) {
        r = shm.WaitForSrvResponse(budgetMs, &area);
        if (r == ERROR_SUCCESS)
            reply = getText(area);
    }
    shm.UnlockSharedMem();
    return r;
}

} // namespace kbxtest
