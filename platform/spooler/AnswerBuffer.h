#pragma once
// What a printer sends back while a job is written: the newest bytes, up to a fixed capacity, so that a
// printer that talks without end cannot make the host's memory grow.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#pragma GCC visibility push(default)

namespace platform {

class AnswerBuffer {
public:
    explicit AnswerBuffer(std::size_t capacity) : capacity_(capacity) {}

    void add(std::span<const std::uint8_t> bytes);
    // Moves up to buffer.size() of the oldest kept bytes out; returns how many.
    std::size_t take(std::span<std::uint8_t> buffer);

    std::size_t size() const { return bytes_.size(); }
    // Bytes pushed out by newer ones.
    std::size_t dropped() const { return dropped_; }

private:
    std::size_t capacity_;
    std::size_t dropped_ = 0;
    std::deque<std::uint8_t> bytes_;
};

} // namespace platform

#pragma GCC visibility pop
