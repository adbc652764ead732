// Runs of a mask row read word by word: the same runs as reading the row bit by bit, in rows of
// one word to several hundred, sparse and dense, with runs that stop or start on word edges,
// cross them, or fill whole words; between any two columns, of set bits and of clear ones.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/BitRows.h"

namespace kobu {
namespace {

using Runs = std::vector<std::pair<int32_t, int32_t>>;

Runs RunsBitByBit(const std::vector<uint64_t>& row, int32_t left, int32_t right, bool set) {
  Runs runs;
  for (int32_t x = left; x < right; ++x) {
    const bool wanted = ((row[static_cast<size_t>(x >> 6)] >> (x & 63)) & 1) == (set ? 1 : 0);
    if (!wanted) continue;
    if (!runs.empty() && runs.back().second == x) {
      runs.back().second = x + 1;
    } else {
      runs.emplace_back(x, x + 1);
    }
  }
  return runs;
}

Runs RunsOf(const std::vector<uint64_t>& row, int32_t left, int32_t right, bool set) {
  Runs runs;
  ForEachRun(row.data(), left, right, set, [&](int32_t start, int32_t end) { runs.emplace_back(start, end); });
  return runs;
}

// A row whose words are each empty, full, or a few runs, so that word edges are met by runs of
// every kind.
std::vector<uint64_t> AnyRow(std::mt19937_64& rng, size_t words) {
  std::vector<uint64_t> row(words);
  std::uniform_int_distribution<int> kind(0, 5), bit(0, 63);
  for (uint64_t& w : row) {
    switch (kind(rng)) {
      case 0:
      case 1: w = 0; break;
      case 2: w = ~uint64_t{0}; break;
      case 3: w = ~uint64_t{0} << bit(rng); break;  // a run to the word's end
      case 4: w = ~uint64_t{0} >> bit(rng); break;  // a run from the word's start
      default: w = rng() & rng(); break;
    }
  }
  return row;
}

TEST(BitRows, RunsMatchTheBitsInRowsOfEveryLength) {
  std::mt19937_64 rng(9157);
  // Word counts around the four a compare reads and the 64 a pick of words holds.
  const std::vector<size_t> lengths = {1, 2, 3, 4, 5, 7, 8, 9, 20, 63, 64, 65, 66, 127, 128, 129, 200, 300};
  for (const size_t words : lengths) {
    for (int round = 0; round < 60; ++round) {
      const std::vector<uint64_t> row = AnyRow(rng, words);
      const int32_t columns = static_cast<int32_t>(words * 64);
      std::uniform_int_distribution<int32_t> column(0, columns);
      int32_t left = column(rng), right = column(rng);
      if (round % 4 == 0) left = 0, right = columns;  // the whole row
      if (left > right) std::swap(left, right);
      for (const bool set : {true, false}) {
        ASSERT_EQ(RunsOf(row, left, right, set), RunsBitByBit(row, left, right, set))
            << words << " words, columns " << left << " to " << right << (set ? ", set" : ", clear");
      }
    }
  }
}

// The runs that meet word edges, one by one: a run that stops at a word's end with the next
// word empty and a run starting a word later, a run through full words to the row's end, and
// runs on both sides of a row of empty words longer than 64.
TEST(BitRows, RunsAtWordEdgesEndWhereTheBitsDo) {
  struct Case {
    const char* Name;
    std::vector<uint64_t> Row;
  };
  const uint64_t full = ~uint64_t{0}, high = uint64_t{1} << 63;
  std::vector<uint64_t> farApart(140, 0);
  farApart[0] = high, farApart[1] = 1, farApart[139] = full;
  const std::vector<Case> cases = {
      {"stops at a word's end, a gap word", {high, 0, 1, 0}},
      {"stops at a word's end, two gap words", {full, 0, 0, full}},
      {"full words to the end", {0, high, full, full}},
      {"across one edge", {high, 1, 0, 0, 0}},
      {"a gap longer than a pick of words", farApart},
  };
  for (const Case& c : cases) {
    const int32_t columns = static_cast<int32_t>(c.Row.size() * 64);
    for (const bool set : {true, false})
      EXPECT_EQ(RunsOf(c.Row, 0, columns, set), RunsBitByBit(c.Row, 0, columns, set)) << c.Name;
  }
}

// Columns taken only when all are set: the same answer as their bits one by one, for ranges
// inside one word, across word edges and over whole words, in rows mostly full so that both
// answers come; taken columns are cleared and nothing else is.
TEST(BitRows, ClearIfAllSetTakesOnlyWholeRuns) {
  std::mt19937_64 rng(4409);
  for (const size_t words : {size_t{1}, size_t{2}, size_t{3}, size_t{9}}) {
    const int32_t columns = static_cast<int32_t>(words * 64);
    std::uniform_int_distribution<int32_t> column(0, columns), hole(0, columns - 1);
    for (int round = 0; round < 400; ++round) {
      std::vector<uint64_t> row(words, ~uint64_t{0});
      if (round % 3 != 0) {
        const int32_t x = hole(rng);
        row[static_cast<size_t>(x >> 6)] &= ~(uint64_t{1} << (x & 63));
      }
      int32_t left = column(rng), right = column(rng);
      if (left > right) std::swap(left, right);
      const auto bit = [](const std::vector<uint64_t>& r, int32_t x) {
        return ((r[static_cast<size_t>(x >> 6)] >> (x & 63)) & 1) != 0;
      };
      bool allSet = true;
      for (int32_t x = left; x < right; ++x) allSet = allSet && bit(row, x);
      std::vector<uint64_t> after = row;
      ASSERT_EQ(ClearIfAllSet(after.data(), left, right), allSet) << words << " words, columns " << left << " to " << right;
      for (int32_t x = 0; x < columns; ++x) {
        const bool taken = allSet && x >= left && x < right;
        ASSERT_EQ(bit(after, x), bit(row, x) && !taken) << "column " << x << " of " << left << " to " << right;
      }
    }
  }
}

TEST(BitRows, WordsClearFindsAnyBit) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{20}, size_t{67}}) {
    std::vector<uint64_t> words(count, 0);
    EXPECT_TRUE(WordsClear(words.data(), count)) << count;
    for (size_t k = 0; k < count; ++k) {
      words[k] = uint64_t{1} << (k % 64);
      EXPECT_FALSE(WordsClear(words.data(), count)) << "bit in word " << k << " of " << count;
      words[k] = 0;
    }
  }
}

}  // namespace
}  // namespace kobu
