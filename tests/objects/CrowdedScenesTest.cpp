// Scenes that strain the bookkeeping of where objects are: many objects crowded into a few
// cells of the plane, objects covering very many cells, objects partly off the workspace,
// moves of a few pixels and jumps across a large workspace, and layers holding many objects
// of equal keys. After every frame the window shows the scene composed from scratch; debug
// builds also check, after every change, each overlap list against all the other objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

// A window of 176 x 132 over a workspace of 2048 x 1536, whose buffers are large.
class CrowdedScene : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    archive_.Add("WIDEFRAME", 176, 132, Pattern(176, 132, 91));
    setup_.Archive = archive_.Write();
    setup_.Frame = "WIDEFRAME";
    setup_.Width = 176, setup_.Height = 132;
    setup_.ViewLeft = 8, setup_.ViewTop = 6, setup_.ViewWidth = 120, setup_.ViewHeight = 90;
    setup_.WorkspaceWidth = 2048, setup_.WorkspaceHeight = 1536;
    StartCanvas();
  }

  void Scroll(int32_t x, int32_t y) {
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    model_->Scroll(x, y);
  }
};

// An object over more than a thousand cells is found by every object it covers, wherever
// they move under it and wherever it moves itself.
TEST_F(CrowdedScene, AnObjectOverVeryManyCellsMeetsWhatItCovers) {
  const int32_t huge = Create("BLOCK", 20, 10, 1200, 1100, 5);  // 38 x 35 cells
  const int32_t under = Create("WALK", 40, 30, 8, 6, 3);
  const int32_t over = Create("GEM", 60, 40, 5, 9, 7);
  ASSERT_TRUE(Frame());
  SetFrame(under, 2);
  ASSERT_TRUE(Frame());
  Move(over, 1000, 900);  // far across it, out of the view
  ASSERT_TRUE(Frame());
  Move(over, 70, 44);
  SetFrame(huge, 1);
  ASSERT_TRUE(Frame());
  Move(huge, 30, 18);
  ASSERT_TRUE(Frame());
  Move(huge, 600, 500);  // off the view: what it covered shows again
  ASSERT_TRUE(Frame());
  Move(huge, 2, 3);
  ASSERT_TRUE(Frame());
  Kill(huge);
  EXPECT_TRUE(Frame());
}

// Objects in one layer whose keys are all equal or a pixel apart, stacked over one spot: a
// move by a few keys or by many, or to the same place, puts the object in its new place
// among them.
TEST_F(CrowdedScene, AMoveAmongManyEqualKeysFindsItsPlace) {
  std::vector<int32_t> stack;
  for (int32_t i = 0; i < 40; ++i) {
    const std::string picture = i % 3 == 0 ? "BLOCK" : i % 3 == 1 ? "WALK" : "GEM";
    stack.push_back(Create(picture, 20 + i % 5, 20 + (i / 10), 12, 12, 4));
  }
  ASSERT_TRUE(Frame());
  const int32_t steps[] = {0, 1, -1, 3, -3, 30, -30, 0, 2};
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const int32_t n = stack[(k * 7) % stack.size()];
    const ModelObject& o = model_->Objects().at(n);
    Move(n, o.X + static_cast<int32_t>(k % 2), std::max(0, o.Y + steps[k]));
    ASSERT_TRUE(Frame());
  }
}

// Hundreds of objects of one layer overlapping in rows, their keys rising row by row: kills
// from the end and the middle of the order, and moves from row to row, leave every frame in
// drawing order.
TEST_F(CrowdedScene, ALayerOfHundredsKeepsItsOrderThroughKillsAndMoves) {
  std::vector<int32_t> grid;
  for (int32_t i = 0; i < 300; ++i) {
    const std::string picture = i % 3 == 0 ? "BLOCK" : i % 3 == 1 ? "WALK" : "GEM";
    grid.push_back(Create(picture, (i % 20) * 5, (i / 20) * 5, 12, 12, 4));
  }
  ASSERT_TRUE(Frame());
  std::mt19937 rng(7);
  const auto pick = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(rng); };
  for (int32_t round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int32_t k = 0; k < 12; ++k) {  // the last rows go, a few at a time
      const int32_t n = grid.back();
      grid.pop_back();
      Kill(n);
    }
    for (int32_t k = 0; k < 6; ++k) {  // some of the rest change rows
      const int32_t n = grid[pick(grid.size())];
      const ModelObject& o = model_->Objects().at(n);
      Move(n, o.X + static_cast<int32_t>(pick(3)), static_cast<int32_t>(pick(15)) * 5);
    }
    const size_t victim = pick(grid.size());  // and one from the middle of the order
    Kill(grid[victim]);
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(victim));
    ASSERT_TRUE(Frame());
  }
}

// A move looks for the object first in the part of its layer's order where it was last seen.
// Kills from the top of the order take away whole parts of it, and an object seen lower down
// moved afterwards, up under another, is still drawn in its one new place.
TEST_F(CrowdedScene, AMoveAfterTheTopOfTheOrderWentFindsTheObject) {
  std::vector<int32_t> grid;
  for (int32_t i = 0; i < 400; ++i) {
    const std::string picture = i % 3 == 0 ? "BLOCK" : i % 3 == 1 ? "WALK" : "GEM";
    grid.push_back(Create(picture, (i % 20) * 5, (i / 20) * 5, 12, 12, 4));
  }
  ASSERT_TRUE(Frame());  // where each object lies in the order is noted as the frame draws
  for (size_t i = 0; i < 120; ++i) Kill(grid[i]);
  for (const size_t moved : {250u, 300u, 330u}) {
    SCOPED_TRACE("object " + std::to_string(moved));
    const ModelObject& under = model_->Objects().at(grid[moved - 50]);
    Move(grid[moved], under.X + 2, under.Y - 3);  // its key now comes before the one it lies under
    ASSERT_TRUE(Frame());
  }
}

// Seeded crowds: each scene piles small objects into a few cells, spreads others about the
// workspace, some partly off it, and adds objects over many cells; then it nudges, jumps,
// animates, re-layers, kills and creates objects and scrolls, several times a frame.
class CrowdedRun {
 public:
  CrowdedRun(KobuCanvas canvas, SceneModel& model, uint32_t seed)
      : canvas_(canvas), model_(model), rng_(seed) {}

  void Populate() {
    // A crowd in a few cells, whose entries there fill more than one block of the box index.
    for (int i = 0; i < 200; ++i) Create(Pick(50, 80), Pick(40, 70));
    for (int i = 0; i < 40; ++i) Create(Pick(-20, 300), Pick(-20, 220));
    for (int i = 0; i < 20; ++i) Create(Pick(0, 2000), Pick(0, 1500));
    for (int i = 0; i < 3; ++i) CreateLarge();
  }

  void Run(int frames) {
    for (int f = 0; f < frames; ++f) {
      for (int i = Pick(1, 16); i > 0; --i) RandomChange();
      ASSERT_EQ(Kobu_Update(), 0);
      ASSERT_TRUE(SamePixels(ReadWindow(canvas_), model_.Compose())) << "frame " << f << ", after: " << log_;
      log_.clear();
    }
  }

 private:
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }

  int32_t LowestFreeIndex() const {
    int32_t n = 1;
    while (model_.Has(n)) ++n;
    return n;
  }

  int32_t AnyObject() {
    auto it = model_.Objects().begin();
    std::advance(it, Pick(0, static_cast<int32_t>(model_.Objects().size()) - 1));
    return it->first;
  }

  // Layer 4 mostly, so that keys tie; baselines that make keys tie across heights.
  void Create(int32_t x, int32_t y, int32_t width = 0, int32_t height = 0) {
    const StripInfo& strip = SceneStrips()[static_cast<size_t>(Pick(0, 5))];
    if (width == 0) width = strip.FrameWidth, height = strip.Height;
    const int32_t layer = Pick(0, 3) == 0 ? Pick(0, 16) : 4;
    const int32_t baseline = Pick(0, 1) == 0 ? 0 : 12 - y % 4;
    const int32_t frame = Pick(0, strip.Frames - 1);
    const TObjectInfo info = ObjectRecord(strip.Id.c_str(), x, y, width, height, layer, baseline, frame);
    const int32_t expected = LowestFreeIndex();
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &info), expected);
    model_.Create(expected, strip.Id, x, y, width, height, layer, baseline, frame);
    Note("create", expected);
  }

  // Over tens, hundreds (up to 32 x 16) or more than a thousand cells.
  void CreateLarge() {
    switch (Pick(0, 2)) {
      case 0:
        return Create(Pick(0, 120), Pick(0, 90), Pick(60, 300), Pick(40, 200));
      case 1:
        return Create(Pick(0, 120), Pick(0, 90), Pick(600, 990), Pick(300, 500));
      default:
        return Create(Pick(0, 120), Pick(0, 90), Pick(1030, 1300), Pick(1030, 1200));
    }
  }

  void Move() {
    const int32_t n = AnyObject();
    const ModelObject& o = model_.Objects().at(n);
    int32_t x = o.X, y = o.Y;
    switch (Pick(0, 3)) {
      case 0:  // a nudge
        x += Pick(-3, 3), y += Pick(-3, 3);
        break;
      case 1:  // across the workspace
        x = Pick(0, 2000), y = Pick(0, 1500);
        break;
      case 2:  // back into the crowd
        x = Pick(40, 90), y = Pick(30, 80);
        break;
      default:  // nowhere
        break;
    }
    x = std::max(0, x), y = std::max(0, y);
    ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, Packed(x, y)), 0);
    model_.Move(n, x, y);
    Note("move", n);
  }

  void RandomChange() {
    const int roll = Pick(0, 99);
    if (model_.Objects().empty() || roll < 10) return Create(Pick(0, 300), Pick(0, 220));
    if (roll < 12) return CreateLarge();
    if (roll < 20) {
      const int32_t n = AnyObject();
      ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
      model_.Kill(n);
      return Note("kill", n);
    }
    if (roll < 70) return Move();
    if (roll < 85) {
      const int32_t n = AnyObject();
      const int32_t frame = Pick(0, 2);
      ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocFrame, frame), 0);
      model_.SetFrame(n, frame);
      return Note("frame", n);
    }
    if (roll < 95) {
      const int32_t n = AnyObject();
      const int32_t layer = Pick(0, 1) == 0 ? 4 : Pick(0, 16);
      ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocLayer, layer), 0);
      model_.SetLayer(n, layer);
      return Note("layer", n);
    }
    const int32_t x = Pick(0, 2) == 0 ? Pick(0, 1900) : Pick(0, 60),
                  y = Pick(0, 2) == 0 ? Pick(0, 1400) : Pick(0, 40);
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    model_.Scroll(x, y);
    Note("scroll", 0);
  }

  void Note(const char* what, int32_t n) { log_ += std::string(what) + " " + std::to_string(n) + "; "; }

  KobuCanvas canvas_;
  SceneModel& model_;
  std::mt19937 rng_;
  std::string log_;
};

TEST_F(CrowdedScene, EveryFrameShowsTheSceneComposedFromScratch) {
  std::vector<uint32_t> seeds{1, 2, 3};
  if (const char* one = std::getenv("KOBU_SCENE_SEED"))
    seeds = {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KOBU_SCENE_SEED=" + std::to_string(seed) +
                 ")");
    for (const auto& [n, o] : std::map<int32_t, ModelObject>(model_->Objects())) Kill(n);
    CrowdedRun run(canvas_, *model_, seed);
    run.Populate();
    if (HasFatalFailure()) return;
    run.Run(25);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kobu::model
