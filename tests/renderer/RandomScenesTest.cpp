// Seeded random scenes driven through the exports: creates, kills, new frames, moves, layer
// changes, stamps, scrolling and rebuilds, several per frame; in half of the scenes the
// canvas is reshaped as well (frame picture, view, outline, window and workspace size,
// background). After every Kobu_Update the window must show exactly the scene composed from
// scratch by the plain model. A failure names its seed; KOBU_SCENE_SEED=<n> runs that one
// scene alone, and KOBU_SCENE_LOG=1 names every operation since the start in the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "renderer/SceneModel.h"
#include "renderer/ScenePictures.h"

namespace kobu::model {
namespace {

std::vector<ModelPolygon> RandomOutline(std::mt19937& rng, const CanvasSetup& s);

class RandomScene {
 public:
  // With reshapes, the host also changes the canvas's properties between frames.
  RandomScene(const TestArchive& archive, const CanvasSetup& setup, uint32_t seed, bool reshapes = false)
      : setup_(setup), model_(archive, setup), rng_(seed), reshapes_(reshapes) {}

  KobuCanvas Start() {
    TCanvasProperties record = setup_.Record();
    canvas_ = CreateCanvasOrFail(record);
    EXPECT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    EXPECT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
    return canvas_;
  }

  // Objects made before the first frame, so that the scene starts crowded.
  void Populate(int objects) {
    for (int i = 0; i < objects; ++i) Create();
  }

  // Runs the frames, up to busiest operations before each, stopping at the first frame that
  // differs from the model.
  void Run(int frames, int busiest) {
    for (int f = 0; f < frames; ++f) {
      const int operations = Pick(0, busiest);
      for (int i = 0; i < operations; ++i) RandomOperation();
      ASSERT_EQ(Kobu_Update(), 0);
      ASSERT_TRUE(SamePixels(ReadWindow(canvas_), model_.Compose())) << "frame " << f << ", after: " << log_;
      if (!std::getenv("KOBU_SCENE_LOG")) log_.clear();
    }
  }

 private:
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }

  int32_t LowestFreeIndex() const {
    int32_t n = 1;
    while (model_.Has(n)) ++n;
    return n;
  }

  int32_t AnyLiveObject() {
    const auto& objects = model_.Objects();
    auto it = objects.begin();
    std::advance(it, Pick(0, static_cast<int32_t>(objects.size()) - 1));
    return it->first;
  }

  // A position near a live object, so that objects overlap in chains; or anywhere around the
  // workspace.
  std::pair<int32_t, int32_t> Position(int32_t width, int32_t height, int32_t lowest) {
    if (!model_.Objects().empty() && Chance(60)) {
      const ModelObject& near = model_.Objects().at(AnyLiveObject());
      return {std::max(lowest, near.X + Pick(-width + 1, near.Width)),
              std::max(lowest, near.Y + Pick(-height + 1, near.Height))};
    }
    return {Pick(lowest, model_.Setup().WorkspaceWidth + 4),
            Pick(lowest, model_.Setup().WorkspaceHeight + 4)};
  }

  int32_t Layer() {
    static const int32_t layers[] = {0, 0, 1, 1, 2, 10, 10, 16, -1, 17, 5};
    return layers[Pick(0, 10)];
  }

  void Create() {
    const StripInfo& strip = SceneStrips()[Pick(0, static_cast<int32_t>(SceneStrips().size()) - 1)];
    const int32_t width = Chance(85) ? strip.FrameWidth : Pick(1, 14);
    const int32_t height = Chance(85) ? strip.Height : Pick(1, 12);
    const auto [x, y] = Position(width, height, -6);
    const int32_t layer = Layer();
    const int32_t baseline = Chance(60) ? 0 : Pick(-4, 20);
    const int32_t frame = Pick(0, strip.Frames);  // one past the strip now and then
    const TObjectInfo info = ObjectRecord(strip.Id.c_str(), x, y, width, height, layer, baseline, frame);
    const int32_t expected = LowestFreeIndex();
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &info), expected);
    model_.Create(expected, strip.Id, x, y, width, height, layer, baseline, frame);
    Note("create", expected);
  }

  void Change(int request) {
    const int32_t n = AnyLiveObject();
    const ModelObject& o = model_.Objects().at(n);
    if (request == ocFrame) {
      const int32_t frame = Pick(0, 4);
      ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocFrame, frame), 0);
      model_.SetFrame(n, frame);
    } else if (request == ocMove) {
      const auto [x, y] = Position(o.Width, o.Height, 0);
      ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, Packed(x, y)), 0);
      model_.Move(n, x, y);
    } else {
      const int32_t layer = Chance(20) ? o.Layer : Layer();
      ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocLayer, layer), 0);
      model_.SetLayer(n, layer);
    }
    Note(request == ocFrame ? "frame" : request == ocMove ? "move" : "layer", n);
  }

  void Kill() {
    const int32_t n = AnyLiveObject();
    ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
    model_.Kill(n);
    Note("kill", n);
  }

  void Stamp() {
    const auto [x, y] = Position(7, 7, -3);
    TObjectInfo info = ObjectRecord("STAMP", x, y, 7, 7);
    info.Flags = ofStamp;
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &info), 0);
    model_.Stamp("STAMP", x, y, 7, 7);
    Note("stamp", 0);
  }

  void Scroll() {
    const CanvasSetup& s = model_.Setup();
    const int32_t x = Pick(-8, std::max(-8, s.WorkspaceWidth - s.ViewWidth + 8));
    const int32_t y = Pick(-8, std::max(-8, s.WorkspaceHeight - s.ViewHeight + 8));
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    model_.Scroll(x, y);
    Note("scroll", 0);
  }

  void Rebuild() {
    TCanvasProperties record{};
    record.Flags = cpRebuild;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
    model_.Rebuild();
    Note("rebuild", 0);
  }

  // A properties call: a new frame picture alone; the view moved or resized, with the
  // rebuild a host sets for it or without one; a new outline; or a new window size, workspace
  // size or tiled background, with the rebuild.
  void Reshape() {
    CanvasSetup s = model_.Setup();
    TCanvasProperties record{};
    std::vector<TPolygonRef> refs;
    const int kind = Pick(0, 5);
    if (kind == 0) {
      static const char* const frames[] = {"FRAME", "BACK", "TILE", "WIDE"};
      s.Frame = frames[Pick(0, 3)];
      record.Flags = cpFramePicture;
    } else if (kind <= 2) {
      s.ViewWidth = Pick(1, s.Width);
      s.ViewHeight = Pick(1, s.Height);
      s.ViewLeft = Pick(0, s.Width - s.ViewWidth);
      s.ViewTop = Pick(0, s.Height - s.ViewHeight);
      record.Flags = cpViewOrigin | cpViewSize | (kind == 1 ? cpRebuild : 0);
    } else if (kind == 3) {
      do {
        s.Outline = RandomOutline(rng_, s);  // a list of none would be read as one of one
      } while (s.Outline.empty());
      for (const ModelPolygon& p : s.Outline)
        refs.push_back(TPolygonRef{static_cast<int32_t>(p.Points.size()), p.Points.data()});
      record.Flags = cpViewPolygons | (Chance(50) ? cpRebuild : 0);
    } else if (kind == 4) {
      s.Width = Pick(s.ViewLeft + s.ViewWidth, 130);
      s.Height = Pick(s.ViewTop + s.ViewHeight, 100);
      record.Flags = cpSize | cpRebuild;
    } else {
      if (!s.Tile) return;
      static const char* const tiles[] = {"TILE", "WIDE"};
      s.Background = tiles[Pick(0, 1)];
      s.WorkspaceWidth = Pick(s.ViewWidth / 2 + 1, 200);
      s.WorkspaceHeight = Pick(s.ViewHeight / 2 + 1, 160);
      record.Flags = cpBackgroundPicture | cpWorkspaceSize | cpRebuild;
    }
    record.FrameImageId = s.Frame.c_str();
    record.BackgroundImageId = s.Background.c_str();
    record.Width = s.Width;
    record.Height = s.Height;
    record.ViewLeft = s.ViewLeft;
    record.ViewTop = s.ViewTop;
    record.ViewWidth = s.ViewWidth;
    record.ViewHeight = s.ViewHeight;
    record.WorkspaceWidth = s.WorkspaceWidth;
    record.WorkspaceHeight = s.WorkspaceHeight;
    record.ViewPolygonCount = static_cast<int32_t>(refs.size());
    record.ViewPolygons = refs.empty() ? nullptr : refs.data();
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0) << "reshape " << kind << ", after: " << log_;
    model_.Reconfigure(s);
    if (record.Flags & cpRebuild) model_.Rebuild();
    Note(("reshape " + std::to_string(kind) + (record.Flags & cpRebuild ? " rebuilt" : "")).c_str(), 0);
  }

  void RandomOperation() {
    if (reshapes_ && Chance(3)) return Reshape();
    const int roll = Pick(0, 99);
    const bool none = model_.Objects().empty();
    if (none || roll < 22) return Create();
    if (roll < 32) return Kill();
    if (roll < 55) return Change(ocFrame);
    if (roll < 78) return Change(ocMove);
    if (roll < 88) return Change(ocLayer);
    if (roll < 93) return Scroll();
    if (roll < 97) return Stamp();
    if (roll < 99) return Rebuild();
    // Bad indexes change nothing.
    EXPECT_EQ(Kobu_ObjectChange(canvas_, LowestFreeIndex(), ocFrame, 1), errNoObject);
    EXPECT_EQ(Kobu_ObjectKill(canvas_, LowestFreeIndex()), 0);
  }

  void Note(const char* what, int32_t n) { log_ += std::string(what) + " " + std::to_string(n) + "; "; }

  CanvasSetup setup_;
  SceneModel model_;
  std::mt19937 rng_;
  KobuCanvas canvas_ = 0;
  std::string log_;
  bool reshapes_ = false;
};

// A slanted edge with one odd and one even coordinate difference passes no pixel centre, so
// the pixels of the outline do not depend on how a rasteriser breaks ties.
bool EdgesMissPixelCentres(const ModelPolygon& polygon) {
  const size_t count = polygon.Points.size();
  for (size_t i = 0; i < count; ++i) {
    const TKobuPoint& a = polygon.Points[i];
    const TKobuPoint& b = polygon.Points[(i + 1) % count];
    const int32_t dx = b.X - a.X, dy = b.Y - a.Y;
    if (dx != 0 && dy != 0 && (dx + dy) % 2 == 0) return false;
  }
  return true;
}

// An outline of none, one or two polygons over the view, some of them crossing themselves.
std::vector<ModelPolygon> RandomOutline(std::mt19937& rng, const CanvasSetup& s) {
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
  };
  std::vector<ModelPolygon> outline;
  const int polygons = pick(0, 2);
  while (static_cast<int>(outline.size()) < polygons) {
    ModelPolygon polygon;
    const int corners = pick(3, 6);
    for (int c = 0; c < corners; ++c) {
      polygon.Points.push_back(TKobuPoint{pick(s.ViewLeft - 6, s.ViewLeft + s.ViewWidth + 6),
                                          pick(s.ViewTop - 6, s.ViewTop + s.ViewHeight + 6)});
    }
    if (EdgesMissPixelCentres(polygon)) outline.push_back(polygon);
  }
  return outline;
}

std::vector<uint32_t> Seeds() {
  if (const char* one = std::getenv("KOBU_SCENE_SEED"))
    return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
  std::vector<uint32_t> seeds;
  for (uint32_t s = 1; s <= 96; ++s) seeds.push_back(s);
  return seeds;
}

class RandomScenes : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessEngine(); }
  void TearDown() override { KillAllCanvases(); }
};

TEST_F(RandomScenes, EveryFrameShowsTheSceneComposedFromScratch) {
  TestArchive archive("random_scenes");
  AddScenePictures(archive, 96, 72);
  const std::string base = archive.Write();
  for (const uint32_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KOBU_SCENE_SEED=" + std::to_string(seed) +
                 ")");
    std::mt19937 rng(seed);
    CanvasSetup setup;
    setup.Archive = base;
    setup.Frame = "FRAME";
    setup.Background = "TILE";
    if (seed % 5 == 4) {
      setup.Background = "BACK";  // one picture, not tiled: the workspace takes its size
      setup.Tile = false;
    } else if (seed % 5 == 2) {
      setup.Background = "WIDE";
    }
    setup.Outline = RandomOutline(rng, setup);
    RandomScene scene(archive, setup, seed, seed > 48);
    const KobuCanvas canvas = scene.Start();
    const bool crowded = seed % 3 == 0;
    scene.Populate(crowded ? 50 : 0);
    scene.Run(crowded ? 40 : 60, crowded ? 14 : 5);
    Kobu_CanvasKill(canvas);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kobu::model
