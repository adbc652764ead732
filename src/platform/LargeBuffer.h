// Storage for big buffers: whole-workspace pictures, their pixel masks, large tables. From
// kLargeBufferBytes up, a buffer is mapped on its own at a huge-page boundary and offered to
// the kernel for huge pages, so that walking it row by row does not miss the TLB at every row
// (a workspace row is tens of kilobytes, so each row lies in its own small page). Smaller
// buffers come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace kobu {

// A window-sized picture (1280 × 720 is 3.5 MiB) already gains: sprites drawn all over it
// touch a small page every row.
constexpr size_t kLargeBufferBytes = size_t{1} << 20;
constexpr size_t kHugePageBytes = size_t{2} << 20;

// bytes (at least kLargeBufferBytes) of zeroed memory aligned to kHugePageBytes; throws
// std::bad_alloc when there is no room. FreeLargeBuffer takes the same byte count.
void* AllocateLargeBuffer(size_t bytes);
void FreeLargeBuffer(void* p, size_t bytes) noexcept;

// A standard allocator that takes big blocks from AllocateLargeBuffer.
template <class T>
struct LargeBufferAllocator {
  using value_type = T;
  LargeBufferAllocator() = default;
  template <class U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

  static bool IsLarge(size_t n) { return n >= kLargeBufferBytes / sizeof(T); }
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    if (!IsLarge(n)) return std::allocator<T>{}.allocate(n);
    return static_cast<T*>(AllocateLargeBuffer(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!IsLarge(n)) {
      std::allocator<T>{}.deallocate(p, n);
      return;
    }
    FreeLargeBuffer(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const LargeBufferAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;

}  // namespace kobu
