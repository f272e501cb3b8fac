#pragma once
// A cancel signal for pipe waits: once set, every connect, accept, read and write of the pipes that watch it
// ends with ERROR_CANCELLED instead of waiting (I/O that can complete at once still does). It stays set until
// reset, like a manual-reset event, and may be shared by several pipes (a session's stop signal). Set and
// reset are safe from any thread.

#include <memory>

#pragma GCC visibility push(default)
namespace platform {

class PipeCancel {
public:
    PipeCancel();
    ~PipeCancel();
    PipeCancel(const PipeCancel&) = delete;
    PipeCancel& operator=(const PipeCancel&) = delete;

    static std::shared_ptr<PipeCancel> make() { return std::make_shared<PipeCancel>(); }

    // False when the system gave no descriptor for it (no cancel is then possible).
    bool valid() const { return fd_ >= 0; }
    void set();
    void reset();
    bool isSet() const;
    // The descriptor that polls readable while the signal is set.
    int descriptor() const { return fd_; }

private:
    int fd_;
};

} // namespace platform
#pragma GCC visibility pop
