// Big buffers straight from the kernel: a mapping one huge page longer than needed, trimmed
// to a huge-page boundary at both ends, and marked for huge pages (the machine's setting may
// give them only to memory that asks). Sanitizer builds mark the slack after the buffer as
// out of bounds, so that overruns into it are still caught.
#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOBU_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KOBU_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KOBU_POISON(p, n) ((void)(p), (void)(n))
#define KOBU_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kobu {

namespace {

// bytes rounded up to whole huge pages; 0 when that does not fit.
size_t MappedBytes(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePageBytes) return 0;
  return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void* AllocateLargeBuffer(size_t bytes) {
  const size_t mapped = MappedBytes(bytes);
  if (mapped == 0) throw std::bad_alloc();
  void* raw =
      mmap(nullptr, mapped + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t{kHugePageBytes - 1};
  // Give back the parts before and after the aligned stretch.
  if (aligned > start) munmap(raw, aligned - start);
  const size_t after = start + mapped + kHugePageBytes - (aligned + mapped);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + mapped), after);
  void* buffer = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the buffer works the same, with more TLB misses.
  madvise(buffer, mapped, MADV_HUGEPAGE);
  KOBU_POISON(static_cast<char*>(buffer) + bytes, mapped - bytes);
  return buffer;
}

void FreeLargeBuffer(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  const size_t mapped = MappedBytes(bytes);
  KOBU_UNPOISON(p, mapped);
  munmap(p, mapped);
}

}  // namespace kobu
