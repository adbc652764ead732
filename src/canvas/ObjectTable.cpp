// The object table: creating and killing scene objects, stamping pictures into the
// background, the layer lists that give the drawing order, the overlap lists that tell which
// objects are redrawn together, and the dirty marks.
//
// Overlap lists are kept exact and symmetric: when an object's list is rebuilt it is also
// taken out of its old neighbours' lists, so a list never names an object that no longer
// shares a pixel with it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kobu {

namespace {

int32_t CorrectedLayer(int32_t layer) {
  return (layer < 0 || layer >= kLayerCount) ? static_cast<int32_t>(klDefaultLayer) : layer;
}

std::string_view ImageIdOf(const TObjectInfo& info) {
  if (info.ImageId == nullptr) throw EngineError("no image id");
  return info.ImageId;
}

std::unique_ptr<TBitmap2> MakeObjectPicture(const TObjectInfo& info) {
  const std::string_view id = ImageIdOf(info);
  if (id != kPrivateImageId) return std::make_unique<TBitmap2>(id);
  auto picture = std::make_unique<TBitmap2Private>();
  // An object of a negative size draws nothing; its picture is then empty that way.
  picture->SetWidth(std::max(info.Width, 0));
  picture->SetHeight(std::max(info.Height, 0));
  return picture;
}

// A box meets at most every other object: lists of what it meets with room for one per row
// never grow as objects move about.
void KeepRoomForMeetings(ObjectTable& table, size_t rows) {
  for (std::vector<int32_t>* list : {&table.Meeting, &table.Entering})
    if (list->capacity() < rows) list->reserve(2 * rows);
  if (table.Found.capacity() < rows) table.Found.reserve(2 * rows);
}

// The lowest free row, adding one at the end when every row is in use.
int32_t TakeFreeRow(ObjectTable& table) {
  if (!table.FreeRows.empty()) {
    const int32_t k = table.FreeRows.top();
    table.FreeRows.pop();
    table.HighestObject = std::max(table.HighestObject, k);
    return k;
  }
  KeepRoomForMeetings(table, table.Rows.size() + 1);
  // First: a failure leaves the rows as they were.
  table.StayRounds.resize(table.Rows.size() + 1);
  table.States.resize(table.Rows.size() + 1);
  table.Rows.emplace_back();
  table.HighestObject = table.ObjectCapacity();
  return table.HighestObject;
}

void FillRow(ObjectTable& table, int32_t n, const TObjectInfo& info, std::unique_ptr<TBitmap2> picture,
             bool engineOwned) {
  TObjectRow& row = table.Rows[n];
  row = TObjectRow{};
  row.Flags = info.Flags;
  row.X = info.X;
  row.Y = info.Y;
  row.Width = info.Width;
  row.Height = info.Height;
  row.Layer = CorrectedLayer(info.Layer);
  row.Baseline = info.Baseline == 0 ? info.Height : info.Baseline;
  row.Frame = info.Frame;
  row.Clickable = info.Clickable;
  row.Picture = std::move(picture);
  row.EngineOwned = engineOwned;
  row.Serial = table.NextSerial++;
  row.InUse = true;
  table.States[n] = ObjectTable::kLive;
  ++table.LiveObjects;
}

// Gives the row back: free, empty, and HighestObject lowered over the free rows at the top.
void FreeRow(ObjectTable& table, int32_t n) {
  table.Boxes.Unfile(n);
  table.SetDirty(n, false);
  if (table.States[n] & ObjectTable::kLive) --table.LiveObjects;
  table.States[n] = 0;
  table.Rows[n] = TObjectRow{};
  table.FreeRows.push(n);
  while (table.HighestObject > 0 && !table.Rows[table.HighestObject].InUse) --table.HighestObject;
}

bool SameObject(const ObjectTable& table, int32_t n, uint64_t serial) {
  return table.IsLive(n) && table.Rows[n].Serial == serial;
}

// Overlap lists grow and shrink as objects wander. While objects are made, each list they
// enter (and the new object's own) keeps room for half as much again as it holds; otherwise a
// list takes room for twice what it holds only when it fills up. The moves that follow the
// making of a scene then find the room its crowds need, and a list grows in a later frame only
// where it comes to hold far more than it ever has.
constexpr size_t kOverlapRoom = 16;

size_t AmpleRoom(size_t size) {
  return 2 * size + kOverlapRoom;
}
bool ShortOfRoom(size_t capacity, size_t size) {
  return capacity < size + size / 2 + kOverlapRoom / 2;
}

// Room in list for size entries; made: an object is being made, not moved.
void KeepRoom(std::vector<int32_t>& list, size_t size, bool made) {
  if (made ? ShortOfRoom(list.capacity(), size) : list.capacity() < size) list.reserve(AmpleRoom(size));
}

// Where b is in an overlap list, which names each object once; list.size() when nowhere.
// Four entries a compare: the lists of a crowded scene run to dozens.
size_t IndexIn(const std::vector<int32_t>& list, int32_t b) {
  const int32_t* p = list.data();
  const size_t n = list.size();
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i key = _mm_set1_epi32(b);
  for (; k + 4 <= n; k += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi32(four, key));
    if (hits != 0) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 4;
  }
#endif
  for (; k < n; ++k)
    if (p[k] == b) return k;
  return n;
}

// Takes b out of list, keeping the order of the others; false when it is not there.
bool EraseEntry(std::vector<int32_t>& list, int32_t b) {
  const size_t k = IndexIn(list, b);
  if (k == list.size()) return false;
  list.erase(list.begin() + static_cast<ptrdiff_t>(k));
  return true;
}

// Puts b at the end of list, keeping the order of the others.
void MoveToEnd(std::vector<int32_t>& list, int32_t b) {
  const size_t k = IndexIn(list, b);
  if (k + 1 >= list.size()) return;  // not there, or last already
  std::memmove(list.data() + k, list.data() + k + 1, (list.size() - k - 1) * sizeof(int32_t));
  list.back() = b;
}

// The objects other than n whose boxes meet now, in ascending order, into table.Meeting; of
// them those whose boxes do not meet old into table.Entering. table.Found holds them as
// index * 2, plus 1 for those that met old too, so that one sort orders both.
void FindMeeting(ObjectTable& table, int32_t n, const Rect& old, const Rect& now) {
  table.Found.clear();
  table.Meeting.clear();
  table.Entering.clear();
  ++table.StayRound;
  table.Boxes.Query(now, [&](int32_t i, const Rect& box) {
    if (i == n) return;
    const bool stays = BoxesOverlap(old, box);
    table.Found.push_back(static_cast<uint64_t>(i) << 1 | (stays ? 1 : 0));
    if (stays) table.StayRounds[static_cast<size_t>(i)] = table.StayRound;
  });
  std::sort(table.Found.begin(), table.Found.end());
  for (const uint64_t found : table.Found) {
    const auto i = static_cast<int32_t>(found >> 1);
    table.Meeting.push_back(i);
    if ((found & 1) == 0) table.Entering.push_back(i);
  }
}

// Whether j, a neighbour of the old box, meets the new one too (after FindMeeting).
bool Stays(const ObjectTable& table, int32_t j) {
  return table.StayRounds[static_cast<size_t>(j)] == table.StayRound;
}

// A rebuild of n's lists for a box that did not change: the same members, n's own list in
// ascending order and n last in each of its neighbours' lists.
void ReorderOverlaps(TVideoForm& form, int32_t n) {
  std::vector<int32_t>& list = form.Objects.Rows[n].Overlaps;
  std::sort(list.begin(), list.end());
  for (const int32_t j : list) MoveToEnd(form.Objects.Rows[j].Overlaps, n);
}

// The part of the stamped picture that lies in the background buffer, drawn there with the
// key colour of the whole picture (its bottom-left pixel).
void DrawStamp(TVideoForm& form, const TBitmap2& image, const Rect& box) {
  const Rect area = Intersection(box, form.BackgroundBuffer.Bounds());
  if (area.IsEmpty()) return;
  Bitmap key(1, 1);
  image.Draw(key.Bounds(), key.Canvas(), Rect{0, box.Height() - 1, 1, box.Height()});
  Bitmap stamp(area.Width(), area.Height());
  const Rect source = area.Offset(-box.Left, -box.Top);
  image.Draw(stamp.Bounds(), stamp.Canvas(), source);
  stamp.SetTransparentColour(key.GetPixel(0, 0));
  stamp.SetTransparent(true);
  Surface& background = form.BackgroundBuffer.Canvas();
  background.RemoveClip();
  background.Draw(area.Left, area.Top, stamp);
  form.NoteStampDrawn(area);
}

int32_t StampPicture(TVideoForm& form, const TObjectInfo& info) {
  const TBitmap2 image(ImageIdOf(info));
  if (info.Width <= 0 || info.Height <= 0) return 0;
  const Rect box{info.X, info.Y, CheckedAdd(info.X, info.Width), CheckedAdd(info.Y, info.Height)};
  DrawStamp(form, image, box);
  form.RestoreStampedArea(box);
  return 0;
}

}  // namespace

bool SpatialHash::CellsOf(const Rect& r, Cells& c) {
  if (r.IsEmpty()) {
    c = {0, 0, -1, -1};
    return true;
  }
  c = {r.Left >> kCellShift, r.Top >> kCellShift, (r.Right - 1) >> kCellShift, (r.Bottom - 1) >> kCellShift};
  const int64_t count = (int64_t{c.Right} - c.Left + 1) * (int64_t{c.Bottom} - c.Top + 1);
  return count <= kMostCells;
}

void SpatialHash::Insert(int32_t id, const Rect& r) {
  if (r.IsEmpty()) return;
  Cells c;
  if (!CellsOf(r, c)) {
    large_.push_back(id);
    return;
  }
  for (int32_t cy = c.Top; cy <= c.Bottom; ++cy) {
    for (int32_t cx = c.Left; cx <= c.Right; ++cx) {
      const uint32_t b = Bucket(cx, cy);
      if (!listed_[b]) {
        listed_[b] = true;
        used_.push_back(b);
      }
      nodes_.push_back({id, heads_[b]});
      heads_[b] = static_cast<int32_t>(nodes_.size()) - 1;
    }
  }
}

void SpatialHash::Clear() {
  for (const uint32_t b : used_) {
    heads_[b] = -1;
    listed_[b] = false;
  }
  used_.clear();
  nodes_.clear();
  large_.clear();
}

// ---- the box index ------------------------------------------------------------------------

BoxIndex::Cells BoxIndex::CellsOf(const Rect& r) {
  Cells c;
  if (r.IsEmpty()) return c;
  c = {r.Left >> kCellShift, r.Top >> kCellShift, (r.Right - 1) >> kCellShift, (r.Bottom - 1) >> kCellShift};
  c.Large = (int64_t{c.Right} - c.Left + 1) * (int64_t{c.Bottom} - c.Top + 1) > kMostCells;
  return c;
}

size_t BoxIndex::SlotOf(int64_t key) const {
  const size_t mask = cells_.size() - 1;
  size_t slot = HomeSlot(key);
  while (cells_[slot].Key != key && cells_[slot].Key != kNoCell) slot = (slot + 1) & mask;
  return slot;
}

void BoxIndex::Regrow() {
  size_t live = 0;
  for (const Cell& cell : cells_) live += cell.Count > 0 ? 1 : 0;
  // Room for as many new cells as hold objects now before the next regrowth.
  int32_t bits = 10;
  while ((size_t{1} << bits) < 4 * (live + 1)) ++bits;
  LargeVector<Cell> grown(size_t{1} << bits);
  std::swap(cells_, grown);
  slotBits_ = bits;
  keyedCells_ = live;
  for (Cell& cell : grown) {
    if (cell.Count > 0) cells_[SlotOf(cell.Key)] = std::move(cell);
  }
}

BoxIndex::Entry& BoxIndex::At(Cell& cell, int32_t k) {
  if (k < kNearEntries) return cell.Near[static_cast<size_t>(k)];
  int32_t b = cell.First;
  for (int32_t skip = (k - kNearEntries) / kBlockEntries; skip > 0; --skip)
    b = blocks_[static_cast<size_t>(b)].Next;
  return blocks_[static_cast<size_t>(b)].Entries[static_cast<size_t>((k - kNearEntries) % kBlockEntries)];
}

int32_t BoxIndex::LastBlock(const Cell& cell) const {
  int32_t b = cell.First;
  while (b >= 0 && blocks_[static_cast<size_t>(b)].Next >= 0) b = blocks_[static_cast<size_t>(b)].Next;
  return b;
}

void BoxIndex::AddTo(int32_t cx, int32_t cy, const Entry& entry) {
  const int64_t key = KeyOf(cx, cy);
  if (cells_.empty() || (cells_[SlotOf(key)].Key != key && 2 * (keyedCells_ + 1) > cells_.size())) Regrow();
  Cell& cell = cells_[SlotOf(key)];
  if (cell.Count >= kNearEntries && (cell.Count - kNearEntries) % kBlockEntries == 0) {
    // A block more at the end of the chain; taking it is the only step that may fail.
    int32_t block = freeBlock_;
    if (block >= 0) {
      freeBlock_ = blocks_[static_cast<size_t>(block)].Next;
    } else {
      block = static_cast<int32_t>(blocks_.size());
      blocks_.emplace_back();
    }
    blocks_[static_cast<size_t>(block)].Next = -1;
    const int32_t last = LastBlock(cell);
    (last >= 0 ? blocks_[static_cast<size_t>(last)].Next : cell.First) = block;
  }
  At(cell, cell.Count) = entry;
  if (cell.Key != key) ++keyedCells_;
  cell.Key = key;
  ++cell.Count;
}

BoxIndex::Entry* BoxIndex::EntryOf(int32_t cx, int32_t cy, int32_t id) {
  Cell* cell = Find(KeyOf(cx, cy));
  if (cell == nullptr) return nullptr;
  for (int32_t k = 0; k < cell->Count; ++k) {
    Entry& entry = At(*cell, k);
    if (entry.Id == id) return &entry;
  }
  return nullptr;
}

void BoxIndex::RemoveFrom(int32_t cx, int32_t cy, int32_t id) {
  Entry* entry = EntryOf(cx, cy, id);
  if (entry == nullptr) return;
  // The last entry takes the place of the one leaving; a block left empty goes back.
  Cell& cell = *Find(KeyOf(cx, cy));
  *entry = At(cell, cell.Count - 1);
  --cell.Count;
  if (cell.Count < kNearEntries || (cell.Count - kNearEntries) % kBlockEntries != 0) return;
  int32_t* link = &cell.First;
  while (blocks_[static_cast<size_t>(*link)].Next >= 0) link = &blocks_[static_cast<size_t>(*link)].Next;
  const int32_t emptied = *link;
  *link = -1;
  blocks_[static_cast<size_t>(emptied)].Next = freeBlock_;
  freeBlock_ = emptied;
}

void BoxIndex::AddToCells(const Cells& to, const Cells& except, const Entry& entry) {
  if (to.Large) return;
  for (int32_t cy = to.Top; cy <= to.Bottom; ++cy) {
    for (int32_t cx = to.Left; cx <= to.Right; ++cx) {
      if (except.Holds(cx, cy)) continue;
      try {
        AddTo(cx, cy, entry);
      } catch (...) {
        // Out of the cells entered so far, so that the id stays where it was.
        for (int32_t y = to.Top; y <= cy; ++y) {
          for (int32_t x = to.Left; x <= to.Right && (y < cy || x < cx); ++x)
            if (!except.Holds(x, y)) RemoveFrom(x, y, entry.Id);
        }
        throw;
      }
    }
  }
}

void BoxIndex::LeaveCells(const Cells& from, const Cells& except, int32_t id, const Rect& box) {
  if (from.Large) return;
  for (int32_t cy = from.Top; cy <= from.Bottom; ++cy) {
    for (int32_t cx = from.Left; cx <= from.Right; ++cx) {
      if (!except.Holds(cx, cy)) {
        RemoveFrom(cx, cy, id);
      } else if (Entry* entry = EntryOf(cx, cy, id)) {
        entry->Box = box;
      }
    }
  }
}

void BoxIndex::File(int32_t id, const Rect& box) {
  const auto at = static_cast<size_t>(id);
  if (at >= boxes_.size()) boxes_.resize(at + 1);
  const Cells from = CellsOf(boxes_[at]), to = CellsOf(box);
  if (to.Large && !from.Large) large_.push_back(id);
  try {
    AddToCells(to, from, Entry{box, id});
  } catch (...) {
    if (to.Large && !from.Large) large_.pop_back();
    throw;
  }
  if (from.Large && !to.Large) large_.erase(std::find(large_.begin(), large_.end(), id));
  LeaveCells(from, to, id, box);
  boxes_[at] = box;
}

void BoxIndex::Unfile(int32_t id) {
  const auto at = static_cast<size_t>(id);
  if (at >= boxes_.size()) return;
  const Cells from = CellsOf(boxes_[at]);
  if (from.Large) large_.erase(std::find(large_.begin(), large_.end(), id));
  LeaveCells(from, Cells{}, id, Rect{});
  boxes_[at] = Rect{};
}

void ObjectTable::PrefetchNeighbours(int32_t n) const {
  Boxes.Prefetch(n);
  const std::vector<int32_t>& neighbours = Rows[n].Overlaps;
  for (const int32_t j : neighbours) __builtin_prefetch(&Rows[j]);
  for (const int32_t j : neighbours) {
    const std::vector<int32_t>& list = Rows[j].Overlaps;
    if (!list.empty()) __builtin_prefetch(&list.back());
  }
}

std::vector<int32_t> ObjectTable::ObjectsMeeting(const Rect& r, int32_t except) {
  std::vector<int32_t> found;
  ObjectsMeeting(r, except, found);
  return found;
}

void ObjectTable::ObjectsMeeting(const Rect& r, int32_t except, std::vector<int32_t>& found) {
  found.clear();
  Boxes.Query(r, [&](int32_t i, const Rect&) {
    if (i != except) found.push_back(i);
  });
  std::sort(found.begin(), found.end());
}

#ifdef NDEBUG
void ObjectTable::CheckObject(int32_t) const {}
void ObjectTable::CheckGone(int32_t) const {}
#else
namespace {
[[noreturn]] void Inconsistent(const char* what, int32_t n) {
  throw EngineError(std::string("object table: ") + what + " (object " + std::to_string(n) + ")");
}

size_t Occurrences(const std::vector<int32_t>& list, int32_t n) {
  return static_cast<size_t>(std::count(list.begin(), list.end(), n));
}

size_t Occurrences(const LayerList& layer, int32_t n) {
  return static_cast<size_t>(std::count_if(layer.begin(), layer.end(), [n](int32_t i) { return i == n; }));
}
}  // namespace

void ObjectTable::CheckObject(int32_t n) const {
  if (!IsLive(n)) return;
  const TObjectRow& row = Rows[n];
  std::vector<int32_t> expected, listing;
  for (int32_t i = 1; i <= HighestObject; ++i) {
    if (i == n || !Rows[i].InUse) continue;
    if (BoxesOverlap(ObjectBox(row), ObjectBox(Rows[i]))) expected.push_back(i);
    const size_t named = Occurrences(Rows[i].Overlaps, n);
    if (named > 1) Inconsistent("named twice in a list", n);
    if (named == 1) listing.push_back(i);
  }
  std::vector<int32_t> actual = row.Overlaps;
  std::sort(actual.begin(), actual.end());
  if (actual != expected) Inconsistent("overlap list not exact", n);
  if (listing != expected) Inconsistent("overlap lists not symmetric", n);
  if (row.Layer < 0 || row.Layer >= kLayerCount) Inconsistent("layer out of range", n);
  if (!(Boxes.BoxOf(n) == ObjectBox(row))) Inconsistent("filed under an old box", n);
  const auto& layer = Layers[row.Layer].Objects;
  if (Occurrences(layer, n) != 1) Inconsistent("not once in its layer", n);
  if (!layer.Sound()) Inconsistent("layer order's runs out of step", n);
  const TObjectRow* previous = nullptr;
  for (const int32_t i : layer) {
    const TObjectRow& r = Rows[i];
    if (r.LayerKey != OrderingKey(r)) Inconsistent("sorted under an old key", i);
    if (previous && previous->LayerKey > r.LayerKey) Inconsistent("layer out of order", i);
    previous = &r;
  }
  if (IsDirty(n) && row.ListedDirtyIn != row.Layer) Inconsistent("dirty but not listed", n);
  if (!(States[n] & kLive)) Inconsistent("live state out of step", n);
  for (const TLayerRow& l : Layers) {
    if (l.Objects.empty() && l.Dirty) Inconsistent("an empty layer marked dirty", n);
  }
}

void ObjectTable::CheckGone(int32_t n) const {
  int32_t live = 0, dirty = 0;
  for (size_t k = 1; k < Rows.size(); ++k) {
    if (Rows[k].InUse != ((States[k] & kLive) != 0)) Inconsistent("live state out of step", static_cast<int32_t>(k));
    live += Rows[k].InUse ? 1 : 0;
    dirty += Rows[k].InUse && IsDirty(static_cast<int32_t>(k)) ? 1 : 0;
  }
  if (live != LiveObjects || dirty != DirtyObjects) Inconsistent("live or dirty count out of step", n);
  if (HighestObject > 0 && !Rows[HighestObject].InUse) Inconsistent("HighestObject names a free row", n);
  for (size_t k = static_cast<size_t>(HighestObject) + 1; k < Rows.size(); ++k) {
    if (Rows[k].InUse) Inconsistent("a live object above HighestObject", static_cast<int32_t>(k));
  }
  for (int32_t i = 1; i <= HighestObject; ++i) {
    if (Rows[i].InUse && Occurrences(Rows[i].Overlaps, n) != 0) Inconsistent("a dead object in a list", n);
  }
  for (const TLayerRow& l : Layers) {
    if (Occurrences(l.Objects, n) != 0 && !IsLive(n)) Inconsistent("a dead object in a layer", n);
  }
}
#endif

int32_t TVideoForm::CreateObject(const TObjectInfo& info, bool engineOwned) {
  if (info.Flags & ofStamp) return StampPicture(*this, info);
  auto picture = MakeObjectPicture(info);
  if (info.Width == 0) throw EngineError("an object needs a width");
  CheckedAdd(info.X, info.Width);
  CheckedAdd(info.Y, info.Height);
  CheckedAdd(info.Y, info.Baseline == 0 ? info.Height : info.Baseline);  // the layer's ordering line
  const int32_t n = TakeFreeRow(Objects);
  FillRow(Objects, n, info, std::move(picture), engineOwned);
  try {
    InsertInLayer(n);
    BuildOverlaps(n);
    SpreadDamage(n, true);
    MarkObjectDirty(n);
  } catch (...) {
    // Only memory can fail here; leave no half-made row behind.
    for (int32_t i : Objects.Rows[n].Overlaps) RemoveOverlap(i, n);
    RemoveFromLayer(n);
    FreeRow(Objects, n);
    throw;
  }
  Objects.CheckObject(n);
  return n;
}

void TVideoForm::KillObject(int32_t n) {
  if (!Objects.IsLive(n)) return;
  const uint64_t serial = Objects.Rows[n].Serial;
  Objects.SetDirty(n, false);
  SpreadDamage(n, true);
  // Closing a popup may call the host, which may kill or replace this object meanwhile.
  if (Objects.Rows[n].MarkerPopup != 0) ClosePopup(Objects.Rows[n].MarkerPopup);
  if (!SameObject(Objects, n, serial)) return;
  if (Objects.Rows[n].HintPopup != 0) ClosePopup(Objects.Rows[n].HintPopup);
  if (!SameObject(Objects, n, serial)) return;
  const std::vector<int32_t> neighbours = std::move(Objects.Rows[n].Overlaps);
  Objects.Rows[n].Overlaps.clear();
  for (int32_t i : neighbours) {
    if (RemoveOverlap(i, n)) SpreadDamage(i, false);
  }
  RemoveFromLayer(n);
  FreeRow(Objects, n);
  RedrawFlags |= rfObjects;
  Objects.CheckGone(n);
}

// RestoreReachedNarrowly (canvas/Damage.cpp) takes the same steps, written out for the walk.
void TVideoForm::MarkObjectDirty(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  Objects.SetDirty(n, true);
  Objects.Layers[row.Layer].Dirty = true;
  Objects.ListDirty(n, row);
  RedrawFlags |= rfObjects;
}

void TVideoForm::MarkOverlapsDirty(int32_t n) {
  for (int32_t i : Objects.Rows[n].Overlaps) MarkObjectDirty(i);
}

void TVideoForm::MarkObjectAndOverlaps(int32_t n) {
  MarkObjectDirty(n);
  MarkOverlapsDirty(n);
}

void TVideoForm::BuildOverlaps(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  const Rect old = Objects.Boxes.BoxOf(n), now = ObjectBox(row);
  if (old == now) {
    ReorderOverlaps(*this, n);
    return;
  }
  // Everything that can fail comes first, so that a failure leaves the lists as they were.
  FindMeeting(Objects, n, old, now);
  const bool made = old.IsEmpty();
  for (const int32_t i : Objects.Entering) {
    std::vector<int32_t>& list = Objects.Rows[i].Overlaps;
    KeepRoom(list, list.size() + 1, made);
  }
  KeepRoom(row.Overlaps, Objects.Meeting.size(), made);
  Objects.Boxes.File(n, now);
  // Neighbours that stay list n last, as when it leaves their lists and comes back.
  for (const int32_t j : row.Overlaps) {
    std::vector<int32_t>& list = Objects.Rows[j].Overlaps;
    if (Stays(Objects, j)) {
      MoveToEnd(list, n);
    } else {
      EraseEntry(list, n);
    }
  }
  for (const int32_t i : Objects.Entering) Objects.Rows[i].Overlaps.push_back(n);
  row.Overlaps.assign(Objects.Meeting.begin(), Objects.Meeting.end());
}

bool TVideoForm::RemoveOverlap(int32_t a, int32_t b) {
  return EraseEntry(Objects.Rows[a].Overlaps, b);
}

void TVideoForm::InsertInLayer(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  row.LayerKey = OrderingKey(row);
  row.LayerStamp = Objects.NextLayerStamp++;
  const size_t run = Objects.Layers[row.Layer].Objects.Insert(LayerEntry{row.LayerKey, row.LayerStamp, n});
  row.LayerRun = static_cast<uint32_t>(run);
}

void TVideoForm::RemoveFromLayer(int32_t n) {
  const TObjectRow& row = Objects.Rows[n];
  TLayerRow& layer = Objects.Layers[row.Layer];
  if (!layer.Objects.Erase(LayerEntry{row.LayerKey, row.LayerStamp, n})) return;
  if (layer.Objects.empty()) layer.Dirty = false;
  Objects.DropUnlistedIfMany(row.Layer);
}

void TVideoForm::ResortInLayer(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  const LayerEntry old{row.LayerKey, row.LayerStamp, n};
  const LayerEntry now{OrderingKey(row), Objects.NextLayerStamp, n};
  LayerList& layer = Objects.Layers[row.Layer].Objects;
  size_t run = row.LayerRun;
  if (!layer.Move(old, now, run)) run = layer.Insert(now);
  row.LayerRun = static_cast<uint32_t>(run);
  row.LayerKey = now.Key;
  row.LayerStamp = now.Stamp;
  ++Objects.NextLayerStamp;
}

}  // namespace kobu
