// Host callbacks that run in the middle of a frame (a hot-area handler called by the hover
// pass) and change the canvas: what they change shows in the next frame, whole; a frame asked
// for from inside the frame draws nothing; the engine's own scene objects are not the host's.
#include <gtest/gtest.h>

#include <functional>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

// What the hot area's handler does the next time the pointer is reported over it.
std::function<void()> gOnHover;
int gHoverCalls = 0;

void KOBU_CALL HoverHandler(KobuCanvas, int32_t, int32_t flags, const int32_t*, int32_t) {
  if (!(flags & hfOver) || !gOnHover) return;
  ++gHoverCalls;
  std::function<void()> action = std::move(gOnHover);
  gOnHover = nullptr;
  action();
}

class Callbacks : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gOnHover = nullptr;
    gHoverCalls = 0;
    StartCanvas();
    // A hot area in the frame picture, right of the view, with the pointer resting on it.
    TControlInfo area{};
    area.Kind = ckHotArea;
    area.X = 80, area.Y = 58, area.Width = 12, area.Height = 10;
    area.u1.Handler = HoverHandler;
    ASSERT_GE(Kobu_ControlCreate(canvas_, &area), 1);
    ASSERT_EQ(KobuHeadless_PostMouseMove(canvas_, 85, 62, 0), 0);
    KobuPlatform_ProcessMessages();
    ASSERT_EQ(Kobu_Update(), 0);  // from now on the pointer has rested: each frame hovers
  }
  void TearDown() override {
    gOnHover = nullptr;
    SceneTest::TearDown();
  }

  // Runs a frame whose hover pass does action on the engine; the window must still show the
  // scene as it was, and after the next frame the scene as modelChange leaves it.
  void ChangeDuringAFrame(const std::function<void()>& action, const std::function<void()>& modelChange,
                          bool checkTheFrameItself = true) {
    const WindowPixels before = model_->Compose();
    gOnHover = action;
    gHoverCalls = 0;
    ASSERT_EQ(Kobu_Update(), 0);
    ASSERT_EQ(gHoverCalls, 1) << "the hover pass did not call the handler";
    if (checkTheFrameItself) {
      EXPECT_TRUE(SamePixels(ReadWindow(canvas_), before)) << "in the frame itself";
    }
    modelChange();
    EXPECT_TRUE(Frame()) << "in the next frame";
  }
};

TEST_F(Callbacks, ObjectChangesMadeDuringAFrameShowWholeInTheNext) {
  const int32_t a = Create("BLOCK", 4, 4, 10, 10, 2);
  const int32_t b = Create("WALK", 10, 8, 8, 6, 3);
  Create("GEM", 16, 5, 5, 9, 1);
  ASSERT_TRUE(Frame());
  struct Case {
    const char* Name;
    std::function<void()> Engine, Model;
  };
  const Case cases[] = {
      {"move", [&] { Kobu_ObjectChange(canvas_, a, ocMove, Packed(30, 20)); },
       [&] { model_->Move(a, 30, 20); }},
      {"new frame", [&] { Kobu_ObjectChange(canvas_, b, ocFrame, 2); }, [&] { model_->SetFrame(b, 2); }},
      {"layer", [&] { Kobu_ObjectChange(canvas_, b, ocLayer, 0); }, [&] { model_->SetLayer(b, 0); }},
      {"move back", [&] { Kobu_ObjectChange(canvas_, a, ocMove, Packed(6, 5)); },
       [&] { model_->Move(a, 6, 5); }},
      {"kill", [&] { Kobu_ObjectKill(canvas_, b); }, [&] { model_->Kill(b); }},
      {"create",
       [&] {
         const TObjectInfo info = ObjectRecord("BAR", 2, 10, 12, 4, 4);
         EXPECT_EQ(Kobu_ObjectCreate(canvas_, &info), b);
       },
       [&] { model_->Create(b, "BAR", 2, 10, 12, 4, 4); }},
      {"stamp",
       [&] {
         TObjectInfo info = ObjectRecord("STAMP", 8, 6, 7, 7);
         info.Flags = ofStamp;
         EXPECT_EQ(Kobu_ObjectCreate(canvas_, &info), 0);
       },
       [&] { model_->Stamp("STAMP", 8, 6, 7, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ChangeDuringAFrame(c.Engine, c.Model);
  }
}

TEST_F(Callbacks, AFrameAskedForInsideAFrameDrawsNothing) {
  const int32_t a = Create("BLOCK", 4, 4, 10, 10);
  ASSERT_TRUE(Frame());
  int32_t nested = -1;
  ChangeDuringAFrame(
      [&] {
        Kobu_ObjectChange(canvas_, a, ocMove, Packed(30, 20));
        nested = Kobu_Update();
      },
      [&] { model_->Move(a, 30, 20); });
  EXPECT_EQ(nested, 0);
}

TEST_F(Callbacks, AFullRedrawAskedForDuringAFrameIsDoneInTheNext) {
  Create("BLOCK", 4, 4, 10, 10);
  ASSERT_TRUE(Frame());
  ChangeDuringAFrame(
      [&] {
        TCanvasProperties record{};
        record.Flags = cpFramePicture;
        record.FrameImageId = "FRAME2";
        EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
      },
      [&] { model_->SetFramePicture("FRAME2"); });
  // A rebuild wipes the objects from the buffers; the next frame brings them back.
  Create("GEM", 20, 10, 5, 9);
  ASSERT_TRUE(Frame());
  ChangeDuringAFrame(
      [&] {
        TCanvasProperties record{};
        record.Flags = cpRebuild;
        EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
      },
      [] {}, false);
}

// A full redraw copies the view after the hover pass: a move made there already shows in that
// frame as the background restored where the object stood; the next frame draws it anew.
TEST_F(Callbacks, AFullRedrawShowsTheBackgroundAChangeDuringItsFrameRestored) {
  const int32_t a = Create("BLOCK", 4, 4, 10, 10, 2);
  Create("GEM", 40, 5, 5, 9, 1);  // apart from a
  ASSERT_TRUE(Frame());
  ChangeFramePicture("FRAME2");
  gOnHover = [&] { Kobu_ObjectChange(canvas_, a, ocMove, Packed(30, 20)); };
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(gHoverCalls, 1) << "the hover pass did not call the handler";
  model_->Kill(a);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "in the frame itself";
  model_->Create(a, "BLOCK", 30, 20, 10, 10, 2);
  EXPECT_TRUE(Frame()) << "in the next frame";
}

// The floating text's object is the engine's: the host can neither kill nor change it, and a
// host object never takes its index.
TEST_F(Callbacks, TheEnginesOwnObjectsAreNotTheHosts) {
  TCanvasProperties box{};
  box.Flags = cpTextBox;
  box.TextBox = TTextBox{2, 30, 60, 14, 0, 0x000000, 0x808080};
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &box), 0);
  ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, "hello", 5), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels withText = ReadWindow(canvas_);
  EXPECT_FALSE(SamePixels(withText, model_->Compose())) << "the text shows";
  const int32_t textObject = 1;  // the canvas's first object
  EXPECT_EQ(Kobu_ObjectKill(canvas_, textObject), 0);
  EXPECT_EQ(Kobu_ObjectChange(canvas_, textObject, ocMove, Packed(0, 0)), errNoObject);
  EXPECT_EQ(Kobu_ObjectChange(canvas_, textObject, ocFrame, 1), errNoObject);
  EXPECT_EQ(Kobu_ObjectChange(canvas_, textObject, ocLayer, 0), errNoObject);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), withText));
  EXPECT_EQ(Create("BLOCK", 40, 2, 10, 10), 2);
}

}  // namespace
}  // namespace kobu::model
