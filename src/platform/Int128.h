// Exact 128-bit signed integers for the products of 64-bit coordinates in the rasterisers
// (polygon edges, stretched copies, lines). `WideInt` is the compiler's own 128-bit type where
// it has one; 32-bit x86 has none, and there it is `Int128`, a two's-complement pair of 64-bit
// halves with the same wrap-around, truncating division and conversions.
#pragma once

#include <concepts>
#include <cstdint>

namespace kobu {

class Int128 {
 public:
  constexpr Int128() = default;
  // Implicit, so that mixed expressions such as `2 * Int128(y) + 1` read as with built-ins.
  constexpr Int128(int64_t value) : high_(value < 0 ? ~uint64_t{0} : 0), low_(static_cast<uint64_t>(value)) {}

  // The low bits, as a conversion of a built-in integer keeps them.
  template <std::integral T>
  requires(!std::same_as<T, bool>) constexpr explicit operator T() const { return static_cast<T>(low_); }

  friend constexpr bool operator==(const Int128&, const Int128&) = default;
  friend constexpr bool operator<(const Int128& a, const Int128& b) {
    if (a.high_ != b.high_) return static_cast<int64_t>(a.high_) < static_cast<int64_t>(b.high_);
    return a.low_ < b.low_;
  }
  friend constexpr bool operator>(const Int128& a, const Int128& b) { return b < a; }
  friend constexpr bool operator<=(const Int128& a, const Int128& b) { return !(b < a); }
  friend constexpr bool operator>=(const Int128& a, const Int128& b) { return !(a < b); }

  friend constexpr Int128 operator+(const Int128& a, const Int128& b) {
    const uint64_t low = a.low_ + b.low_;
    return Int128(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr Int128 operator-(const Int128& a) { return Int128(~a.high_, ~a.low_) + Int128(1); }
  friend constexpr Int128 operator-(const Int128& a, const Int128& b) { return a + -b; }

  // The low 128 bits of the product, which are the same for signed and unsigned operands.
  friend constexpr Int128 operator*(const Int128& a, const Int128& b) {
    Int128 product = MultiplyHalves(a.low_, b.low_);
    product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
    return product;
  }

  // Truncating toward zero; the remainder has the sign of the dividend. The divisor must not
  // be zero (a zero divisor gives a meaningless result, not a trap).
  friend constexpr Int128 operator/(const Int128& a, const Int128& b) {
    if (BothFitIn64(a, b)) return Int128(static_cast<int64_t>(a.low_) / static_cast<int64_t>(b.low_));
    const Int128 quotient = DivideMagnitudes(a.Magnitude(), b.Magnitude(), nullptr);
    return a.IsNegative() != b.IsNegative() ? -quotient : quotient;
  }
  friend constexpr Int128 operator%(const Int128& a, const Int128& b) {
    if (BothFitIn64(a, b)) return Int128(static_cast<int64_t>(a.low_) % static_cast<int64_t>(b.low_));
    Int128 remainder;
    DivideMagnitudes(a.Magnitude(), b.Magnitude(), &remainder);
    return a.IsNegative() ? -remainder : remainder;
  }

 private:
  constexpr Int128(uint64_t high, uint64_t low) : high_(high), low_(low) {}

  constexpr bool IsNegative() const { return (high_ >> 63) != 0; }
  constexpr bool FitsIn64() const { return high_ == ((low_ >> 63) != 0 ? ~uint64_t{0} : 0); }
  // Most divisions in the rasterisers are of 64-bit values, which the processor divides at
  // once; INT64_MIN / -1 and a zero divisor are left to the long division.
  static constexpr bool BothFitIn64(const Int128& a, const Int128& b) {
    return a.FitsIn64() && b.FitsIn64() && b.low_ != 0 &&
           !(a.low_ == uint64_t{1} << 63 && b.low_ == ~uint64_t{0});
  }
  // As an unsigned number; the most negative value's magnitude, 2^127, is itself.
  constexpr Int128 Magnitude() const { return IsNegative() ? -*this : *this; }

  static constexpr bool UnsignedLess(const Int128& a, const Int128& b) {
    return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
  }

  static constexpr Int128 MultiplyHalves(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, highLow = aHigh * bLow, lowHigh = aLow * bHigh;
    const uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
    const uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    const uint64_t high = aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
    return Int128(high, low);
  }

  // Unsigned long division, one bit at a time. Both magnitudes are at most 2^127, so the
  // running remainder (below the divisor) doubled still fits.
  static constexpr Int128 DivideMagnitudes(const Int128& dividend, const Int128& divisor,
                                           Int128* remainderOut) {
    Int128 quotient, remainder;
    for (int bit = 127; bit >= 0; --bit) {
      const uint64_t next = bit >= 64 ? (dividend.high_ >> (bit - 64)) & 1 : (dividend.low_ >> bit) & 1;
      remainder = Int128((remainder.high_ << 1) | (remainder.low_ >> 63), (remainder.low_ << 1) | next);
      if (!UnsignedLess(remainder, divisor)) {
        remainder = remainder - divisor;
        if (bit >= 64)
          quotient.high_ |= uint64_t{1} << (bit - 64);
        else
          quotient.low_ |= uint64_t{1} << bit;
      }
    }
    if (remainderOut != nullptr) *remainderOut = remainder;
    return quotient;
  }

  uint64_t high_ = 0, low_ = 0;
};

#if defined(__SIZEOF_INT128__)
using WideInt = __int128;
#else
using WideInt = Int128;
#endif

}  // namespace kobu
