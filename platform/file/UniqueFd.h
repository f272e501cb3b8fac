#pragma once
// An owned file descriptor: closed when the owner goes, handed on by move only.

#pragma GCC visibility push(default)
namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives the descriptor up without closing it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the one held (if any) and holds fd.
    void reset(int fd = -1);
    // Closes now and reports whether the close succeeded (a late write error shows here); errno on failure.
    bool close();

private:
    int fd_ = -1;
};

} // namespace platform
#pragma GCC visibility pop
