// The portable 128-bit integer that 32-bit builds rasterise with: exact products, truncating
// division and wrap-around as the built-in type has them. Where the compiler has a built-in
// 128-bit type, seeded random cases are also compared with it bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "platform/Int128.h"

namespace kobu {
namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// 2^64, built from products so that nothing here relies on the operations under test twice.
const Int128 kTwoTo64 = Int128(int64_t{1} << 32) * Int128(int64_t{1} << 32);

TEST(Int128, KnownValuesAcrossTheSixtyFourBitBoundary) {
  EXPECT_EQ(kTwoTo64 - 1 + 1, kTwoTo64);
  EXPECT_EQ(kTwoTo64 / 3, Int128(6148914691236517205));
  EXPECT_EQ(kTwoTo64 % 3, Int128(1));
  EXPECT_EQ(-kTwoTo64 / 3, Int128(-6148914691236517205));
  EXPECT_EQ(-kTwoTo64 % 3, Int128(-1));
  EXPECT_EQ(kTwoTo64 / -kTwoTo64, Int128(-1));
  // INT64_MAX^2 = 2^126 - 2^64 + 1.
  const Int128 square = Int128(kMax64) * kMax64;
  EXPECT_EQ(square, kTwoTo64 * (int64_t{1} << 62) - kTwoTo64 + 1);
  EXPECT_EQ(square / kMax64, Int128(kMax64));
  EXPECT_EQ(square % kMax64, Int128(0));
  EXPECT_EQ(Int128(kMin64) * kMin64 / kMin64, Int128(kMin64));
  // Both operands fit in 64 bits, the quotient does not.
  EXPECT_EQ(Int128(kMin64) / -1, Int128(kMax64) + 1);
  EXPECT_EQ(Int128(kMin64) % -1, Int128(0));
  EXPECT_EQ(Int128(-7) / 2, Int128(-3));
  EXPECT_EQ(Int128(-7) % 2, Int128(-1));
  // The low bits survive a conversion; the high ones are dropped.
  EXPECT_EQ(static_cast<int64_t>(kTwoTo64 + 7), 7);
  EXPECT_EQ(static_cast<int32_t>(Int128(-5)), -5);
  EXPECT_EQ(static_cast<int64_t>(Int128(kMin64) - 1), kMax64);
}

TEST(Int128, OrderIsSigned) {
  const Int128 values[] = {-(kTwoTo64 * (int64_t{1} << 62)),
                           -kTwoTo64,
                           Int128(kMin64),
                           Int128(-1),
                           Int128(0),
                           Int128(1),
                           Int128(kMax64),
                           kTwoTo64,
                           kTwoTo64 * kMax64};
  for (size_t i = 0; i < std::size(values); ++i)
    for (size_t j = 0; j < std::size(values); ++j) {
      EXPECT_EQ(values[i] < values[j], i < j) << i << " " << j;
      EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
      EXPECT_EQ(values[i] >= values[j], i >= j) << i << " " << j;
    }
}

// The most negative value wraps as two's complement: -2^127 * 2 overflows to 0.
TEST(Int128, WrapsAroundAtTheEnds) {
  const Int128 mostNegative = Int128(kMin64) * kMin64 * 2;  // 2^127 wraps to -2^127
  EXPECT_LT(mostNegative, Int128(0));
  EXPECT_EQ(-mostNegative, mostNegative);
  EXPECT_EQ(mostNegative - 1 + 1, mostNegative);
  EXPECT_GT(mostNegative - 1, Int128(0));
  EXPECT_EQ(mostNegative * 2, Int128(0));
  EXPECT_EQ(mostNegative / 2, -(Int128(kMin64) * kMin64));
  EXPECT_EQ(mostNegative % 3, Int128(-2));  // 2^127 = 3k + 2
}

int64_t RandomOperand(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return static_cast<int64_t>(random() % 21) - 10;
    case 1:
      return static_cast<int32_t>(random());
    case 2:
      return static_cast<int64_t>(random() >> (random() % 63));
    default:
      return static_cast<int64_t>(random());
  }
}

// Division identities that pin the quotient and remainder down without a reference type:
// (a·b + r) / b = a and (a·b + r) % b = r for 0 <= r < |b| when a·b >= 0, and the mirror image.
TEST(Int128, DivisionUndoesMultiplication) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 20000; ++i) {
    int64_t a = RandomOperand(random), b = RandomOperand(random);
    if (b == 0 || a == kMin64 || b == kMin64) continue;
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    const int64_t r = static_cast<int64_t>(random() % static_cast<uint64_t>(b));
    const Int128 dividend = Int128(a) * b + r;
    SCOPED_TRACE(testing::Message() << a << " * " << b << " + " << r);
    EXPECT_EQ(dividend / b, Int128(a));
    EXPECT_EQ(dividend % b, Int128(r));
    EXPECT_EQ(-dividend / b, Int128(-a));
    EXPECT_EQ(-dividend % b, Int128(-r));
    EXPECT_EQ(dividend / -b, Int128(-a));
    EXPECT_EQ(dividend % -b, Int128(r));
    EXPECT_EQ(dividend / (Int128(b) * b), Int128(a) / b);
  }
}

#if defined(__SIZEOF_INT128__)
Int128 FromBuiltin(__int128 value) {
  const auto bits = static_cast<unsigned __int128>(value);
  const auto high = static_cast<int64_t>(static_cast<uint64_t>(bits >> 64));
  const auto low = static_cast<uint64_t>(bits);
  return Int128(high) * kTwoTo64 + Int128(static_cast<int64_t>(low >> 1)) * 2 + Int128(low & 1 ? 1 : 0);
}

__int128 RandomBuiltin(std::mt19937_64& random) {
  const __int128 value = RandomOperand(random);
  return random() % 2 ? value : value * RandomOperand(random);
}

TEST(Int128, MatchesTheBuiltInType) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 50000; ++i) {
    const __int128 a = RandomBuiltin(random), b = RandomBuiltin(random);
    const Int128 wideA = FromBuiltin(a), wideB = FromBuiltin(b);
    SCOPED_TRACE(testing::Message() << "case " << i);
    EXPECT_EQ(wideA + wideB, FromBuiltin(static_cast<__int128>(static_cast<unsigned __int128>(a) + b)));
    EXPECT_EQ(wideA - wideB, FromBuiltin(static_cast<__int128>(static_cast<unsigned __int128>(a) - b)));
    EXPECT_EQ(wideA * wideB, FromBuiltin(static_cast<__int128>(static_cast<unsigned __int128>(a) * b)));
    EXPECT_EQ(wideA < wideB, a < b);
    EXPECT_EQ(static_cast<int64_t>(wideA), static_cast<int64_t>(a));
    EXPECT_EQ(static_cast<int32_t>(wideA), static_cast<int32_t>(a));
    if (b != 0) {
      EXPECT_EQ(wideA / wideB, FromBuiltin(a / b));
      EXPECT_EQ(wideA % wideB, FromBuiltin(a % b));
    }
  }
}
#endif

}  // namespace
}  // namespace kobu
