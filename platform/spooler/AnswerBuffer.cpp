/*
 * Keeps the newest bytes in a queue of fixed capacity, dropping the oldest as new ones arrive.
 */
#include "AnswerBuffer.h"

#include <algorithm>

namespace platform {

void AnswerBuffer::add(std::span<const std::uint8_t> bytes) {
    // The new bytes alone fill the buffer: with capacity 4, 2 bytes held and 5 added, the last 4
    // stay and 3 count as dropped.
    if (bytes.size() >= capacity_) {
        dropped_ += bytes_.size() + bytes.size() - capacity_;
        bytes_.assign(bytes.end() - static_cast<std::ptrdiff_t>(capacity_), bytes.end());
        return;
    }
    const std::size_t over =
        bytes_.size() + bytes.size() > capacity_ ? bytes_.size() + bytes.size() - capacity_ : 0;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(over));
    dropped_ += over;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::size_t AnswerBuffer::take(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, buffer.begin());
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

} // namespace platform
