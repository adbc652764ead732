// Image handles over archives written by the fixture: how ids are looked up and reported,
// what drawing copies out of the atlas, and the key-colour test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineError.h"
#include "fixture/ArchiveFixture.h"
#include "imagestore/bkbitmap2.h"
#include "imagestore/bmpkeep.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

// Fixture colours keep red in the low byte, then green, then blue: kTeal, 0x808000, becomes
// MakePixel(0, 0x80, 0x80).
Pixel PixelOf(uint32_t colour) {
  return MakePixel(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Texts are split at line breaks and blank lines dropped, so with no box shown the result is an
// empty vector. The tests count on each call returning only the boxes since the previous one.
std::vector<std::string> TakeBoxes() {
  std::vector<char> buffer(4096);
  KobuHeadless_TakeMessageBoxes(buffer.data(), static_cast<int32_t>(buffer.size()));
  std::vector<std::string> texts;
  std::istringstream lines(buffer.data());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) texts.push_back(line);
  return texts;
}

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kGrey = 0x808080, kTeal = 0x808000;

// Three pictures side by side, one pixel apart: A (2 × 2), a strip of two 2 × 2 frames whose
// own bottom-left pixels differ, and an id of 31 characters.
class ImageHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS);
    // Colours run row by row from the top. The strip's bottom row is teal, red, green, teal, so
    // its key is teal while frame 1 has green at its own bottom left.
    archive_.Add("A", 2, 2, {kRed, kGreen, kBlue, kGrey})
        .Add("STRIP", 4, 2, {kRed, kTeal, kGrey, kRed, kTeal, kRed, kGreen, kTeal})
        .AddSolid(std::string(31, 'L'), 1, 1, kGreen)
        .AddSolid("Mixed", 1, 1, kBlue)
        .AddSolid("PIC_1", 1, 1, kTeal);
    // Handles look ids up in the global ImageArchive, so it has to be open before a test creates
    // one.
    SwitchImageArchive(archive_.Write());
    // Drops boxes left from earlier, so that a test sees only its own.
    TakeBoxes();
  }
  // The archive is global: left open, it would still be there for the next test.
  void TearDown() override { ImageArchive.reset(); }

  Pixel Atlas(int32_t x, int32_t y) const { return PixelOf(archive_.AtlasColour(x, y)); }
  Rect RectOf(const std::string& id) const {
    const TestRect r = archive_.RectOf(id);
    return {r.Left, r.Top, r.Right, r.Bottom};
  }

  TestArchive archive_{"handles"};
};

TEST_F(ImageHandleTest, IdsAreUpperCasedBeforeTheLookup) {
  for (const char* id : {"strip", "STRIP", "sTrIp"}) {
    SCOPED_TRACE(id);
    TBitmap2 handle(id);
    EXPECT_EQ(handle.Name(), "STRIP");
    EXPECT_EQ(handle.ImageRect(), RectOf("STRIP"));
    EXPECT_EQ(handle.GetWidth(), 4);
    EXPECT_EQ(handle.ImageHeight(), 2);
  }
  EXPECT_EQ(TBitmap2("pic_1").ImageRect(), RectOf("PIC_1"));  // only a-z change
  // 31 characters is the longest id that can be found; 32 is among the failing cases of the next
  // test.
  EXPECT_EQ(TBitmap2(std::string(31, 'l')).ImageRect(), RectOf(std::string(31, 'L')));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ImageHandleTest, UnknownIdsAreShownUpperCasedAndFailWithAnEmptyMessage) {
  const struct {
    std::string Id;
    std::string Shown;
  } cases[] = {
      {"nope", "NOPE"},
      {"Mixed", "MIXED"},  // an entry stored in mixed case is never found
      {"pic_2", "PIC_2"},
      {"\xE4x", "\xE4X"},
      {std::string(32, 'l'), std::string(32, 'L')},  // names hold at most 31 characters
      {std::string(40, 'a'), std::string(40, 'A')},
  };
  // In the case that starts with the byte 0xE4 only the x after it changes: bytes outside ASCII
  // reach the message as they came.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    try {
      TBitmap2 handle(c.Id);
      // Reached only if the constructor did not throw. The failure is recorded without leaving the
      // loop, so the other cases still run.
      ADD_FAILURE() << "created";
    } catch (const EngineError& error) {
      // The explanation goes to the message box alone; the exception carries no text.
      EXPECT_STREQ(error.what(), "");
    }
    // Comparing the whole list also proves that each failure shows exactly one box.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"ZUZIDIDAD: ID='" + c.Shown + "' doesn't exist"});
  }
}

TEST_F(ImageHandleTest, ThePrivateIdConsultsNoArchive) {
  // With no archive open an ordinary id throws, so creating these handles shows that the private
  // id skips the lookup.
  ImageArchive.reset();
  for (const char* id : {"__PRIVATE", "__private", "__Private"}) {
    SCOPED_TRACE(id);
    TBitmap2 handle(id);
    EXPECT_EQ(handle.Name(), "__PRIVATE");
    EXPECT_EQ(handle.ImageRect(), Rect{});
    EXPECT_EQ(handle.GetWidth(), 0);
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ImageHandleTest, WithNoArchiveOpenCreationFailsWithoutAMessageBox) {
  ImageArchive.reset();
  // Even an id that the fixture's archive holds fails here, and unlike an unknown id in an open
  // archive it shows no box.
  EXPECT_THROW(TBitmap2("A"), EngineError);
  EXPECT_THROW(TBitmap2("NOPE"), EngineError);
  EXPECT_TRUE(TakeBoxes().empty());
}

// A source rectangle beyond the image reads the atlas around it: the pictures before it, the
// black gaps between pictures and black beyond the atlas.
TEST_F(ImageHandleTest, DrawReadsTheAtlasAroundTheImage) {
  TBitmap2 strip("STRIP");
  const Rect r = RectOf("STRIP");
  // Coordinates are relative to the strip. Starting at -3 takes in the two columns of A and the
  // gap; the last rectangle starts at the strip's last column and adds a row above and a row
  // below.
  const Rect srcs[] = {{0, 0, 4, 2}, {2, 0, 4, 2}, {-3, 0, 6, 2}, {3, -1, 14, 3}};
  for (const Rect& src : srcs) {
    SCOPED_TRACE(testing::Message() << src.Left << "," << src.Top << "," << src.Right << "," << src.Bottom);
    Bitmap dest(src.Width(), src.Height());
    strip.Draw(dest.Bounds(), dest.Canvas(), src);
    for (int32_t y = 0; y < dest.Height(); ++y)
      for (int32_t x = 0; x < dest.Width(); ++x)
        EXPECT_EQ(dest.GetPixel(x, y), Atlas(r.Left + src.Left + x, r.Top + src.Top + y)) << x << "," << y;
  }
}

TEST_F(ImageHandleTest, DrawStretchesOntoALargerRectangle) {
  TBitmap2 a("A");
  Bitmap dest(6, 6);
  a.Draw({2, 2, 6, 6}, dest.Canvas(), {0, 0, 2, 2});
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // Each source pixel covers 2 × 2 pixels: (4, 3) shows source pixel (1, 0), the green one.
      // The border of two pixels outside the target must keep the white a new Bitmap starts with.
      const Pixel expected = x < 2 || y < 2 ? kWhite : Atlas((x - 2) / 2, (y - 2) / 2);
      EXPECT_EQ(dest.GetPixel(x, y), expected) << x << "," << y;
    }
}

// The key is the bottom-left pixel of the whole strip, also for points in later frames.
TEST_F(ImageHandleTest, IsTransparentAtComparesWithTheStripsBottomLeftPixel) {
  TBitmap2 strip("STRIP");
  const Rect r = RectOf("STRIP");
  const Pixel key = Atlas(r.Left, r.Bottom - 1);
  // The range goes one pixel or more past every edge, where the test must compare the surrounding
  // atlas pixels with the key instead of failing.
  for (int32_t y = -1; y <= 2; ++y)
    for (int32_t x = -1; x <= 5; ++x)
      EXPECT_EQ(strip.IsTransparentAt(x, y), Atlas(r.Left + x, r.Top + y) == key) << x << "," << y;
  EXPECT_TRUE(strip.IsTransparentAt(0, 1));
  EXPECT_TRUE(strip.IsTransparentAt(1, 0));   // teal, as the key
  EXPECT_FALSE(strip.IsTransparentAt(2, 1));  // frame 1's own bottom-left is green
  EXPECT_TRUE(TBitmap2("A").IsTransparentAt(0, 1));
  // Adding the strip's left edge to INT32_MAX does not fit in 32 bits, yet the answer must still
  // be that of a black pixel.
  EXPECT_FALSE(strip.IsTransparentAt(INT32_MAX, INT32_MAX));  // black, far outside
}

TEST_F(ImageHandleTest, CopiesAreStandAloneAndNeverReachTheAtlas) {
  TBitmap2 a("A");
  Bitmap& copy = a.GetBitmap();
  ASSERT_EQ(copy.Width(), 2);
  ASSERT_EQ(copy.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(copy.GetPixel(x, y), Atlas(x, y));
  // Writes into a copy only; the checks below show that neither the next copy nor the atlas has
  // changed.
  a.GetCanvas().SetPixel(0, 0, MakePixel(1, 2, 3));
  Surface& second = a.GetCanvas();  // a fresh copy of the atlas rectangle
  EXPECT_EQ(second.GetPixel(0, 0), Atlas(0, 0));
  EXPECT_EQ(ImageArchive->Atlas()->GetPixel(0, 0), Atlas(0, 0));
  a.ReleaseCopy();
}

TEST_F(ImageHandleTest, AHandleReadsWhateverTheCurrentAtlasHoldsAtItsRectangle) {
  TBitmap2 a("A");
  TestArchive other("handles-other");
  // Same size and place as the A of the first archive, but teal throughout, where the first has
  // grey at (1, 1).
  other.AddSolid("A", 2, 2, kTeal);
  SwitchImageArchive(other.Write());
  Bitmap dest(2, 2);
  // The handle was made before the switch and keeps its rectangle, but the pixels come from the
  // archive open now.
  a.Draw(dest.Bounds(), dest.Canvas(), {0, 0, 2, 2});
  EXPECT_EQ(dest.GetPixel(1, 1), PixelOf(kTeal));
}

TEST_F(ImageHandleTest, AnEmptyAtlasResolvesIdsAndDrawsBlack) {
  const std::string base = archive_.BasePath();
  ImageArchive.reset();
  // Only the .bmpbk file is replaced. What else the fixture wrote stays, so A still resolves to
  // its width of 2.
  WriteFileBytes(base + ".bmpbk", MakePictureFile(std::vector<uint8_t>(40, 1), 40));
  SwitchImageArchive(base);
  // The checks for black mean something only if no atlas was loaded.
  ASSERT_FALSE(ImageArchive->Loaded());
  TBitmap2 a("A");
  EXPECT_EQ(a.GetWidth(), 2);
  Bitmap dest(2, 2);
  a.Draw(dest.Bounds(), dest.Canvas(), {0, 0, 2, 2});
  EXPECT_EQ(dest.GetPixel(0, 0), kBlack);
  EXPECT_EQ(a.GetBitmap().GetPixel(1, 1), kBlack);
}

TEST_F(ImageHandleTest, APrivateHandleDrawsAndTestsItsOwnPicture) {
  TBitmap2Private own;
  EXPECT_EQ(own.GetWidth(), 0);
  EXPECT_EQ(own.GetHeight(), 0);
  // Width and height are set one at a time, and the canvas is drawn on only once both are above
  // zero.
  own.SetWidth(3);
  own.SetHeight(2);
  EXPECT_EQ(own.GetWidth(), 3);
  EXPECT_EQ(own.GetHeight(), 2);
  // In a picture of 3 × 2 the bottom-left pixel is (0, 1). The next line gives (2, 0) the same
  // colour, so it must count as transparent too.
  own.GetCanvas().SetPixel(0, 1, MakePixel(5, 5, 5));  // the key
  own.GetCanvas().SetPixel(2, 0, MakePixel(5, 5, 5));
  own.GetCanvas().SetPixel(1, 0, MakePixel(0, 0, 255));
  EXPECT_TRUE(own.IsTransparentAt(0, 1));
  EXPECT_TRUE(own.IsTransparentAt(2, 0));
  EXPECT_FALSE(own.IsTransparentAt(1, 0));
  EXPECT_FALSE(own.IsTransparentAt(1, 1));  // white
  Bitmap dest(3, 2);
  own.Draw(dest.Bounds(), dest.Canvas(), {0, 0, 3, 2});
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dest.GetPixel(x, y), own.Picture().GetPixel(x, y));
  // A fixed colour, so that the comparison above cannot pass with two blank pictures.
  EXPECT_EQ(dest.GetPixel(1, 0), MakePixel(0, 0, 255));
}

TEST_F(ImageHandleTest, AssignBitmapTakesTheSourcesSizeAndPixels) {
  Bitmap source(4, 3);
  source.SetPixel(3, 2, MakePixel(7, 8, 9));
  TBitmap2Private own;
  // A width set earlier must give way to the source's 4.
  own.SetWidth(10);
  own.AssignBitmap(source);
  EXPECT_EQ(own.GetWidth(), 4);
  EXPECT_EQ(own.GetHeight(), 3);
  EXPECT_EQ(own.Picture().GetPixel(3, 2), MakePixel(7, 8, 9));
  EXPECT_EQ(own.Picture().GetPixel(0, 0), kWhite);
}

TEST(UpperCaseId, ChangesOnlyAsciiLetters) {
  // The backquote and the brace are the ASCII neighbours of a and z, so a range one too wide at
  // either end would show.
  EXPECT_EQ(UpperCaseId("abc_XYZ-09{}`\xE4\xFF"), "ABC_XYZ-09{}`\xE4\xFF");
  // The explicit length keeps the zero byte inside the string; the b after it must still be
  // changed.
  EXPECT_EQ(UpperCaseId(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
}  // namespace kobu
