#include "support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool t_watching = false;
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_total{0};

} // namespace

void* operator new(std::size_t size)
{
    if (t_watching) {
        g_total += size;
        std::size_t seen = g_largest.load();
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace quorlin::test {

AllocationWatch::AllocationWatch()
{
    g_largest = 0;
    g_total = 0;
    t_watching = true;
}

AllocationWatch::~AllocationWatch()
{
    t_watching = false;
}

std::size_t AllocationWatch::Largest()
{
    return g_largest.load();
}

std::size_t AllocationWatch::Total()
{
    return g_total.load();
}

} // namespace quorlin::test
