// The window after the first frame: the frame picture around the view, the background
// (tiled or not) inside it, clipped to the view outline.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "CanvasTest.h"

namespace kobu {
namespace {

// Even-odd test of a pixel's centre against a polygon, worked out independently of the engine.
bool CentreInside(const std::vector<TKobuPoint>& polygon, int32_t x, int32_t y) {
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double xi = polygon[i].X, yi = polygon[i].Y, xj = polygon[j].X, yj = polygon[j].Y;
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

std::vector<uint32_t> Pattern(int32_t width, int32_t height) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) colours.push_back(PatternColour(x, y));
  return colours;
}

// Yellow with a white bottom-left pixel: white is the stamp's key colour.
std::vector<uint32_t> StampColours() {
  std::vector<uint32_t> colours(16, kYellow);
  colours[12] = kWhiteColour;
  return colours;
}

class CanvasPicturesTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    TestArchive archive(UniqueArchiveName("pictures"));
    archive.AddSolid("FRAME", 40, 30, kRed)
        .Add("BACK", 20, 10, Pattern(20, 10))
        .AddSolid("WIDEFRAME", 250, 130, kRed)
        .Add("TILE", 100, 60, Pattern(100, 60))
        .Add("STAMP", 4, 4, StampColours())
        .Add("SMALLTILE", 7, 5, Pattern(7, 5));
    base_ = archive.Write();
  }

  // Compares the whole window with what the scene says each pixel shows.
  template <typename Expected>
  static void ExpectWindow(KobuCanvas canvas, Expected&& expected) {
    const WindowPixels window = ReadWindow(canvas);
    int wrong = 0;
    for (int32_t y = 0; y < window.Height; ++y) {
      for (int32_t x = 0; x < window.Width; ++x) {
        const uint32_t want = expected(x, y);
        if (window.At(x, y) != want && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << window.At(x, y)
                        << ", not 0x" << want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  TCanvasProperties TiledRecord(int32_t workspaceWidth, int32_t workspaceHeight) const {
    TCanvasProperties record = CanvasRecord(base_, "WIDEFRAME", "TILE", 250, 130, 0, 0, 250, 130);
    record.Flags |= cpTile | cpWorkspaceSize;
    record.WorkspaceWidth = workspaceWidth;
    record.WorkspaceHeight = workspaceHeight;
    return record;
  }

  std::string base_;
};

TEST_F(CanvasPicturesTest, ViewOutlinesClipTheBackground) {
  struct Case {
    const char* Name;
    std::vector<std::vector<TKobuPoint>> Polygons;
  };
  const Case cases[] = {
      {"a triangle", {{{10, 8}, {30, 8}, {10, 18}}}},
      {"two overlapping squares unite",
       {{{10, 8}, {20, 8}, {20, 18}, {10, 18}}, {{15, 8}, {25, 8}, {25, 18}, {15, 18}}}},
      {"a self-crossing polygon, even-odd", {{{10, 8}, {30, 18}, {30, 8}, {10, 18}}}},
      {"an outline past the view shows only the view", {{{0, 0}, {40, 0}, {40, 30}, {0, 30}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TPolygonRef> refs;
    for (const auto& polygon : c.Polygons)
      refs.push_back({static_cast<int32_t>(polygon.size()), polygon.data()});
    TCanvasProperties record = CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10);
    record.Flags |= cpViewPolygons;
    record.ViewPolygonCount = static_cast<int32_t>(refs.size());
    record.ViewPolygons = refs.data();
    const KobuCanvas canvas = CreateCanvasOrFail(record);
    ExpectWindow(canvas, [&](int32_t x, int32_t y) {
      bool outlined = false;
      for (const auto& polygon : c.Polygons) outlined = outlined || CentreInside(polygon, x, y);
      const bool inView = x >= 10 && x < 30 && y >= 8 && y < 18;
      return outlined && inView ? PatternColour(x - 10, y - 8) : kRed;
    });
  }
}

TEST_F(CanvasPicturesTest, ATiledBackgroundRepeatsFromTheTopLeftCorner) {
  const KobuCanvas canvas = CreateCanvasOrFail(TiledRecord(250, 130));
  // Tiles start at x 0, 100, 200 and y 0, 60, 120; the last row and column are cut.
  ExpectWindow(canvas, [](int32_t x, int32_t y) { return PatternColour(x % 100, y % 60); });
  const WindowPixels window = ReadWindow(canvas);
  EXPECT_EQ(window.At(200, 120), PatternColour(0, 0));
  EXPECT_EQ(window.At(249, 129), PatternColour(49, 9));
  EXPECT_EQ(window.At(99, 59), PatternColour(99, 59));
}

TEST_F(CanvasPicturesTest, ASmallTileCoversALargeWorkspace) {
  TCanvasProperties record = TiledRecord(250, 130);
  record.BackgroundImageId = "SMALLTILE";
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  ExpectWindow(canvas, [](int32_t x, int32_t y) { return PatternColour(x % 7, y % 5); });
}

// Tiling, once asked for, stays on; the workspace keeps the size the host gave, and the view
// past it shows what lies outside the workspace buffer (black).
TEST_F(CanvasPicturesTest, TilingStaysOnAndKeepsTheWorkspaceSize) {
  const KobuCanvas canvas = CreateCanvasOrFail(TiledRecord(250, 130));
  TCanvasProperties smaller{};
  smaller.Flags = cpWorkspaceSize | cpRebuild;
  smaller.WorkspaceWidth = 150;
  smaller.WorkspaceHeight = 70;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &smaller), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, 'R', KOBU_CTRL | KOBU_ALT), 0);
  KobuPlatform_ProcessMessages();
  ExpectWindow(canvas,
               [](int32_t x, int32_t y) { return x < 150 && y < 70 ? PatternColour(x % 100, y % 60) : 0u; });
}

TEST_F(CanvasPicturesTest, WithoutTilingTheWorkspaceIsThePicture) {
  TCanvasProperties record = CanvasRecord(base_, "WIDEFRAME", "TILE", 250, 130, 0, 0, 250, 130);
  record.Flags |= cpWorkspaceSize;
  record.WorkspaceWidth = 250;
  record.WorkspaceHeight = 130;
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  ExpectWindow(canvas, [](int32_t x, int32_t y) { return x < 100 && y < 60 ? PatternColour(x, y) : 0u; });
}

TEST_F(CanvasPicturesTest, TheScreenBufferFollowsTheWindowOnlyAtARebuild) {
  const KobuCanvas canvas = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  TCanvasProperties moveView{};
  moveView.Flags = cpViewOrigin | cpRebuild;
  moveView.ViewLeft = 0;
  moveView.ViewTop = 0;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &moveView), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectWindow(canvas, [](int32_t x, int32_t y) { return x < 20 && y < 10 ? PatternColour(x, y) : kRed; });
}

// Adds a directory entry to an archive written by TestArchive, as an outside tool could.
void AppendDirectoryEntry(const std::string& base, const std::string& id, TestRect rect) {
  std::vector<uint8_t> directory = ReadFileBytes(base + ".datbk");
  ASSERT_GE(directory.size(), 48u);
  std::vector<uint8_t> entry(48, 0);
  std::copy(id.begin(), id.end(), entry.begin());
  auto put = [](std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  };
  put(entry, 32, rect.Left);
  put(entry, 36, rect.Top);
  put(entry, 40, rect.Right);
  put(entry, 44, rect.Bottom);
  const int32_t count = static_cast<int32_t>(directory.size() / 48 - 1);
  directory.resize(48 * (count + 1));
  directory.insert(directory.end(), entry.begin(), entry.end());
  put(directory, 32, count + 1);
  WriteFileBytes(base + ".datbk", directory);
}

TEST_F(CanvasPicturesTest, TilingAPictureWithoutPixelsFails) {
  TestArchive archive(UniqueArchiveName("empty"));
  archive.AddSolid("FRAME", 40, 30, kRed);
  const std::string base = archive.Write();
  AppendDirectoryEntry(base, "NARROW", {0, 0, 0, 10});
  AppendDirectoryEntry(base, "FLAT", {0, 0, 10, 0});
  for (const char* id : {"NARROW", "FLAT"}) {
    SCOPED_TRACE(id);
    TCanvasProperties record = CanvasRecord(base, "FRAME", id, 40, 30, 0, 0, 10, 10);
    record.Flags |= cpTile | cpWorkspaceSize;
    record.WorkspaceWidth = 40;
    record.WorkspaceHeight = 30;
    EXPECT_EQ(Kobu_CanvasCreate(&record), KobuCanvas{errCreateFailed});
    record.Flags &= ~(cpTile | cpWorkspaceSize);
    CreateCanvasOrFail(record);  // the picture alone is no failure
  }
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

// A tiling that fails for want of pixels has already sized the work buffer to the workspace,
// white as every new bitmap: the next frame shows the objects on white in the view, not the
// black of a buffer left without pixels.
TEST_F(CanvasPicturesTest, AFailedTilingLeavesAWhiteWorkspaceUnderTheObjects) {
  TestArchive archive(UniqueArchiveName("emptytile"));
  archive.AddSolid("FRAME", 40, 30, kRed)
      .Add("BACK", 20, 10, Pattern(20, 10))
      .Add("STAMP", 4, 4, StampColours());
  const std::string base = archive.Write();
  AppendDirectoryEntry(base, "NARROW", {0, 0, 0, 10});
  AppendDirectoryEntry(base, "FLAT", {0, 0, 10, 0});
  for (const char* id : {"NARROW", "FLAT", "__PRIVATE"}) {
    SCOPED_TRACE(id);
    TCanvasProperties record = CanvasRecord(base, "FRAME", "BACK", 40, 30, 10, 8, 20, 10);
    record.Flags |= cpTile | cpWorkspaceSize;
    record.WorkspaceWidth = 40;
    record.WorkspaceHeight = 30;
    const KobuCanvas canvas = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
    TObjectInfo object{};
    object.Flags = ofObject;
    object.X = 2;
    object.Y = 3;
    object.Width = 4;
    object.Height = 4;
    object.ImageId = "STAMP";
    ASSERT_EQ(Kobu_ObjectCreate(canvas, &object), 1);
    ASSERT_EQ(Kobu_Update(), 0);
    TCanvasProperties tileless{};
    tileless.Flags = cpBackgroundPicture | cpRebuild;
    tileless.BackgroundImageId = id;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &tileless), errFailed);
    ASSERT_EQ(Kobu_Update(), 0);
    ExpectWindow(canvas, [](int32_t x, int32_t y) -> uint32_t {
      if (x < 10 || x >= 30 || y < 8 || y >= 18) return kRed;
      const int32_t wx = x - 10, wy = y - 8;
      return wx >= 2 && wx < 6 && wy >= 3 && wy < 7 && !(wx == 2 && wy == 6) ? kYellow : kWhiteColour;
    });
    ASSERT_EQ(Kobu_ObjectChange(canvas, 1, ocMove, 10 * 65536 + 3), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    ExpectWindow(canvas, [](int32_t x, int32_t y) -> uint32_t {
      if (x < 10 || x >= 30 || y < 8 || y >= 18) return kRed;
      const int32_t wx = x - 10, wy = y - 8;
      if (wx >= 10 && wx < 14 && wy >= 3 && wy < 7 && !(wx == 10 && wy == 6)) return kYellow;
      return wx >= 2 && wx < 6 && wy >= 3 && wy < 7 ? PatternColour(wx % 20, wy % 10) : kWhiteColour;
    });
    ASSERT_EQ(Kobu_CanvasKill(canvas), 0);
  }
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(CanvasPicturesTest, ARebuildDropsPicturesStampedIntoTheBackground) {
  const KobuCanvas canvas = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  TObjectInfo stamp{};
  stamp.Flags = ofStamp;
  stamp.X = 2;
  stamp.Y = 3;
  stamp.Width = 4;
  stamp.Height = 4;
  stamp.ImageId = "STAMP";
  ASSERT_EQ(Kobu_ObjectCreate(canvas, &stamp), 0);
  const TCanvasProperties redraw{};
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &redraw), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const auto scene = [](bool stamped) {
    return [stamped](int32_t x, int32_t y) -> uint32_t {
      if (x < 10 || x >= 30 || y < 8 || y >= 18) return kRed;
      const int32_t wx = x - 10, wy = y - 8;
      const bool onStamp = wx >= 2 && wx < 6 && wy >= 3 && wy < 7 && !(wx == 2 && wy == 6);
      return stamped && onStamp ? kYellow : PatternColour(wx, wy);
    };
  };
  ExpectWindow(canvas, scene(true));
  TCanvasProperties rebuild{};
  rebuild.Flags = cpRebuild;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &rebuild), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectWindow(canvas, scene(false));
}

// Without tiling a rebuild gives the workspace the background picture's size, whatever size the
// host asked for: a later record that only turns tiling on tiles that size, not the one asked.
TEST_F(CanvasPicturesTest, AWorkspaceSizeWithoutTilingGivesWayToThePictures) {
  TCanvasProperties record = CanvasRecord(base_, "WIDEFRAME", "TILE", 250, 130, 0, 0, 250, 130);
  record.Flags |= cpWorkspaceSize;
  record.WorkspaceWidth = 250;
  record.WorkspaceHeight = 130;
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  TCanvasProperties tile{};
  tile.Flags = cpTile | cpRebuild;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &tile), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectWindow(canvas, [](int32_t x, int32_t y) { return x < 100 && y < 60 ? PatternColour(x, y) : 0u; });
}

// A record that names the archive already open, spelt the same, keeps that archive as it is:
// its pictures are not read again from the files, which another program may have changed since,
// and nothing is written back to them.
TEST_F(CanvasPicturesTest, NamingTheOpenArchiveAgainNeitherReloadsNorWritesBack) {
  const KobuCanvas canvas = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  // The same pictures at the same places, the frame picture green: its picture file takes the
  // place of the open archive's.
  TestArchive changed(UniqueArchiveName("changed"));
  changed.AddSolid("FRAME", 40, 30, kGreen).Add("BACK", 20, 10, Pattern(20, 10));
  const std::vector<uint8_t> greenFile = ReadFileBytes(changed.Write() + ".bmpbk");
  WriteFileBytes(base_ + ".bmpbk", greenFile);
  TCanvasProperties again{};
  again.Flags = cpArchive | cpFramePicture | cpRebuild;
  const std::string path = base_;
  again.ArchivePath = path.c_str();
  again.FrameImageId = "FRAME";
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &again), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectWindow(canvas, [](int32_t x, int32_t y) {
    return x >= 10 && x < 30 && y >= 8 && y < 18 ? PatternColour(x - 10, y - 8) : kRed;
  });
  EXPECT_EQ(ReadFileBytes(base_ + ".bmpbk"), greenFile);
}

// Whether another program could take the archive pair of base for itself now.
bool PairIsFree(const std::string& base) {
  const int fd = ::open((base + ".datbk").c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Naming an archive that cannot be opened fails the call after the archive open before was
// written back and let go; with no archive open, pictures named by id fail without a message,
// in properties as in objects, and naming the good archive again opens it afresh. Pictures of
// the engine's own need no archive.
TEST_F(CanvasPicturesTest, AnArchiveThatCannotBeOpenedLeavesNoneOpen) {
  const KobuCanvas canvas = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  ASSERT_FALSE(PairIsFree(base_)) << "the open archive's pair is held";
  const std::string nowhere = TempDir() + "/no-such-folder/archive";
  TCanvasProperties other{};
  other.Flags = cpArchive;
  other.ArchivePath = nowhere.c_str();
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &other), errFailed);
  EXPECT_TRUE(PairIsFree(base_));
  TakeMessageBoxes();

  TCanvasProperties frame{};
  frame.Flags = cpFramePicture;
  frame.FrameImageId = "FRAME";
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &frame), errFailed);
  TObjectInfo object{};
  object.Flags = 1;
  object.Width = 4;
  object.Height = 4;
  object.ImageId = "STAMP";
  EXPECT_EQ(Kobu_ObjectCreate(canvas, &object), errFailed);
  EXPECT_TRUE(TakeMessageBoxes().empty());
  object.ImageId = "__PRIVATE";
  EXPECT_GE(Kobu_ObjectCreate(canvas, &object), 1);

  TCanvasProperties back = CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10);
  back.Flags &= ~cpRebuild;
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &back), 0);
  EXPECT_FALSE(PairIsFree(base_));
  object.ImageId = "STAMP";
  EXPECT_GE(Kobu_ObjectCreate(canvas, &object), 1);
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

// The archive outlives its canvases and is written back only when another one is named: with
// every canvas killed, its pair is still held and its picture file is the one it was.
TEST_F(CanvasPicturesTest, KillingTheCanvasesNeitherClosesNorWritesBackTheArchive) {
  struct stat before {};
  ASSERT_EQ(::stat((base_ + ".bmpbk").c_str(), &before), 0);
  const std::vector<uint8_t> file = ReadFileBytes(base_ + ".bmpbk");
  const KobuCanvas first = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  const KobuCanvas second = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  ASSERT_EQ(Kobu_CanvasSwitch(first), 0);
  ASSERT_EQ(Kobu_CanvasSetState(first, csShow), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(Kobu_CanvasKill(first), 0);
  ASSERT_EQ(Kobu_CanvasKill(second), 0);
  EXPECT_FALSE(PairIsFree(base_));
  struct stat after {};
  ASSERT_EQ(::stat((base_ + ".bmpbk").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes(base_ + ".bmpbk"), file);
  // A canvas made later without naming an archive draws from the one still open.
  TCanvasProperties pictures = CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10);
  pictures.Flags &= ~cpArchive;
  const KobuCanvas third = CreateCanvasOrFail(pictures);
  ExpectWindow(third, [](int32_t x, int32_t y) {
    return x >= 10 && x < 30 && y >= 8 && y < 18 ? PatternColour(x - 10, y - 8) : kRed;
  });
}

// A canvas whose creation fails after its record switched the archive gives out no handle, but
// the switch stays: the archive that record named is the one open for every canvas.
TEST_F(CanvasPicturesTest, ACreateThatFailsKeepsTheArchiveItSwitchedTo) {
  const KobuCanvas canvas = CreateCanvasOrFail(CanvasRecord(base_, "FRAME", "BACK", 40, 30, 10, 8, 20, 10));
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  TestArchive other(UniqueArchiveName("created-from"));
  other.AddSolid("ONLYHERE", 40, 30, kGreen).Add("BACK", 20, 10, Pattern(20, 10));
  const std::string otherBase = other.Write();
  TCanvasProperties failing = CanvasRecord(otherBase, "MISSING", "BACK", 40, 30, 10, 8, 20, 10);
  EXPECT_EQ(Kobu_CanvasCreate(&failing), KobuCanvas{errCreateFailed});
  EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{"ZUZIDIDAD: ID='MISSING' doesn't exist"});
  EXPECT_TRUE(PairIsFree(base_)) << "the archive open before was not let go";

  TCanvasProperties frame{};
  frame.Flags = cpFramePicture;
  frame.FrameImageId = "ONLYHERE";
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &frame), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectWindow(canvas, [](int32_t x, int32_t y) {
    return x >= 10 && x < 30 && y >= 8 && y < 18 ? PatternColour(x - 10, y - 8) : kGreen;
  });
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

}  // namespace
}  // namespace kobu
