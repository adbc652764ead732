// Moves over a tiled background that restores read from the tile: the runs of restored pixels
// cross the tile's edges and the mask's words, are a pixel or two wide or wider than a sprite,
// and reach the workspace's and the view's edges. Every frame must show the model's scene.
#include <gtest/gtest.h>

#include <vector>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

struct Placed {
  const char* Picture;
  int32_t Width, Height;
  int32_t X, Y;    // where it starts
  int32_t Dx, Dy;  // how far each frame moves it (a move takes no negative place)
};

struct TiledCase {
  const char* Name;
  const char* Background;
  int32_t WorkspaceWidth;
  std::vector<Placed> Objects;
};

void PrintTo(const TiledCase& c, std::ostream* out) {
  *out << c.Name << " on " << c.Background;
}

class TiledRestores : public SceneTest, public ::testing::WithParamInterface<TiledCase> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The scene pictures again, under a name of their own (the engine keeps an archive it has
    // opened), with a tile a power of two wide, wide enough that restores read the tile
    // ("WIDE", 70 wide, is one that is not a power of two).
    archive_ = TestArchive("tiled_restores_test");
    AddScenePictures(archive_, setup_.Width, setup_.Height);
    archive_.Add("BLUE", 40, 40, SolidWithKey(40, 40, kBlue, kKey));
    archive_.Add("GREEN", 40, 40, SolidWithKey(40, 40, kGreen, kKey));
    archive_.Add("RED", 40, 40, SolidWithKey(40, 40, kRed, kKey));
    archive_.Add("FRAME2", 96, 72, Pattern(96, 72, 77));
    archive_.Add("TILE64", 64, 8, Pattern(64, 8, 11));
    setup_.Archive = archive_.Write();
    // The view shows the whole window, so that the tile's edges lie inside it.
    setup_.ViewLeft = 0, setup_.ViewTop = 0, setup_.ViewWidth = setup_.Width,
    setup_.ViewHeight = setup_.Height;
  }
};

TEST_P(TiledRestores, EveryFrameShowsTheScene) {
  const TiledCase& c = GetParam();
  setup_.Background = c.Background;
  setup_.WorkspaceWidth = c.WorkspaceWidth;
  StartCanvas();
  std::vector<int32_t> made;
  for (const Placed& p : c.Objects) made.push_back(Create(p.Picture, p.X, p.Y, p.Width, p.Height));
  ASSERT_TRUE(Frame());
  for (int32_t frame = 1; frame <= 6; ++frame) {
    for (size_t k = 0; k < made.size(); ++k) {
      const Placed& p = c.Objects[k];
      Move(made[k], p.X + frame * p.Dx, p.Y + frame * p.Dy);
    }
    ASSERT_TRUE(Frame()) << "frame " << frame;
  }
  // The rest of the workspace, which the view did not show, was restored too.
  const int32_t x = c.WorkspaceWidth - setup_.ViewWidth, y = setup_.WorkspaceHeight - setup_.ViewHeight;
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
  model_->Scroll(x, y);
  ASSERT_TRUE(Frame()) << "scrolled";
}

const std::vector<Placed> kAcrossTheTileEdge = {{"RED", 40, 40, 40, 4, 3, 2},
                                                {"GREEN", 40, 40, 60, 30, -3, 1}};
const std::vector<Placed> kNarrowRuns = {
    {"THIN", 1, 5, 30, 20, 1, 0}, {"FLAT", 6, 1, 61, 33, 1, 1}, {"BAR", 12, 4, 62, 40, 2, -1}};
const std::vector<Placed> kWideRuns = {{"FRAME2", 96, 72, 0, 2, 3, 1}, {"BLUE", 40, 40, 20, 10, 4, 0}};
const std::vector<Placed> kAtTheEdges = {{"RED", 40, 40, 84, 20, 2, 1},    // past the workspace's right edge
                                         {"GREEN", 40, 40, 30, 50, 2, 1},  // past the view's bottom edge
                                         {"BLUE", 40, 40, -3, -2, 3, 2}};  // from beyond the top-left

INSTANTIATE_TEST_SUITE_P(Moves, TiledRestores,
                         ::testing::Values(TiledCase{"AcrossTheTileEdge", "TILE64", 160, kAcrossTheTileEdge},
                                           TiledCase{"AcrossTheTileEdge", "WIDE", 160, kAcrossTheTileEdge},
                                           TiledCase{"NarrowRuns", "TILE64", 160, kNarrowRuns},
                                           TiledCase{"NarrowRuns", "WIDE", 160, kNarrowRuns},
                                           TiledCase{"WideRuns", "TILE64", 160, kWideRuns},
                                           TiledCase{"WideRuns", "WIDE", 160, kWideRuns},
                                           TiledCase{"AtTheEdges", "TILE64", 128, kAtTheEdges},
                                           TiledCase{"AtTheEdges", "WIDE", 128, kAtTheEdges}));

}  // namespace
}  // namespace kobu::model
