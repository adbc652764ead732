// What a popup menu looks like: the panel sized from its measured texts, each item drawn in
// its row, and the highlighted frame the window shows while the pointer rests over an item.
#include "popups/PopupScene.h"

namespace kobu::popuptest {
namespace {

class PopupLayout : public PopupScene {};

struct LayoutCase {
  const char* Name;
  std::vector<ItemSpec> Items;
};

// Plain items of three widths, as a host's usual menu; one item; every kind of row together.
const LayoutCase kLayouts[] = {
    {"three plain items", {{1, 13}, {2, 20}, {3, 16}}},
    {"one item", {{7, 1}}},
    {"every kind of row",
     {{1, 6, Checked}, {0, 3, Separator}, {3, 4, Disabled}, {4, 8}, {0, 2}, {6, 5, Checked}}},
};

TEST_F(PopupLayout, PlainFrameAndEachHighlightedItemAsTheWindowShowsThem) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.Name);
    MenuRecord menu(30, 20, layout.Items);
    const int32_t p = Open(menu);
    ASSERT_GE(p, 1);
    const PopupModel model(MenuAt(30, 20, layout.Items), Font());
    PointAt(2, 2);  // on the frame, away from the popup
    const WindowPixels plain = ReadWindow(canvas_);
    EXPECT_TRUE(model.Shows(plain, 0));
    for (int32_t i = 1; i <= static_cast<int32_t>(layout.Items.size()); ++i) {
      const ItemKind kind = layout.Items[i - 1].Kind;
      if (kind != Separator) {
        EXPECT_GT(model.InkIn(plain, i, kind == Disabled ? kDisabled : kDark), 0) << i;
      }
    }
    for (int32_t i = 1; i <= static_cast<int32_t>(layout.Items.size()); ++i) {
      SCOPED_TRACE("pointer over item " + std::to_string(i));
      // The middle line of the item's row, a few pixels inside the panel.
      PointAt(kViewLeft + 30 + 5, model.RowTop(i) + Font().Cell / 2);
      const ItemKind kind = layout.Items[i - 1].Kind;
      const bool choosable = kind != Separator && kind != Disabled;
      const WindowPixels pixels = ReadWindow(canvas_);
      EXPECT_TRUE(model.Shows(pixels, choosable ? i : 0));
      if (choosable) {
        // The text on the bar is the text of the plain frame, in the light colour.
        EXPECT_EQ(model.InkOf(pixels, i, kLight), model.InkOf(plain, i, kDark));
        EXPECT_GT(model.InkIn(pixels, i, kLight), 0);
      }
    }
    ASSERT_EQ(Kobu_PopupKill(canvas_, p), 0);
    PointAt(2, 2);
  }
}

TEST_F(PopupLayout, TheCanvasPopupColoursAreTheOnesAPopupIsDrawnWith) {
  TCanvasProperties colours{};
  colours.Flags = cpPopupColours;
  colours.PopupLightColour = 0x00C0FFEE;
  colours.PopupDarkColour = 0x00402010;
  colours.PopupDisabledColour = 0x0000A0FF;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &colours), 0);
  const std::vector<ItemSpec> items{{1, 6, Checked}, {0, 3, Separator}, {3, 4, Disabled}, {4, 8}};
  MenuRecord menu(30, 20, items);
  ASSERT_GE(Open(menu), 1);
  PopupView view = MenuAt(30, 20, items);
  view.LightColour = colours.PopupLightColour;
  view.DarkColour = colours.PopupDarkColour;
  view.DisabledColour = colours.PopupDisabledColour;
  const PopupModel model(view, Font());
  Frames();
  const WindowPixels plain = ReadWindow(canvas_);
  EXPECT_TRUE(model.Shows(plain, 0));
  EXPECT_GT(model.InkIn(plain, 3, colours.PopupDisabledColour), 0);
  PointAt(kViewLeft + 35, model.RowTop(1) + 2);
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 1));
}

TEST_F(PopupLayout, LeavingTheMenuKeepsTheLastHighlightAndKillingItRestoresTheView) {
  const std::vector<ItemSpec> items{{1, 5}, {2, 7}};
  MenuRecord menu(40, 30, items);
  const int32_t p = Open(menu);
  const PopupModel model(MenuAt(40, 30, items), Font());
  PointAt(kViewLeft + 45, model.RowTop(2) + 1);
  PointAt(kViewLeft + 150, kViewTop + 120);  // in the view, outside the menu
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 2));
  ASSERT_EQ(Kobu_PopupKill(canvas_, p), 0);
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  for (int32_t y = model.RowTop(1) - 3; y < model.RowTop(1) - 3 + model.Height(); ++y)
    for (int32_t x = kViewLeft + 41; x < kViewLeft + 41 + model.FrameWidth(); ++x)
      ASSERT_EQ(pixels.At(x, y), kBackColour) << x << "," << y;
}

TEST_F(PopupLayout, MenusKeepTheirPlaceInTheViewWhenTheWorkspaceScrolls) {
  const std::vector<ItemSpec> items{{1, 4}, {2, 6}};
  MenuRecord menu(50, 40, items);
  Open(menu);
  Frames();
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 120, 35), 0);
  Frames();
  const PopupModel model(MenuAt(50, 40, items), Font());
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 0));
  // And it is still tracked where it is seen.
  PointAt(kViewLeft + 55, model.RowTop(2) + 1);
  EXPECT_TRUE(model.Shows(ReadWindow(canvas_), 2));
}

TEST_F(PopupLayout, AMenuBeyondTheViewIsCutAtItsEdgeButTrackedOverItsWholeRectangle) {
  // The view's right edge cuts the panel in its left margin, 5 pixels in.
  const int32_t x = kViewWidth - 6;
  const std::vector<ItemSpec> items{{11, 12}, {12, 12}};
  MenuRecord menu(x, 30, items);
  Open(menu);
  Frames();
  const PopupModel model(MenuAt(x, 30, items), Font());
  const int32_t viewRight = kViewLeft + kViewWidth;
  const int32_t top = model.RowTop(1) - 2;
  const WindowPixels pixels = ReadWindow(canvas_);
  for (int32_t y = top + 5; y < top + model.Height() - 5; ++y) {
    EXPECT_EQ(pixels.At(viewRight - 1, y), kLight) << y;
    EXPECT_EQ(pixels.At(viewRight, y), kFrameColour) << y;
  }
  // A press on the part outside the view chooses the item under it.
  PressAt(viewRight + 10, model.RowTop(2) + 2);
  ASSERT_EQ(Log().Popups.size(), 1u);
  EXPECT_EQ(Log().Popups[0].Item, 12);
}

}  // namespace
}  // namespace kobu::popuptest
