/*
 * Gathers, merges and compares the words of bit masks, choosing a faster route at run time where
 * the processor offers one. The public functions at the end test the processor and otherwise run a
 * plain loop with the same result. The AVX2 and popcnt code sits in functions with their own
 * target attribute, so the rest of the build assumes neither; call those only after the matching
 * test, or an older processor meets an instruction it lacks.
 */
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
    // Equal lanes give 1 bits, hence the inversion: with lanes 1 and 3 equal, 1010 becomes 0101
    // and words k and k + 2 are marked.
    differing |= static_cast<uint64_t>(~equal & 0xF) << k;
  }
  // For count 64 the loop ends with k at 64, and a shift that wide is undefined; the test avoids
  // it.
  if (k < count) differing |= WordsDifferingEach(words + k, count - k, value) << k;
  return differing;
}

__attribute__((target("avx2"))) void OrWordsAvx2(uint64_t* to, const uint64_t* from, size_t count) {
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), _mm256_or_si256(a, b));
  }
  for (; k < count; ++k) to[k] |= from[k];
}
#endif

// Set bits of a word, without a library call on processors the build does not assume.
uint64_t CountBits(uint64_t v) {
  // Each pair of bits becomes its own count: 11 is 3 - 1 = 2.
  v = v - ((v >> 1) & 0x5555555555555555u);
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  // The product sums the eight byte counts in its top byte; the total is at most 64, so it fits.
  return (v * 0x0101010101010101u) >> 56;
}

// Forced inline so that the body is compiled for its caller's target, which lets the builtin
// become a popcnt instruction in TakeColumnsCounting.
template <bool HardwareCount>
__attribute__((always_inline)) inline uint64_t TakeColumnsOf(const MaskRows& m, int32_t count, int32_t height,
                                                           uint64_t* columns, uint64_t& set) {
  const int32_t k = m.Left >> 6, shift = m.Left & 63;
  const uint64_t all = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  // Left 70 and count 60 give shift 6, and 6 + 60 = 66, so two bits come from row[1]. Otherwise
  // row[1] stays unread, as it may lie past the mask's end.
  const bool spans = shift != 0 && shift + count > 64;  // the columns reach into the next word
  const uint64_t* row = m.Rows + k;
  uint64_t any = 0, counted = 0;
  for (int32_t r = 0; r < height; ++r, row += m.Words) {
    uint64_t bits = row[0] >> shift;
    if (spans) bits |= row[1] << (64 - shift);
    bits &= all;
    columns[r] = bits;
    any |= bits;
    if constexpr (HardwareCount) {
      counted += static_cast<uint64_t>(__builtin_popcountll(bits));
    } else {
      // A full row needs no bit counting.
      counted += bits == all ? static_cast<uint64_t>(count) : CountBits(bits);
    }
  }
  // Added, not assigned, so a caller can total several calls; it must initialise set itself.
  set += counted;
  return any;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) uint64_t TakeColumnsCounting(const MaskRows& m, int32_t count, int32_t height,
                                                               uint64_t* columns, uint64_t& set) {
  return TakeColumnsOf<true>(m, count, height, columns, set);
}
#endif

}  // namespace

uint64_t TakeColumns(const MaskRows& m, int32_t count, int32_t height, uint64_t* columns, uint64_t& set) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasPopcnt()) return TakeColumnsCounting(m, count, height, columns, set);
#endif
  return TakeColumnsOf<false>(m, count, height, columns, set);
}

void OrWords(uint64_t* to, const uint64_t* from, size_t count) {
#if defined(KOBU_WORDS_AVX2)
  // Below four words the vector loop would do nothing, so the processor test is skipped too.
  if (count >= 4 && HasAvx2()) return OrWordsAvx2(to, from, count);
#endif
  for (size_t k = 0; k < count; ++k) to[k] |= from[k];
}

uint64_t WordsDifferingWide(const uint64_t* words, int32_t count, uint64_t value) {
#if defined(KOBU_WORDS_AVX2)
  if (HasAvx2()) return WordsDifferingAvx2(words, count, value);
#endif
  return WordsDifferingEach(words, count, value);
}

}  // namespace kobu
