#pragma once
// Work done as a second local user (nobody, 65534), for tests of what one user can do to another's processes
// and files. Only root can become another user; without root the tests skip.
//
// The work runs in a fresh run of the test program, started as the other user, not in a bare fork: a forked
// child of a process with threads (a service under test, a log writer) can wait forever on a lock one of
// those threads held at the fork. The fresh run finds its task by name, so a task is a named function of the
// test program (KBXTEST_OTHER_USER_TASK) with a text argument, and it sees the parent's environment (its
// private root) but none of its memory.

#include <string>

namespace kbxtest {

inline constexpr unsigned kOtherUid = 65534;
inline constexpr unsigned kOtherGid = 65534;

// Why a test of another user cannot run here, or "" when it can.
std::string otherUserUnavailable();

using OtherUserTask = int (*)(const std::string& argument);

// Enters a task in the program's table at start-up; KBXTEST_OTHER_USER_TASK makes one.
struct OtherUserTaskEntry {
    OtherUserTaskEntry(const char* name, OtherUserTask task);
};

// Defines the task function `name` (its parameter is `argument`) and enters it under its name:
//   KBXTEST_OTHER_USER_TASK(openTwoPorts) { return ...; }
#define KBXTEST_OTHER_USER_TASK(name)                                                                        \
    int name(const std::string& argument);                                                                   \
    const ::kbxtest::OtherUserTaskEntry name##Entry(#name, name);                                            \
    int name([[maybe_unused]] const std::string& argument)

// Runs the task as the other user and gives its result (0 to 254), or -1 when it could not be started, could
// not change user, is not in the table, or did not end within timeoutMs. Call it from a running test.
int runAsOtherUser(const char* task, const std::string& argument = {}, unsigned timeoutMs = 30000);

// A run of a task as the other user that tells the parent the task's result and then keeps what the task made
// (connections, locks, open files) until release() or the end of the object.
class OtherUserHold {
public:
    explicit OtherUserHold(const char* task, const std::string& argument = {}, unsigned timeoutMs = 30000);
    ~OtherUserHold();
    OtherUserHold(const OtherUserHold&) = delete;
    OtherUserHold& operator=(const OtherUserHold&) = delete;

    // The task's result, or -1 when the run did not report it in time.
    int result() const { return result_; }
    void release();

private:
    int pid_ = -1;
    int release_ = -1;
    int result_ = -1;
};

} // namespace kbxtest
