// Surface: drawing onto pixels owned elsewhere (a bitmap or a window). Every operation first
// cuts its area down to the surface and then to the pieces of the clip region, and only
// then touches pixels, so that no write lands outside either.
#include "platform/Surface.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/Bitmap.h"
#include "platform/Cpu.h"
#include "platform/Error.h"
#include "platform/Int128.h"
#include "platform/PixelRuns.h"

namespace kobu {

namespace {

using Wide = WideInt;

int64_t Clamp64(int64_t value, int64_t low, int64_t high) {
  return std::min(std::max(value, low), high);
}

// floor(a / b) for b > 0.
int64_t FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  return static_cast<int64_t>((a % b != 0 && a < 0) ? q - 1 : q);
}

// The source column (or row) that destination offset i of a stretched copy samples.
int64_t SampleOffset(int64_t i, int64_t sourceLength, int64_t destLength) {
  return FloorDiv((2 * Wide(i) + 1) * sourceLength, 2 * Wide(destLength));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KOBU_KEYED_AVX2 1
// As CopyKeyed below, eight pixels at a time, for processors with AVX2. Returns how many
// pixels it did (a multiple of eight); the caller does the rest. With drawn (count at most 64),
// the bits of the pixels it drew are or'd into *drawn.
__attribute__((target("avx2"), always_inline)) inline size_t KeyedEightsAvx2(Pixel* to, const Pixel* from,
                                                                             size_t count, Pixel key,
                                                                             uint64_t* drawn = nullptr) {
  const __m256i colourBits = _mm256_set1_epi32(0xFFFFFF), keys = _mm256_set1_epi32(static_cast<int>(key));
  size_t i = 0;
#pragma GCC unroll 8
  for (; i + 8 <= count; i += 8) {
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(source, colourBits), keys);
    const int kept = _mm256_movemask_ps(_mm256_castsi256_ps(keep));
    if (drawn != nullptr) *drawn |= static_cast<uint64_t>(kept ^ 0xFF) << i;
    if (kept == 0xFF) continue;  // eight transparent pixels
    if (kept == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), source);
      continue;
    }
    const __m256i dest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_blendv_epi8(source, dest, keep));
  }
  return i;
}

__attribute__((target("avx2"))) size_t CopyKeyedAvx2(Pixel* to, const Pixel* from, size_t count, Pixel key) {
  return KeyedEightsAvx2(to, from, count, key);
}

// As KeyedEightsAvx2, without a branch on the pixels: every eight is blended, its transparent
// pixels written back as they were.
__attribute__((target("avx2"), always_inline)) inline void KeyedBlendEightsAvx2(Pixel* to, const Pixel* from,
                                                                                size_t count, Pixel key) {
  const __m256i colourBits = _mm256_set1_epi32(0xFFFFFF), keys = _mm256_set1_epi32(static_cast<int>(key));
#pragma GCC unroll 8
  for (size_t i = 0; i + 8 <= count; i += 8) {
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(source, colourBits), keys);
    const __m256i dest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_blendv_epi8(source, dest, keep));
  }
}

// As KeyedEightsAvx2, onto only the pixels whose bits of columns are set. Each lane's bit is
// shifted up into its sign, the only bit the blend reads, so the bits need no widening.
__attribute__((target("avx2"), always_inline)) inline size_t KeyedMaskedEightsAvx2(Pixel* to,
                                                                                   const Pixel* from,
                                                                                   size_t count, Pixel key,
                                                                                   uint64_t columns) {
  const __m256i colourBits = _mm256_set1_epi32(0xFFFFFF), keys = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i low = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(columns)));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(columns >> 32)));
  const __m256i firstShifts = _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24);
  size_t i = 0;
#pragma GCC unroll 8
  for (; i + 8 <= count; i += 8) {
    if (((columns >> i) & 0xFF) == 0) continue;
    const __m256i shifts = _mm256_sub_epi32(firstShifts, _mm256_set1_epi32(static_cast<int>(i & 31)));
    const __m256i wanted = _mm256_sllv_epi32(i < 32 ? low : high, shifts);
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(source, colourBits), keys);
    const __m256 take = _mm256_castsi256_ps(_mm256_andnot_si256(transparent, wanted));
    const __m256 dest = _mm256_loadu_ps(reinterpret_cast<const float*>(to + i));
    _mm256_storeu_ps(reinterpret_cast<float*>(to + i),
                     _mm256_blendv_ps(dest, _mm256_castsi256_ps(source), take));
  }
  return i;
}

// Rows of a sprite Eights × 8 pixels wide, each onto the columns its bits of columns name: one
// call for all its rows. The width is fixed, so the eights of a row are unrolled.
template <size_t Eights>
__attribute__((target("avx2"))) void CopyKeyedMaskedRowsOfAvx2(Pixel* to, size_t toStride, const Pixel* from,
                                                               size_t fromStride, size_t height, Pixel key,
                                                               const uint64_t* columns) {
  constexpr size_t width = Eights * 8;
  constexpr uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  for (size_t y = 0; y < height; ++y, to += toStride, from += fromStride) {
    const uint64_t bits = columns[y] & all;
    if (bits == 0) continue;
    if (bits == all) {
      KeyedEightsAvx2(to, from, width, key);
    } else {
      KeyedMaskedEightsAvx2(to, from, width, key, bits);
    }
  }
}

// Calls call with std::integral_constant<size_t, width / 8> for a width of 8 to 64 pixels, a
// multiple of eight: the kernels below are made for each number of eights.
template <class Call>
decltype(auto) WithEights(size_t width, Call&& call) {
  switch (width / 8) {
    case 1: return call(std::integral_constant<size_t, 1>{});
    case 2: return call(std::integral_constant<size_t, 2>{});
    case 3: return call(std::integral_constant<size_t, 3>{});
    case 4: return call(std::integral_constant<size_t, 4>{});
    case 5: return call(std::integral_constant<size_t, 5>{});
    case 6: return call(std::integral_constant<size_t, 6>{});
    case 7: return call(std::integral_constant<size_t, 7>{});
    default: return call(std::integral_constant<size_t, 8>{});
  }
}

// The same for a sprite at most 64 pixels wide, a multiple of eight.
void CopyKeyedMaskedRowsAvx2(Pixel* to, size_t toStride, const Pixel* from, size_t fromStride, size_t width,
                             size_t height, Pixel key, const uint64_t* columns) {
  WithEights(width, [&](auto eights) {
    CopyKeyedMaskedRowsOfAvx2<eights()>(to, toStride, from, fromStride, height, key, columns);
  });
}

// As CopyKeyedMaskedRowsOfAvx2, with each row's columns read from rows of a mask, from bit
// shift of a row's first word on (into the next word when Spans). Returns how many bits of the
// columns are set. Every eight is blended whatever the sprite holds there: KeyedEightsAvx2
// branches on how many of its pixels are transparent, which the edges of round sprites make
// hard to predict.
template <size_t Eights, bool Spans>
__attribute__((target("avx2,popcnt"))) uint64_t CopyKeyedMaskRowsOfAvx2(Pixel* to, size_t toStride,
                                                                        const Pixel* from, size_t fromStride,
                                                                        size_t height, Pixel key,
                                                                        const uint64_t* mask, size_t maskWords,
                                                                        int32_t shift) {
  constexpr size_t width = Eights * 8;
  constexpr uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  uint64_t set = 0;
  for (size_t y = 0; y < height; ++y, to += toStride, from += fromStride, mask += maskWords) {
    uint64_t bits = mask[0] >> shift;
    if constexpr (Spans) bits |= mask[1] << (64 - shift);
    bits &= all;
    set += static_cast<uint64_t>(__builtin_popcountll(bits));
    if (bits == 0) continue;
    if (bits == all) {
      KeyedBlendEightsAvx2(to, from, width, key);
    } else {
      KeyedMaskedEightsAvx2(to, from, width, key, bits);
    }
  }
  return set;
}

template <size_t Eights>
uint64_t CopyKeyedMaskRowsOf(Pixel* to, size_t toStride, const Pixel* from, size_t fromStride, size_t height,
                             Pixel key, const MaskRows& mask) {
  const int32_t shift = mask.Left & 63;
  const uint64_t* first = mask.Rows + (mask.Left >> 6);
  if (shift != 0 && static_cast<size_t>(shift) + Eights * 8 > 64)
    return CopyKeyedMaskRowsOfAvx2<Eights, true>(to, toStride, from, fromStride, height, key, first, mask.Words,
                                                  shift);
  return CopyKeyedMaskRowsOfAvx2<Eights, false>(to, toStride, from, fromStride, height, key, first, mask.Words,
                                                 shift);
}

uint64_t CopyKeyedMaskRowsAvx2(Pixel* to, size_t toStride, const Pixel* from, size_t fromStride, size_t width,
                               size_t height, Pixel key, const MaskRows& mask) {
  return WithEights(width, [&](auto eights) {
    return CopyKeyedMaskRowsOf<eights()>(to, toStride, from, fromStride, height, key, mask);
  });
}

// As KeyedMaskedEightsAvx2 onto the pixels open in bits; returns the bits of the pixels drawn.
template <size_t Eights>
__attribute__((target("avx2"), always_inline)) inline uint64_t KeyedOpenEightsAvx2(Pixel* to,
                                                                                   const Pixel* from,
                                                                                   Pixel key, uint64_t bits) {
  const __m256i colourBits = _mm256_set1_epi32(0xFFFFFF), keys = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i low = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(bits)));
  const __m256i high = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(bits >> 32)));
  const __m256i firstShifts = _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24);
  uint64_t drawn = 0;
#pragma GCC unroll 8
  for (size_t i = 0; i < Eights * 8; i += 8) {
    const uint64_t open = (bits >> i) & 0xFF;
    if (open == 0) continue;
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(source, colourBits), keys);
    const uint64_t take = open & ~static_cast<uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(transparent)));
    drawn |= take << i;
    if (take == 0) continue;
    if (take == 0xFF) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), source);
      continue;
    }
    const __m256i shifts = _mm256_sub_epi32(firstShifts, _mm256_set1_epi32(static_cast<int>(i & 31)));
    const __m256i wanted = _mm256_sllv_epi32(i < 32 ? low : high, shifts);
    const __m256 mix = _mm256_castsi256_ps(_mm256_andnot_si256(transparent, wanted));
    const __m256 dest = _mm256_loadu_ps(reinterpret_cast<const float*>(to + i));
    _mm256_storeu_ps(reinterpret_cast<float*>(to + i),
                     _mm256_blendv_ps(dest, _mm256_castsi256_ps(source), mix));
  }
  return drawn;
}

// Rows of a sprite Eights × 8 pixels wide onto the pixels open in mask (from bit shift of a
// row's first word on, into the next word when Spans), closing those drawn. Returns how many.
template <size_t Eights, bool Spans>
__attribute__((target("avx2,popcnt"))) uint64_t CopyKeyedOpenRowsOfAvx2(Pixel* to, size_t toStride,
                                                                        const Pixel* from, size_t fromStride,
                                                                        size_t height, Pixel key,
                                                                        uint64_t* mask, size_t maskWords,
                                                                        int32_t shift) {
  constexpr size_t width = Eights * 8;
  constexpr uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  uint64_t count = 0;
  for (size_t y = 0; y < height; ++y, to += toStride, from += fromStride, mask += maskWords) {
    uint64_t bits = mask[0] >> shift;
    if constexpr (Spans) bits |= mask[1] << (64 - shift);
    bits &= all;
    if (bits == 0) continue;
    uint64_t drawn = 0;
    if (bits == all) {
      KeyedEightsAvx2(to, from, width, key, &drawn);
    } else {
      drawn = KeyedOpenEightsAvx2<Eights>(to, from, key, bits);
    }
    count += static_cast<uint64_t>(__builtin_popcountll(drawn));
    mask[0] &= ~(drawn << shift);
    if constexpr (Spans) mask[1] &= ~(drawn >> (64 - shift));
  }
  return count;
}

uint64_t CopyKeyedOpenRowsAvx2(Pixel* to, size_t toStride, const Pixel* from, size_t fromStride, size_t width,
                               size_t height, Pixel key, const OpenMaskRows& mask) {
  const int32_t shift = mask.Left & 63;
  uint64_t* first = mask.Rows + (mask.Left >> 6);
  return WithEights(width, [&](auto eights) {
    if (shift != 0 && static_cast<size_t>(shift) + eights() * 8 > 64)
      return CopyKeyedOpenRowsOfAvx2<eights(), true>(to, toStride, from, fromStride, height, key, first,
                                                     mask.Words, shift);
    return CopyKeyedOpenRowsOfAvx2<eights(), false>(to, toStride, from, fromStride, height, key, first,
                                                    mask.Words, shift);
  });
}

// A whole sprite whose rows are a multiple of eight pixels wide, one call for all its rows.
__attribute__((target("avx2"))) void CopyKeyedRowsAvx2(Pixel* to, size_t toStride, const Pixel* from,
                                                       size_t fromStride, size_t width, size_t height,
                                                       Pixel key) {
  for (size_t y = 0; y < height; ++y, to += toStride, from += fromStride)
    KeyedEightsAvx2(to, from, width, key);
}
#endif

// Source pixels of one row copied onto the destination, except those of the key colour (the
// top byte of a pixel is not part of its colour). Eight or four pixels at a time where the
// processor can.
void CopyKeyed(Pixel* to, const Pixel* from, size_t count, Pixel key) {
  size_t i = 0;
#if defined(KOBU_KEYED_AVX2)
  if (count >= 8 && HasAvx2()) i = CopyKeyedAvx2(to, from, count, key);
#endif
#if defined(__SSE2__)
  const __m128i colourBits = _mm_set1_epi32(0xFFFFFF), keys = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= count; i += 4) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(source, colourBits), keys);
    // Four transparent pixels leave the destination alone; four opaque ones replace it.
    const int kept = _mm_movemask_ps(_mm_castsi128_ps(keep));
    if (kept == 0xF) continue;
    if (kept == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), source);
      continue;
    }
    const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_or_si128(_mm_and_si128(keep, dest), _mm_andnot_si128(keep, source)));
  }
#endif
  for (; i < count; ++i) {
    const Pixel p = from[i];
    to[i] = ((p & 0xFFFFFF) == key) ? to[i] : p;
  }
}

// CopyKeyed onto only the pixels whose bits of columns are set (count at most 64).
void CopyKeyedMasked(Pixel* to, const Pixel* from, size_t count, Pixel key, uint64_t columns) {
  const uint64_t all = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  if ((columns & all) == all) return CopyKeyed(to, from, count, key);
  for (size_t i = 0; i < count; ++i) {
    const Pixel p = from[i];
    if (((columns >> i) & 1) != 0 && (p & 0xFFFFFF) != key) to[i] = p;
  }
}

}  // namespace

Surface::Surface(Pixel* pixels, int32_t width, int32_t height, int32_t stride) {
  Bind(pixels, width, height, stride);
}

void Surface::Bind(Pixel* pixels, int32_t width, int32_t height, int32_t stride) {
  if (width < 0 || height < 0 || stride < width) throw PlatformError("Invalid surface size.");
  if (pixels == nullptr && width > 0 && height > 0) throw PlatformError("A surface needs pixels.");
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void Surface::SelectClip(const Region& region) {
  std::vector<Rect> rects = region.Rects();
  clip_ = region;
  clipRects_ = std::move(rects);
}

void Surface::SelectClip(const Region* region) {
  if (region)
    SelectClip(*region);
  else
    RemoveClip();
}

void Surface::RemoveClip() {
  clip_.reset();
  clipRects_.clear();
}

Pixel Surface::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return pixels_[static_cast<size_t>(y) * stride_ + x];
}

void Surface::SetPixel(int32_t x, int32_t y, Pixel pixel) {
  Plot(x, y, pixel);
}

Rect Surface::VisiblePart(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
  Rect r{static_cast<int32_t>(Clamp64(left, 0, width_)), static_cast<int32_t>(Clamp64(top, 0, height_)),
         static_cast<int32_t>(Clamp64(right, 0, width_)), static_cast<int32_t>(Clamp64(bottom, 0, height_))};
  return r.IsEmpty() ? Rect{} : r;
}

template <class Action>
void Surface::ForEachPiece(const Rect& visible, Action&& action) const {
  if (visible.IsEmpty()) return;
  if (!clip_) {
    action(visible);
    return;
  }
  // Bands run top to bottom, so the rectangles' bottoms never decrease: skip those above.
  auto first = std::partition_point(clipRects_.begin(), clipRects_.end(),
                                    [&](const Rect& r) { return r.Bottom <= visible.Top; });
  for (auto it = first; it != clipRects_.end() && it->Top < visible.Bottom; ++it) {
    Rect piece;
    if (IntersectRect(piece, *it, visible)) action(piece);
  }
}

// Whether writing visible could change the pixels read from sourceArea of source.
bool Surface::SharesPixelsWith(const Surface& source, const Rect& sourceArea, const Rect& visible) const {
  if (source.pixels_ == nullptr || pixels_ == nullptr || source.width_ == 0 || source.height_ == 0 ||
      width_ == 0 || height_ == 0)
    return false;
  if (source.pixels_ == pixels_ && source.stride_ == stride_) {
    Rect overlap;
    return IntersectRect(overlap, sourceArea, visible);
  }
  auto begin = [](const Surface& s) { return reinterpret_cast<uintptr_t>(s.pixels_); };
  auto end = [](const Surface& s) {
    return reinterpret_cast<uintptr_t>(s.pixels_ + static_cast<size_t>(s.height_ - 1) * s.stride_ + s.width_);
  };
  return begin(source) < end(*this) && begin(*this) < end(source);
}

std::vector<Pixel> Surface::CopyPixels(const Rect& area) const {
  std::vector<Pixel> copy(static_cast<size_t>(area.Width()) * area.Height());
  for (int32_t y = area.Top; y < area.Bottom; ++y)
    std::memcpy(copy.data() + static_cast<size_t>(y - area.Top) * area.Width(),
                pixels_ + static_cast<size_t>(y) * stride_ + area.Left, area.Width() * sizeof(Pixel));
  return copy;
}

// A same-size copy; with a key, source pixels of the key's colour are left out.
void Surface::Blit(int64_t left, int64_t top, const Surface& source, int64_t sourceLeft, int64_t sourceTop,
                   int64_t width, int64_t height, const Pixel* key) {
  Rect visible = VisiblePart(left, top, left + width, top + height);
  if (visible.IsEmpty()) return;
  const int64_t dx = sourceLeft - left, dy = sourceTop - top;
  Rect needed =
      source.VisiblePart(visible.Left + dx, visible.Top + dy, visible.Right + dx, visible.Bottom + dy);
  if (!SharesPixelsWith(source, needed, visible)) {
    ForEachPiece(visible, [&](const Rect& piece) { BlitRows(piece, source, dx, dy, key, false); });
    return;
  }
  // Within one picture, a plain copy in one piece moves rows in place, in the order that reads
  // every source row before it is overwritten (scrolling). Anything else copies the source first.
  if (key == nullptr && clipRects_.size() <= 1 && source.pixels_ == pixels_ && source.stride_ == stride_) {
    ForEachPiece(visible, [&](const Rect& piece) { BlitRows(piece, source, dx, dy, nullptr, dy < 0); });
    return;
  }
  std::vector<Pixel> copy = source.CopyPixels(needed);
  Surface view(copy.data(), needed.Width(), needed.Height(), needed.Width());
  Blit(left, top, view, sourceLeft - needed.Left, sourceTop - needed.Top, width, height, key);
}

// The rows of one piece: destination pixel (x, y) takes source pixel (x + dx, y + dy), black
// where that lies outside the source. The black is written after the row's copy, so that a
// copy within one row reads its source first.
void Surface::BlitRows(const Rect& piece, const Surface& source, int64_t dx, int64_t dy, const Pixel* key,
                       bool bottomUp) {
  const bool writeBlack = key == nullptr || (*key & 0xFFFFFF) != 0;
  const Pixel keyColour = key ? (*key & 0xFFFFFF) : 0;
  // Columns whose source lies inside the source surface.
  const int64_t innerLeft = std::max<int64_t>(piece.Left, -dx);
  const int64_t innerRight = std::max(innerLeft, std::min<int64_t>(piece.Right, source.width_ - dx));
  for (int32_t i = 0; i < piece.Height(); ++i) {
    const int32_t y = bottomUp ? piece.Bottom - 1 - i : piece.Top + i;
    Pixel* row = pixels_ + static_cast<size_t>(y) * stride_;
    const int64_t sy = y + dy;
    const bool rowInside = sy >= 0 && sy < source.height_ && innerLeft < innerRight;
    if (rowInside) {
      const Pixel* from = source.pixels_ + static_cast<size_t>(sy) * source.stride_ + (innerLeft + dx);
      const size_t count = static_cast<size_t>(innerRight - innerLeft);
      if (key == nullptr)
        MovePixelRun(row + innerLeft, from, count);
      else
        CopyKeyed(row + innerLeft, from, count, keyColour);
    }
    if (!writeBlack) continue;
    if (!rowInside) {
      std::fill(row + piece.Left, row + piece.Right, kBlack);
      continue;
    }
    std::fill(row + piece.Left, row + innerLeft, kBlack);
    std::fill(row + innerRight, row + piece.Right, kBlack);
  }
}

void Surface::Stretch(int64_t left, int64_t top, int64_t width, int64_t height, const Surface& source,
                      int64_t sourceLeft, int64_t sourceTop, int64_t sourceWidth, int64_t sourceHeight) {
  Rect visible = VisiblePart(left, top, left + width, top + height);
  if (visible.IsEmpty()) return;
  Rect needed = source.VisiblePart(sourceLeft, sourceTop, sourceLeft + sourceWidth, sourceTop + sourceHeight);
  if (SharesPixelsWith(source, needed, visible)) {
    std::vector<Pixel> copy = source.CopyPixels(needed);
    Surface view(copy.data(), needed.Width(), needed.Height(), needed.Width());
    Stretch(left, top, width, height, view, sourceLeft - needed.Left, sourceTop - needed.Top, sourceWidth,
            sourceHeight);
    return;
  }
  // Source column of each visible destination column, or -1 outside the source.
  std::vector<int32_t> columns(static_cast<size_t>(visible.Width()));
  for (int32_t x = visible.Left; x < visible.Right; ++x) {
    int64_t sx = sourceLeft + SampleOffset(x - left, sourceWidth, width);
    columns[x - visible.Left] = (sx >= 0 && sx < source.width_) ? static_cast<int32_t>(sx) : -1;
  }
  ForEachPiece(visible, [&](const Rect& piece) {
    for (int32_t y = piece.Top; y < piece.Bottom; ++y) {
      Pixel* row = pixels_ + static_cast<size_t>(y) * stride_;
      const int64_t sy = sourceTop + SampleOffset(y - top, sourceHeight, height);
      if (sy < 0 || sy >= source.height_) {
        std::fill(row + piece.Left, row + piece.Right, kBlack);
        continue;
      }
      const Pixel* from = source.pixels_ + static_cast<size_t>(sy) * source.stride_;
      const int32_t* map = columns.data() - visible.Left;
      for (int32_t x = piece.Left; x < piece.Right; ++x) row[x] = map[x] < 0 ? kBlack : from[map[x]];
    }
  });
}

void Surface::CopyRect(const Rect& dest, const Surface& source, const Rect& src) {
  const int64_t width = int64_t{dest.Right} - dest.Left, height = int64_t{dest.Bottom} - dest.Top;
  const int64_t sourceWidth = int64_t{src.Right} - src.Left, sourceHeight = int64_t{src.Bottom} - src.Top;
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  if (width == sourceWidth && height == sourceHeight)
    Blit(dest.Left, dest.Top, source, src.Left, src.Top, width, height, nullptr);
  else
    Stretch(dest.Left, dest.Top, width, height, source, src.Left, src.Top, sourceWidth, sourceHeight);
}

void Surface::CopyRectsInPlace(const std::vector<Rect>& rects, const Surface& source) {
  if (clip_ || &source == this) {
    for (const Rect& r : rects) CopyRect(r, source, r);
    return;
  }
  // Without a clip the pixels that both surfaces have are copied, the rest of a rectangle reads
  // as black from outside the source.
  const Rect both = Intersection(Rect{0, 0, width_, height_}, Rect{0, 0, source.width_, source.height_});
  for (const Rect& r : rects) {
    const Rect part = Intersection(r, both);
    if (part != Intersection(r, Rect{0, 0, width_, height_})) {
      CopyRect(r, source, r);
      continue;
    }
    const auto count = static_cast<size_t>(part.Width());
    for (int32_t y = part.Top; y < part.Bottom; ++y)
      CopyPixelRun(pixels_ + static_cast<size_t>(y) * stride_ + part.Left,
                   source.pixels_ + static_cast<size_t>(y) * source.stride_ + part.Left, count);
  }
}

void Surface::CopyRect(const Rect& dest, const Bitmap& source, const Rect& src) {
  CopyRect(dest, source.Canvas(), src);
}

void Surface::Draw(int32_t x, int32_t y, const Bitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  const Pixel key = bitmap.TransparentPixel();
  Blit(x, y, bitmap.Canvas(), 0, 0, bitmap.Width(), bitmap.Height(), bitmap.Transparent() ? &key : nullptr);
}

bool Surface::DrawsRowsStraight(int32_t x, int32_t y, const Surface& source, const Rect& src) const {
  const int64_t width = int64_t{src.Right} - src.Left, height = int64_t{src.Bottom} - src.Top;
  const bool inside = src.Left >= 0 && src.Top >= 0 && src.Right <= source.width_ &&
                      src.Bottom <= source.height_ && x >= 0 && y >= 0 && x + width <= width_ &&
                      y + height <= height_;
  return inside && !clip_ && source.pixels_ != pixels_;
}

void Surface::DrawKeyed(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key) {
  const int64_t width = int64_t{src.Right} - src.Left, height = int64_t{src.Bottom} - src.Top;
  if (width <= 0 || height <= 0) return;
  // The common case, a sprite wholly inside both surfaces with no clip, row by row.
  if (DrawsRowsStraight(x, y, source, src)) {
#if defined(KOBU_KEYED_AVX2)
    if (width % 8 == 0 && HasAvx2()) {
      CopyKeyedRowsAvx2(pixels_ + static_cast<size_t>(y) * stride_ + x, static_cast<size_t>(stride_),
                        source.pixels_ + static_cast<size_t>(src.Top) * source.stride_ + src.Left,
                        static_cast<size_t>(source.stride_), static_cast<size_t>(width),
                        static_cast<size_t>(height), key & 0xFFFFFF);
      return;
    }
#endif
    for (int64_t i = 0; i < height; ++i)
      CopyKeyed(pixels_ + static_cast<size_t>(y + i) * stride_ + x,
                source.pixels_ + static_cast<size_t>(src.Top + i) * source.stride_ + src.Left,
                static_cast<size_t>(width), key & 0xFFFFFF);
    return;
  }
  Blit(x, y, source, src.Left, src.Top, width, height, &key);
}

void Surface::DrawKeyedMasked(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                              const uint64_t* columns) {
  const int64_t width = int64_t{src.Right} - src.Left, height = int64_t{src.Bottom} - src.Top;
  if (width <= 0 || height <= 0) return;
  if (width > 64) throw PlatformError("A masked draw is at most 64 pixels wide.");
  if (DrawsRowsStraight(x, y, source, src)) {
#if defined(KOBU_KEYED_AVX2)
    if (width % 8 == 0 && HasAvx2()) {
      CopyKeyedMaskedRowsAvx2(pixels_ + static_cast<size_t>(y) * stride_ + x, static_cast<size_t>(stride_),
                              source.pixels_ + static_cast<size_t>(src.Top) * source.stride_ + src.Left,
                              static_cast<size_t>(source.stride_), static_cast<size_t>(width),
                              static_cast<size_t>(height), key & 0xFFFFFF, columns);
      return;
    }
#endif
    for (int64_t i = 0; i < height; ++i) {
      if (columns[i] == 0) continue;
      CopyKeyedMasked(pixels_ + static_cast<size_t>(y + i) * stride_ + x,
                      source.pixels_ + static_cast<size_t>(src.Top + i) * source.stride_ + src.Left,
                      static_cast<size_t>(width), key & 0xFFFFFF, columns[i]);
    }
    return;
  }
  // Near an edge, under a clip or from itself: each run of columns as a keyed draw of its own.
  // Columns and rows past the largest coordinate lie outside every surface.
  for (int64_t i = 0; i < height && int64_t{y} + i <= INT32_MAX; ++i) {
    uint64_t bits = width == 64 ? columns[i] : columns[i] & ((uint64_t{1} << width) - 1);
    while (bits != 0) {
      const int32_t start = __builtin_ctzll(bits);
      const uint64_t rest = ~bits & (~uint64_t{0} << start);
      const int32_t end = rest == 0 ? 64 : __builtin_ctzll(rest);
      if (int64_t{x} + start > INT32_MAX) break;
      const int32_t row = src.Top + static_cast<int32_t>(i);  // below src.Bottom
      DrawKeyed(static_cast<int32_t>(int64_t{x} + start), static_cast<int32_t>(int64_t{y} + i), source,
                Rect{src.Left + start, row, src.Left + end, row + 1}, key);
      bits = end == 64 ? 0 : bits & (~uint64_t{0} << end);
    }
  }
}

uint64_t Surface::DrawKeyedThroughMask(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                                       const MaskRows& mask, std::vector<uint64_t>& columns) {
  const int64_t width = int64_t{src.Right} - src.Left, height = int64_t{src.Bottom} - src.Top;
  if (width <= 0 || height <= 0) return 0;
  if (width > 64) throw PlatformError("A masked draw is at most 64 pixels wide.");
#if defined(KOBU_KEYED_AVX2)
  // The common case reads the mask as it draws, with no columns in between.
  if (width % 8 == 0 && HasAvx2() && HasPopcnt() && DrawsRowsStraight(x, y, source, src)) {
    return CopyKeyedMaskRowsAvx2(pixels_ + static_cast<size_t>(y) * stride_ + x, static_cast<size_t>(stride_),
                                 source.pixels_ + static_cast<size_t>(src.Top) * source.stride_ + src.Left,
                                 static_cast<size_t>(source.stride_), static_cast<size_t>(width),
                                 static_cast<size_t>(height), key & 0xFFFFFF, mask);
  }
#endif
  columns.resize(static_cast<size_t>(height));
  uint64_t set = 0;
  if (TakeColumns(mask, static_cast<int32_t>(width), static_cast<int32_t>(height), columns.data(), set) != 0)
    DrawKeyedMasked(x, y, source, src, key, columns.data());
  return set;
}

uint64_t Surface::DrawKeyedOntoOpen(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                                    const OpenMaskRows& mask) {
  const int64_t width = int64_t{src.Right} - src.Left, height = int64_t{src.Bottom} - src.Top;
  if (width <= 0 || height <= 0) return 0;
  if (width > 64) throw PlatformError("A masked draw is at most 64 pixels wide.");
#if defined(KOBU_KEYED_AVX2)
  if (width % 8 == 0 && HasAvx2() && HasPopcnt() && DrawsRowsStraight(x, y, source, src)) {
    return CopyKeyedOpenRowsAvx2(pixels_ + static_cast<size_t>(y) * stride_ + x, static_cast<size_t>(stride_),
                                 source.pixels_ + static_cast<size_t>(src.Top) * source.stride_ + src.Left,
                                 static_cast<size_t>(source.stride_), static_cast<size_t>(width),
                                 static_cast<size_t>(height), key & 0xFFFFFF, mask);
  }
#endif
  // Row by row: the open pixels the source covers (as DrawKeyed reads it, black outside) are
  // drawn as DrawKeyedMasked draws them, and closed, whether an edge or the clip kept them.
  const int32_t k = mask.Left >> 6, shift = mask.Left & 63;
  const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  const bool spans = shift != 0 && shift + width > 64;
  uint64_t* row = mask.Rows + k;
  uint64_t count = 0;
  for (int64_t i = 0; i < height && int64_t{y} + i <= INT32_MAX; ++i, row += mask.Words) {
    uint64_t bits = row[0] >> shift;
    if (spans) bits |= row[1] << (64 - shift);
    bits &= all;
    if (bits == 0) continue;
    const int32_t sourceRow = src.Top + static_cast<int32_t>(i);  // below src.Bottom
    uint64_t take = 0;
    for (uint64_t rest = bits; rest != 0; rest &= rest - 1) {
      const int32_t column = __builtin_ctzll(rest);
      if ((source.GetPixel(src.Left + column, sourceRow) & 0xFFFFFF) != (key & 0xFFFFFF))
        take |= uint64_t{1} << column;
    }
    if (take == 0) continue;
    DrawKeyedMasked(x, static_cast<int32_t>(int64_t{y} + i), source,
                    Rect{src.Left, sourceRow, src.Right, sourceRow + 1}, key, &take);
    count += static_cast<uint64_t>(std::popcount(take));
    row[0] &= ~(take << shift);
    if (spans) row[1] &= ~(take >> (64 - shift));
  }
  return count;
}

void Surface::FillArea(const Rect& visible, Pixel colour) {
  ForEachPiece(visible, [&](const Rect& piece) {
    for (int32_t y = piece.Top; y < piece.Bottom; ++y) {
      Pixel* row = pixels_ + static_cast<size_t>(y) * stride_;
      std::fill(row + piece.Left, row + piece.Right, colour);
    }
  });
}

void Surface::FillSpan(int64_t y, int64_t left, int64_t right, Pixel colour) {
  if (y < 0 || y >= height_) return;
  FillArea(VisiblePart(left, y, right, y + 1), colour);
}

void Surface::Plot(int64_t x, int64_t y, Pixel colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (clip_ && !clip_->Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))) return;
  pixels_[static_cast<size_t>(y) * stride_ + x] = colour;
}

void Surface::FillRect(const Rect& rect) {
  FillArea(VisiblePart(rect.Left, rect.Top, rect.Right, rect.Bottom), brush_);
}

void Surface::Rectangle(const Rect& rect) {
  DrawRoundedShape(rect, 0, 0);
}

void Surface::RoundRect(const Rect& rect, int32_t ellipseWidth, int32_t ellipseHeight) {
  DrawRoundedShape(rect, ellipseWidth, ellipseHeight);
}

void Surface::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const int64_t steps = alongX ? std::abs(dx) : std::abs(dy);
  if (steps == 0) {
    Plot(x0, y0, pen_);
    return;
  }
  // Step along the longer axis, only over the part of it that lies on the surface; the other
  // coordinate is the exact one rounded half up.
  const int64_t start = alongX ? x0 : y0, direction = (alongX ? dx : dy) > 0 ? 1 : -1;
  const int64_t limit = alongX ? width_ : height_;
  const int64_t minor = alongX ? dy : dx;
  int64_t first = direction > 0 ? -start : start - (limit - 1);
  int64_t last = direction > 0 ? limit - 1 - start : start;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, steps);
  for (int64_t i = first; i <= last; ++i) {
    const int64_t along = start + direction * i;
    const int64_t across = (alongX ? y0 : x0) + FloorDiv(2 * Wide(i) * minor + steps, 2 * Wide(steps));
    if (alongX)
      Plot(along, across, pen_);
    else
      Plot(across, along, pen_);
  }
}

namespace {

struct Span {
  int64_t Left = 0, Right = 0;  // [Left, Right)
  bool IsEmpty() const { return Right <= Left; }
};

int64_t SquareRootFloor(int64_t value) {
  int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
  while (root > 0 && root * root > value) --root;
  while ((root + 1) * (root + 1) <= value) ++root;
  return root;
}

// The pixels of one row of a rectangle whose corners are cut by quarter ellipses of
// ellipseWidth × ellipseHeight: a pixel belongs to it when its centre lies inside the
// ellipse. Worked in doubled coordinates, where pixel centres are odd numbers and the
// ellipse's half axes are ellipseWidth and ellipseHeight.
struct RoundedRows {
  int64_t Left, Top, Right, Bottom, EllipseWidth, EllipseHeight;

  Span Row(int64_t y) const {
    if (y < Top || y >= Bottom) return {};
    if (EllipseWidth <= 0 || EllipseHeight <= 0) return {Left, Right};
    const int64_t centre = 2 * y + 1, upper = 2 * Top + EllipseHeight, lower = 2 * Bottom - EllipseHeight;
    const int64_t dy = centre < upper ? upper - centre : (centre > lower ? centre - lower : 0);
    if (dy == 0) return {Left, Right};
    const int64_t a2 = EllipseWidth * EllipseWidth, b2 = EllipseHeight * EllipseHeight;
    // Largest doubled horizontal distance from the ellipse centre: dx² b² + dy² a² <= a² b².
    const int64_t reach = SquareRootFloor((a2 * b2 - dy * dy * a2) / b2);
    const int64_t left = FloorDiv(-(2 * Left + EllipseWidth - reach - 1), 2);  // ceil by negation
    const int64_t right = FloorDiv(2 * Right - EllipseWidth + reach - 1, 2) + 1;
    return {-left, right};
  }
};

}  // namespace

// Each row is outline where it has no neighbour row above or below, or where those rows are
// narrower, and at both of its ends; the rest is inside.
void Surface::DrawRoundedShape(const Rect& rect, int64_t ellipseWidth, int64_t ellipseHeight) {
  const int64_t width = int64_t{rect.Right} - rect.Left, height = int64_t{rect.Bottom} - rect.Top;
  if (width <= 0 || height <= 0 || pixels_ == nullptr) return;
  // Larger ellipses than this keep the products below in 64 bits; they cut wide corners anyway.
  constexpr int64_t kMaxEllipse = int64_t{1} << 15;
  RoundedRows shape{rect.Left,
                    rect.Top,
                    rect.Right,
                    rect.Bottom,
                    std::min({int64_t{ellipseWidth}, width, kMaxEllipse}),
                    std::min({int64_t{ellipseHeight}, height, kMaxEllipse})};
  const int64_t firstRow = std::max<int64_t>(rect.Top, 0), lastRow = std::min<int64_t>(rect.Bottom, height_);
  for (int64_t y = firstRow; y < lastRow; ++y) {
    const Span row = shape.Row(y);
    if (row.IsEmpty()) continue;
    const Span above = shape.Row(y - 1), below = shape.Row(y + 1);
    Span inside{std::max({row.Left + 1, above.Left, below.Left}),
                std::min({row.Right - 1, above.Right, below.Right})};
    if (above.IsEmpty() || below.IsEmpty() || inside.IsEmpty()) {
      FillSpan(y, row.Left, row.Right, pen_);
      continue;
    }
    FillSpan(y, row.Left, inside.Left, pen_);
    FillSpan(y, inside.Left, inside.Right, brush_);
    FillSpan(y, inside.Right, row.Right, pen_);
  }
}

void Surface::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (pixels_ == nullptr) return;
  if (opaqueText_) {
    Size extent = font_.Extent(text);
    FillArea(VisiblePart(x, y, int64_t{x} + extent.Width, int64_t{y} + extent.Height), brush_);
  }
  font_.Render(pixels_, width_, height_, stride_, x, y, text, fontColour_, Clip());
}

Size Surface::TextExtent(std::string_view text) const {
  return font_.Extent(text);
}

}  // namespace kobu
