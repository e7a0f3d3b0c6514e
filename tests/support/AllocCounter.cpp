/*
 * Replaces the global operator new and delete with malloc and free, counting the allocations and
 * keeping the largest size asked for.
 */
#include "tests/support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_count{0};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t n) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen. With n 100 and seen 40, another thread storing 200 ends the
    // loop and the 200 stays.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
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

namespace alloccounter {
void Reset() {
    // The count runs on, so compare two snapshots.
    g_largest.store(0);
}
Snapshot Now() {
    return {g_count.load(), g_largest.load()};
}
}  // namespace alloccounter
