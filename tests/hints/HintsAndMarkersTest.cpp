// The hints and markers of scene objects: where they stand in the view and the workspace,
// how long a hint lives, showing, hiding and toggling markers, and the popup rows they take.
#include "popups/PopupScene.h"

namespace kobu::popuptest {
namespace {

constexpr const char* kHintText = "IIII";

class HintsAndMarkers : public PopupScene {
 protected:
  // A host object of the archive's OBJ picture (30 × 20, one colour, so its own key hides it).
  int32_t CreateObject(int32_t x, int32_t y) {
    TObjectInfo info{};
    info.Flags = ofObject;
    info.X = x;
    info.Y = y;
    info.Width = 30;
    info.Height = 20;
    info.ImageId = "OBJ";
    info.Layer = 5;
    return Kobu_ObjectCreate(canvas_, &info);
  }
  int32_t Change(int32_t n, int32_t request, intptr_t value) {
    return Kobu_ObjectChange(canvas_, n, request, value);
  }
  int32_t Hint(int32_t n, const char* text) { return Change(n, ocHint, reinterpret_cast<intptr_t>(text)); }

  // The hint of a text of glyphs 'I' (4 unless given), its picture at window (left, top).
  PopupModel HintAt(int32_t left, int32_t top, int32_t glyphs = 4) {
    PopupView view;
    view.Left = left;
    view.Top = top;
    view.Items = {{1, glyphs, Disabled}};
    return PopupModel(view, Font());
  }
  // The marker: one blank, checked, in the marker's colours.
  PopupModel MarkerAt(int32_t left, int32_t top) {
    PopupView view;
    view.Left = left;
    view.Top = top;
    view.Items = {{1, 0, Checked, " "}};
    view.LightColour = kMarkerLight;
    view.DarkColour = kMarkerDark;
    return PopupModel(view, Font());
  }

  // Rows a menu could take now (the menus opened to count them are killed again).
  int32_t FreePopupRows() {
    std::vector<int32_t> opened;
    for (int32_t p; (p = Kobu_PopupCreate(canvas_, &filler_.Info)) >= 1 && p <= kPopupCountForTests;)
      opened.push_back(p);
    for (int32_t p : opened) Kobu_PopupKill(canvas_, p);
    return static_cast<int32_t>(opened.size());
  }

  MenuRecord filler_{150, 140, {{1, 1}}, 0, nullptr};
};

TEST_F(HintsAndMarkers, StandBesideTheirObjectInTheViewAndFollowItsMoves) {
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 100, 0), 0);
  const int32_t n = CreateObject(150, 20);
  ASSERT_GE(n, 1);
  ASSERT_EQ(Hint(n, kHintText), 0);
  ASSERT_EQ(Change(n, ocMarker, 1), 0);
  Frames();
  // View positions (80, 20) and (50, 20); the pictures one pixel right of and below them.
  WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_TRUE(HintAt(kViewLeft + 81, kViewTop + 21).Shows(pixels, 0));
  EXPECT_GT(HintAt(kViewLeft + 81, kViewTop + 21).InkIn(pixels, 1, kDisabled), 0);  // greyed text
  EXPECT_TRUE(MarkerAt(kViewLeft + 51, kViewTop + 21).Shows(pixels, 0));
  // Moved to (200, 20): the pictures stand at workspace (230, 20) and (200, 20).
  ASSERT_EQ(Change(n, ocMove, 200 * 65536 + 20), 0);
  Frames();
  pixels = ReadWindow(canvas_);
  EXPECT_TRUE(HintAt(kViewLeft + 230 - 100, kViewTop + 20).Shows(pixels, 0));
  EXPECT_TRUE(MarkerAt(kViewLeft + 200 - 100, kViewTop + 20).Shows(pixels, 0));
  // They scroll with the workspace.
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 90, 0), 0);
  Frames();
  pixels = ReadWindow(canvas_);
  EXPECT_TRUE(HintAt(kViewLeft + 230 - 90, kViewTop + 20).Shows(pixels, 0));
  EXPECT_TRUE(MarkerAt(kViewLeft + 200 - 90, kViewTop + 20).Shows(pixels, 0));
}

TEST_F(HintsAndMarkers, AHintGoesInTheFirstFrameMoreThan2000msAfterItsTextWasSet) {
  const int32_t n = CreateObject(40, 30);
  const PopupModel hint = HintAt(kViewLeft + 71, kViewTop + 31);
  KobuHeadless_SetClock(10000, 0);
  ASSERT_EQ(Hint(n, kHintText), 0);
  KobuHeadless_SetClock(11500, 0);
  ASSERT_EQ(Hint(n, kHintText), 0);  // a new text restarts the time
  KobuHeadless_SetClock(13500, 0);
  Frames();
  EXPECT_TRUE(hint.Shows(ReadWindow(canvas_), 0));
  KobuHeadless_SetClock(13501, 0);
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_EQ(pixels.At(kViewLeft + 71 + 5, kViewTop + 31 + 5), kBackColour);
  EXPECT_EQ(FreePopupRows(), kPopupCountForTests);
}

TEST_F(HintsAndMarkers, HintTextsReplaceRemoveOrKeepTheHint) {
  const int32_t n = CreateObject(40, 30);
  const PopupModel hint = HintAt(kViewLeft + 71, kViewTop + 31);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Hint(n, kHintText), 0);
  EXPECT_EQ(FreePopupRows(), kPopupCountForTests - 1);  // one row, not three
  ASSERT_EQ(Change(n, ocHint, 0), 0);                   // no text: the hint stays
  Frames();
  EXPECT_TRUE(hint.Shows(ReadWindow(canvas_), 0));
  ASSERT_EQ(Hint(n, ""), 0);  // an empty text removes it
  Frames();
  EXPECT_EQ(ReadWindow(canvas_).At(kViewLeft + 71 + 5, kViewTop + 31 + 5), kBackColour);
  EXPECT_EQ(FreePopupRows(), kPopupCountForTests);
}

// A new text replaces the hint that is shown: the window shows the new text's popup, sized to
// it, and nothing of the old one beside it.
TEST_F(HintsAndMarkers, ANewTextReplacesTheHintShown) {
  const int32_t n = CreateObject(40, 30);
  struct Step {
    const char* Text;
    int32_t Glyphs;
  };
  const Step steps[] = {{"IIIIIIII", 8}, {"II", 2}, {"IIIIII", 6}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Text);
    ASSERT_EQ(Hint(n, step.Text), 0);
    Frames();
    const WindowPixels pixels = ReadWindow(canvas_);
    const PopupModel hint = HintAt(kViewLeft + 71, kViewTop + 31, step.Glyphs);
    EXPECT_TRUE(hint.Shows(pixels, 0));
    EXPECT_GT(hint.InkIn(pixels, 1, kDisabled), 0);
    // Right of it, where the longest text's popup stood, the workspace shows.
    const PopupModel longest = HintAt(kViewLeft + 71, kViewTop + 31, 8);
    for (int32_t x = kViewLeft + 71 + hint.FrameWidth() + 1; x < kViewLeft + 71 + longest.FrameWidth(); ++x)
      ASSERT_EQ(pixels.At(x, kViewTop + 31 + 4), kBackColour) << x;
    EXPECT_EQ(FreePopupRows(), kPopupCountForTests - 1);
  }
}

TEST_F(HintsAndMarkers, MarkersAreShownHiddenAndToggled) {
  const int32_t n = CreateObject(40, 30);
  const PopupModel marker = MarkerAt(kViewLeft + 41, kViewTop + 31);
  struct Step {
    intptr_t Value;
    bool Shown;
  };
  const Step steps[] = {{-1, true}, {-1, false}, {1, true},  {1, true},
                        {2, true},  {0, false},  {0, false}, {2, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE("ocMarker " + std::to_string(step.Value));
    ASSERT_EQ(Change(n, ocMarker, step.Value), 0);
    Frames();
    const WindowPixels pixels = ReadWindow(canvas_);
    if (step.Shown) {
      EXPECT_TRUE(marker.Shows(pixels, 0));
    } else {
      EXPECT_EQ(pixels.At(kViewLeft + 41 + 3, kViewTop + 31 + 3), kBackColour);
    }
    EXPECT_EQ(FreePopupRows(), kPopupCountForTests - (step.Shown ? 1 : 0));
  }
}

TEST_F(HintsAndMarkers, KillingTheObjectFreesBothRows) {
  const int32_t n = CreateObject(40, 30);
  ASSERT_EQ(Hint(n, kHintText), 0);
  ASSERT_EQ(Change(n, ocMarker, 1), 0);
  EXPECT_EQ(FreePopupRows(), kPopupCountForTests - 2);
  ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
  EXPECT_EQ(FreePopupRows(), kPopupCountForTests);
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_EQ(pixels.At(kViewLeft + 41 + 3, kViewTop + 31 + 3), kBackColour);
  EXPECT_EQ(pixels.At(kViewLeft + 71 + 5, kViewTop + 31 + 5), kBackColour);
}

TEST_F(HintsAndMarkers, WithoutAFreeRowAHintFailsAndAMarkerIsQuietlyLeftOut) {
  const int32_t n = CreateObject(40, 30);
  std::vector<int32_t> menus;
  for (int32_t p; (p = Kobu_PopupCreate(canvas_, &filler_.Info)) != errBadPopupSlot;) menus.push_back(p);
  ASSERT_EQ(menus.size(), static_cast<size_t>(kPopupCountForTests));
  EXPECT_EQ(Hint(n, kHintText), errFailed);
  EXPECT_EQ(Change(n, ocMarker, 1), 0);
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_EQ(pixels.At(kViewLeft + 41 + 3, kViewTop + 31 + 3), kBackColour);
  EXPECT_EQ(pixels.At(kViewLeft + 71 + 5, kViewTop + 31 + 5), kBackColour);
  // With a row free again, both work, and the marker's colours did not stay on the canvas.
  ASSERT_EQ(Kobu_PopupKill(canvas_, menus.back()), 0);
  ASSERT_EQ(Kobu_PopupKill(canvas_, menus.front()), 0);
  ASSERT_EQ(Change(n, ocMarker, 1), 0);
  ASSERT_EQ(Hint(n, kHintText), 0);
  Frames();
  EXPECT_TRUE(HintAt(kViewLeft + 71, kViewTop + 31).Shows(ReadWindow(canvas_), 0));
}

TEST_F(HintsAndMarkers, APressInTheViewLeavesHintsAndMarkersAndTheyAreNeverChosen) {
  const int32_t n = CreateObject(40, 30);
  ASSERT_EQ(Hint(n, kHintText), 0);
  ASSERT_EQ(Change(n, ocMarker, 1), 0);
  MenuRecord menu(120, 100, {{1, 2}});
  ASSERT_EQ(Kobu_PopupCreate(canvas_, &menu.Info), 3);
  PressAt(kViewLeft + 75, kViewTop + 35);  // on the hint
  PressAt(kViewLeft + 150, kViewTop + 140);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"notice 3", "pointer 0", "pointer 0"}));
  Frames();
  const WindowPixels pixels = ReadWindow(canvas_);
  EXPECT_TRUE(HintAt(kViewLeft + 71, kViewTop + 31).Shows(pixels, 0));
  EXPECT_TRUE(MarkerAt(kViewLeft + 41, kViewTop + 31).Shows(pixels, 0));
}

TEST_F(HintsAndMarkers, AHintKilledByTheHostLeavesNoIndexThatCouldCloseAnotherPopup) {
  const int32_t n = CreateObject(40, 30);
  ASSERT_EQ(Hint(n, kHintText), 0);
  ASSERT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  MenuRecord menu(120, 100, {{1, 2}});
  ASSERT_EQ(Kobu_PopupCreate(canvas_, &menu.Info), 1);
  // Neither a new hint text nor the object's death may close the menu that took row 1.
  ASSERT_EQ(Hint(n, kHintText), 0);
  ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
  EXPECT_TRUE(Log().Popups.empty());
  EXPECT_EQ(Kobu_PopupKill(canvas_, 1), 0);
  EXPECT_EQ(Log().Events, (std::vector<std::string>{"notice 1"}));
}

}  // namespace
}  // namespace kobu::popuptest
