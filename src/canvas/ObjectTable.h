// The scene objects of one canvas: rows indexed by object index (1 upwards), the 17 layers
// that give the drawing order, and the overlap lists that tell which objects are redrawn
// together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "imagestore/bkbitmap2.h"
#include "platform/Geometry.h"

namespace kobu {

constexpr int32_t kLayerCount = 17;

// Rectangles by the 32 x 32 cells of the plane they cover, the cells hashed into a fixed
// number of buckets, so that finding what may meet a rectangle costs what lies near it rather
// than everything. A query may name an id more than once and may name ids that do not meet
// the rectangle; callers test the rectangles themselves. A rectangle over very many cells is
// kept in a list that every query names.
class SpatialHash {
 public:
  void Insert(int32_t id, const Rect& r);
  void Remove(int32_t id, const Rect& r);  // r as it was inserted
  void Clear();

  // Calls visit(id) for every id that may meet r. False (and no call) when r covers too many
  // cells to be worth it: the caller then looks at every rectangle.
  template <typename Visit>
  bool Query(const Rect& r, Visit&& visit) const {
    Cells c;
    if (!CellsOf(r, c)) return false;
    for (int32_t id : large_) visit(id);
    for (int32_t cy = c.Top; cy <= c.Bottom; ++cy) {
      for (int32_t cx = c.Left; cx <= c.Right; ++cx) {
        for (int32_t k = heads_[Bucket(cx, cy)]; k >= 0; k = nodes_[k].Next) visit(nodes_[k].Id);
      }
    }
    return true;
  }

 private:
  static constexpr int kCellShift = 5;
  static constexpr uint32_t kBucketCount = 16384;
  static constexpr int64_t kMostCells = 1024;
  struct Cells {
    int32_t Left, Top, Right, Bottom;
  };
  static bool CellsOf(const Rect& r, Cells& c);
  static uint32_t Bucket(int32_t cx, int32_t cy) {
    return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u) &
           (kBucketCount - 1);
  }

  // Each bucket is a chain of nodes from one pool, so that objects moving from cell to cell
  // take and give back nodes rather than growing lists of their own.
  struct Node {
    int32_t Id;
    int32_t Next;  // the next node of the chain, -1 at its end
  };
  std::vector<int32_t> heads_ = std::vector<int32_t>(kBucketCount, -1);
  std::vector<Node> nodes_;
  int32_t free_ = -1;  // chain of unused nodes
  std::vector<int32_t> large_;
  std::vector<uint32_t> used_;  // buckets that may hold entries, for Clear
  std::vector<bool> listed_ = std::vector<bool>(kBucketCount);
};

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
  int64_t LayerKey = 0;        // the Y + Baseline the object is sorted under in its layer
  uint64_t LayerStamp = 0;     // when it was put in its layer
  int32_t ListedDirtyIn = -1;  // the layer whose DirtyObjects lists it, or -1
  Rect IndexedBox;             // the box the object is filed under in ObjectTable::Boxes
  uint64_t Serial = 0;         // which object holds the row, so a reused index can be told apart
};

// One object's place in its layer: ascending Y + Baseline; among equal keys the one inserted
// last comes first.
struct LayerEntry {
  int64_t Key = 0;
  uint64_t Stamp = 0;  // when it was inserted
  int32_t Object = 0;
};

struct LayerOrder {
  bool operator()(const LayerEntry& a, const LayerEntry& b) const {
    return a.Key != b.Key ? a.Key < b.Key : a.Stamp > b.Stamp;
  }
};

// The objects of one layer in drawing order, walked as object indexes. A tree, so that a move
// re-sorts its object without shifting the others.
class LayerList {
 public:
  using Entries = std::set<LayerEntry, LayerOrder>;
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;
    Iterator() = default;
    explicit Iterator(Entries::const_iterator at) : at_(at) {}
    int32_t operator*() const { return at_->Object; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Entries::const_iterator at_;
  };
  Iterator begin() const { return Iterator(entries_.begin()); }
  Iterator end() const { return Iterator(entries_.end()); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void Insert(const LayerEntry& e) { entries_.insert(e); }
  bool Erase(const LayerEntry& e) { return entries_.erase(e) != 0; }
  // Gives the entry a new place without giving its node back (no allocation). False when
  // the entry is not there.
  bool Move(const LayerEntry& from, const LayerEntry& to) {
    auto node = entries_.extract(from);
    if (node.empty()) return false;
    node.value() = to;
    entries_.insert(std::move(node));
    return true;
  }

 private:
  Entries entries_;
};

struct TLayerRow {
  LayerList Objects;  // drawing order
  // Objects marked dirty on this layer since it was last drawn, in no order; an entry counts
  // only while its object's ListedDirtyIn names this layer.
  std::vector<int32_t> DirtyObjects;
  bool Dirty = false;  // clear whenever Objects is empty
};

struct ObjectTable {
  std::vector<TObjectRow> Rows = std::vector<TObjectRow>(1);  // Rows[0] is never used
  int32_t HighestObject = 0;
  std::array<TLayerRow, kLayerCount> Layers;
  uint64_t NextSerial = 1;
  uint64_t NextLayerStamp = 1;
  // The free rows at or below ObjectCapacity, lowest on top.
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> FreeRows;
  SpatialHash Boxes;           // the live objects by their boxes
  std::vector<uint32_t> Seen;  // per row: the query that last named it
  uint32_t SeenQuery = 0;

  // The live objects whose boxes meet r, in ascending order.
  std::vector<int32_t> ObjectsMeeting(const Rect& r, int32_t except = 0);
  void ObjectsMeeting(const Rect& r, int32_t except, std::vector<int32_t>& found);  // into found

  // Debug builds check the table after each change of an object and throw when it is wrong:
  // CheckObject, that n's overlap list names exactly the live objects sharing a pixel with it,
  // each once, that the lists naming n are those of its list, and that n sits once in its
  // layer, which is in drawing order; CheckGone, that nothing names n any more and that
  // HighestObject names the highest live row. Release builds check nothing.
  void CheckObject(int32_t n) const;
  void CheckGone(int32_t n) const;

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
