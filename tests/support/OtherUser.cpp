#include "OtherUser.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbxtest {

namespace {

bool becomeOtherUser() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGid) == 0 && ::setuid(kOtherUid) == 0 &&
           ::geteuid() == kOtherUid;
}

// The child's result byte on fd within the time-out, or -1.
int readResult(int fd, unsigned timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(timeoutMs)) != 1)
        return -1;
    unsigned char code = 0;
    return ::read(fd, &code, 1) == 1 ? int(code) : -1;
}

void reap(int pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::string otherUserUnavailable() {
    if (::geteuid() != 0)
        return "acting as a second user (uid 65534) needs root";
    return {};
}

int runAsOtherUser(const std::function<int()>& body, unsigned timeoutMs) {
    OtherUserHold child(body, timeoutMs);
    return child.result();
}

OtherUserHold::OtherUserHold(const std::function<int()>& setup, unsigned timeoutMs) {
    int report[2], hold[2];
    if (::pipe(report) != 0)
        return;
    if (::pipe(hold) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(hold[1]);
        const unsigned char code = becomeOtherUser() ? static_cast<unsigned char>(setup()) : 255;
        [[maybe_unused]] ssize_t n = ::write(report[1], &code, 1);
        char byte;
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    if (pid < 0) {
        ::close(report[0]);
        ::close(hold[1]);
        return;
    }
    pid_ = pid;
    release_ = hold[1];
    result_ = readResult(report[0], timeoutMs);
    if (result_ == 255)
        result_ = -1;
    ::close(report[0]);
}

void OtherUserHold::release() {
    if (release_ >= 0)
        ::close(release_);
    release_ = -1;
    if (pid_ > 0) {
        int status = 0;
        // A child that does not end once released is killed.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) != 0) {
                pid_ = -1;
                return;
            }
            ::usleep(10000);
        }
        reap(pid_);
    }
    pid_ = -1;
}

OtherUserHold::~OtherUserHold() {
    release();
}

} // namespace kbxtest
