#pragma once
// A stand-in for the printer API library in the tests: one printer (handle 1) with 40 memory switches that
// answers the switch read and takes switch writes, and a control interface for the test. The tests reach the
// control calls through the same loaded module as the code under test, so both see one state.

#include <cstdint>

extern "C" {

struct FakeVqCall {
    std::uint32_t writeLength;
    std::uint32_t readLength; // asked; 0xFFFFFFFF without a read length or buffer
    std::uint32_t timeoutMs;
    int flag;
    std::uint8_t option;
};

// Called whenever a read waits (the time it waits, in ms), so that a test clock can move on.
using FakeVqWaitHook = void (*)(std::uint32_t waitedMs);

using FakeVqApi_ResetProc = void (*)();
// The printer that opens (by exact name) and the status word GetStatus reports.
using FakeVqApi_SetPrinterProc = void (*)(const char16_t* name, int status);
using FakeVqApi_SetSwitchesProc = void (*)(const std::uint8_t* switches40);
using FakeVqApi_GetSwitchesProc = void (*)(std::uint8_t* switches40);
// Scripts the answer to the next switch reads, chunk by chunk: each read takes the next chunk after
// delayMs; an empty chunk, or a delay beyond the read's time-out, is a read in which nothing comes. Without
// a script the printer answers its switches in one chunk.
using FakeVqApi_ScriptChunkProc = void (*)(const std::uint8_t* data, std::uint32_t size,
                                           std::uint32_t delayMs);
using FakeVqApi_SetWaitHookProc = void (*)(FakeVqWaitHook hook);
using FakeVqApi_CallCountProc = int (*)();
// The call's record and the bytes it wrote (up to capacity); the number of bytes written, -1 for no call.
using FakeVqApi_GetCallProc = int (*)(int index, FakeVqCall* call, std::uint8_t* bytes,
                                      std::uint32_t capacity);
using FakeVqApi_CountProc = int (*)();
}
