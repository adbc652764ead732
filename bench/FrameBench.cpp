// kobu-bench: what incremental frame composition costs, against a plain recomposition of the
// whole view from scratch measured in the same run.
//
// Scenes of N objects (32 x 32 frames of 8-frame strips) on a 4096 x 4096 tiled workspace seen
// through a 1280 x 720 view, on the headless backend. Each scenario changes the scene every
// frame through the exports and runs Kobu_Update; the recomposition applies the same changes
// to a list of objects and composes the view anew: background, every object on it in drawing
// order, then the whole view onto a window picture.
//
//   kobu-bench [-s scenario] [-f frames] [N ...]   (default: every scenario; N = 100 1000 10000)
//
// scenario is one of frames, move, tenth, scroll, create; frames is the number of measured
// frames per case (default 40, 10 for N of 10000 and more).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchCanvas.h"
#include "engine/Boundary.h"
#include "fixture/ArchiveFixture.h"
#include "imagestore/bkbitmap2.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/kobuvideo.h"
#include "kobuvideo/platform.h"
#include "platform/Bitmap.h"
#include "platform/Surface.h"

namespace kobu::bench {
namespace {

// 4096 is 64 whole tiles of 64 pixels, so the tiling loop in Recomposition fills the background
// exactly. It also keeps sprite coordinates small enough for the two 16-bit halves of the packed
// ocMove value.
constexpr int32_t kWorkspace = 4096;
constexpr int32_t kViewWidth = 1280, kViewHeight = 720;
// StripColours has the centre 16 and the radius 15 of a 32-pixel frame written in, so a change of
// kSprite has to be carried over there.
constexpr int32_t kSprite = 32, kFrames = 8, kStrips = 4, kLayers = 4;

// A new scenario also needs a text in NameOf, a branch in SceneChanges::Step and an entry in
// main's name table, scenario table and default list.
enum class Scenario { NewFrames, AllMove, TenthMove, Scroll, CreateKill };

const char* NameOf(Scenario s) {
  switch (s) {
    case Scenario::NewFrames:
      return "every object a new frame";
    case Scenario::AllMove:
      return "every object moves";
    case Scenario::TenthMove:
      return "10% of the objects move";
    case Scenario::Scroll:
      return "scrolling";
    case Scenario::CreateKill:
      return "10% killed and created";
  }
  return "";
}

struct Sprite {
  int32_t Index = 0;  // engine object index
  int32_t X = 0, Y = 0, Layer = 0, Frame = 0, Strip = 0;
  // Stamp from SceneChanges::clock_, renewed on creation and on a move. It breaks ties in the
  // drawing order of ComposeFrame, where the greater stamp is drawn first.
  uint64_t Inserted = 0;
};

// A strip of round sprites: a key colour outside the circle, frames of different colours.
std::vector<uint32_t> StripColours(int strip) {
  std::vector<uint32_t> colours(static_cast<size_t>(kSprite) * kFrames * kSprite);
  for (int32_t y = 0; y < kSprite; ++y) {
    for (int32_t x = 0; x < kSprite * kFrames; ++x) {
      // Coordinates relative to the centre of the frame, and the frame's number. For x = 70, y =
      // 16: fx = 6 - 16 = -10, fy = 0, k = 2, and 100 < 225 puts the pixel inside.
      const int32_t fx = x % kSprite - 16, fy = y - 16, k = x / kSprite;
      const bool inside = fx * fx + fy * fy < 15 * 15;
      // The greatest inside colour is 0x4080C0 + 7 * 24 + 31 = 0x408187 at most, so no inside
      // pixel can equal the key colour and drop out as transparent.
      colours[static_cast<size_t>(y) * kSprite * kFrames + x] =
          inside ? 0x102030u * static_cast<uint32_t>(strip + 1) + static_cast<uint32_t>(k * 24 + y)
                 : 0xFF00FFu;
    }
  }
  return colours;
}

std::string WriteArchive() {
  // The ids TILE, FRAME and S0 to S3 are a contract with MakeBenchCanvas, RunEngine and
  // Recomposition, which ask for pictures by these names.
  TestArchive archive("bench");
  std::vector<uint32_t> tile(64 * 64), frame(static_cast<size_t>(kViewWidth) * kViewHeight, 0x404040);
  // The pattern depends on i alone, so each run gets the same tile; the mask holds each channel to
  // 127 or less.
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint32_t>(i * 2654435761u) & 0x7F7F7F;
  archive.Add("TILE", 64, 64, tile);
  archive.Add("FRAME", kViewWidth, kViewHeight, frame);
  for (int s = 0; s < kStrips; ++s)
    archive.Add(std::string("S").append(std::to_string(s)), kSprite * kFrames, kSprite, StripColours(s));
  return archive.Write();
}

// Averages over the measured frames of one run. RunEngine and RunRecomposition fill it by
// position, so the order of the fields matters.
struct Figures {
  double MsPerFrame = 0;
  double UsPerOperation = 0;
  double PixelsPerFrame = 0;
};

// The scene as both sides see it, and the changes a scenario makes each frame.
class SceneChanges {
 public:
  // Two objects built with the same n, scenario and seed produce the same sprites and the same
  // changes, which is what makes the engine and the recomposition comparable.
  SceneChanges(int n, Scenario scenario, uint32_t seed) : scenario_(scenario), rng_(seed) {
    for (int i = 0; i < n; ++i) sprites_.push_back(RandomSprite());
  }

  // The order of the Pick calls is part of the reproducible sequence. Positions go up to 4096 - 32
  // = 4064, so a sprite lies wholly in the workspace.
  Sprite RandomSprite() {
    Sprite s;
    s.X = Pick(0, kWorkspace - kSprite);
    s.Y = Pick(0, kWorkspace - kSprite);
    s.Layer = Pick(0, kLayers - 1);
    s.Frame = Pick(0, kFrames - 1);
    s.Strip = Pick(0, kStrips - 1);
    s.Inserted = ++clock_;
    return s;
  }

  // Both ends are included, and low must not exceed high.
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }

  // One frame's changes; each call of act is one operation: (sprite slot, what).
  enum class Change { Frame, Move, Kill, Create };
  // For Frame, Move and Create, act runs after the sprite has been updated; for Kill it runs
  // before the slot is overwritten. The result is the number of operations, the divisor for the
  // time per operation. Nothing act does feeds back into the random draws.
  template <typename Act>
  int Step(Act&& act) {
    int operations = 0;
    const int n = static_cast<int>(sprites_.size());
    switch (scenario_) {
      case Scenario::NewFrames:
        for (int i = 0; i < n; ++i, ++operations) {
          sprites_[i].Frame = (sprites_[i].Frame + 1) % kFrames;
          act(i, Change::Frame);
        }
        break;
      case Scenario::AllMove:
      case Scenario::TenthMove:
        for (int i = 0; i < n; ++i) {
          // Each sprite has a chance of one in ten, so the number of moves varies around n / 10
          // and can be zero for a small scene. AllMove skips this draw because the first test
          // already fails.
          if (scenario_ == Scenario::TenthMove && Pick(0, 9) != 0) continue;
          Sprite& s = sprites_[i];
          // Both draws can be 0 or be cut off at an edge, so a sprite may stay where it was; it
          // still counts as moved and gets a new stamp.
          s.X = std::clamp(s.X + Pick(-3, 3), 0, kWorkspace - kSprite);
          s.Y = std::clamp(s.Y + Pick(-3, 3), 0, kWorkspace - kSprite);
          s.Inserted = ++clock_;
          act(i, Change::Move);
          ++operations;
        }
        break;
      case Scenario::Scroll:
        offsetX_ += stepX_, offsetY_ += stepY_;
        // The step has already been taken, so going back two steps lands one step before the last
        // valid offset. The limit is 2816: from 2814 the offset reaches 2821, the step becomes -7,
        // and 2821 - 14 = 2807.
        if (offsetX_ < 0 || offsetX_ > kWorkspace - kViewWidth) stepX_ = -stepX_, offsetX_ += 2 * stepX_;
        if (offsetY_ < 0 || offsetY_ > kWorkspace - kViewHeight) stepY_ = -stepY_, offsetY_ += 2 * stepY_;
        operations = 1;
        // Slot -1 stands for the view itself; the callback reads the new offset from OffsetX and
        // OffsetY.
        act(-1, Change::Move);
        break;
      case Scenario::CreateKill:
        for (int k = 0; k < std::max(1, n / 10); ++k) {
          // The same slot can be drawn twice in a frame, which works because it is filled again
          // before the next draw. n must be at least 1, which main's number() ensures.
          const int i = Pick(0, n - 1);
          // The kill has to come first: RandomSprite returns a sprite with Index 0, and the engine
          // index of the old object would be lost.
          act(i, Change::Kill);
          sprites_[i] = RandomSprite();
          act(i, Change::Create);
          operations += 2;
        }
        break;
    }
    return operations;
  }

  std::vector<Sprite>& Sprites() { return sprites_; }
  int32_t OffsetX() const { return offsetX_; }
  int32_t OffsetY() const { return offsetY_; }

 private:
  Scenario scenario_;
  std::mt19937 rng_;
  std::vector<Sprite> sprites_;
  // Counts up with each creation and move, so no two sprites hold the same stamp and the sort in
  // ComposeFrame has no ties left.
  uint64_t clock_ = 0;
  int32_t offsetX_ = 0, offsetY_ = 0, stepX_ = 7, stepY_ = 5;
};

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// RunEngine subtracts a reading taken before the measured stretch from one taken after it, so the
// drawing of the initial scene is left out.
uint64_t PixelsMoved(const TVideoForm& form) {
  const auto& c = form.Counters;
  return c.Restored + c.SpritesDrawn + c.ToScreen + c.ToWindow;
}

// The engine: the changes through the exports, then Kobu_Update.
Figures RunEngine(const std::string& archive, int n, Scenario scenario, int frames) {
  // The seed must stay equal to the one in RunRecomposition, or the two sides would measure
  // different scenes.
  SceneChanges scene(n, scenario, 7);
  std::vector<std::string> ids;
  for (int s = 0; s < kStrips; ++s) ids.push_back(std::string("S").append(std::to_string(s)));
  const KobuCanvas canvas = MakeBenchCanvas(archive, kViewWidth, kViewHeight, kWorkspace, kWorkspace);
  // Used for the initial scene and for Create in the measured frames. The index it stores in the
  // sprite is what later changes and the kill refer to.
  auto create = [&](Sprite& s) {
    TObjectInfo info{};
    info.Flags = ofObject, info.X = s.X, info.Y = s.Y, info.Width = kSprite, info.Height = kSprite;
    info.ImageId = ids[s.Strip].c_str(), info.Layer = s.Layer, info.Frame = s.Frame;
    s.Index = Kobu_ObjectCreate(canvas, &info);
  };
  for (Sprite& s : scene.Sprites()) create(s);
  // The initial scene is drawn before the counters are read and the clock starts.
  Kobu_Update();
  Kobu_Update();
  const TVideoForm& form = *FindCanvas(canvas);
  const uint64_t pixelsBefore = PixelsMoved(form);
  int operations = 0;
  const auto start = Clock::now();
  for (int f = 0; f < frames; ++f) {
    operations += scene.Step([&](int i, SceneChanges::Change change) {
      if (i < 0) {
        Kobu_WorkspaceSetOffset(canvas, scene.OffsetX(), scene.OffsetY());
        return;
      }
      Sprite& s = scene.Sprites()[i];
      switch (change) {
        case SceneChanges::Change::Frame:
          Kobu_ObjectChange(canvas, s.Index, ocFrame, s.Frame);
          break;
        case SceneChanges::Change::Move:
          // X goes into the high 16 bits and Y into the low 16: X = 100, Y = 50 gives 100 * 65536
          // + 50 = 6553650. Neither may be negative or exceed 16 bits, which the clamp in Step
          // guarantees.
          Kobu_ObjectChange(canvas, s.Index, ocMove,
                            static_cast<intptr_t>((uint32_t(s.X) << 16) | uint32_t(s.Y)));
          break;
        case SceneChanges::Change::Kill:
          Kobu_ObjectKill(canvas, s.Index);
          break;
        case SceneChanges::Change::Create:
          create(s);
          break;
      }
    });
    Kobu_Update();
  }
  const double ms = Milliseconds(Clock::now() - start);
  // Read before Kobu_CanvasKill, since form refers to that canvas.
  const uint64_t pixels = PixelsMoved(form) - pixelsBefore;
  Kobu_CanvasKill(canvas);
  // With 20 ms for 40 frames and 400 operations this gives 0.5 ms a frame and 50 us an operation.
  // The max avoids a division by zero when no sprite was picked in the whole run.
  return {ms / frames, 1000.0 * ms / std::max(1, operations), static_cast<double>(pixels) / frames};
}

// The plain recomposition: the whole view from scratch every frame with the same primitives.
class Recomposition {
 public:
  // The tiled background is prepared once here, outside the measured time, so a frame pays only
  // for copying the visible part of it.
  Recomposition() : view_(kViewWidth, kViewHeight), window_(kViewWidth, kViewHeight) {
    TBitmap2 tile("TILE");
    Bitmap picture(64, 64);
    tile.Draw(picture.Bounds(), picture.Canvas(), picture.Bounds());
    background_ = Bitmap(kWorkspace, kWorkspace);
    for (int32_t y = 0; y < kWorkspace; y += 64) {
      for (int32_t x = 0; x < kWorkspace; x += 64) background_.Canvas().Draw(x, y, picture);
    }
    for (int s = 0; s < kStrips; ++s)
      strips_.push_back(std::make_unique<TBitmap2>(std::string("S").append(std::to_string(s))));
  }

  // Returns the pixels written: the background copy, the visible part of each drawn sprite and the
  // copy to the window. The two full copies alone make 2 * 921600 = 1843200.
  uint64_t ComposeFrame(std::vector<Sprite>& sprites, int32_t offsetX, int32_t offsetY) {
    uint64_t pixels = 0;
    const Rect visible{offsetX, offsetY, offsetX + kViewWidth, offsetY + kViewHeight};
    view_.Canvas().CopyRect(view_.Bounds(), background_, visible);
    pixels += static_cast<uint64_t>(kViewWidth) * kViewHeight;
    // Keeps its capacity, so later frames of the same scene need no new memory for the list.
    order_.clear();
    for (Sprite& s : sprites) order_.push_back(&s);
    // Lower layers first, then smaller Y, then the newer stamp. Of two sprites with equal layer
    // and Y and the stamps 9 and 4, the one with 9 is drawn first and the one with 4 covers it.
    std::sort(order_.begin(), order_.end(), [](const Sprite* a, const Sprite* b) {
      if (a->Layer != b->Layer) return a->Layer < b->Layer;
      if (a->Y != b->Y) return a->Y < b->Y;
      return a->Inserted > b->Inserted;
    });
    sprite_.SetSize(kSprite, kSprite);
    for (const Sprite* s : order_) {
      const Rect box{s->X, s->Y, s->X + kSprite, s->Y + kSprite};
      if (Intersection(box, visible).IsEmpty()) continue;
      // One picture serves all sprites, so the transparency set for the previous one is switched
      // off before the next frame is drawn into it.
      sprite_.SetTransparent(false);
      strips_[s->Strip]->Draw(sprite_.Bounds(), sprite_.Canvas(),
                              Rect{s->Frame * kSprite, 0, (s->Frame + 1) * kSprite, kSprite});
      // The lower left corner lies outside the circle (16 * 16 + 15 * 15 = 481, not below 225), so
      // this pixel holds the key colour.
      sprite_.SetTransparentColour(sprite_.GetPixel(0, kSprite - 1));
      sprite_.SetTransparent(true);
      view_.Canvas().Draw(s->X - offsetX, s->Y - offsetY, sprite_);
      // Counts the clipped box: a sprite reaching 10 pixels past the left edge adds 22 * 32 = 704.
      pixels += AreaOf(Intersection(box, visible));
    }
    window_.Canvas().CopyRect(window_.Bounds(), view_, view_.Bounds());
    pixels += static_cast<uint64_t>(kViewWidth) * kViewHeight;
    return pixels;
  }

 private:
  static uint64_t AreaOf(const Rect& r) { return static_cast<uint64_t>(r.Width()) * r.Height(); }

  Bitmap background_, view_, window_, sprite_;
  std::vector<std::unique_ptr<TBitmap2>> strips_;
  // Points into the caller's vector and is rebuilt on each call, so it must not be used once that
  // vector has changed.
  std::vector<const Sprite*> order_;
};

Figures RunRecomposition(int n, Scenario scenario, int frames) {
  SceneChanges scene(n, scenario, 7);
  Recomposition recomposition;
  // One composition before the clock starts, as the engine side also draws its scene beforehand.
  recomposition.ComposeFrame(scene.Sprites(), 0, 0);
  uint64_t pixels = 0;
  int operations = 0;
  const auto start = Clock::now();
  for (int f = 0; f < frames; ++f) {
    // The callback is empty because Step itself updates the sprites and the offset, which
    // ComposeFrame then reads.
    operations += scene.Step([](int, SceneChanges::Change) {});
    pixels += recomposition.ComposeFrame(scene.Sprites(), scene.OffsetX(), scene.OffsetY());
  }
  const double ms = Milliseconds(Clock::now() - start);
  return {ms / frames, 1000.0 * ms / std::max(1, operations), static_cast<double>(pixels) / frames};
}

// The last two columns are engine divided by plain: 2 ms against 8 ms prints 0.25, and below 1 the
// engine is cheaper. The column widths must match the two heading lines in main.
void PrintRow(Scenario scenario, int n, const Figures& engine, const Figures& plain) {
  std::printf("%-26s %6d | %9.3f %9.3f %10.0f | %9.3f %9.3f %10.0f | %7.2f %7.2f\n", NameOf(scenario), n,
              engine.MsPerFrame, engine.UsPerOperation, engine.PixelsPerFrame, plain.MsPerFrame,
              plain.UsPerOperation, plain.PixelsPerFrame, engine.MsPerFrame / plain.MsPerFrame,
              engine.PixelsPerFrame / plain.PixelsPerFrame);
}

}  // namespace
}  // namespace kobu::bench

int main(int argc, char** argv) {
  using namespace kobu::bench;
  std::vector<int> sizes;
  std::vector<Scenario> scenarios;
  // 0 means that no -f was given, and the count is then chosen by N.
  int frameCount = 0;
  // A name or number it does not know is refused: running every case instead, or one object,
  // would print a table of something else than was asked for.
  const auto usage = [](const std::string& wrong) {
    std::fprintf(
        stderr,
        "kobu-bench: %s\nusage: kobu-bench [-s frames|move|tenth|scroll|create] [-f frames] [N ...]\n",
        wrong.c_str());
    return 2;
  };
  // Gives 0 for text that is not a plain number, which callers treat as refused, while "0" itself
  // becomes 1. Nine digits at most keep the value within an int.
  const auto number = [](const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
                   std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })
               ? std::max(1, std::atoi(text.c_str()))
               : 0;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-s" || arg == "-f") {
      if (i + 1 >= argc) return usage(arg + " wants a value");
      const std::string value = argv[++i];
      if (arg == "-f") {
        frameCount = number(value);
        if (frameCount == 0) return usage("-f wants a number of frames, not '" + value + "'");
        continue;
      }
      // The two arrays run in parallel: the position of the name in the second selects the
      // scenario in the first.
      const Scenario known[] = {Scenario::NewFrames, Scenario::AllMove, Scenario::TenthMove, Scenario::Scroll,
                                Scenario::CreateKill};
      const char* names[] = {"frames", "move", "tenth", "scroll", "create"};
      const auto at = std::find(std::begin(names), std::end(names), value);
      if (at == std::end(names)) return usage("no scenario is called '" + value + "'");
      scenarios.push_back(known[at - std::begin(names)]);
    } else if (const int n = number(arg); n > 0) {
      sizes.push_back(n);
    } else {
      return usage("unknown argument '" + arg + "'");
    }
  }
  if (sizes.empty()) sizes = {100, 1000, 10000};
  if (scenarios.empty()) {
    scenarios = {Scenario::NewFrames, Scenario::AllMove, Scenario::TenthMove, Scenario::Scroll,
                 Scenario::CreateKill};
  }
  KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS);
  Kobu_Initialize();
  const std::string archive = WriteArchive();
  std::printf("%-26s %6s | %-31s | %-31s | %s\n", "", "", "engine (incremental)", "plain recomposition",
              "engine / plain");
  std::printf("%-26s %6s | %9s %9s %10s | %9s %9s %10s | %7s %7s\n", "scenario", "N", "ms/frame", "us/op",
              "px/frame", "ms/frame", "us/op", "px/frame", "time", "pixels");
  for (const int n : sizes) {
    const int frames = frameCount > 0 ? frameCount : n >= 10000 ? 10 : 40;
    for (const Scenario s : scenarios) {
      const Figures engine = RunEngine(archive, n, s, frames);
      const Figures plain = RunRecomposition(n, s, frames);
      PrintRow(s, n, engine, plain);
      // Shows each finished row at once, even when the output goes to a pipe or a file.
      std::fflush(stdout);
    }
  }
  return 0;
}
