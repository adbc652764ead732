// The engine's own moves take signed positions of any size: the floating text follows the
// view to a negative workspace offset and to one past 65535 and stays where the view shows it.
#include <gtest/gtest.h>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

struct OffsetCase {
  const char* Name;
  int32_t WorkspaceWidth;
  int32_t OffsetX, OffsetY;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
  *out << c.Name;
}

class FloatingTextFollowsTheView : public SceneTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(FloatingTextFollowsTheView, WhereverTheViewIs) {
  const OffsetCase& c = GetParam();
  setup_.WorkspaceWidth = c.WorkspaceWidth;
  StartCanvas();
  TCanvasProperties box{};
  box.Flags = cpTextBox;
  box.TextBox = TTextBox{4, 6, 56, 16, 0, 0x000000, 0x808080};
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &box), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, "WWWWWWWW", 8), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels shown = ReadWindow(canvas_);
  const WindowPixels scene = model_->Compose();

  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, c.OffsetX, c.OffsetY), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels scrolled = ReadWindow(canvas_);
  // Every pixel of the text stays where it was in the window, wherever the view now shows
  // the workspace (outside the workspace the view is black).
  int textPixels = 0;
  for (int32_t y = 0; y < shown.Height; ++y) {
    for (int32_t x = 0; x < shown.Width; ++x) {
      if (shown.At(x, y) == scene.At(x, y)) continue;
      const int64_t wx = int64_t{x} - setup_.ViewLeft + c.OffsetX,
                    wy = int64_t{y} - setup_.ViewTop + c.OffsetY;
      if (wx < 0 || wy < 0 || wx >= c.WorkspaceWidth || wy >= setup_.WorkspaceHeight) continue;
      ++textPixels;
      ASSERT_EQ(scrolled.At(x, y), shown.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(textPixels, 20);
}

INSTANTIATE_TEST_SUITE_P(Offsets, FloatingTextFollowsTheView,
                         ::testing::Values(OffsetCase{"Ahead", 160, 30, 20},
                                           OffsetCase{"AboveTheWorkspace", 160, 3, -10},
                                           OffsetCase{"LeftOfTheWorkspace", 160, -10, 4},
                                           OffsetCase{"Past65535", 70000, 69900, 5}),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kobu::model
