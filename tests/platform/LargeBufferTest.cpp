// Big buffers: whole huge pages of zeroed memory on huge-page boundaries, given back whole;
// small ones from the heap. Bitmaps of either kind keep their pixels through resizes, copies
// and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/LargeBuffer.h"

namespace kobu {
namespace {

TEST(LargeBuffer, BigBuffersAreZeroedWritableAndOnHugePageBoundaries) {
  for (const size_t bytes : {kLargeBufferBytes, kLargeBufferBytes + 1, 3 * kHugePageBytes + 12345}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHugePageBytes, 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes / 2], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    std::memset(p, 0x5A, bytes);
    EXPECT_EQ(p[bytes - 1], 0x5A);
    FreeLargeBuffer(p, bytes);
  }
}

TEST(LargeBuffer, VectorsOfEitherSizeHoldWhatIsPutInThem) {
  for (const size_t count :
       {size_t{10}, kLargeBufferBytes / sizeof(uint32_t) - 1, kLargeBufferBytes / sizeof(uint32_t) + 7}) {
    SCOPED_TRACE(count);
    LargeVector<uint32_t> values(count, 7u);
    values.back() = 9u;
    LargeVector<uint32_t> copy = values;
    LargeVector<uint32_t> moved = std::move(values);
    EXPECT_EQ(copy.size(), count);
    EXPECT_EQ(moved.front(), 7u);
    EXPECT_EQ(copy.back(), 9u);
    moved.resize(count * 2, 3u);  // from the heap to a mapping, or a mapping to a larger one
    EXPECT_EQ(moved[count - 1], 9u);
    EXPECT_EQ(moved.back(), 3u);
  }
}

TEST(LargeBuffer, RefusesSizesThatCannotBeMapped) {
  EXPECT_THROW(AllocateLargeBuffer(SIZE_MAX - 100), std::bad_alloc);
}

// A bitmap past the size that takes a mapping of its own, grown and shrunk across it.
TEST(LargeBuffer, BigBitmapsKeepTheirTopLeftThroughResizes) {
  constexpr Pixel kMark = MakePixel(10, 20, 30);
  Bitmap bitmap(1200, 1000);  // 4.8 MB of pixels
  bitmap.SetPixel(0, 0, kMark);
  bitmap.SetPixel(1199, 999, kMark);
  bitmap.SetSize(1300, 1100);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kMark);
  EXPECT_EQ(bitmap.GetPixel(1199, 999), kMark);
  EXPECT_EQ(bitmap.GetPixel(1299, 1099), kWhite);
  Bitmap copy = bitmap;
  bitmap.SetSize(100, 100);  // back to the heap
  EXPECT_EQ(bitmap.GetPixel(0, 0), kMark);
  EXPECT_EQ(bitmap.GetPixel(99, 99), kWhite);
  EXPECT_EQ(copy.GetPixel(1199, 999), kMark);
  bitmap = std::move(copy);
  EXPECT_EQ(bitmap.Width(), 1300);
  EXPECT_EQ(bitmap.GetPixel(1199, 999), kMark);
}

}  // namespace
}  // namespace kobu
