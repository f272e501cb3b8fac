// The test's printer API library (see FakeVqApi.h). Built twice: complete, and without GetStatus.

#include "FakeVqApi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// C linkage keeps the exported names unmangled, so they can be looked up by plain name; default
// visibility exports them even in a build that hides symbols.
#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

// One scripted piece of an answer. Empty bytes stand for one read that times out, whatever the
// delay.
struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::uint32_t delayMs = 0;
};

struct Recorded {
    FakeVqCall call;
    std::vector<std::uint8_t> written;
};

// Answers come from script once scripted is set, otherwise from pending. The flag stays set when
// the script runs out, so later reads time out until a reset.
struct State {
    std::u16string printerName = u"VQ Printer";
    int status = 0x40;
    std::array<std::uint8_t, 40> switches{};
    bool scripted = false;
    std::deque<Chunk> script;
    std::deque<std::uint8_t> pending; // the unscripted answer not read yet
    std::vector<Recorded> calls;
    FakeVqWaitHook waitHook = nullptr;
    int opens = 0;
    int closes = 0;
};

State& state() {
    static State s;
    return s;
}

constexpr int kHandle = 1;

// Never sleeps: the time is only reported to the hook, so without one a time-out returns at once.
void wait(std::uint32_t ms) {
    if (state().waitHook)
        state().waitHook(ms);
}

// Understands two commands: the query for all switches and the five-byte switch setting. Other
// bytes have no effect here.
void takeWrite(const std::uint8_t* data, std::uint32_t size) {
    State& s = state();
    if (size == 3 && data[0] == 0x12 && data[1] == 0x6C && data[2] == 0x00) {
        if (!s.scripted) {
            s.pending.push_back(0x0E);
            for (std::uint8_t v : s.switches) {
                // Each switch goes out as two bytes, low nibble first: 0x5A becomes 0xEA, 0xE5.
                // With the lead and end bytes, 40 switches make 82 bytes.
                s.pending.push_back(static_cast<std::uint8_t>(0xE0 | (v & 0x0F)));
                s.pending.push_back(static_cast<std::uint8_t>(0xE0 | (v >> 4)));
            }
            s.pending.push_back(0x00);
        }
        return;
    }
    // Switch numbers start at 1, so 12 77 03 5A 00 stores 0x5A in switches[2]. Groups that don't
    // match are skipped, as is a tail shorter than five bytes.
    for (std::uint32_t i = 0; i + 5 <= size; i += 5) {
        if (data[i] == 0x12 && data[i + 1] == 0x77 && data[i + 4] == 0x00 && data[i + 2] >= 1 &&
            data[i + 2] <= 40)
            s.switches[data[i + 2] - 1] = data[i + 3];
    }
}

// One read: the bytes that come within the time-out, or -70 when none do.
int readAnswer(std::uint32_t* readLength, std::uint8_t* buffer, std::uint32_t timeoutMs) {
    State& s = state();
    // readLength carries the buffer's capacity in and the byte count out, so it must be read
    // before it is zeroed.
    const std::uint32_t room = std::min<std::uint32_t>(*readLength, 4096);
    *readLength = 0;
    if (s.scripted) {
        // A chunk due after the time-out stays queued with its delay shortened: 5000 ms read with
        // 3000 fails once, then arrives after 2000 more. The subtraction can't wrap, since it is
        // reached only when the delay is the larger.
        if (s.script.empty() || s.script.front().bytes.empty() || s.script.front().delayMs > timeoutMs) {
            if (!s.script.empty() && s.script.front().bytes.empty())
                s.script.pop_front();
            else if (!s.script.empty())
                s.script.front().delayMs -= timeoutMs;
            wait(timeoutMs);
            return -70;
        }
        Chunk chunk = std::move(s.script.front());
        s.script.pop_front();
        wait(chunk.delayMs);
        const std::uint32_t n = std::min<std::uint32_t>(room, static_cast<std::uint32_t>(chunk.bytes.size()));
        std::memcpy(buffer, chunk.bytes.data(), n);
        // What doesn't fit goes back to the front with no delay, so 10 bytes read with room for 4
        // arrive as 4, 4 and 2.
        if (n < chunk.bytes.size())
            s.script.push_front({std::vector<std::uint8_t>(chunk.bytes.begin() + n, chunk.bytes.end()), 0});
        *readLength = n;
        return 0;
    }
    if (s.pending.empty()) {
        wait(timeoutMs);
        return -70;
    }
    const std::uint32_t n = std::min<std::uint32_t>(room, static_cast<std::uint32_t>(s.pending.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        buffer[i] = s.pending.front();
        s.pending.pop_front();
    }
    *readLength = n;
    return 0;
}

} // namespace

FAKE_API int OpenMonPrinterW(int type, const char16_t* printerName) {
    if (type < 1 || type > 4 || !printerName)
        return -10;
    if (state().printerName != printerName)
        return -20;
    ++state().opens;
    return kHandle;
}

FAKE_API int CloseMonPrinter(int handle) {
    if (handle < 1 || handle > 8)
        return -60;
    ++state().closes;
    return 0;
}

FAKE_API int DirectIOEx(int handle, std::uint32_t writeLength, const void* writeData,
                        std::uint32_t* readLength, void* readBuffer, std::uint32_t timeoutMs, int flag,
                        std::uint8_t option) {
    // A bad option is refused before the call is recorded, whereas a bad handle is refused after,
    // so the latter still shows up in the call list.
    if (option >= 2)
        return -90;
    State& s = state();
    // Taken before readAnswer overwrites readLength. 0xFFFFFFFF records that no read was asked
    // for, which a capacity of 0 could not tell apart.
    Recorded r{{writeLength, readLength && readBuffer ? *readLength : 0xFFFFFFFFu, timeoutMs, flag, option},
               {}};
    const auto* data = static_cast<const std::uint8_t*>(writeData);
    if (data)
        r.written.assign(data, data + writeLength);
    s.calls.push_back(std::move(r));
    if (handle != kHandle)
        return -60;
    if (data)
        takeWrite(data, writeLength);
    if (!readLength || !readBuffer)
        return 0;
    // The wait is held to 3000 to 90000 ms, while the record keeps the caller's value: a request
    // for 500 waits 3000.
    return readAnswer(readLength, static_cast<std::uint8_t*>(readBuffer),
                      std::clamp<std::uint32_t>(timeoutMs, 3000, 90000));
}

#ifndef FAKE_VQAPI_NO_GETSTATUS
FAKE_API int GetStatus(int handle, int* status) {
    if (!status)
        return -90;
    if (handle != kHandle)
        return -60;
    *status = state().status;
    return 0;
}
#endif

FAKE_API void FakeVqApi_Reset() {
    const FakeVqWaitHook hook = state().waitHook; // the test's clock stays connected
    // Also clears scripted, so switch queries are answered from the switches again, now all zero.
    state() = State();
    state().waitHook = hook;
}

FAKE_API void FakeVqApi_SetPrinter(const char16_t* name, int status) {
    state().printerName = name ? name : u"";
    state().status = status;
}

FAKE_API void FakeVqApi_SetSwitches(const std::uint8_t* switches40) {
    std::memcpy(state().switches.data(), switches40, 40);
}

FAKE_API void FakeVqApi_GetSwitches(std::uint8_t* switches40) {
    std::memcpy(switches40, state().switches.data(), 40);
}

// The first chunk switches all reads to the script; chunks are delivered in the order added.
FAKE_API void FakeVqApi_ScriptChunk(const std::uint8_t* data, std::uint32_t size, std::uint32_t delayMs) {
    state().scripted = true;
    state().script.push_back({std::vector<std::uint8_t>(data, data + size), delayMs});
}

FAKE_API void FakeVqApi_SetWaitHook(FakeVqWaitHook hook) {
    state().waitHook = hook;
}

FAKE_API int FakeVqApi_CallCount() {
    return static_cast<int>(state().calls.size());
}

// Returns the full written length even when fewer bytes are copied: 8 written with capacity 5
// copies 5 and returns 8. Either pointer may be null; an index out of range gives -1.
FAKE_API int FakeVqApi_GetCall(int index, FakeVqCall* call, std::uint8_t* bytes, std::uint32_t capacity) {
    if (index < 0 || static_cast<std::size_t>(index) >= state().calls.size())
        return -1;
    const Recorded& r = state().calls[static_cast<std::size_t>(index)];
    if (call)
        *call = r.call;
    const std::uint32_t n = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(r.written.size()));
    if (bytes && n)
        std::memcpy(bytes, r.written.data(), n);
    return static_cast<int>(r.written.size());
}

FAKE_API int FakeVqApi_OpenCount() {
    return state().opens;
}

FAKE_API int FakeVqApi_CloseCount() {
    return state().closes;
}
