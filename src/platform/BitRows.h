// Rows of pixel masks, one bit a pixel in 64-bit words (bit b of word k is column 64k + b).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kobu {

// Sets (on) or clears the bits of columns left .. right - 1.
inline void SetBits(uint64_t* row, int32_t left, int32_t right, bool on) {
  if (left >= right) return;
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (left & 63), tail = ~uint64_t{0} >> (63 - ((right - 1) & 63));
  const auto apply = [on](uint64_t& word, uint64_t bits) { word = on ? (word | bits) : (word & ~bits); };
  if (first == last) {
    apply(row[first], head & tail);
    return;
  }
  apply(row[first], head);
  for (int32_t k = first + 1; k < last; ++k) row[k] = on ? ~uint64_t{0} : 0;
  apply(row[last], tail);
}

// Whether none of count words has a bit set.
inline bool WordsClear(const uint64_t* words, size_t count) {
  uint64_t any = 0;
  size_t k = 0;
  for (; k + 4 <= count; k += 4) any |= words[k] | words[k + 1] | words[k + 2] | words[k + 3];
  for (; k < count; ++k) any |= words[k];
  return any == 0;
}

// Bit k set where words[k] is not value, for k below count (1 .. 64), one word at a time.
inline uint64_t WordsDifferingEach(const uint64_t* words, int32_t count, uint64_t value) {
  uint64_t differing = 0;
  for (int32_t k = 0; k < count; ++k) differing |= uint64_t{words[k] != value} << k;
  return differing;
}

// The same, four words to a compare where the processor can.
uint64_t WordsDifferingWide(const uint64_t* words, int32_t count, uint64_t value);

inline uint64_t WordsDiffering(const uint64_t* words, int32_t count, uint64_t value) {
  return count >= 8 ? WordsDifferingWide(words, count, value) : WordsDifferingEach(words, count, value);
}

// The runs of the set bits of word, whose bit 0 is column base. A run that reaches the word's
// end may go on into the next word: it is not called, its start is returned (else -1).
template <class Run>
int32_t RunsInWord(uint64_t word, int32_t base, Run& run) {
  while (word != 0) {
    const int32_t begin = __builtin_ctzll(word);
    const uint64_t rest = ~word & (~uint64_t{0} << begin);
    if (rest == 0) return base + begin;
    const int32_t end = __builtin_ctzll(rest);  // below 64: rest has a bit
    run(base + begin, base + end);
    word &= ~uint64_t{0} << end;
  }
  return -1;
}

// The runs of columns start .. end - 1 between left and right (left < right) whose bits are
// set (flip 0) or clear (flip all ones), read word by word: for rows of a few words.
template <class Run>
void ForEachRunInWords(const uint64_t* row, int32_t left, int32_t right, uint64_t flip, Run&& run) {
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  int32_t start = -1;
  for (int32_t k = first; k <= last; ++k) {
    uint64_t word = row[k] ^ flip;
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
    start = RunsInWord(word, base, run);
  }
  if (start >= 0) run(start, right);
}

// The same for long rows. Most words of a sparse mask hold no wanted bit: the words that do
// are picked out first, 64 at a time, and only they are read again.
template <class Run>
void ForEachRunInPickedWords(const uint64_t* row, int32_t left, int32_t right, uint64_t flip, Run&& run) {
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (left & 63), tail = ~uint64_t{0} >> (63 - ((right - 1) & 63));
  int32_t start = -1;  // of a run that reached the end of a word, which goes on to openEnd at least
  int32_t openEnd = 0;
  for (int32_t chunk = first; chunk <= last; chunk += 64) {
    const int32_t chunkLast = std::min(last, chunk + 63);
    uint64_t holding = WordsDiffering(row + chunk, chunkLast - chunk + 1, flip);
    while (holding != 0) {
      const int32_t k = chunk + __builtin_ctzll(holding);
      holding &= holding - 1;
      uint64_t word = row[k] ^ flip;
      if (k == first) word &= head;
      if (k == last) word &= tail;
      const int32_t base = k * 64;
      if (start >= 0) {
        if (base == openEnd && word == ~uint64_t{0}) {
          openEnd = base + 64;
          continue;
        }
        // The run stops at the first unwanted bit, or where the words holding bits stop.
        const int32_t end = base != openEnd ? 0 : __builtin_ctzll(~word);
        run(start, base != openEnd ? openEnd : base + end);
        start = -1;
        word &= ~uint64_t{0} << end;  // the bits below end were the run's (or unwanted)
      }
      start = RunsInWord(word, base, run);
      if (start >= 0) openEnd = base + 64;
    }
  }
  if (start >= 0) run(start, openEnd);
}

// Calls run(start, end) for each run of columns start .. end - 1 between left and right whose
// bits are set (set true) or clear (set false), left to right. A run that crosses words is
// one run.
template <class Run>
void ForEachRun(const uint64_t* row, int32_t left, int32_t right, bool set, Run&& run) {
  if (left >= right) return;
  const uint64_t flip = set ? 0 : ~uint64_t{0};  // wanted bits read as set
  constexpr int32_t kFewWords = 8;
  if (((right - 1) >> 6) - (left >> 6) < kFewWords) {
    ForEachRunInWords(row, left, right, flip, run);
  } else {
    ForEachRunInPickedWords(row, left, right, flip, run);
  }
}

// The words of a row that columns left .. right - 1 (left < right) touch, and their bits in
// the first and last of them; LastBits is 0 when the columns lie in one word.
struct RowWords {
  int32_t First, Last;
  uint64_t FirstBits, LastBits;
};
inline RowWords WordsOf(int32_t left, int32_t right) {
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (left & 63), tail = ~uint64_t{0} >> (63 - ((right - 1) & 63));
  return first == last ? RowWords{first, last, head & tail, 0} : RowWords{first, last, head, tail};
}

// Clears the bits of columns left .. right - 1 when every one of them is set, and says whether
// it did (true for no columns).
inline bool ClearIfAllSet(uint64_t* row, int32_t left, int32_t right) {
  if (left >= right) return true;
  const RowWords w = WordsOf(left, right);
  if ((row[w.First] & w.FirstBits) != w.FirstBits || (row[w.Last] & w.LastBits) != w.LastBits) return false;
  for (int32_t k = w.First + 1; k < w.Last; ++k)
    if (row[k] != ~uint64_t{0}) return false;
  row[w.First] &= ~w.FirstBits;
  for (int32_t k = w.First + 1; k < w.Last; ++k) row[k] = 0;
  row[w.Last] &= ~w.LastBits;
  return true;
}

// Sets the bits of columns left .. right - 1 in rows top .. bottom - 1 of a mask whose rows
// are words apart.
inline void SetRectBits(uint64_t* mask, size_t words, int32_t left, int32_t top, int32_t right,
                        int32_t bottom) {
  if (left >= right || top >= bottom) return;
  const RowWords w = WordsOf(left, right);
  uint64_t* row = mask + static_cast<size_t>(top) * words;
  if (w.Last - w.First <= 1) {
    // Most rectangles are narrow: one or two words a row.
    for (int32_t y = top; y < bottom; ++y, row += words) {
      row[w.First] |= w.FirstBits;
      row[w.Last] |= w.LastBits;
    }
    return;
  }
  for (int32_t y = top; y < bottom; ++y, row += words) SetBits(row, left, right, true);
}

// The count (1 .. 64) bits of columns start .. start + count - 1, column start in bit 0.
inline uint64_t BitsAt(const uint64_t* row, int32_t start, int32_t count) {
  const int32_t k = start >> 6, shift = start & 63;
  uint64_t bits = row[k] >> shift;
  if (shift != 0 && shift + count > 64) bits |= row[k + 1] << (64 - shift);
  return count == 64 ? bits : bits & ((uint64_t{1} << count) - 1);
}

// Sets the columns start + b for the set bits b of bits, which lie below bit count (1 .. 64).
inline void OrBitsAt(uint64_t* row, int32_t start, int32_t count, uint64_t bits) {
  const int32_t k = start >> 6, shift = start & 63;
  row[k] |= bits << shift;
  if (shift != 0 && shift + count > 64) row[k + 1] |= bits >> (64 - shift);
}

// to[k] |= from[k] for k below count, four words at a time where the processor can.
void OrWords(uint64_t* to, const uint64_t* from, size_t count);

// Rows of a mask from one of them on, and a column of interest.
struct MaskRows {
  const uint64_t* Rows;  // the first row's words
  size_t Words;          // words from one row to the next
  int32_t Left;
};

// The same for a mask a draw closes bits of as it goes.
struct OpenMaskRows {
  uint64_t* Rows;
  size_t Words;
  int32_t Left;
};

// The bits of columns m.Left .. m.Left + count - 1 (count 1 .. 64) of height rows, row by row
// into columns, column m.Left in bit 0. Returns the set bits of every row or'd together, and
// adds their count to set.
uint64_t TakeColumns(const MaskRows& m, int32_t count, int32_t height, uint64_t* columns, uint64_t& set);

// The runs of ForEachRun appended to runs as pairs of columns (start, end).
inline void AppendRuns(const uint64_t* row, int32_t left, int32_t right, bool set,
                       std::vector<int32_t>& runs) {
  ForEachRun(row, left, right, set,
             [&](int32_t start, int32_t end) { runs.push_back(start), runs.push_back(end); });
}

}  // namespace kobu
