// Copies of pixel runs between rows. A forward copy stalls when the destination lies a few
// bytes past the source modulo the 4 KiB page, off a multiple of 32 (each store seems to alias
// the loads that follow it); on some processors a row of a few kilobytes then copies twenty
// to thirty times slower. Such runs are copied backward, which loads every byte before the
// stores that alias it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Colour.h"

namespace kobu {

// Below this, a run is a few vector moves and the stall does not show.
constexpr size_t kStallingRunBytes = 256;

// Whether a forward copy from from onto to would stall.
inline bool StallingDistance(const void* to, const void* from) {
  const uintptr_t distance = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) & 4095;
  return distance < 128 && distance % 32 != 0;
}

// count pixels (at least kStallingRunBytes' worth) from the end down; the runs must not overlap.
void CopyPixelRunBackward(Pixel* to, const Pixel* from, size_t count);

// A run shorter than kStallingRunBytes; the runs must not overlap. A few vector moves: the
// library's copy spends about as long again choosing how to copy a run this short.
void CopyShortPixelRun(Pixel* to, const Pixel* from, size_t count);

// count pixels from from onto to; the two runs must not overlap.
inline void CopyPixelRun(Pixel* to, const Pixel* from, size_t count) {
  const size_t bytes = count * sizeof(Pixel);
  if (bytes < kStallingRunBytes) {
    CopyShortPixelRun(to, from, count);
  } else if (StallingDistance(to, from)) {
    CopyPixelRunBackward(to, from, count);
  } else {
    std::memcpy(to, from, bytes);
  }
}

// count pixels from from onto both to and also, reading them once; no two runs may overlap.
void CopyPixelRunTwice(Pixel* to, Pixel* also, const Pixel* from, size_t count);

// Asks for the lines at both ends of pixels start .. end - 1 of a row, to be written soon (the
// copies of short runs far apart wait for their destination lines one after the other).
inline void PrefetchRunEnds(const Pixel* row, int32_t start, int32_t end) {
  __builtin_prefetch(row + start, 1);
  __builtin_prefetch(row + end - 1, 1);
}

// As CopyPixelRun, but the runs may overlap (a copy within one picture).
void MovePixelRun(Pixel* to, const Pixel* from, size_t count);

}  // namespace kobu
