#pragma once
// Work done as a second local user (nobody, 65534) in a forked child, for tests of what one user can do to
// another's processes and files. Only root can become another user; without root the tests skip.

#include <functional>
#include <string>

namespace kbxtest {

inline constexpr unsigned kOtherUid = 65534;
inline constexpr unsigned kOtherGid = 65534;

// Why a test of another user cannot run here, or "" when it can.
std::string otherUserUnavailable();

// Runs body in a forked child as the other user and gives its result (its exit code), or -1 when the child
// could not be started or changed user, or was killed by timeoutMs. The body must be short and stay off
// locks other threads of the test may hold (it runs in a fork of a threaded process).
int runAsOtherUser(const std::function<int()>& body, unsigned timeoutMs = 30000);

// A child as the other user that runs setup, tells the parent its result, and then keeps what setup made
// (connections, locks, open files) until release() or the end of the object.
class OtherUserHold {
public:
    explicit OtherUserHold(const std::function<int()>& setup, unsigned timeoutMs = 30000);
    ~OtherUserHold();
    OtherUserHold(const OtherUserHold&) = delete;
    OtherUserHold& operator=(const OtherUserHold&) = delete;

    // setup's result, or -1 when the child did not report it in time.
    int result() const { return result_; }
    void release();

private:
    int pid_ = -1;
    int release_ = -1;
    int result_ = -1;
};

} // namespace kbxtest
