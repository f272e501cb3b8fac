#pragma once
// Ending a program a test started: SIGTERM, a bounded wait for it, then SIGKILL. A program that hangs in its
// shutdown must not hold the test (and the suite) for ever.

#include <sys/types.h>

namespace kbxtest {

// Sends SIGTERM to pid, waits up to graceMs for it to end, then kills it and reaps it. Returns whether it
// ended on the SIGTERM.
bool stopChild(pid_t pid, int graceMs = 10000);

} // namespace kbxtest
