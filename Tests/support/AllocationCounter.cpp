/*
 * Replaces the global operator new and delete with forms built on malloc, aligned_alloc and free
 * that also raise two per-thread tallies. Each form of new goes through one of two allocating
 * helpers, and the throwing forms pass the result on to orThrow. A counter object copies the
 * tallies when built and later subtracts that copy, so no tally is ever reset and counters can
 * overlap.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so touching them needs no thread-local constructor (safe inside operator new).
thread_local std::size_t allocationCount = 0;
thread_local std::size_t deallocationCount = 0;

void* allocate(std::size_t size) {
    // Counted before malloc runs, so a failed request counts too.
    ++allocationCount;
    // malloc(0) may return null, which orThrow would report as bad_alloc although memory is not
    // short.
    if (size == 0) size = 1;
    return std::malloc(size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocationCount;
    auto a = static_cast<std::size_t>(alignment);
    // Some C libraries refuse an alignment smaller than a pointer.
    if (a < sizeof(void*)) a = sizeof(void*);
    // aligned_alloc wants a size that is a multiple of the alignment.
    std::size_t rounded = (size + a - 1) / a * a;
    // With alignment 16, size 20 rounds to 32, but size 0 rounds to 0 and is raised to 16 here.
    if (rounded == 0) rounded = a;
    return std::aligned_alloc(a, rounded);
}

void release(void* p) noexcept {
    if (!p) return;
    // The tally belongs to the thread that frees, which need not be the one that allocated.
    ++deallocationCount;
    std::free(p);
}

void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace quillmar::testing {

AllocationCounter::AllocationCounter() noexcept
    : allocations_(allocationCount), deallocations_(deallocationCount) {}

// Must be called on the constructing thread, because the subtraction uses the calling thread's
// tally.
std::size_t AllocationCounter::allocations() const noexcept { return allocationCount - allocations_; }
std::size_t AllocationCounter::deallocations() const noexcept { return deallocationCount - deallocations_; }
std::size_t AllocationCounter::threadAllocations() noexcept { return allocationCount; }
std::size_t AllocationCounter::threadDeallocations() noexcept { return deallocationCount; }

}  // namespace quillmar::testing

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}

// free takes blocks from both malloc and aligned_alloc, so every form can ignore its size and
// alignment arguments.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
