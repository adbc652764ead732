// Every malloc, calloc and realloc of the program, the libraries it loads included (pixman
// takes its region memory with malloc, operator new ends there too), goes through here and is
// counted: the benchmark's own definitions take the place of the C library's, which they call.
// Under AddressSanitizer, whose allocator must see every allocation, its malloc hook counts
// them instead.
#include "AllocationCount.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}

namespace {
std::atomic<uint64_t> allocations{0};
bool tracing = false;
thread_local bool inTrace = false;

// With KOBU_ALLOC_TRACE set, where each allocation of a traced stretch comes from, on stderr.
void Count() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (!tracing || inTrace) return;
  inTrace = true;
  void* frames[16];
  const int n = backtrace(frames, 16);
  static const char line[] = "-- allocation\n";
  (void)!write(2, line, sizeof line - 1);
  backtrace_symbols_fd(frames, n, 2);
  inTrace = false;
}
}  // namespace

namespace kobu::peers {
uint64_t AllocationsSoFar() {
  return allocations.load(std::memory_order_relaxed);
}
void TraceAllocations(bool on) {
  static const bool wanted = std::getenv("KOBU_ALLOC_TRACE") != nullptr;
  tracing = on && wanted;
}
}  // namespace kobu::peers

#if defined(__SANITIZE_ADDRESS__)
#define KOBU_BENCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOBU_BENCH_ASAN 1
#endif
#endif

#ifdef KOBU_BENCH_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void CountHooked(const volatile void*, std::size_t) {
  Count();
}
[[maybe_unused]] const int hooked = __sanitizer_install_malloc_and_free_hooks(CountHooked, nullptr);
}  // namespace
#else
extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}

}  // extern "C"
#endif
