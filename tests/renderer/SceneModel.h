// A plain model of what a canvas window must show, composed from scratch for every pixel:
// the frame picture, and inside the view (clipped to the view outline) the workspace seen at
// the offset: the background tiles, the stamps, then the objects layer by layer in drawing
// order with the key colour of each frame. It knows nothing of the engine's buffers or damage
// bookkeeping; the tests compare the engine's window with it after every frame.
//
// Also the canvas records and object records the tests hand to the engine, with the texts
// they point to kept alive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "fixture/CanvasFixture.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu::model {

constexpr uint32_t kModelBlack = 0x000000;

struct ModelPolygon {
  std::vector<TKobuPoint> Points;
};

// Inside the polygon by the even-odd rule, tested at the pixel's centre.
inline bool PixelInPolygon(const ModelPolygon& polygon, int32_t x, int32_t y) {
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  const size_t count = polygon.Points.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const TKobuPoint& a = polygon.Points[i];
    const TKobuPoint& b = polygon.Points[j];
    if ((a.Y > py) == (b.Y > py)) continue;
    const double crossX = a.X + (py - a.Y) * (b.X - a.X) / static_cast<double>(b.Y - a.Y);
    if (px < crossX) inside = !inside;
  }
  return inside;
}

struct ModelObject {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Picture;
  int32_t Layer = 10;
  int32_t Baseline = 0;
  int32_t Frame = 0;
  uint64_t Inserted = 0;  // when it last went into its layer's list
};

struct ModelStamp {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Picture;
};

// The geometry and pictures of a canvas, and a properties record that sets them all.
struct CanvasSetup {
  std::string Archive;
  std::string Frame;
  std::string Background;
  int32_t Width = 96, Height = 72;
  int32_t ViewLeft = 8, ViewTop = 6, ViewWidth = 64, ViewHeight = 48;
  bool Tile = true;
  int32_t WorkspaceWidth = 160, WorkspaceHeight = 120;
  std::vector<ModelPolygon> Outline;  // window coordinates; none: the whole view

  TCanvasProperties Record() {
    refs_.clear();
    for (const ModelPolygon& p : Outline) {
      refs_.push_back(TPolygonRef{static_cast<int32_t>(p.Points.size()), p.Points.data()});
    }
    TCanvasProperties r{};
    r.Flags = cpArchive | cpPosition | cpSize | cpViewOrigin | cpViewSize | cpFramePicture |
              cpBackgroundPicture | cpWorkspaceSize | cpRebuild | (Tile ? cpTile : 0) |
              (Outline.empty() ? 0 : cpViewPolygons);
    r.ArchivePath = Archive.c_str();
    r.FrameImageId = Frame.c_str();
    r.BackgroundImageId = Background.c_str();
    r.Width = Width;
    r.Height = Height;
    r.ViewLeft = ViewLeft;
    r.ViewTop = ViewTop;
    r.ViewWidth = ViewWidth;
    r.ViewHeight = ViewHeight;
    r.WorkspaceWidth = WorkspaceWidth;
    r.WorkspaceHeight = WorkspaceHeight;
    r.ViewPolygonCount = static_cast<int32_t>(refs_.size());
    r.ViewPolygons = refs_.empty() ? nullptr : refs_.data();
    return r;
  }

 private:
  std::vector<TPolygonRef> refs_;
};

inline TObjectInfo ObjectRecord(const char* picture, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t layer = 10, int32_t baseline = 0, int32_t frame = 0) {
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = x;
  info.Y = y;
  info.Width = width;
  info.Height = height;
  info.ImageId = picture;
  info.Layer = layer;
  info.Baseline = baseline;
  info.Frame = frame;
  return info;
}

inline intptr_t Packed(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y));
}

class SceneModel {
 public:
  SceneModel(const TestArchive& archive, const CanvasSetup& setup) : archive_(archive), setup_(setup) {
    if (!setup_.Tile) {
      const TestRect r = archive_.RectOf(setup_.Background);
      setup_.WorkspaceWidth = r.Right - r.Left;
      setup_.WorkspaceHeight = r.Bottom - r.Top;
    }
  }

  // The engine's own corrections: layers outside 0..16 go to 10, baseline 0 means the height.
  void Create(int32_t index, const std::string& picture, int32_t x, int32_t y, int32_t width, int32_t height,
              int32_t layer = 10, int32_t baseline = 0, int32_t frame = 0) {
    ModelObject o;
    o.X = x, o.Y = y, o.Width = width, o.Height = height, o.Picture = picture;
    o.Layer = (layer < 0 || layer > 16) ? 10 : layer;
    o.Baseline = baseline == 0 ? height : baseline;
    o.Frame = frame;
    o.Inserted = ++clock_;
    objects_[index] = o;
  }
  void Kill(int32_t index) { objects_.erase(index); }
  void SetFrame(int32_t index, int32_t frame) { objects_.at(index).Frame = frame; }
  void Move(int32_t index, int32_t x, int32_t y) {
    ModelObject& o = objects_.at(index);
    o.X = x, o.Y = y, o.Inserted = ++clock_;
  }
  void SetLayer(int32_t index, int32_t layer) {
    ModelObject& o = objects_.at(index);
    o.Layer = (layer < 0 || layer > 16) ? 10 : layer;
    o.Inserted = ++clock_;
  }
  void Stamp(const std::string& picture, int32_t x, int32_t y, int32_t width, int32_t height) {
    stamps_.push_back(ModelStamp{x, y, width, height, picture});
  }
  void Rebuild() { stamps_.clear(); }
  void SetFramePicture(const std::string& picture) { setup_.Frame = picture; }
  // The window, view, outline, workspace and background of a properties call; a workspace
  // without tiling keeps the picture's size.
  void Reconfigure(const CanvasSetup& setup) {
    const CanvasSetup kept = setup_;
    setup_ = setup;
    setup_.Archive = kept.Archive;
    setup_.Tile = kept.Tile;
    if (!setup_.Tile)
      setup_.WorkspaceWidth = kept.WorkspaceWidth, setup_.WorkspaceHeight = kept.WorkspaceHeight;
  }
  void Scroll(int32_t x, int32_t y) { offsetX_ = x, offsetY_ = y; }

  bool Has(int32_t index) const { return objects_.count(index) != 0; }
  const std::map<int32_t, ModelObject>& Objects() const { return objects_; }
  const CanvasSetup& Setup() const { return setup_; }

  // Drawing order: layer 0 to 16; within a layer ascending Y + Baseline, and among equal keys
  // the object that went into the list last comes first (is drawn below).
  std::vector<const ModelObject*> DrawingOrder() const {
    std::vector<const ModelObject*> order;
    for (const auto& [index, o] : objects_) order.push_back(&o);
    std::sort(order.begin(), order.end(), [](const ModelObject* a, const ModelObject* b) {
      if (a->Layer != b->Layer) return a->Layer < b->Layer;
      const int64_t ka = int64_t{a->Y} + a->Baseline, kb = int64_t{b->Y} + b->Baseline;
      if (ka != kb) return ka < kb;
      return a->Inserted > b->Inserted;
    });
    return order;
  }

  WindowPixels Compose() const {
    WindowPixels w;
    w.Width = setup_.Width;
    w.Height = setup_.Height;
    w.Colours.resize(static_cast<size_t>(w.Width) * w.Height);
    const auto order = DrawingOrder();
    for (int32_t y = 0; y < w.Height; ++y) {
      for (int32_t x = 0; x < w.Width; ++x) {
        w.Colours[static_cast<size_t>(y) * w.Width + x] =
            InView(x, y) ? Workspace(x - setup_.ViewLeft + offsetX_, y - setup_.ViewTop + offsetY_, order)
                         : PictureColour(setup_.Frame, x, y);
      }
    }
    return w;
  }

  // The colour of workspace point (x, y) with every object on it.
  uint32_t Workspace(int32_t x, int32_t y, const std::vector<const ModelObject*>& order) const {
    if (x < 0 || y < 0 || x >= setup_.WorkspaceWidth || y >= setup_.WorkspaceHeight) return kModelBlack;
    uint32_t colour = Background(x, y);
    for (const ModelObject* o : order) {
      if (x < o->X || y < o->Y || x >= int64_t{o->X} + o->Width || y >= int64_t{o->Y} + o->Height) continue;
      const int32_t frameLeft = o->Frame * o->Width;
      const uint32_t key = PictureColour(o->Picture, frameLeft, o->Height - 1);
      const uint32_t pixel = PictureColour(o->Picture, frameLeft + x - o->X, y - o->Y);
      if (pixel != key) colour = pixel;
    }
    return colour;
  }

  uint32_t Background(int32_t x, int32_t y) const {
    const TestRect tile = archive_.RectOf(setup_.Background);
    const int32_t tw = tile.Right - tile.Left, th = tile.Bottom - tile.Top;
    uint32_t colour = setup_.Tile ? PictureColour(setup_.Background, x % tw, y % th)
                                  : PictureColour(setup_.Background, x, y);
    for (const ModelStamp& s : stamps_) {
      if (x < s.X || y < s.Y || x >= s.X + s.Width || y >= s.Y + s.Height) continue;
      const uint32_t pixel = PictureColour(s.Picture, x - s.X, y - s.Y);
      if (pixel != PictureColour(s.Picture, 0, s.Height - 1)) colour = pixel;
    }
    return colour;
  }

  // A picture's pixel by its own coordinates; past its edges lies the rest of the atlas, black
  // beyond the atlas.
  uint32_t PictureColour(const std::string& picture, int32_t x, int32_t y) const {
    const TestRect r = archive_.RectOf(picture);
    return archive_.AtlasColour(r.Left + x, r.Top + y);
  }

  bool InView(int32_t x, int32_t y) const {
    if (x < setup_.ViewLeft || y < setup_.ViewTop || x >= setup_.ViewLeft + setup_.ViewWidth ||
        y >= setup_.ViewTop + setup_.ViewHeight)
      return false;
    if (setup_.Outline.empty()) return true;
    return std::any_of(setup_.Outline.begin(), setup_.Outline.end(),
                       [&](const ModelPolygon& p) { return PixelInPolygon(p, x, y); });
  }

 private:
  const TestArchive& archive_;
  CanvasSetup setup_;
  std::map<int32_t, ModelObject> objects_;
  std::vector<ModelStamp> stamps_;
  int32_t offsetX_ = 0, offsetY_ = 0;
  uint64_t clock_ = 0;
};

// The two pictures are equal; otherwise the first differing pixels and how many differ.
inline ::testing::AssertionResult SamePixels(const WindowPixels& actual, const WindowPixels& expected) {
  if (actual.Width != expected.Width || actual.Height != expected.Height) {
    return ::testing::AssertionFailure() << "window is " << actual.Width << "x" << actual.Height
                                         << ", expected " << expected.Width << "x" << expected.Height;
  }
  std::ostringstream out;
  int differing = 0;
  for (int32_t y = 0; y < expected.Height; ++y) {
    for (int32_t x = 0; x < expected.Width; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      if (differing++ < 8) {
        out << " (" << x << "," << y << ") is " << std::hex << actual.At(x, y) << " not " << expected.At(x, y)
            << std::dec << ";";
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ:" << out.str();
}

}  // namespace kobu::model
