#pragma once
// The program's operator new and delete in every form, replaced so that a test can fail allocations: each
// new asks kbxtest::failAllocation, which the including test defines, and fails with std::bad_alloc when it
// answers true. Include in exactly one source of a test program.

#include <cstdlib>
#include <new>

// These operators take their blocks from malloc and give them back with free, as a pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace kbxtest {

bool failAllocation(std::size_t size);

inline void* testAllocate(std::size_t size) {
    if (failAllocation(size))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace kbxtest

void* operator new(std::size_t size) {
    return kbxtest::testAllocate(size);
}
void* operator new[](std::size_t size) {
    return kbxtest::testAllocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The non-throwing forms too, so that every allocation of the program meets the same release.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return kbxtest::testAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return kbxtest::testAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
