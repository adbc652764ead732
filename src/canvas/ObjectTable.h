// The scene objects of one canvas: rows indexed by object index (1 upwards), the 17 layers
// that give the drawing order, and the overlap lists that tell which objects are redrawn
// together.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagestore/bkbitmap2.h"
#include "platform/Geometry.h"

namespace kobu {

constexpr int32_t kLayerCount = 17;

struct TObjectRow {
  bool InUse = false;
  bool Dirty = false;  // to be drawn by the next objects pass; also "already restored"
  uint32_t Flags = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Layer = 0;
  int32_t Baseline = 0;
  int32_t Frame = 0;
  uint8_t Clickable = 0;
  std::unique_ptr<TBitmap2> Picture;
  std::vector<int32_t> Overlaps;  // OverlapCount is Overlaps.size()
  uint32_t HintShownAt = 0;       // on a hint popup's own object: when the hint was made
  int32_t HintPopup = 0;
  std::string HintText;
  int32_t MarkerPopup = 0;
  // The picture of a popup, hint, marker or the floating text: the host's object exports
  // leave such rows alone.
  bool EngineOwned = false;
  int64_t LayerKey = 0;  // the Y + Baseline the object is sorted under in its layer
  uint64_t Serial = 0;   // which object holds the row, so a reused index can be told apart
};

struct TLayerRow {
  std::vector<int32_t> Objects;  // drawing order: ascending Y + Baseline, equal keys newest first
  bool Dirty = false;            // clear whenever Objects is empty
};

struct ObjectTable {
  std::vector<TObjectRow> Rows = std::vector<TObjectRow>(1);  // Rows[0] is never used
  int32_t HighestObject = 0;
  std::array<TLayerRow, kLayerCount> Layers;
  uint64_t NextSerial = 1;
  int32_t FreeHint = 1;  // no row below it is free

  int32_t ObjectCapacity() const { return static_cast<int32_t>(Rows.size()) - 1; }
  bool IsLive(int32_t n) const { return n >= 1 && n <= HighestObject && Rows[n].InUse; }
  TObjectRow& Row(int32_t n) { return Rows[n]; }
  const TObjectRow& Row(int32_t n) const { return Rows[n]; }
};

// The pixels an object covers in the workspace: (X, Y, X + Width, Y + Height), right and
// bottom exclusive; empty for a negative size. Creation and moves make sure the sums fit.
inline Rect ObjectBox(const TObjectRow& row) {
  return {row.X, row.Y, row.X + row.Width, row.Y + row.Height};
}

// Objects overlap when they share at least one pixel; objects that only touch do not.
inline bool BoxesOverlap(const Rect& a, const Rect& b) {
  Rect shared;
  return IntersectRect(shared, a, b);
}

}  // namespace kobu
