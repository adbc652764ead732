// The scene objects of one canvas: rows indexed by object index (1 upwards), the 17 layers
// that give the drawing order, and the overlap lists that tell which objects are redrawn
// together.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imagestore/bkbitmap2.h"
#include "platform/Geometry.h"
#include "platform/LargeBuffer.h"

namespace kobu {

constexpr int32_t kLayerCount = 17;

// Objects overlap when they share at least one pixel; objects that only touch do not, and an
// empty box meets nothing. All eight tests are made, with no early way out: which boxes meet
// follows no pattern, and the branches would often be mispredicted.
inline bool BoxesOverlap(const Rect& a, const Rect& b) {
  return (a.Left < b.Right) & (b.Left < a.Right) & (a.Top < b.Bottom) & (b.Top < a.Bottom) & (a.Left < a.Right) &
         (b.Left < b.Right) & (a.Top < a.Bottom) & (b.Top < b.Bottom);
}

// Rectangles by the 32 x 32 cells of the plane they cover, the cells hashed into a fixed
// number of buckets, so that finding what may meet a rectangle costs what lies near it rather
// than everything. A query may name an id more than once and may name ids that do not meet
// the rectangle; callers test the rectangles themselves. A rectangle over very many cells is
// kept in a list that every query names.
class SpatialHash {
 public:
  void Insert(int32_t id, const Rect& r);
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

  // Each bucket is a chain of nodes from one pool, which Clear empties and keeps the memory of.
  struct Node {
    int32_t Id;
    int32_t Next;  // the next node of the chain, -1 at its end
  };
  std::vector<int32_t> heads_ = std::vector<int32_t>(kBucketCount, -1);
  std::vector<Node> nodes_;
  std::vector<int32_t> large_;
  std::vector<uint32_t> used_;  // buckets that may hold entries, for Clear
  std::vector<bool> listed_ = std::vector<bool>(kBucketCount);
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

// The objects of one layer in drawing order, walked as object indexes. The entries lie in
// sorted runs of at most kMostInRun, and the first entry of every run is kept again in one
// small array: finding a place reads that array and one run, a move within a run shifts only
// the entries it passes, and the runs keep their memory as they fill and empty.
class LayerList {
 public:
  using Run = std::vector<LayerEntry>;
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;
    Iterator() = default;
    Iterator(const std::vector<Run>* runs, size_t run, size_t at) : runs_(runs), run_(run), at_(at) {}
    int32_t operator*() const { return (*runs_)[run_][at_].Object; }
    size_t RunIndex() const { return run_; }  // the run of the entry it is at
    Iterator& operator++() {
      if (++at_ == (*runs_)[run_].size()) ++run_, at_ = 0;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return run_ == other.run_ && at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    const std::vector<Run>* runs_ = nullptr;
    size_t run_ = 0, at_ = 0;
  };
  Iterator begin() const { return Iterator(&runs_, 0, 0); }
  Iterator end() const { return Iterator(&runs_, runs_.size(), 0); }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // Puts e in its place; on failure (memory) nothing changes. Returns the run it went into:
  // a guess where to look for it next (runs come and go, so it may be wrong by then).
  size_t Insert(const LayerEntry& e);
  // False when e is not there. Allocates nothing.
  bool Erase(const LayerEntry& e);
  // Gives the entry from the value to and its place in the order; false (and no change) when
  // from is not there. On failure (memory) nothing changes. guess is the run from may be in;
  // it becomes the run to went into.
  bool Move(const LayerEntry& from, const LayerEntry& to, size_t& guess);
  // Asks for run k and its first entries, where a move will look for an entry guessed there:
  // in a large scene they have left the cache, and a search would wait for them one by one.
  void PrefetchRun(size_t k) const;
  // Whether the runs hold what they should: each sorted, none empty, in order one after the
  // other, their first entries kept again and counted right (for the debug checks).
  bool Sound() const;

 private:
  static constexpr size_t kMostInRun = 64;
  size_t RunFor(const LayerEntry& e) const;  // the run e belongs in; runs_ is not empty
  // The same, with run guess looked at first.
  size_t RunFor(const LayerEntry& e, size_t guess) const;
  void Prepare(size_t spares);                 // the memory one insertion may need, and spare runs
  size_t InsertPrepared(const LayerEntry& e);  // after Prepare: allocates nothing; the run e is in
  Run TakeSpare();                             // after Prepare: a run with room for kMostInRun + 1
  void GiveBack(Run& run);                     // keeps its memory when there is room for it
  void EraseAt(size_t k, Run::iterator at);
  void RemoveRun(size_t k);

  std::vector<Run> runs_;           // none of them empty
  std::vector<LayerEntry> firsts_;  // runs_[k].front() for every k
  std::vector<Run> spare_;          // emptied runs, with their memory
  size_t count_ = 0;
};

// The live objects by the 32 x 32 cells of the plane their boxes cover, so that finding what
// meets a rectangle costs what lies near it rather than everything. Each cell that holds
// objects keeps their ids and boxes side by side, the first few inside the cell itself, so a
// query reads memory in order instead of looking each box up; the cells are found by their
// position in an open-addressed table. A box over very many cells is kept in a list that
// every query looks at.
//
// A query names each object once without marking what it has seen: an object sits in every
// cell its box covers, and is named only from the first of them (top-left) that the query
// covers too.
class BoxIndex {
 public:
  // Files id under box, or moves it there from the box it is filed under: the cells the box
  // leaves or enters change, the others take the new box. An empty box is filed in no cell.
  // On failure (memory) id stays as it was.
  void File(int32_t id, const Rect& box);
  void Unfile(int32_t id);
  // Asks for the memory BoxOf(id) reads, ahead of the call.
  void Prefetch(int32_t id) const {
    if (id >= 0 && static_cast<size_t>(id) < boxes_.size())
      __builtin_prefetch(&boxes_[static_cast<size_t>(id)]);
  }
  // Asks for the cells a query of r starts from, ahead of the query: all lines of each.
  void PrefetchCells(const Rect& r) const {
    if (r.IsEmpty() || cells_.empty()) return;
    const Cells q = CellsOf(r);
    if (q.Large) return;
    for (int32_t cy = q.Top; cy <= q.Bottom; ++cy) {
      for (int32_t cx = q.Left; cx <= q.Right; ++cx) {
        const char* cell = reinterpret_cast<const char*>(&cells_[HomeSlot(KeyOf(cx, cy))]);
        for (size_t at = 0; at < sizeof(Cell); at += 64) __builtin_prefetch(cell + at);
      }
    }
  }
  // The box id is filed under; empty when it is not filed.
  Rect BoxOf(int32_t id) const {
    return id >= 0 && static_cast<size_t>(id) < boxes_.size() ? boxes_[static_cast<size_t>(id)] : Rect{};
  }

  // Calls visit(id, box) once for every filed id whose box shares a pixel with r, in no order
  // (ascending when r covers too many cells, and every box is looked at instead). visit must
  // not change the index.
  template <typename Visit>
  void Query(const Rect& r, Visit&& visit) const {
    if (r.IsEmpty()) return;
    const Cells q = CellsOf(r);
    if (q.Large) {
      for (size_t id = 0; id < boxes_.size(); ++id)
        if (BoxesOverlap(boxes_[id], r)) visit(static_cast<int32_t>(id), boxes_[id]);
      return;
    }
    for (const int32_t id : large_) {
      const Rect& b = boxes_[static_cast<size_t>(id)];
      if (BoxesOverlap(b, r)) visit(id, b);
    }
    // Copies that the visits cannot change, so that they stay in registers.
    const int32_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    const int32_t firstX = q.Left, firstY = q.Top;
    const auto visitCell = [&](const Cell& cell, int32_t cx, int32_t cy) {
      ForEach(cell, [&](const Entry& e) {
        // All compared, without a branch between them. A filed box is not empty, nor is r:
        // four tests say whether they meet.
        const bool first = static_cast<int>(std::max(e.Box.Left >> kCellShift, firstX) == cx) &
                           static_cast<int>(std::max(e.Box.Top >> kCellShift, firstY) == cy);
        const bool meets =
            (e.Box.Left < right) & (left < e.Box.Right) & (e.Box.Top < bottom) & (top < e.Box.Bottom);
        if (first & meets) visit(e.Id, e.Box);
      });
    };
    // The cells are found a few at a time, and the blocks of their further entries asked for
    // before those cells are walked: the walks then do not wait for the blocks one by one.
    constexpr size_t kAhead = 16;
    std::array<const Cell*, kAhead> found;  // only the first pending are read
    std::array<int32_t, kAhead> foundX, foundY;
    size_t pending = 0;
    const auto walkFound = [&] {
      for (size_t i = 0; i < pending; ++i) visitCell(*found[i], foundX[i], foundY[i]);
      pending = 0;
    };
    for (int32_t cy = q.Top; cy <= q.Bottom; ++cy) {
      for (int32_t cx = q.Left; cx <= q.Right; ++cx) {
        const Cell* cell = Find(KeyOf(cx, cy));
        if (cell == nullptr) continue;
        if (cell->First >= 0) __builtin_prefetch(&blocks_[static_cast<size_t>(cell->First)]);
        found[pending] = cell, foundX[pending] = cx, foundY[pending] = cy;
        if (++pending == kAhead) walkFound();
      }
    }
    walkFound();
  }

 private:
  static constexpr int kCellShift = 5;
  static constexpr int64_t kMostCells = 1024;
  static constexpr int64_t kNoCell = INT64_MIN;
  // A cell of objects their own size holds four or five on average: with eight in the cell,
  // whose lines a move asks for ahead, a query seldom waits for a block after the cell.
  static constexpr int32_t kNearEntries = 8;
  static constexpr int32_t kBlockEntries = 64;
  // The cells a box covers, inclusive; none when Right < Left; Large when too many to file.
  struct Cells {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Large = false;
    bool Holds(int32_t cx, int32_t cy) const {
      return !Large && cx >= Left && cx <= Right && cy >= Top && cy <= Bottom;
    }
  };
  struct Entry {
    Rect Box;
    int32_t Id = 0;
  };
  // Entries past the first few of a cell lie in blocks from one pool, chained per cell: the
  // pool's size follows how many entries all cells hold together, which hardly changes as
  // objects move, so cells filling and emptying take no new memory. A crowded cell holds a
  // few dozen entries: blocks this large keep its chain to one or two blocks, whose links a
  // walk waits for one after the other; the link comes first, on the line the walk reads.
  struct Block {
    int32_t Next = -1;  // the cell's next block, -1 at its end
    std::array<Entry, kBlockEntries> Entries{};
  };
  struct alignas(64) Cell {
    int64_t Key = kNoCell;
    int32_t Count = 0;
    int32_t First = -1;                      // the block of entries kNearEntries on, or -1
    std::array<Entry, kNearEntries> Near{};  // the first entries
  };
  template <typename F>
  void ForEach(const Cell& cell, F&& f) const {
    const int32_t near = std::min(cell.Count, kNearEntries);
    for (int32_t k = 0; k < near; ++k) f(cell.Near[static_cast<size_t>(k)]);
    int32_t rest = cell.Count - near;
    for (int32_t b = cell.First; rest > 0; b = blocks_[static_cast<size_t>(b)].Next) {
      const Block& block = blocks_[static_cast<size_t>(b)];
      const int32_t here = std::min(rest, kBlockEntries);
      for (int32_t k = 0; k < here; ++k) f(block.Entries[static_cast<size_t>(k)]);
      rest -= here;
    }
  }
  Entry& At(Cell& cell, int32_t k);
  int32_t LastBlock(const Cell& cell) const;
  static Cells CellsOf(const Rect& r);
  static int64_t KeyOf(int32_t cx, int32_t cy) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 |
                                static_cast<uint32_t>(cy));
  }
  size_t HomeSlot(int64_t key) const {  // where SlotOf starts looking for key
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15u) >> (64 - slotBits_));
  }
  size_t SlotOf(int64_t key) const;  // where key is, or the free slot where it would go
  const Cell* Find(int64_t key) const {
    if (cells_.empty()) return nullptr;
    const Cell& cell = cells_[SlotOf(key)];
    return cell.Key == key ? &cell : nullptr;
  }
  Cell* Find(int64_t key) { return const_cast<Cell*>(std::as_const(*this).Find(key)); }
  void AddTo(int32_t cx, int32_t cy, const Entry& entry);  // may fail for memory, changing nothing
  Entry* EntryOf(int32_t cx, int32_t cy, int32_t id);
  void RemoveFrom(int32_t cx, int32_t cy, int32_t id);  // allocates nothing
  void AddToCells(const Cells& to, const Cells& except, const Entry& entry);
  // Removes id from the cells of from outside except, and gives it box in those of both.
  void LeaveCells(const Cells& from, const Cells& except, int32_t id, const Rect& box);
  void Regrow();  // a table with room, without the cells that emptied

  LargeVector<Rect> boxes_;  // by id
  LargeVector<Cell> cells_;  // empty, or a power of two of slots, at most half of them keyed
  LargeVector<Block> blocks_;
  int32_t freeBlock_ = -1;  // chain of unused blocks
  int32_t slotBits_ = 0;
  size_t keyedCells_ = 0;
  std::vector<int32_t> large_;
};

// The fields that a move and a restore look at for each neighbour (its overlap list, its box
// and layer) fill the first cache line of the row; rows start on cache lines. Whether a row
// is live and dirty is kept beside the rows (ObjectTable::States).
struct alignas(64) TObjectRow {
  bool InUse = false;     // also in ObjectTable::States
  uint8_t Clickable = 0;
  // The picture of a popup, hint, marker or the floating text: the host's object exports
  // leave such rows alone.
  bool EngineOwned = false;
  uint32_t LayerRun = 0;          // the run of its layer's order it was last seen in: a guess
  std::vector<int32_t> Overlaps;  // OverlapCount is Overlaps.size()
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Layer = 0;
  int32_t ListedDirtyIn = -1;  // the layer whose DirtyObjects lists it, or -1
  int32_t Baseline = 0;
  // A menu's popup index, else 0: menus stack by it over the rest of their layer, so that the
  // menu drawn on top is the one the pointer tracking answers for.
  int32_t StackRank = 0;
  int32_t Frame = 0;
  uint32_t Flags = 0;
  int32_t HintPopup = 0;
  int32_t MarkerPopup = 0;
  uint32_t HintShownAt = 0;  // on a hint popup's own object: when the hint was made
  int64_t LayerKey = 0;      // the Y + Baseline the object is sorted under in its layer
  uint64_t LayerStamp = 0;   // when it was put in its layer
  // Its last restore: its number among the canvas's restores, and the box it restored (on
  // the same cache line as the fields a frame reads).
  uint64_t RestoreNumber = 0;
  Rect RestoredBox;
  std::unique_ptr<TBitmap2> Picture;
  uint64_t Serial = 0;  // which object holds the row, so a reused index can be told apart
  std::string HintText;
};

struct TLayerRow {
  LayerList Objects;  // drawing order
  // Objects marked dirty on this layer since it was last drawn, in no order; an entry counts
  // only while its object's ListedDirtyIn names this layer.
  std::vector<int32_t> DirtyObjects;
  bool Dirty = false;  // clear whenever Objects is empty
};

// The line an object is sorted under in its layer: Y + Baseline, or above every such line by
// its stack rank.
inline int64_t OrderingKey(const TObjectRow& row) {
  constexpr int64_t kStackedKeys = int64_t{1} << 40;  // beyond any Y + Baseline
  return row.StackRank != 0 ? kStackedKeys + row.StackRank : int64_t{row.Y} + row.Baseline;
}

struct ObjectTable {
  LargeVector<TObjectRow> Rows = LargeVector<TObjectRow>(1);  // Rows[0] is never used
  int32_t HighestObject = 0;
  std::array<TLayerRow, kLayerCount> Layers;
  uint64_t NextSerial = 1;
  uint64_t NextLayerStamp = 1;
  // The free rows at or below ObjectCapacity, lowest on top.
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> FreeRows;
  BoxIndex Boxes;  // the live objects by their boxes
  // Working space of BuildOverlaps: the objects meeting the new box, in ascending order, those
  // of them that did not meet the old box, and both in one.
  std::vector<int32_t> Meeting, Entering;
  std::vector<uint64_t> Found;
  // By row: the round of BuildOverlaps in which the object was found meeting both the old box
  // and the new one, so that telling whether a neighbour stays is one look.
  std::vector<uint64_t> StayRounds = std::vector<uint64_t>(1);
  uint64_t StayRound = 0;

  // The live objects whose boxes meet r, in ascending order.
  std::vector<int32_t> ObjectsMeeting(const Rect& r, int32_t except = 0);
  void ObjectsMeeting(const Rect& r, int32_t except, std::vector<int32_t>& found);  // into found

  // Asks for the rows of n's neighbours and the ends of their lists all at once, before a
  // change walks them one by one: they lie far apart, and the waits for memory then overlap.
  void PrefetchNeighbours(int32_t n) const;

  // Debug builds check the table after each change of an object and throw when it is wrong:
  // CheckObject, that n's overlap list names exactly the live objects sharing a pixel with it,
  // each once, that the lists naming n are those of its list, and that n sits once in its
  // layer, which is in drawing order; CheckGone, that nothing names n any more and that
  // HighestObject names the highest live row. Release builds check nothing.
  void CheckObject(int32_t n) const;
  void CheckGone(int32_t n) const;

  // Beside the rows, a byte each: whether the row is live and whether its object is dirty (to
  // be drawn by the next objects pass; also "already restored"). Spreading damage and the
  // objects pass test thousands of them a frame, and the rows lie far apart. While damage
  // spreads, kQueued marks the objects waiting in its queue.
  static constexpr uint8_t kLive = 1, kDirty = 2, kQueued = 4;
  std::vector<uint8_t> States = std::vector<uint8_t>(1);
  int32_t LiveObjects = 0, DirtyObjects = 0;  // live rows; those of them dirty
  bool IsDirty(int32_t n) const { return (States[n] & kDirty) != 0; }
  void SetDirty(int32_t n, bool dirty) {
    uint8_t& state = States[n];
    if (((state & kDirty) != 0) == dirty) return;
    state ^= kDirty;
    if (state & kLive) DirtyObjects += dirty ? 1 : -1;
  }
  bool AllDirty() const { return DirtyObjects == LiveObjects; }

  int32_t ObjectCapacity() const { return static_cast<int32_t>(Rows.size()) - 1; }
  bool IsLive(int32_t n) const { return n >= 1 && n <= HighestObject && (States[n] & kLive) != 0; }
  TObjectRow& Row(int32_t n) { return Rows[n]; }
  const TObjectRow& Row(int32_t n) const { return Rows[n]; }

  // Lists object n, of row, among the dirty objects of its layer, unless it is listed there
  // already.
  void ListDirty(int32_t n, TObjectRow& row) {
    if (row.ListedDirtyIn == row.Layer) return;
    Layers[row.Layer].DirtyObjects.push_back(n);
    row.ListedDirtyIn = row.Layer;
  }
  // The entries of objects killed or gone to another layer stay until the layer is drawn; on
  // a canvas that gets no frame they would pile up with every change. Every such entry is made
  // by an object leaving the layer, which is where the list is cut.
  void DropUnlistedIfMany(int32_t L) {
    if (Layers[L].DirtyObjects.size() >= 2 * Rows.size() + 64) DropUnlisted(L);
  }
  // Cuts layer L's dirty list to the objects it lists, each once, in the order they were listed.
  void DropUnlisted(int32_t L) {
    std::vector<int32_t>& listed = Layers[L].DirtyObjects;
    constexpr int32_t kKept = -2;  // no layer: marks an object kept already while the list is cut
    size_t kept = 0;
    for (const int32_t n : listed) {
      if (Rows[n].ListedDirtyIn != L) continue;
      Rows[n].ListedDirtyIn = kKept;
      listed[kept++] = n;
    }
    listed.resize(kept);
    for (const int32_t n : listed) Rows[n].ListedDirtyIn = L;
  }
};

// The pixels an object covers in the workspace: (X, Y, X + Width, Y + Height), right and
// bottom exclusive; empty for a negative size. Creation and moves make sure the sums fit.
inline Rect ObjectBox(const TObjectRow& row) {
  return {row.X, row.Y, row.X + row.Width, row.Y + row.Height};
}

}  // namespace kobu
