#pragma once
// The write loop of the port classes on a serial line (the physical COM port and the Bluetooth serial
// link): the job of the port object goes out in pieces no larger than the room the line's output queue has,
// with the cancel, time-out and link tests between pieces. The classes differ only in their texts and in how
// they test the link.

#include "Common.h"

#include "platform/serial/SerialLine.h"

#include <functional>
#include <mutex>

struct SerialSendTexts {
    DWORD cancelLevel;
    const char16_t* cancelled;
    const char16_t* timedOut;
    const char16_t* overrun;
    const char16_t* cancelOrTimeout;
    const char16_t* writeFile;
    const char16_t* failCancel;
    // Logged while the line holds the data (clear to send off, or the queue full); null: not logged.
    const char16_t* ctsHold;
    const char16_t* queueFull;
    // A write that failed on a handle no longer valid reads as a lost link.
    bool invalidHandleIsLost;
};

struct SerialSendLink {
    CCommon& port;
    std::recursive_mutex& deviceLock;
    platform::SerialLine& line;
    std::size_t queueRoom;
    // Under the device lock: the link is there (false logs why; the job ends with 1167).
    std::function<bool()> linkUp;
    // The transfer is to stop (cancel, stop of the object).
    std::function<bool()> stopping;
    // Cancels the device I/O after a failure.
    std::function<void()> cancel;
};

// Sends the port's write job (pWriteData, dwWriteSize), counting into dwWritten and leaving a failure in
// dwWriteError. TRUE when the job ended without a device failure (a cancel or time-out is TRUE with its
// error set, as the write thread's caller reads it).
BOOL SerialSendJob(const SerialSendLink& link, const SerialSendTexts& texts);
