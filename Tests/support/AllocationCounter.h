#pragma once

#include <cstddef>

namespace quillmar::testing {

// Counts the global operator new and delete calls that the constructing thread makes while the counter
// lives. A test program that links AllocationCounter.cpp replaces the global operators once; every thread
// keeps its own tally, so work on other threads (gtest, other tests' workers) never shows up here.
// Counters may nest.
//
//     AllocationCounter counter;
//     hall.run(x);
//     EXPECT_EQ(counter.allocations(), 0u);
class AllocationCounter {
public:
    AllocationCounter() noexcept;
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Calls of any operator new (plain, array, nothrow, aligned) on this thread since construction.
    std::size_t allocations() const noexcept;
    // Calls of any operator delete with a non-null pointer on this thread since construction.
    std::size_t deallocations() const noexcept;

    // Running totals of this thread since it started.
    static std::size_t threadAllocations() noexcept;
    static std::size_t threadDeallocations() noexcept;

private:
    std::size_t allocations_;
    std::size_t deallocations_;
};

}  // namespace quillmar::testing
