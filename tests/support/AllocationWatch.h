#pragma once

#include <cstddef>

// Linked into a test program (as a source of its own, not through a library), AllocationWatch.cpp
// replaces the global operator new so that a test can see what one thread allocates.
namespace quorlin::test {

// While it lives, the allocations of the thread that made it are counted; the counts start at 0.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // The largest single allocation and the sum of all of them since the watch began.
    static std::size_t Largest();
    static std::size_t Total();
};

} // namespace quorlin::test
