#include "platform/BitRows.h"

#include "platform/Cpu.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOBU_WORDS_AVX2 1
#endif

namespace kobu {

namespace {

#if defined(KOBU_WORDS_AVX2)
// Four words to a compare.
__attribute__((target("avx2"))) uint64_t WordsDifferingAvx2(const uint64_t* words, int32_t count, uint64_t value) {
  const __m256i values = _mm256_set1_epi64x(static_cast<long long>(value));
  uint64_t differing = 0;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + k));
    const int equal = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(four, values)));
    differing |= static_cast<uint64_t>(~equal & 0xF) << k;
  }
  if (k < count) differing |= WordsDifferingEach(words + k, count - k, value) << k;
  return differing;
}
#endif

}  // namespace

uint64_t WordsDifferingWide(const uint64_t* words, int32_t count, uint64_t value) {
#if defined(KOBU_WORDS_AVX2)
  if (HasAvx2()) return WordsDifferingAvx2(words, count, value);
#endif
  return WordsDifferingEach(words, count, value);
}

}  // namespace kobu
