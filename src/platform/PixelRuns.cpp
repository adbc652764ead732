#include "platform/PixelRuns.h"

#include <cstdint>
#include <cstring>

#include "platform/Cpu.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOBU_PIXEL_RUNS_AVX2 1
#endif

namespace kobu {

namespace {

#if defined(KOBU_PIXEL_RUNS_AVX2)
__attribute__((target("avx2"), always_inline)) inline void Copy32Avx2(unsigned char* to,
                                                                      const unsigned char* from) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// bytes (at least 32) from the end down, 128 at a time; the first 32 bytes are loaded before
// anything is stored and written last.
__attribute__((target("avx2"))) void CopyBackwardAvx2(unsigned char* to, const unsigned char* from,
                                                      size_t bytes) {
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  size_t left = bytes;
  while (left >= 32 + 128) {
    left -= 128;
    // Four loads, then four stores.
    const __m256i* in = reinterpret_cast<const __m256i*>(from + left);
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
    __m256i* out = reinterpret_cast<__m256i*>(to + left);
    _mm256_storeu_si256(out, a), _mm256_storeu_si256(out + 1, b);
    _mm256_storeu_si256(out + 2, c), _mm256_storeu_si256(out + 3, d);
  }
  while (left > 64) {
    left -= 32;
    Copy32Avx2(to + left, from + left);
  }
  // At most 64 bytes are left: their last 32 overlap the head, which is stored last.
  if (left > 32) Copy32Avx2(to + left - 32, from + left - 32);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), head);
}

// count (at least 8) pixels eight at a time onto to, and with Twice onto also as well, each
// load stored onto each; the last eight are loaded first and stored last, over the tail.
template <bool Twice>
__attribute__((target("avx2"))) void CopyEightsAvx2(Pixel* to, Pixel* also, const Pixel* from, size_t count) {
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 8));
  for (size_t i = 0; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), v);
    if constexpr (Twice) _mm256_storeu_si256(reinterpret_cast<__m256i*>(also + i), v);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + count - 8), last);
  if constexpr (Twice) _mm256_storeu_si256(reinterpret_cast<__m256i*>(also + count - 8), last);
}
#endif

}  // namespace

void CopyShortPixelRun(Pixel* to, const Pixel* from, size_t count) {
#if defined(KOBU_PIXEL_RUNS_AVX2)
  if (count >= 8 && HasAvx2()) {
    CopyEightsAvx2<false>(to, nullptr, from, count);
    return;
  }
#endif
  std::memcpy(to, from, count * sizeof(Pixel));
}

void CopyPixelRunTwice(Pixel* to, Pixel* also, const Pixel* from, size_t count) {
#if defined(KOBU_PIXEL_RUNS_AVX2)
  const bool stalls = count * sizeof(Pixel) >= kStallingRunBytes &&
                      (StallingDistance(to, from) || StallingDistance(also, from));
  if (count >= 8 && !stalls && HasAvx2()) {
    CopyEightsAvx2<true>(to, also, from, count);
    return;
  }
#endif
  CopyPixelRun(to, from, count);
  CopyPixelRun(also, from, count);
}

void CopyPixelRunBackward(Pixel* to, const Pixel* from, size_t count) {
#if defined(KOBU_PIXEL_RUNS_AVX2)
  if (HasAvx2()) {
    CopyBackwardAvx2(reinterpret_cast<unsigned char*>(to), reinterpret_cast<const unsigned char*>(from),
                     count * sizeof(Pixel));
    return;
  }
#endif
  std::memcpy(to, from, count * sizeof(Pixel));
}

void MovePixelRun(Pixel* to, const Pixel* from, size_t count) {
  const auto first = reinterpret_cast<uintptr_t>(to), source = reinterpret_cast<uintptr_t>(from);
  const uintptr_t bytes = count * sizeof(Pixel);
  const bool overlap = first < source + bytes && source < first + bytes;
  if (overlap) {
    std::memmove(to, from, bytes);
  } else {
    CopyPixelRun(to, from, count);
  }
}

}  // namespace kobu
