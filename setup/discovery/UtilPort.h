#pragma once
// CUtilPort: the port worker base of the setup program. A worker discovers in a thread of its own, fills a
// list of at most 32 entries, tells the selection page about progress through its callback, and on request
// creates (or pairs) the port for an entry or for what the user typed, reporting the outcome through the
// same callback.

#include "WaitEvent.h"
#include "platform/win32/Win32Error.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Interface kinds, one bit each.
inline constexpr DWORD kInterfaceBluetooth = 1;
inline constexpr DWORD kInterfaceLan = 2;
inline constexpr DWORD kInterfaceSerial = 4;
inline constexpr DWORD kInterfaceNetwork = 8;

// Callback events.
inline constexpr DWORD kEventListGrew = 0;
inline constexpr DWORD kEventDiscoveryEnded = 1;
inline constexpr DWORD kEventPortCreated = 2;
inline constexpr DWORD kEventInstallCheck = 3;
inline constexpr DWORD kEventNoRadio = 4;

// Answers to kEventNoRadio.
inline constexpr DWORD kAnswerCancel = 2;
inline constexpr DWORD kAnswerRetry = 4;

// Results of a port creation (the value of kEventPortCreated).
inline constexpr DWORD kPortOk = 0;
inline constexpr DWORD kPortPairingFailed = 1;
inline constexpr DWORD kPortBadAddress = 2;
inline constexpr DWORD kPortBadPortName = 3;
inline constexpr DWORD kPortTcpFailed = 4;
inline constexpr DWORD kPortBadPrinterName = 5;
inline constexpr DWORD kPortLocalFailed = 6;
inline constexpr DWORD kPortLocalNoMemory = 7;
inline constexpr DWORD kPortNotSupported = 8;

inline constexpr std::size_t kMaxPortEntries = 32;

// One row of a worker's list; a field without a value is absent.
struct UtilPortEntry {
    std::optional<std::u16string> PortName;    // an existing port: installed on without creating one
    std::optional<std::u16string> DisplayName; // what the page shows first
    std::optional<std::u16string> MacText;     // XX:XX:XX:XX:XX:XX
    std::optional<std::u16string> AddressText; // dotted IPv4
};

using UtilPortCallback = DWORD (*)(void* context, DWORD event, DWORD value);

class CUtilPort {
public:
    CUtilPort(UtilPortCallback notify, void* context, DWORD showProgress);
    // Derived workers stop their thread in their own destructors, before their members go.
    virtual ~CUtilPort();
    CUtilPort(const CUtilPort&) = delete;
    CUtilPort& operator=(const CUtilPort&) = delete;

    virtual void CreatePort(const char16_t* name, const char16_t* portName) = 0;
    virtual void CreatePort(DWORD index) = 0;
    virtual DWORD ThreadProc() = 0;

    // Ends the discovery thread (signals stopEvent, waits for it).
    void Stop();
    // Stops the running thread, clears stopEvent and runs ThreadProc in a new thread.
    void StartThread();
    // A port of that name exists (compared without case).
    bool IsExistName(std::u16string_view name);

    // The entries below count are complete; the page reads them through Entry.
    DWORD Count() const { return count_.load(); }
    UtilPortEntry Entry(DWORD index) const;
    int Selected() const { return selected_.load(); }
    DWORD ShowProgress() const { return showProgress_; }

protected:
    // Sends an event to the page; 0 without a callback.
    DWORD Notify(DWORD event, DWORD value);
    void SetEntry(DWORD index, UtilPortEntry entry);
    void ClearEntries();
    void SetCount(DWORD count) { count_.store(count); }
    void SetSelected(int index) { selected_.store(index); }
    // A worker that cannot do this: assertion output, selected -1, event 2 with 8.
    void NotSupported();
    bool HasNotify() const { return notify_ != nullptr; }

    setupdisc::WaitEvent stopEvent{true, false};
    std::atomic<bool> portListStale{true};

private:
    mutable std::mutex entriesLock_;
    std::array<UtilPortEntry, kMaxPortEntries> entries_;
    std::atomic<int> selected_{-1};
    std::atomic<DWORD> count_{0};
    const DWORD showProgress_;
    UtilPortCallback notify_ = nullptr;
    void* context_ = nullptr;
    std::thread thread_;
    std::mutex existLock_;
    std::vector<std::u16string> existingPorts_;
    bool haveExistingPorts_ = false;
};
