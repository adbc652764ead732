// Headless windows: their picture, place, visibility, shape and update area, and the host
// functions that read them.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "HeadlessDesktop.h"
#include "platform/Bitmap.h"
#include "platform/Checked.h"
#include "platform/Colour.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

using WindowTest = HeadlessDesktop;

// The three channels are equal, so this value reads the same whichever end red is stored at; the
// tests that check byte order use unequal channels.
constexpr uint32_t kBtnFaceColour = 0xF0F0F0;  // (240, 240, 240)

TEST_F(WindowTest, NewWindowIsHiddenEmptyAndButtonFaceColoured) {
  std::unique_ptr<Window> window = CreatePlatformWindow();
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(window->ScreenRect(), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(window->Colour(), MakePixel(240, 240, 240));
  EXPECT_FALSE(window->UpdatePending());

  // Host functions such as KobuHeadless_ReadPixels look a window up by its tag, and tag 0 finds
  // none, so a window made without MakeWindow needs one before its picture is read.
  window->SetTag(NextTag());
  window->SetSize(3, 2);
  EXPECT_EQ(ReadPixels(*window), std::vector<uint32_t>(6, kBtnFaceColour));
}

// A colour change refills the picture only while it is still blank. After the first drawing the
// new colour is kept for area added later, and the existing pixels stay.
TEST_F(WindowTest, NewColourRepaintsThePictureUntilSomethingIsDrawn) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 2, 2, false);
  window->SetColour(MakePixel(10, 20, 30));
  // Red is the lowest byte: 10 is 0x0A, 20 is 0x14 and 30 is 0x1E, which gives 0x1E140A.
  EXPECT_EQ(ReadPixels(*window), std::vector<uint32_t>(4, 0x1E140Au));

  // Taking the surface and setting it up draws nothing yet.
  window->Canvas().SetBrushColour(MakePixel(1, 1, 1));
  window->Canvas().SetFont(Font());
  window->SetColour(MakePixel(40, 50, 60));
  EXPECT_EQ(ReadPixels(*window), std::vector<uint32_t>(4, 0x3C3228u));

  // One drawn pixel is enough to end the refilling: the blue set next shows nowhere, and the three
  // pixels not drawn on keep the colour from before.
  window->Canvas().SetPixel(0, 0, MakePixel(255, 0, 0));
  window->SetColour(MakePixel(0, 0, 255));
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{0x0000FF, 0x3C3228, 0x3C3228, 0x3C3228}));
}

TEST_F(WindowTest, ResizeKeepsTheTopLeftAndFillsWhatItAddsWithTheWindowColour) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 3, 2, false);
  Surface& canvas = window->Canvas();
  canvas.SetBrushColour(MakePixel(0, 255, 0));
  canvas.FillRect(Rect{0, 0, 3, 2});
  // The fill above counts as drawing, so blue leaves the green pixels alone and appears only where
  // a later resize adds area.
  window->SetColour(MakePixel(0, 0, 255));

  window->SetSize(4, 3);
  const uint32_t G = 0x00FF00, B = 0xFF0000;  // red in the low byte
  // Read as rows of four: G G G B, G G G B, B B B B. The old 3 x 2 picture stays in the top-left
  // corner, and the added column and row are blue.
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{G, G, G, B, G, G, G, B, B, B, B, B}));

  window->SetSize(2, 1);
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{G, G}));
  window->SetSize(3, 2);  // what shrinking cut off is gone: it comes back in the window colour
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{G, G, B, B, B, B}));
}

TEST_F(WindowTest, PlaceSizeAndLooksAreReportedAsSet) {
  // Without its last argument MakeWindow gives a window that is shown, in the foreground and has
  // no update area waiting, although showing a window marks all of it; the checks of a fresh
  // window below rely on that.
  std::unique_ptr<Window> window = MakeWindow(5, -7, 30, 40);
  window->SetCursor(-21);
  window->SetColour(MakePixel(1, 2, 3));
  KobuWindowState state{};
  ASSERT_EQ(KobuHeadless_GetWindow(window->Tag(), &state), 0);
  EXPECT_EQ(state.Visible, 1);
  EXPECT_EQ(state.Left, 5);
  EXPECT_EQ(state.Top, -7);
  EXPECT_EQ(state.Width, 30);
  EXPECT_EQ(state.Height, 40);
  EXPECT_EQ(state.Cursor, -21);
  EXPECT_EQ(state.Colour, 0x030201u);
  EXPECT_EQ(state.Foreground, 1);
  EXPECT_EQ(state.UpdatePending, 0);

  window->Invalidate(Rect{1, 1, 2, 2});
  // Hiding takes the foreground away but keeps the update area: what was marked before is still
  // pending afterwards.
  window->SetVisible(false);
  ASSERT_EQ(KobuHeadless_GetWindow(window->Tag(), &state), 0);
  EXPECT_EQ(state.Visible, 0);
  EXPECT_EQ(state.Foreground, 0);
  EXPECT_EQ(state.UpdatePending, 1);
}

TEST_F(WindowTest, RefusesSizesAndPlacesItCannotHold) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  EXPECT_ANY_THROW(window->SetSize(-1, 5));
  EXPECT_ANY_THROW(window->SetSize(5, -1));
  // The right edge must fit in an int32_t too: INT32_MAX - 5 plus the width of 10 would pass the
  // limit. The next line does the same with the bottom edge.
  EXPECT_ANY_THROW(window->SetPosition(INT32_MAX - 5, 0));
  EXPECT_ANY_THROW(window->SetPosition(0, INT32_MAX));
  EXPECT_EQ(window->ScreenRect(), (Rect{0, 0, 10, 10}));  // unchanged by the refusals
  window->SetPosition(100, 200);
  // The limit depends on the current place: left 100 plus width INT32_MAX - 99 is INT32_MAX + 1,
  // just one too many.
  EXPECT_ANY_THROW(window->SetSize(INT32_MAX - 99, 1));
  EXPECT_EQ(window->ScreenRect(), (Rect{100, 200, 110, 210}));
}

TEST_F(WindowTest, ShowAndHideHandlersRunAtOnceAndOnlyOnAChange) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 4, 4, false);
  std::vector<std::string> log;
  // Each handler logs what Visible() says at that moment, so the log shows both the order of the
  // calls and that the state had already changed when the handler ran.
  window->Handlers.Show = [&] { log.push_back(window->Visible() ? "show, visible" : "show, hidden"); };
  window->Handlers.Hide = [&] { log.push_back(window->Visible() ? "hide, visible" : "hide, hidden"); };
  window->SetVisible(true);
  window->SetVisible(true);
  window->SetVisible(false);
  window->SetVisible(false);
  EXPECT_EQ(log, (std::vector<std::string>{"show, visible", "hide, hidden"}));
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);  // nothing was queued for them
}

TEST_F(WindowTest, FailingShowHandlerReachesTheCallerWithTheWindowShown) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 4, 4, false);
  window->Handlers.Show = [] { throw std::runtime_error("show failed"); };
  // The handler runs inside SetVisible, so its exception passes straight through to the caller.
  // The window is already shown and in front by then, and nothing is rolled back.
  EXPECT_THROW(window->SetVisible(true), std::runtime_error);
  EXPECT_TRUE(window->Visible());
  EXPECT_TRUE(IsForegroundWindow(*window));
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(nullptr, 0), 0);  // not the dispatch's to report
}

TEST_F(WindowTest, ShowingUncoversTheWholeWindow) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 6, 5, false);
  window->SetVisible(true);
  Rect bounds;
  ASSERT_TRUE(window->GetUpdateRect(bounds));
  EXPECT_EQ(bounds, (Rect{0, 0, 6, 5}));
}

// One row of the table below: the Invalidated rectangles are marked first, then the Validated ones
// are taken away. Bounds is the box around what is left, all zeros when nothing is pending.
struct UpdateCase {
  const char* Name;
  std::vector<Rect> Invalidated;
  std::vector<Rect> Validated;
  bool Pending;
  Rect Bounds;
};

TEST_F(WindowTest, UpdateAreaIsClippedToTheWindowAndBoundedAsMarked) {
  // Right and bottom edges are exclusive, so a rectangle starting at x = 10 misses a window 10
  // wide. Bounds may cover unmarked pixels, as in "two apart". In "validated in part" rows 0 to 3
  // are marked and rows 0, 1 and 3 removed, which leaves row 2: (0, 2, 10, 3).
  const std::vector<UpdateCase> cases = {
      {"inside", {{2, 3, 4, 5}}, {}, true, {2, 3, 4, 5}},
      {"over the edges", {{-5, -5, 3, 3}, {8, 8, 40, 40}}, {}, true, {0, 0, 10, 10}},
      {"wholly outside", {{10, 0, 20, 10}, {-9, -9, 0, 0}}, {}, false, {0, 0, 0, 0}},
      {"empty rectangles", {{5, 5, 5, 9}, {7, 7, 3, 3}}, {}, false, {0, 0, 0, 0}},
      {"two apart", {{1, 1, 2, 2}, {6, 7, 8, 9}}, {}, true, {1, 1, 8, 9}},
      {"one of two validated", {{1, 1, 2, 2}, {6, 7, 8, 9}}, {{0, 0, 3, 3}}, true, {6, 7, 8, 9}},
      {"validated in part", {{0, 0, 10, 4}}, {{0, 0, 10, 2}, {0, 3, 10, 4}}, true, {0, 2, 10, 3}},
      {"validated whole", {{2, 2, 6, 6}}, {{-100, -100, 100, 100}}, false, {0, 0, 0, 0}},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The window stands away from the screen origin, so rectangles wrongly taken as screen
    // coordinates would give shifted bounds.
    std::unique_ptr<Window> window = MakeWindow(3, 4, 10, 10);
    for (const Rect& r : c.Invalidated) window->Invalidate(r);
    for (const Rect& r : c.Validated) window->Validate(r);
    // Filled with -1 so that the rows with nothing pending prove GetUpdateRect sets the rectangle
    // to zeros even when it returns false.
    Rect bounds{-1, -1, -1, -1};
    EXPECT_EQ(window->GetUpdateRect(bounds), c.Pending);
    EXPECT_EQ(window->UpdatePending(), c.Pending);
    EXPECT_EQ(bounds, c.Bounds);
  }
}

TEST_F(WindowTest, MarkingForUpdateNeverErases) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 2, 1);
  window->Canvas().SetPixel(0, 0, MakePixel(9, 8, 7));
  // Marking, by the program or by the host, only records an area: the drawn pixel and the
  // background beside it both have to survive.
  window->InvalidateAll();
  KobuHeadless_Expose(window->Tag(), 0, 0, 2, 1);
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{0x070809, kBtnFaceColour}));
}

TEST_F(WindowTest, ResizeUncoversTheAddedAreaAndCutsTheUpdateAreaToTheWindow) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  window->Invalidate(Rect{6, 6, 9, 9});
  window->SetSize(8, 8);
  Rect bounds;
  ASSERT_TRUE(window->GetUpdateRect(bounds));
  EXPECT_EQ(bounds, (Rect{6, 6, 8, 8}));

  // The update area is emptied first, so that what the next resize adds stands alone: growing from
  // 8 to 12 rows uncovers just rows 8 to 11.
  window->Validate(Rect{0, 0, 8, 8});
  window->SetSize(8, 12);
  ASSERT_TRUE(window->GetUpdateRect(bounds));
  EXPECT_EQ(bounds, (Rect{0, 8, 8, 12}));
}

// Whoever read the update area can tell it changed since: every way of changing it counts,
// reading it does not.
TEST_F(WindowTest, EveryChangeToTheUpdateAreaIsCounted) {
  struct Change {
    const char* Name;
    std::function<void(Window&)> Make;
  };
  const std::vector<Change> changes = {
      {"marked", [](Window& w) { w.Invalidate(Rect{1, 1, 3, 3}); }},
      {"marked whole", [](Window& w) { w.InvalidateAll(); }},
      {"validated", [](Window& w) { w.Validate(Rect{0, 0, 4, 4}); }},
      {"grown", [](Window& w) { w.SetSize(12, 12); }},
      {"shrunk", [](Window& w) { w.SetSize(6, 6); }},
      {"exposed", [](Window& w) { KobuHeadless_Expose(w.Tag(), 0, 0, 2, 2); }},
      {"hidden and shown", [](Window& w) {
         // SetVisible acts only on a change and the window is already shown, so it has to be
         // hidden before showing it can mark it again.
         w.SetVisible(false);
         w.SetVisible(true);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
    // Gives the changes something to work on: "shrunk" cuts this rectangle to (5, 5, 6, 6).
    // "validated" does not touch it at all, so the count has to rise even when the call removes
    // nothing.
    window->Invalidate(Rect{5, 5, 8, 8});
    const uint64_t before = window->UpdateChanges();
    Rect bounds;
    std::vector<Rect> pieces;
    window->GetUpdateRect(bounds);
    window->GetUpdatePieces(pieces);
    EXPECT_EQ(window->UpdateChanges(), before);
    c.Make(*window);
    EXPECT_GT(window->UpdateChanges(), before);
  }
}

TEST_F(WindowTest, ExposeAddsToTheUpdateArea) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  // The four numbers are edges, not a place and a size: bottom 7 comes back as 7, while right 20
  // is cut to the window's width of 10.
  ASSERT_EQ(KobuHeadless_Expose(window->Tag(), 4, 5, 20, 7), 0);
  Rect bounds;
  ASSERT_TRUE(window->GetUpdateRect(bounds));
  EXPECT_EQ(bounds, (Rect{4, 5, 10, 7}));
  EXPECT_EQ(KobuHeadless_Expose(0, 0, 0, 1, 1), static_cast<int32_t>(errFailed));
}

TEST_F(WindowTest, HitTestFollowsTheShapeOrElseTheRectangle) {
  std::unique_ptr<Window> window = MakeWindow(50, 60, 10, 8);
  const uint32_t tag = window->Tag();
  // A point relative to the window's top-left corner, with the expected answer (1 for a hit, 0 for
  // a miss) before and after the shape is set. The probe (50, 60) is the window's place on the
  // screen and must miss.
  struct Probe {
    int32_t X, Y, Plain, Shaped;
  };
  // The shape: the rectangle (2, 2, 5, 5) and a part reaching past the window's right edge.
  Region shape(Rect{2, 2, 5, 5});
  // The shape does not widen the window: (9, 1) hits, but (10, 1) misses although this rectangle
  // contains it, because it lies past the window's edge.
  shape.Unite(Rect{8, 0, 14, 2});
  const std::vector<Probe> probes = {
      {0, 0, 1, 0},  {2, 2, 1, 1},  {4, 4, 1, 1},  {5, 4, 1, 0}, {9, 7, 1, 0},   {9, 1, 1, 1},
      {10, 1, 0, 0}, {-1, 3, 0, 0}, {3, -1, 0, 0}, {3, 8, 0, 0}, {50, 60, 0, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "(" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(KobuHeadless_HitTest(tag, p.X, p.Y), p.Plain);
  }
  window->SetShape(&shape);
  shape.Clear();  // the window keeps its own copy
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "shaped (" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(KobuHeadless_HitTest(tag, p.X, p.Y), p.Shaped);
  }
  window->SetShape(nullptr);
  EXPECT_EQ(KobuHeadless_HitTest(tag, 0, 0), 1);
}

TEST_F(WindowTest, WindowsAreFoundByTagWhileTheyLive) {
  std::unique_ptr<Window> first = MakeWindow(0, 0, 1, 1);
  std::unique_ptr<Window> second = MakeWindow(0, 0, 1, 1);
  EXPECT_EQ(FindWindowByTag(first->Tag()), first.get());
  EXPECT_EQ(FindWindowByTag(second->Tag()), second.get());
  EXPECT_EQ(FindWindowByTag(0), nullptr);
  // Copied while the window still exists, since the lookups below need the tag after it is
  // destroyed.
  const uint32_t tag = first->Tag();
  first.reset();
  EXPECT_EQ(FindWindowByTag(tag), nullptr);
  KobuWindowState state{};
  EXPECT_EQ(KobuHeadless_GetWindow(tag, &state), static_cast<int32_t>(errFailed));
  EXPECT_EQ(KobuHeadless_HitTest(tag, 0, 0), static_cast<int32_t>(errFailed));
}

TEST_F(WindowTest, ReadPixelsTakesOnlyTheWindowsOwnSize) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 4, 3);
  // Larger than any size asked for below and filled with a marker, so a write by a refused call or
  // past the twelfth pixel stays inside the buffer and shows.
  std::vector<uint32_t> pixels(100, 0xDEADBEEF);
  struct Case {
    uint32_t Tag;
    uint32_t* Pixels;
    int32_t Width, Height, Result;
  };
  const int32_t failed = static_cast<int32_t>(errFailed);
  // Width and height are each compared with the window's own: 3 x 4 and -4 x -3 also multiply to
  // 12 pixels, yet both are refused.
  const std::vector<Case> cases = {
      {window->Tag(), pixels.data(), 4, 3, 0},
      {window->Tag(), pixels.data(), 3, 4, failed},
      {window->Tag(), pixels.data(), 4, 2, failed},
      {window->Tag(), pixels.data(), 5, 3, failed},
      {window->Tag(), pixels.data(), -4, -3, failed},
      {window->Tag(), nullptr, 4, 3, failed},
      {0, pixels.data(), 4, 3, failed},
      {window->Tag() + 100, pixels.data(), 4, 3, failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    EXPECT_EQ(KobuHeadless_ReadPixels(c.Tag, c.Pixels, c.Width, c.Height), c.Result);
  }
  // Only the successful read wrote, and only the window's 12 pixels.
  EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.begin() + 12),
            std::vector<uint32_t>(12, kBtnFaceColour));
  EXPECT_EQ(pixels[12], 0xDEADBEEFu);
  EXPECT_EQ(KobuHeadless_GetWindow(window->Tag(), nullptr), failed);
}

TEST_F(WindowTest, ReadPixelsGivesRowsTopDownWithRedInTheLowByte) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 2, 2);
  Surface& canvas = window->Canvas();
  // A pixel lands at index y * width + x: (1, 0) is entry 1 and (0, 1) is entry 2. Unequal
  // channels make a swapped byte order visible, as 0x11, 0x22, 0x33 must read 0x332211.
  canvas.SetPixel(1, 0, MakePixel(0x11, 0x22, 0x33));
  canvas.SetPixel(0, 1, MakePixel(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(ReadPixels(*window), (std::vector<uint32_t>{kBtnFaceColour, 0x332211, 0xCCBBAA, kBtnFaceColour}));
}

}  // namespace
}  // namespace kobu
