// Every malloc, calloc and realloc of the program, the libraries it loads included (pixman
// takes its region memory with malloc, operator new ends there too), goes through here and is
// counted: the benchmark's own definitions take the place of the C library's, which they call.
#include "AllocationCount.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

namespace kobu::peers {
uint64_t AllocationsSoFar() { return allocations.load(std::memory_order_relaxed); }
}  // namespace kobu::peers

extern "C" {

void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

}  // extern "C"
