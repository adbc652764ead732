// Rows of pixel masks, one bit a pixel in 64-bit words (bit b of word k is column 64k + b).
#pragma once

#include <cstdint>

namespace kobu {

// Calls run(start, end) for each run of columns start .. end - 1 between left and right whose
// bits are set (set true) or clear (set false), left to right. A run that crosses words is
// one run.
template <class Run>
void ForEachRun(const uint64_t* row, int32_t left, int32_t right, bool set, Run&& run) {
  if (left >= right) return;
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  int32_t start = -1;
  for (int32_t k = first; k <= last; ++k) {
    uint64_t word = set ? row[k] : ~row[k];
    if (k == first) word &= ~uint64_t{0} << (left & 63);
    if (k == last) word &= ~uint64_t{0} >> (63 - ((right - 1) & 63));
    const int32_t base = k * 64;
    if (start >= 0) {
      // Inside a run that began in an earlier word: it goes on to the first unwanted bit.
      if (word == ~uint64_t{0}) continue;
      const int32_t end = __builtin_ctzll(~word);
      run(start, base + end);
      start = -1;
      word &= ~uint64_t{0} << end;  // the bits below end were the run's (or unwanted)
    }
    while (word != 0) {
      const int32_t begin = __builtin_ctzll(word);
      const uint64_t rest = ~word & (~uint64_t{0} << begin);
      if (rest == 0) {
        start = base + begin;  // runs on into the next word
        break;
      }
      const int32_t end = __builtin_ctzll(rest);
      run(base + begin, base + end);
      word &= end == 64 ? 0 : ~uint64_t{0} << end;
    }
  }
  if (start >= 0) run(start, right);
}

}  // namespace kobu
