// The object table: creating and killing scene objects, stamping pictures into the
// background, the layer lists that give the drawing order, the overlap lists that tell which
// objects are redrawn together, and the dirty marks.
//
// Overlap lists are kept exact and symmetric: when an object's list is rebuilt it is also
// taken out of its old neighbours' lists, so a list never names an object that no longer
// shares a pixel with it.
#include <algorithm>
#include <string>
#include <string_view>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

// Overlap lists take room for this many at once, so that objects moving about rarely grow one.
constexpr size_t kOverlapRoom = 16;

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
  picture->SetWidth(info.Width);
  picture->SetHeight(info.Height);
  return picture;
}

// The lowest free row, adding one at the end when every row is in use.
int32_t TakeFreeRow(ObjectTable& table) {
  if (!table.FreeRows.empty()) {
    const int32_t k = table.FreeRows.top();
    table.FreeRows.pop();
    table.HighestObject = std::max(table.HighestObject, k);
    return k;
  }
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
}

// Files the object under its current box.
void IndexBox(ObjectTable& table, int32_t n) {
  TObjectRow& row = table.Rows[n];
  table.Boxes.Remove(n, row.IndexedBox);
  row.IndexedBox = ObjectBox(row);
  table.Boxes.Insert(n, row.IndexedBox);
}

void UnindexBox(ObjectTable& table, int32_t n) {
  TObjectRow& row = table.Rows[n];
  table.Boxes.Remove(n, row.IndexedBox);
  row.IndexedBox = Rect{};
}

// Gives the row back: free, empty, and HighestObject lowered over the free rows at the top.
void FreeRow(ObjectTable& table, int32_t n) {
  UnindexBox(table, n);
  table.Rows[n] = TObjectRow{};
  table.FreeRows.push(n);
  while (table.HighestObject > 0 && !table.Rows[table.HighestObject].InUse) --table.HighestObject;
}

bool SameObject(const ObjectTable& table, int32_t n, uint64_t serial) {
  return table.IsLive(n) && table.Rows[n].Serial == serial;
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
      int32_t node = free_;
      if (node >= 0) {
        free_ = nodes_[node].Next;
      } else {
        node = static_cast<int32_t>(nodes_.size());
        nodes_.push_back({});
      }
      nodes_[node] = {id, heads_[b]};
      heads_[b] = node;
    }
  }
}

namespace {
void EraseOne(std::vector<int32_t>& list, int32_t id) {
  const auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}
}  // namespace

void SpatialHash::Remove(int32_t id, const Rect& r) {
  if (r.IsEmpty()) return;
  Cells c;
  if (!CellsOf(r, c)) {
    EraseOne(large_, id);
    return;
  }
  for (int32_t cy = c.Top; cy <= c.Bottom; ++cy) {
    for (int32_t cx = c.Left; cx <= c.Right; ++cx) {
      // Unlink the first node naming id from the bucket's chain and give it back.
      for (int32_t* link = &heads_[Bucket(cx, cy)]; *link >= 0; link = &nodes_[*link].Next) {
        const int32_t node = *link;
        if (nodes_[node].Id != id) continue;
        *link = nodes_[node].Next;
        nodes_[node].Next = free_;
        free_ = node;
        break;
      }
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
  free_ = -1;
  large_.clear();
}

std::vector<int32_t> ObjectTable::ObjectsMeeting(const Rect& r, int32_t except) {
  std::vector<int32_t> found;
  ObjectsMeeting(r, except, found);
  return found;
}

void ObjectTable::ObjectsMeeting(const Rect& r, int32_t except, std::vector<int32_t>& found) {
  found.clear();
  if (r.IsEmpty()) return;
  Seen.resize(Rows.size());
  if (++SeenQuery == 0) {
    std::fill(Seen.begin(), Seen.end(), 0);
    SeenQuery = 1;
  }
  if (found.capacity() < kOverlapRoom) found.reserve(kOverlapRoom);
  const auto consider = [&](int32_t i) {
    if (i == except || i < 1 || i > HighestObject || Seen[i] == SeenQuery) return;
    Seen[i] = SeenQuery;
    if (Rows[i].InUse && BoxesOverlap(r, ObjectBox(Rows[i]))) found.push_back(i);
  };
  if (!Boxes.Query(r, consider)) {
    for (int32_t i = 1; i <= HighestObject; ++i) consider(i);
  }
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
  if (!(row.IndexedBox == ObjectBox(row))) Inconsistent("filed under an old box", n);
  const auto& layer = Layers[row.Layer].Objects;
  if (Occurrences(layer, n) != 1) Inconsistent("not once in its layer", n);
  const TObjectRow* previous = nullptr;
  for (const int32_t i : layer) {
    const TObjectRow& r = Rows[i];
    if (r.LayerKey != int64_t{r.Y} + r.Baseline) Inconsistent("sorted under an old key", i);
    if (previous && previous->LayerKey > r.LayerKey) Inconsistent("layer out of order", i);
    previous = &r;
  }
  if (row.Dirty && row.ListedDirtyIn != row.Layer) Inconsistent("dirty but not listed", n);
  for (const TLayerRow& l : Layers) {
    if (l.Objects.empty() && l.Dirty) Inconsistent("an empty layer marked dirty", n);
  }
}

void ObjectTable::CheckGone(int32_t n) const {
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
  Objects.Rows[n].Dirty = false;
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

void TVideoForm::MarkObjectDirty(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  row.Dirty = true;
  TLayerRow& layer = Objects.Layers[row.Layer];
  layer.Dirty = true;
  if (row.ListedDirtyIn != row.Layer) {
    layer.DirtyObjects.push_back(n);
    row.ListedDirtyIn = row.Layer;
  }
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
  // Out of its old neighbours' lists first: the lists say who shares pixels now.
  for (int32_t j : Objects.Rows[n].Overlaps) RemoveOverlap(j, n);
  IndexBox(Objects, n);
  // Into the list's own storage, which a move of the object then reuses.
  Objects.ObjectsMeeting(ObjectBox(Objects.Rows[n]), n, Objects.Rows[n].Overlaps);
  for (int32_t i : Objects.Rows[n].Overlaps) AddOverlap(i, n);
}

bool TVideoForm::AddOverlap(int32_t a, int32_t b) {
  std::vector<int32_t>& list = Objects.Rows[a].Overlaps;
  if (std::find(list.begin(), list.end(), b) != list.end()) return false;
  if (!BoxesOverlap(ObjectBox(Objects.Rows[a]), ObjectBox(Objects.Rows[b]))) return false;
  if (list.size() == list.capacity()) list.reserve(std::max(kOverlapRoom, 2 * list.size()));
  list.push_back(b);
  return true;
}

bool TVideoForm::RemoveOverlap(int32_t a, int32_t b) {
  std::vector<int32_t>& list = Objects.Rows[a].Overlaps;
  const auto last = std::find(list.rbegin(), list.rend(), b);
  if (last == list.rend()) return false;
  list.erase(std::next(last).base());
  return true;
}

void TVideoForm::InsertInLayer(int32_t n) {
  TObjectRow& row = Objects.Rows[n];
  row.LayerKey = static_cast<int64_t>(row.Y) + row.Baseline;
  row.LayerStamp = Objects.NextLayerStamp++;
  Objects.Layers[row.Layer].Objects.Insert(LayerEntry{row.LayerKey, row.LayerStamp, n});
}

void TVideoForm::RemoveFromLayer(int32_t n) {
  const TObjectRow& row = Objects.Rows[n];
  TLayerRow& layer = Objects.Layers[row.Layer];
  if (!layer.Objects.Erase(LayerEntry{row.LayerKey, row.LayerStamp, n})) return;
  if (layer.Objects.empty()) layer.Dirty = false;
}

void TVideoForm::ResortInLayer(int32_t n) {
  // The same node, taken out and put back under the new key: nothing is allocated.
  TObjectRow& row = Objects.Rows[n];
  const LayerEntry old{row.LayerKey, row.LayerStamp, n};
  row.LayerKey = static_cast<int64_t>(row.Y) + row.Baseline;
  row.LayerStamp = Objects.NextLayerStamp++;
  if (!Objects.Layers[row.Layer].Objects.Move(old, LayerEntry{row.LayerKey, row.LayerStamp, n}))
    Objects.Layers[row.Layer].Objects.Insert(LayerEntry{row.LayerKey, row.LayerStamp, n});
}

}  // namespace kobu
