#pragma once
// Network port timings short enough that the tests of the port and of the client against a test server do
// not wait on the printer's real intervals.

#include "sdk/service/port/Lan.h"

namespace kbxtest {

inline LanTimings shortLanTimings() {
    LanTimings t;
    t.connectTimeout = 1000;
    t.reconnectGap = 10;
    t.pingInterval = 50;
    t.pingTimeout = 300;
    t.replyWait = 1000;
    t.rawCompleteWait = 300;
    t.keepAfterSend = 200;
    t.resetCloseWait = 10;
    t.resetSettle = 50;
    t.resetStatusWindow = 400;
    t.resetRetry = 50;
    t.closeDelay = 300;
    return t;
}

} // namespace kbxtest
