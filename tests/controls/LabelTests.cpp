// Text labels: a snapshot of the frame picture under the label with the text drawn on it.
// The snapshot is seen by giving the canvas another frame picture: every pixel of the old one
// has a colour of its own, so the label's rectangle stands out, but for its bottom-left pixel,
// whose colour is the label's transparent colour.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "controls/ControlScene.h"

namespace kobu {
namespace {

constexpr uint32_t kTextColour = Rgb(250, 250, 250);

class LabelTest : public ControlScene {
 protected:
  void UseFramePicture(const char* id) {
    TCanvasProperties properties{};
    properties.Flags = cpFramePicture;
    properties.FrameImageId = id;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
    Frame();
  }

  // What the window shows left of the view that is not the frame picture of the given blue:
  // the rectangle around it, and whether each pixel in it is the snapshot (the frame picture
  // of snapshotBlue), the text colour, or its one transparent pixel at the bottom left.
  struct Seen {
    TestRect Box;
    int32_t TextPixels = 0;
    bool OnlySnapshotAndText = true;
  };
  Seen LookAtLabels(uint32_t currentBlue, uint32_t snapshotBlue) const {
    const WindowPixels window = ReadWindow(canvas_);
    Seen seen;
    seen.Box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < kWindowHeight; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        if (window.At(x, y) == FrameColour(x, y, currentBlue)) continue;
        seen.Box = {std::min(seen.Box.Left, x), std::min(seen.Box.Top, y), std::max(seen.Box.Right, x + 1),
                    std::max(seen.Box.Bottom, y + 1)};
      }
    if (seen.Box.Left == INT32_MAX) return Seen{{0, 0, 0, 0}, 0, true};
    for (int32_t y = seen.Box.Top; y < seen.Box.Bottom; ++y)
      for (int32_t x = seen.Box.Left; x < seen.Box.Right; ++x) {
        const uint32_t colour = window.At(x, y);
        const bool corner = x == seen.Box.Left && y == seen.Box.Bottom - 1;
        if (colour == kTextColour) {
          ++seen.TextPixels;
        } else if (colour != FrameColour(x, y, snapshotBlue) &&
                   !(corner && colour == FrameColour(x, y, currentBlue))) {
          seen.OnlySnapshotAndText = false;
        }
      }
    return seen;
  }
};

TEST_F(LabelTest, ALabelIsItsTextOverASnapshotOfTheFramePicture) {
  const TControlInfo label = LabelInfo(12, 40, "Hello", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  Frame();
  // Over the frame picture it was taken from, only the text shows.
  const Seen onOwnFrame = LookAtLabels(kFrameBlue, kFrameBlue);
  EXPECT_GT(onOwnFrame.TextPixels, 10);
  EXPECT_TRUE(onOwnFrame.OnlySnapshotAndText);

  UseFramePicture("FRAME2");
  const Seen seen = LookAtLabels(kOtherFrameBlue, kFrameBlue);
  EXPECT_EQ(seen.Box.Left, 12);
  EXPECT_EQ(seen.Box.Top, 40);
  EXPECT_GT(seen.Box.Right - seen.Box.Left, 10);  // the extent of "Hello"
  EXPECT_GT(seen.Box.Bottom - seen.Box.Top, 6);
  EXPECT_EQ(seen.TextPixels, onOwnFrame.TextPixels);
  EXPECT_TRUE(seen.OnlySnapshotAndText);
}

TEST_F(LabelTest, NewTextKeepsTheIdAndPlaceAndTakesItsOwnExtent) {
  const TControlInfo label = LabelInfo(12, 40, "Hi", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  Frame();
  UseFramePicture("FRAME2");
  const Seen shortText = LookAtLabels(kOtherFrameBlue, kFrameBlue);

  // The new snapshot is of the frame picture now in place; the old text is gone.
  ASSERT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("Hi there")), 0);
  Frame();
  const Seen overNewFrame = LookAtLabels(kOtherFrameBlue, kOtherFrameBlue);
  EXPECT_TRUE(overNewFrame.OnlySnapshotAndText);
  EXPECT_GT(overNewFrame.TextPixels, shortText.TextPixels);
  UseFramePicture("FRAME");
  const Seen longText = LookAtLabels(kFrameBlue, kOtherFrameBlue);
  EXPECT_EQ(longText.Box.Left, shortText.Box.Left);
  EXPECT_EQ(longText.Box.Top, shortText.Box.Top);
  EXPECT_EQ(longText.Box.Bottom, shortText.Box.Bottom);
  EXPECT_GT(longText.Box.Right, shortText.Box.Right);
  EXPECT_TRUE(longText.OnlySnapshotAndText);
  // Still under id 1.
  EXPECT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  Frame();
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
}

TEST_F(LabelTest, AnEmptyTextDrawsNothing) {
  const TControlInfo label = LabelInfo(12, 40, "", kTextColour);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  const TControlInfo nullText = LabelInfo(12, 60, nullptr, kTextColour);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &nullText), 2);
  Frame();
  UseFramePicture("FRAME2");
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100, kOtherFrameBlue));
  EXPECT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);
}

TEST_F(LabelTest, ALabelKeepsItsFontAfterTheHostDeletesTheHandle) {
  const uint32_t big = KobuPlatform_CreateFont("DejaVu Sans", -24, 1);
  ASSERT_NE(big, 0u);
  const TControlInfo defaultFont = LabelInfo(12, 5, "Hi", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &defaultFont), 1);
  Frame();
  UseFramePicture("FRAME2");
  const Seen small = LookAtLabels(kOtherFrameBlue, kFrameBlue);
  ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  UseFramePicture("FRAME");

  const TControlInfo bigFont = LabelInfo(12, 5, "Hi", kTextColour, big);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &bigFont), 1);
  ASSERT_EQ(KobuPlatform_DeleteFont(big), 0);
  Frame();
  UseFramePicture("FRAME2");
  const Seen large = LookAtLabels(kOtherFrameBlue, kFrameBlue);
  EXPECT_GT(large.Box.Bottom - large.Box.Top, small.Box.Bottom - small.Box.Top);
  EXPECT_GT(large.Box.Right - large.Box.Left, small.Box.Right - small.Box.Left);

  // Drawn again in its own font although its handle is gone.
  ASSERT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("Hi")), 0);
  Frame();
  UseFramePicture("FRAME");
  const Seen again = LookAtLabels(kFrameBlue, kOtherFrameBlue);
  EXPECT_EQ(again.Box.Right - again.Box.Left, large.Box.Right - large.Box.Left);
  EXPECT_EQ(again.Box.Bottom - again.Box.Top, large.Box.Bottom - large.Box.Top);

  // A later label that names no font takes the one the scratch was last given.
  ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  const TControlInfo noFont = LabelInfo(12, 5, "Hi", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &noFont), 1);
  Frame();
  UseFramePicture("FRAME2");
  const Seen inherited = LookAtLabels(kOtherFrameBlue, kFrameBlue);
  EXPECT_EQ(inherited.Box.Bottom - inherited.Box.Top, large.Box.Bottom - large.Box.Top);
}

TEST_F(LabelTest, NewTextNeedsNoImageIdFromTheFirstCreate) {
  char imageId[8];
  std::strcpy(imageId, "FRAME");
  TControlInfo label = LabelInfo(12, 40, "one", kTextColour);
  label.ImageId = imageId;
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  // The host's memory changes after the call; the engine reads no record it was given before.
  std::strcpy(imageId, "NOPE");
  EXPECT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("two")), 0);
  EXPECT_TRUE(TakeMessageBoxes().empty());
  EXPECT_EQ(Kobu_ControlKill(canvas_, 1), 0);
}

TEST_F(LabelTest, NewTextGoesBackIntoItsRowOnceId128WasHandedOut) {
  const TControlInfo label = LabelInfo(12, 40, "Hi", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  const TControlInfo area = HotAreaInfo(1, 1, 2, 2, nullptr);
  for (int32_t id = 2; id <= 128; ++id) ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), id);
  Frame();
  ASSERT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("Hi there")), 0);
  Frame();
  UseFramePicture("FRAME");  // the new snapshot is of FRAME: only the text stands out
  const Seen seen = LookAtLabels(kFrameBlue, kFrameBlue);
  EXPECT_GT(seen.TextPixels, 10);
  EXPECT_GE(seen.Box.Left, 12);
  EXPECT_GE(seen.Box.Top, 40);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), errBadControl);
}

TEST_F(LabelTest, AFailedRemakeIsReportedAndTheLabelIsGone) {
  // Its first text fits; the second one would reach past the largest coordinate.
  const TControlInfo label = LabelInfo(INT32_MAX - 3, 40, "", kTextColour);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 1);
  EXPECT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("WWWW")), errFailed);
  EXPECT_EQ(Kobu_ControlSetState(canvas_, 1, csText, reinterpret_cast<intptr_t>("")), errRequestNotAllowed);
  Frame();
}

}  // namespace
}  // namespace kobu
