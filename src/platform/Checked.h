// Overflow-checked arithmetic for values that come from outside (host records, files) and
// their products: positions plus sizes, frame offsets, picture and allocation sizes.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kobu {

class OverflowError : public std::overflow_error {
 public:
  OverflowError() : std::overflow_error("arithmetic overflow") {}
};

inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_add_overflow(a, b, &result)) throw OverflowError();
  return result;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_sub_overflow(a, b, &result)) throw OverflowError();
  return result;
}

inline int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_mul_overflow(a, b, &result)) throw OverflowError();
  return result;
}

// A 32-bit number passed in a pointer-sized value: one that does not fit is no such number.
inline bool FitsNumber(intptr_t value) {
  const int64_t wide = value;  // as wide on every build, for one comparison
  return wide >= INT32_MIN && wide <= INT32_MAX;
}
inline int32_t CheckedNumber(intptr_t value) {
  if (!FitsNumber(value)) throw OverflowError();
  return static_cast<int32_t>(value);
}

// The nearest 32-bit value: for coordinates far outside every surface, where only the part
// that can show matters.
inline int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
}

// Bytes or pixels of a width × height area; negative sizes are refused.
inline size_t CheckedArea(int64_t width, int64_t height) {
  if (width < 0 || height < 0) throw OverflowError();
  size_t result;
  if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &result))
    throw OverflowError();
  return result;
}

}  // namespace kobu
