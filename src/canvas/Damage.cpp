// Restoring the clean background under changed objects and spreading that damage to every
// object that overlaps them, directly or through a chain of overlaps.
//
// The damaged area (DamageRegion, which a buffer rebuild sets, and the rectangles restored
// since, DamageRects) is what was reset to background in WorkBuffer since the last objects
// pass: a pixel in it is background in WorkBuffer and every object on it is dirty. So a
// restore copies only the part of its rectangle that is not damaged yet, and a dirty object
// (already restored, not drawn since) is never restored or entered again. The rectangles are
// filed by place, so a restore looks only at the damage near it.
#include <algorithm>
#include <cstddef>
#include <new>
#include <tuple>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOBU_SWEEP_AVX2 1
#endif

#include "canvas/TVideoForm.h"
#include "imagestore/bmpkeep.h"
#include "platform/BitRows.h"
#include "platform/Checked.h"
#include "platform/Cpu.h"
#include "platform/PixelRuns.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

uint64_t AreaOf(const Rect& r) {
  return static_cast<uint64_t>(r.Width()) * static_cast<uint64_t>(r.Height());
}

void CopyBackground(TVideoForm& form, const Rect& r) {
  form.WorkBuffer.Canvas().CopyRect(r, form.BackgroundBuffer, r);
  form.Counters.Restored += AreaOf(Intersection(r, form.WorkBuffer.Bounds()));
}

bool BaseDamageMeets(const TVideoForm& form, const Rect& box) {
  return form.DamageRegion && !form.DamageRegion->IsEmpty() && BoxesOverlap(form.DamageRegion->Bounds(), box);
}

bool Contains(const Rect& outer, const Rect& inner) {
  return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
         outer.Bottom >= inner.Bottom;
}

// Copies the part of box that is not restored yet from BackgroundBuffer into WorkBuffer.
// True when all of it was restored already (nothing to copy, nothing new to record).
bool CopyFreshBackground(TVideoForm& form, const Rect& box) {
  form.WorkBuffer.Canvas().RemoveClip();
  TVideoForm::DamageList& damage = form.DamageRects;
  if (damage.Saturated) {
    CopyBackground(form, box);
    return false;
  }
  std::vector<Rect>& restored = damage.Scratch;
  restored.clear();
  bool covered = false;
  const auto meet = [&](int32_t id) {
    const Rect& r = damage.Rects[id];
    if (covered || !BoxesOverlap(r, box)) return;
    covered = Contains(r, box);
    restored.push_back(r);
  };
  if (!damage.Cells.Query(box, meet)) {
    for (int32_t id = 0; id < static_cast<int32_t>(damage.Rects.size()); ++id) meet(id);
  }
  if (covered) return true;
  const bool base = BaseDamageMeets(form, box);
  if (!base && restored.empty()) {
    CopyBackground(form, box);
    return false;
  }
  Region fresh(box);
  if (base) fresh.Subtract(*form.DamageRegion);
  for (const Rect& r : restored) {
    if (fresh.IsEmpty()) return true;
    fresh.Subtract(r);
  }
  if (fresh.IsEmpty()) return true;
  for (const Rect& r : fresh.Rects()) CopyBackground(form, r);
  return false;
}

// So many restores without a frame that filing each one costs more than it saves: the list
// stops, and until the next objects pass the damage is taken as all of its bounds. Copying
// undamaged pixels again is harmless, as WorkBuffer is whole there.
constexpr size_t kMostDamageRects = 16384;

void RecordDamage(TVideoForm& form, const Rect& r) {
  TVideoForm::DamageList& damage = form.DamageRects;
  const bool first = damage.Rects.empty() && !damage.Saturated;
  damage.Bounds = first ? r : BoundingUnion(damage.Bounds, r);
  if (damage.Saturated) return;
  if (damage.Rects.size() >= kMostDamageRects) {
    damage.Saturated = true;
    damage.Cells.Clear();
    damage.Rects.clear();
    return;
  }
  damage.Cells.Insert(static_cast<int32_t>(damage.Rects.size()), r);
  damage.Rects.push_back(r);
}

// ---- the restore mask --------------------------------------------------------------------

int32_t BandOf(int32_t y) {
  return y >> TVideoForm::DamageList::kBandShift;
}

// Sets or clears the band bits of the columns of area in the bands its rows lie in.
void SetBandBits(TVideoForm::DamageList& d, const Rect& area, bool on) {
  for (int32_t b = BandOf(area.Top); b <= BandOf(area.Bottom - 1); ++b)
    SetBits(d.Bands.data() + static_cast<size_t>(b) * d.MaskWords, area.Left, area.Right, on);
}

// Whether restores can ask the mask: no rebuild's DamageRegion pending, and a workspace small
// enough for one bit a pixel. Sizes the mask to WorkBuffer (a new size starts it empty).
bool MaskInUse(TVideoForm& form) {
  if (form.DamageRegion && !form.DamageRegion->IsEmpty()) return false;
  TVideoForm::DamageList& d = form.DamageRects;
  const int32_t width = form.WorkBuffer.Width(), height = form.WorkBuffer.Height();
  if (int64_t{width} * height > TVideoForm::DamageList::kMostMaskPixels || width <= 0 || height <= 0)
    return false;
  if (d.MaskWidth != width || d.MaskHeight != height) {
    d.MaskWidth = width, d.MaskHeight = height, d.MaskWords = (width + 63) / 64;
    d.Mask.assign(static_cast<size_t>(d.MaskWords) * static_cast<size_t>(height), 0);
    d.Bands.assign(static_cast<size_t>(d.MaskWords) * static_cast<size_t>(BandOf(height - 1) + 1), 0);
    d.MaskBounds = Rect{};
    d.Swept.Valid = false;
    d.Unflushed = Rect{};  // only a rebuild resizes: WorkBuffer is all background again
  }
  return true;
}

uint64_t* MaskRow(TVideoForm::DamageList& d, int32_t y) {
  return d.Mask.data() + static_cast<size_t>(y) * d.MaskWords;
}

void GrowMaskBounds(TVideoForm::DamageList& d, const Rect& area) { d.MaskBounds = BoundingUnion(d.MaskBounds, area); }

// Sets the mask's bits of area.
void MarkRect(TVideoForm::DamageList& d, const Rect& area) {
  d.Swept.Valid = false;
  SetRectBits(d.Mask.data(), static_cast<size_t>(d.MaskWords), area.Left, area.Top, area.Right, area.Bottom);
  SetBandBits(d, area, true);
}

enum class Marked { None, Some, All };

// Whether the mask names none, some or all of area's pixels.
Marked MaskState(TVideoForm::DamageList& d, const Rect& area) {
  const int32_t first = area.Left >> 6, last = (area.Right - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (area.Left & 63),
                 tail = ~uint64_t{0} >> (63 - ((area.Right - 1) & 63));
  bool any = false, all = true;
  for (int32_t y = area.Top; y < area.Bottom && (all || !any); ++y) {
    const uint64_t* row = MaskRow(d, y);
    for (int32_t k = first; k <= last; ++k) {
      const uint64_t wanted = (k == first ? head : ~uint64_t{0}) & (k == last ? tail : ~uint64_t{0});
      const uint64_t bits = row[k] & wanted;
      any = any || bits != 0;
      all = all && bits == wanted;
    }
  }
  return all ? Marked::All : (any ? Marked::Some : Marked::None);
}

// Whether WorkBuffer and BackgroundBuffer both have the mask's size, so that restores can
// copy rows straight between them.
bool BuffersMatchMask(const TVideoForm& form) {
  const TVideoForm::DamageList& d = form.DamageRects;
  return form.WorkBuffer.Width() == d.MaskWidth && form.WorkBuffer.Height() == d.MaskHeight &&
         form.BackgroundBuffer.Width() == d.MaskWidth && form.BackgroundBuffer.Height() == d.MaskHeight;
}

// Restores the pixels of box that the mask does not name yet from BackgroundBuffer, and names
// all of box in the mask. The part of box outside the workspace has no pixels to restore.
// When the buffers have the mask's size no pixel is copied here: the copies are made
// together, row by row down the workspace, before anything reads WorkBuffer or draws into it
// (FlushRestores). Scattered object-sized copies wait on memory row after row; one sweep
// streams.
void RestoreUnmarked(TVideoForm& form, const Rect& box) {
  TVideoForm::DamageList& d = form.DamageRects;
  const Rect area = Intersection(box, Rect{0, 0, d.MaskWidth, d.MaskHeight});
  if (area.IsEmpty()) return;
  form.WorkBuffer.Canvas().RemoveClip();
  GrowMaskBounds(d, area);
  if (BuffersMatchMask(form)) {
    MarkRect(d, area);
    d.Unflushed = BoundingUnion(d.Unflushed, area);
    return;
  }
  switch (MaskState(d, area)) {
    case Marked::All:
      return;  // restored already
    case Marked::None:
      CopyBackground(form, area);
      MarkRect(d, area);
      return;
    case Marked::Some:
      break;
  }
  d.Swept.Valid = false;
  const auto rowRuns = [&](int32_t y, std::vector<int32_t>& runs) {
    uint64_t* row = MaskRow(d, y);
    AppendRuns(row, area.Left, area.Right, false, runs);
    SetBits(row, area.Left, area.Right, true);
  };
  TVideoForm::RunsToRects(area.Top, area.Bottom, d.Open, d.Next, d.Runs, rowRuns,
                          [&](const Rect& r) { CopyBackground(form, r); });
  SetBandBits(d, area, true);
}

// Words of the mask that the rows of r touch.
uint64_t MaskWordsOf(const Rect& r) {
  if (r.IsEmpty()) return 0;
  return static_cast<uint64_t>(((r.Right - 1) >> 6) - (r.Left >> 6) + 1) * static_cast<uint64_t>(r.Height());
}

// Clears every bit of the mask: by the rectangles restored, or over the bounds of the bits
// when they were not all kept or when they overlap so much that the bounds are fewer words.
void ClearMask(TVideoForm& form) {
  TVideoForm::DamageList& d = form.DamageRects;
  form.FlushRestores();  // no restore is lost with its mark
  d.Swept.Valid = false;
  if (d.Mask.empty() || d.MaskBounds.IsEmpty()) return;
  // Every bit goes: whole words of the rows are cleared, and a band row cleared for one
  // rectangle loses no bit that stays set.
  const auto clear = [&](const Rect& r) {
    const Rect area = Intersection(r, d.MaskBounds);
    if (area.IsEmpty()) return;
    const RowWords w = WordsOf(area.Left, area.Right);
    const auto words = static_cast<size_t>(d.MaskWords);
    if (w.First == 0 && w.Last == d.MaskWords - 1) {
      // Whole rows, which lie end to end.
      std::fill_n(MaskRow(d, area.Top), static_cast<size_t>(area.Height()) * words, 0);
    } else {
      for (int32_t y = area.Top; y < area.Bottom; ++y)
        std::fill(MaskRow(d, y) + w.First, MaskRow(d, y) + w.Last + 1, 0);
    }
    SetBandBits(d, area, false);
  };
  const uint64_t boundsWords = MaskWordsOf(d.MaskBounds);
  uint64_t rectWords = 0;
  for (size_t i = 0; i < d.Rects.size() && rectWords <= boundsWords && !d.Saturated; ++i)
    rectWords += MaskWordsOf(Intersection(d.Rects[i], d.MaskBounds));
  if (d.Saturated || rectWords > boundsWords) {
    clear(d.MaskBounds);
  } else {
    for (const Rect& r : d.Rects) clear(r);
  }
  d.MaskBounds = Rect{};
}

// The pixels of rects[first, last) in fewer rectangles: the distinct ones where they are half
// of them or fewer or where they do not pile up, else the rectangles of their union where those
// are fewer still. Boxes that
// cross one another, thin upright ones over thin flat ones, cover a grid of far more pieces than
// there are boxes, where boxes that lie over one another (an object moved a little at a time,
// made and killed in one place) unite into a few.
std::vector<Rect> CompactRects(const std::vector<Rect>& rects, size_t first, size_t last) {
  std::vector<Rect> distinct(rects.begin() + static_cast<std::ptrdiff_t>(first),
                             rects.begin() + static_cast<std::ptrdiff_t>(last));
  const auto key = [](const Rect& r) { return std::tie(r.Left, r.Top, r.Right, r.Bottom); };
  std::sort(distinct.begin(), distinct.end(), [&](const Rect& a, const Rect& b) { return key(a) < key(b); });
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Half of them or fewer: enough, and the union, which crossing boxes make costly, is not taken.
  if (2 * distinct.size() <= last - first) return distinct;
  // Nor where they do not pile up: the union saves rectangles where they cover their bounds
  // twice over or more, as the boxes of an object moved a little at a time do.
  Rect bounds = distinct.front();
  int64_t covered = 0;
  for (const Rect& r : distinct) {
    bounds = BoundingUnion(bounds, r);
    covered += int64_t{r.Width()} * r.Height();
  }
  if (covered < 2 * (int64_t{bounds.Width()} * bounds.Height())) return distinct;
  std::vector<Region> parts;
  parts.reserve(distinct.size());
  for (const Rect& r : distinct) parts.emplace_back(r);
  std::vector<Rect> united = TVideoForm::UniteAll(std::move(parts)).Rects();
  return united.size() < distinct.size() ? united : distinct;
}

size_t NextFold(size_t length) {
  return std::max(TVideoForm::DamageList::kFoldLength, 2 * length);
}

// The restores made before the window's last transfer fold apart from those after it, whose
// window marks are still to come. Restores through the mask are filed in no cells.
[[gnu::noinline]] void FoldMaskedDamage(TVideoForm::DamageList& d) {
  const size_t before = std::min(d.RectsBeforeTransfer, d.Rects.size());
  std::vector<Rect> folded = CompactRects(d.Rects, 0, before);
  d.RectsBeforeTransfer = folded.size();
  const std::vector<Rect> after = CompactRects(d.Rects, before, d.Rects.size());
  folded.insert(folded.end(), after.begin(), after.end());
  d.Rects = std::move(folded);
  d.RectsFoldAt = NextFold(d.Rects.size());
}

// Adds r to the damaged area as the mask keeps it: no filing.
void RecordMaskedDamage(TVideoForm& form, const Rect& r) {
  TVideoForm::DamageList& d = form.DamageRects;
  const bool first = d.Rects.empty() && !d.Saturated;
  d.Bounds = first ? r : BoundingUnion(d.Bounds, r);
  if (d.Saturated) return;
  d.Rects.push_back(r);
  if (d.Rects.size() >= d.RectsFoldAt) FoldMaskedDamage(d);
}

// Whether this restore belongs to a narrow cycle: the mask in use and the buffers of its size.
bool NarrowRestores(TVideoForm& form) {
  return form.DamageRects.Narrow && form.DamageRegion && MaskInUse(form) && BuffersMatchMask(form);
}

// A changed area of a narrow cycle: named in the mask for the sweep and recorded.
void RestoreChangedArea(TVideoForm& form, const Rect& box) {
  RestoreUnmarked(form, box);
  RecordMaskedDamage(form, box);
  ++form.DamageRects.Changes;
}

// The same, marked invalid as a restore marks what it restores.
void NameChangedArea(TVideoForm& form, const Rect& box) {
  RestoreChangedArea(form, box);
  form.InvalidateChangedArea(box);
}

// RestoreUnderObject, with whether this restore belongs to a narrow cycle already known: a
// walk through the overlaps asks once for all the objects it reaches.
void RestoreObject(TVideoForm& form, int32_t id, bool reached, bool narrow) {
  ObjectTable& objects = form.Objects;
  if (objects.IsDirty(id)) return;
  const Rect box = ObjectBox(objects.Rows[id]);
  form.MarkObjectDirty(id);
  if (box.IsEmpty()) return;
  if (narrow) {
    // An object reached through overlaps keeps its pixels: nothing under it changed.
    if (reached) {
      RecordMaskedDamage(form, box);
    } else {
      NameChangedArea(form, box);
    }
  } else if (form.DamageRegion && MaskInUse(form)) {
    RestoreUnmarked(form, box);
    RecordMaskedDamage(form, box);
  } else if (form.DamageRegion) {
    if (!CopyFreshBackground(form, box)) RecordDamage(form, box);
  } else {
    // Before the first rebuild nothing is recorded.
    form.WorkBuffer.Canvas().RemoveClip();
    CopyBackground(form, box);
  }
  if (!narrow) form.InvalidateWorkspaceRect(box);
  objects.Rows[id].RestoreNumber = ++form.DamageRects.Restores;
  objects.Rows[id].RestoredBox = box;
}

// RestoreObject of an object that a walk in a narrow cycle reached and found clean: it keeps
// its pixels and becomes dirty, and its box joins the damage. The same steps in the same
// order, written out for the walk, which takes hundreds of them a frame.
inline void RestoreReachedNarrowly(TVideoForm& form, int32_t id) {
  ObjectTable& objects = form.Objects;
  TObjectRow& row = objects.Rows[id];
  const Rect box = ObjectBox(row);
  objects.States[id] |= ObjectTable::kDirty;  // live and clean: it was queued
  ++objects.DirtyObjects;
  objects.Layers[row.Layer].Dirty = true;
  objects.ListDirty(id, row);
  if (box.IsEmpty()) return;
  TVideoForm::DamageList& d = form.DamageRects;
  if (d.Saturated) {
    d.Bounds = BoundingUnion(d.Bounds, box);
  } else {
    d.Bounds = d.Rects.empty() ? box : BoundingUnion(d.Bounds, box);
    d.Rects.push_back(box);  // once an object until the next frame: these need no folding
  }
  row.RestoreNumber = ++d.Restores;
  row.RestoredBox = box;
}

// The boxes of the objects a narrow walk reached stay out of the window's update area, as their
// pixels do not change. A window with an update area gets a paint message, though, which runs
// a whole frame (for a canvas that is not current, the only frame it gets): where the walk's
// own change left the area empty, the first reached box that meets the window goes into it,
// as it would with every restore marked.
void AskPaintForReached(TVideoForm& form, const std::vector<int32_t>& reached) {
  Window& window = form.GetWindow();
  Rect update;
  if (window.GetUpdateRect(update)) return;
  for (const int32_t j : reached) {
    form.InvalidateWorkspaceRect(ObjectBox(form.Objects.Rows[j]));
    if (window.GetUpdateRect(update)) return;
  }
}

// Columns start .. end - 1 of a row's background from the row of the doubled tile shown in that
// row (the tile lies side by side from column 0): in pieces of up to the doubled row's width,
// each of which ends on a tile's edge, so that the next starts at the row's start.
void CopyFromTileRow(Pixel* to, const Pixel* tileRow, int32_t tileWidth, int32_t start, int32_t end) {
  int32_t from = start % tileWidth;
  for (int32_t x = start; x < end;) {
    const int32_t n = std::min(end - x, 2 * tileWidth - from);
    CopyPixelRun(to + x, tileRow + from, static_cast<size_t>(n));
    x += n;
    from = 0;
  }
}

// Starts keeping the runs of a sweep of rows top .. bottom - 1.
void BeginSwept(TVideoForm::DamageList::SweptRuns& s, int32_t top, int32_t bottom) {
  s.Valid = false;
  s.Top = top;
  s.Found = 0;
  s.Used = 0;
  s.RowStarts.clear();
  s.OutOfRoom = s.RowStarts.capacity() < static_cast<size_t>(bottom - top) + 1;
}

void KeepRowStart(TVideoForm::DamageList::SweptRuns& s) {
  if (!s.OutOfRoom) s.RowStarts.push_back(static_cast<uint32_t>(s.Used));
}

void KeepRun(TVideoForm::DamageList::SweptRuns& s, int32_t start, int32_t end) {
  ++s.Found;
  if (s.OutOfRoom || s.Used + 2 > s.Runs.size()) {
    s.OutOfRoom = true;
    return;
  }
  s.Runs[s.Used] = start;
  s.Runs[s.Used + 1] = end;
  s.Used += 2;
}

// Ends the sweep; all: it covered every mark of a mask of maskRows rows and maskWords words.
void EndSwept(TVideoForm::DamageList::SweptRuns& s, int32_t maskRows, size_t maskWords, bool all) {
  if (!s.OutOfRoom) {
    s.RowStarts.push_back(static_cast<uint32_t>(s.Used));
    s.Valid = all;
    return;
  }
  // Room for any rows and twice these runs, for the sweeps to come, but for no more runs than
  // the mask has words: with more, finding them again in the mask costs no more than reading
  // them. Without the room the view copy finds the runs itself.
  if (s.Found > maskWords) return;
  try {
    s.RowStarts.reserve(static_cast<size_t>(maskRows) + 1);
    const size_t room = 2 * std::min(2 * s.Found, maskWords);
    if (s.Runs.size() < room) s.Runs.resize(room);
  } catch (const std::bad_alloc&) {
  }
}

#if defined(KOBU_SWEEP_AVX2)
// Where a sweep finds the runs of a row that may hold most of them (pairs of columns): in
// place in the kept runs while they have room, else in spare.
int32_t* RowRunsAt(TVideoForm::DamageList::SweptRuns& s, size_t most, int32_t* spare) {
  return !s.OutOfRoom && s.Used + most <= s.Runs.size() ? s.Runs.data() + s.Used : spare;
}

// Keeps the count columns of a row's runs found at runs, as KeepRun would keep them one by
// one (those found elsewhere than in place, all of them or none: the sweep then keeps no more).
void KeepRowRuns(TVideoForm::DamageList::SweptRuns& s, const int32_t* runs, size_t count) {
  s.Found += count / 2;
  if (s.OutOfRoom) return;
  if (runs != s.Runs.data() + s.Used) {
    if (s.Used + count > s.Runs.size()) {
      s.OutOfRoom = true;
      return;
    }
    std::copy(runs, runs + count, s.Runs.data() + s.Used);
  }
  s.Used += count;
}

// count pixels from one row onto another (the runs do not overlap): the runs of a restore are
// mostly a sprite's width, a few vector moves copied in place; longer ones as CopyPixelRun.
__attribute__((target("avx2"), always_inline)) inline void CopyRestoredRun(Pixel* to, const Pixel* from,
                                                                           size_t count) {
  if (count * sizeof(Pixel) >= kStallingRunBytes) return CopyPixelRun(to, from, count);
  if (count < 8) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
    return;
  }
  // The last eight are loaded first and stored last, over the tail.
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 8));
  for (size_t i = 0; i + 8 <= count; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + count - 8), last);
}

// What a sweep of FlushRestores reads and writes where every restore reads the tile.
struct TileSweep {
  const uint64_t* Mask;
  size_t MaskWords;
  Pixel* Work;
  size_t WorkStride;
  const Pixel* Tile;  // the doubled tile's first row
  size_t TileStride;
  int32_t TileWidth, TileHeight;
  int32_t TileWidthMask;  // TileWidth - 1 for a width that is a power of two, else 0
  int32_t* Runs;          // room for the most runs a row of the area can hold,
  size_t MostRuns;        // which is this many columns
};

// The runs of set bits of columns left .. right - 1 (left < right) of a mask row, as ForEachRun
// finds them, written from out on as pairs of columns; returns where they end. Most words of a
// row name nothing, and outside a run such a word is passed over at its first test.
__attribute__((target("avx2"), always_inline)) inline int32_t* FindRowRuns(const uint64_t* row, int32_t left,
                                                                           int32_t right, int32_t* out) {
  const int32_t first = left >> 6, last = (right - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (left & 63), tail = ~uint64_t{0} >> (63 - ((right - 1) & 63));
  int32_t open = -1;  // the start of a run that reached the end of the word before
  for (int32_t k = first; k <= last; ++k) {
    uint64_t word = row[k];
    if (word == 0 && open < 0) continue;
    if (k == first) word &= head;
    if (k == last) word &= tail;
    const int32_t base = k * 64;
    if (open >= 0) {
      if (word == ~uint64_t{0}) continue;
      const int32_t end = __builtin_ctzll(~word);
      *out++ = open, *out++ = base + end;
      open = -1;
      word &= ~uint64_t{0} << end;  // the bits below end were the run's
    }
    while (word != 0) {
      const int32_t begin = __builtin_ctzll(word);
      const uint64_t rest = ~word & (~uint64_t{0} << begin);
      if (rest == 0) {
        open = base + begin;
        break;
      }
      const int32_t end = __builtin_ctzll(rest);  // below 64: rest has a bit
      *out++ = base + begin, *out++ = base + end;
      word &= ~uint64_t{0} << end;
    }
  }
  if (open >= 0) *out++ = open, *out++ = right;
  return out;
}

// The sweep of FlushRestores over area where no stamp drew: each row's runs found first, then
// kept and copied from the tile's row with no call for each. Returns how many pixels.
__attribute__((target("avx2"))) uint64_t SweepFromTile(const TileSweep& t, const Rect& area,
                                                       TVideoForm::DamageList::SweptRuns& swept) {
  constexpr int32_t kRowsAhead = 2;  // as in FlushRestores
  uint64_t copied = 0;
  int32_t tileY = area.Top % t.TileHeight;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    Pixel* to = t.Work + static_cast<size_t>(y) * t.WorkStride;
    const Pixel* tileRow = t.Tile + static_cast<size_t>(tileY) * t.TileStride;
    if (++tileY == t.TileHeight) tileY = 0;
    const Pixel* ahead = y + kRowsAhead < area.Bottom ? to + kRowsAhead * t.WorkStride : nullptr;
    KeepRowStart(swept);
    int32_t* const runs = RowRunsAt(swept, t.MostRuns, t.Runs);
    const int32_t* end =
        FindRowRuns(t.Mask + static_cast<size_t>(y) * t.MaskWords, area.Left, area.Right, runs);
    KeepRowRuns(swept, runs, static_cast<size_t>(end - runs));
    for (const int32_t* run = runs; run != end; run += 2) {
      const int32_t start = run[0], stop = run[1];
      if (ahead != nullptr) PrefetchRunEnds(ahead, start, stop);
      // In pieces that each end on a tile's edge, as CopyFromTileRow copies them.
      int32_t from = t.TileWidthMask != 0 ? start & t.TileWidthMask : start % t.TileWidth;
      for (int32_t x = start; x < stop;) {
        const int32_t n = std::min(stop - x, 2 * t.TileWidth - from);
        CopyRestoredRun(to + x, tileRow + from, static_cast<size_t>(n));
        x += n;
        from = 0;
      }
      copied += static_cast<uint64_t>(stop - start);
    }
  }
  return copied;
}

// The columns of the most runs a row of area can hold (a pair each), and room for them in
// runs (false when there is no memory for it).
size_t MostRowRuns(const Rect& area) {
  return 2 * (static_cast<size_t>(area.Width()) / 2 + 1);
}

bool TakeRunRoom(std::vector<int32_t>& runs, const Rect& area) {
  const size_t most = MostRowRuns(area);
  if (runs.size() >= most) return true;
  try {
    runs.resize(most);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
#endif

// Whether a stamp drew on a cell that columns start .. end - 1 cross in a row of cells.
bool StampedBetween(const uint8_t* cells, int32_t start, int32_t end) {
  constexpr int32_t cell = TVideoForm::BackgroundTiling::kCell;
  for (int32_t c = start / cell; c <= (end - 1) / cell; ++c)
    if (cells[c] != 0) return true;
  return false;
}

// Takes area (workspace coordinates, inside visible) into the bounds of m's marks.
void GrowMarkBounds(TVideoForm::ViewCopyMask& m, const Rect& area, const Rect& visible) {
  m.Top = std::min(m.Top, area.Top - visible.Top);
  m.Bottom = std::max(m.Bottom, area.Bottom - visible.Top);
  m.Left = std::min(m.Left, area.Left - visible.Left);
  m.Right = std::max(m.Right, area.Right - visible.Left);
}

}  // namespace

bool TVideoForm::RestoreMaskHoldsDamage(const Rect& visible) const {
  const DamageList& d = DamageRects;
  // Without a rebuild's DamageRegion every restore since the reset went through the mask.
  if (DamageRegion && !DamageRegion->IsEmpty()) return false;
  if (!DamageRegion || d.Saturated || !BuffersMatchMask(*this)) return false;
  return visible.Left >= 0 && visible.Top >= 0 && visible.Right <= d.MaskWidth && visible.Bottom <= d.MaskHeight;
}

void TVideoForm::MarkRestoredForCopy(const Rect& visible, ViewCopyMask& m) const {
  const DamageList& d = DamageRects;
  const Rect area = Intersection(d.MaskBounds, visible);
  if (area.IsEmpty()) return;
  const bool wordAligned = (visible.Left & 63) == 0;
  const int32_t shift = visible.Left >> 6;
  const RowWords w = WordsOf(area.Left, area.Right);
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    const uint64_t* from = d.Mask.data() + static_cast<size_t>(y) * d.MaskWords;
    uint64_t* to = m.Bits.data() + static_cast<size_t>(y - visible.Top) * m.Words;
    if (wordAligned) {
      // The view starts on a word: the same bits, in words numbered shift fewer.
      to[w.First - shift] |= from[w.First] & w.FirstBits;
      if (w.Last > w.First + 1)
        OrWords(to + (w.First + 1 - shift), from + w.First + 1, static_cast<size_t>(w.Last - w.First - 1));
      if (w.Last > w.First) to[w.Last - shift] |= from[w.Last] & w.LastBits;
      continue;
    }
    for (int32_t x = area.Left; x < area.Right; x += 64) {
      const int32_t count = std::min(64, area.Right - x);
      if (const uint64_t bits = BitsAt(from, x, count); bits != 0) OrBitsAt(to, x - visible.Left, count, bits);
    }
  }
  GrowMarkBounds(m, area, visible);
}

void TVideoForm::MarkRestoredForViewCopy(const Rect& visible) {
  ViewCopyMask& m = CopyMask;
  // Only a narrow cycle leaves them pending: there every restore is a change, and the bits
  // the copy reads are those that the marks made now and after the objects pass would hold.
  const bool pendingHere = RestoredMarksPending && RestoredMarksView == visible;
  const bool unmarked = !RestoredMarksPending && m.Top >= m.Bottom;
  if (!DamageRects.Narrow || !(pendingHere || unmarked)) {
    TakeRestoredMarks();
    MarkRestoredForCopy(visible, m);
    return;
  }
  RestoredMarksPending = true;
  RestoredMarksView = visible;
  const Rect area = Intersection(DamageRects.MaskBounds, visible);
  if (!area.IsEmpty()) GrowMarkBounds(m, area, visible);
}

void TVideoForm::TakeRestoredMarks() {
  if (!RestoredMarksPending) return;
  RestoredMarksPending = false;
  MarkRestoredForCopy(RestoredMarksView, CopyMask);
}

Rect TVideoForm::DamageBounds() const {
  const bool base = DamageRegion && !DamageRegion->IsEmpty();
  const Rect baseBounds = base ? DamageRegion->Bounds() : Rect{};
  if (DamageRects.Rects.empty() && !DamageRects.Saturated) return baseBounds;
  const Rect& r = DamageRects.Bounds;
  if (!base) return r;
  return BoundingUnion(baseBounds, r);
}

Region TVideoForm::DamageWithin(const Rect& area) const {
  std::vector<Region> parts;
  if (DamageRegion && !DamageRegion->IsEmpty()) {
    parts.push_back(*DamageRegion);
    parts.back().Intersect(area);
  }
  if (DamageRects.Saturated) parts.emplace_back(Intersection(DamageRects.Bounds, area));
  for (const Rect& r : DamageRects.Rects) {
    const Rect part = Intersection(r, area);
    if (!part.IsEmpty()) parts.emplace_back(part);
  }
  return UniteAll(std::move(parts));
}

void TVideoForm::ResetDamage() {
  ClearMask(*this);
  if (DamageRegion) {
    DamageRegion->Clear();
  } else {
    DamageRegion.emplace();
  }
  DamageRects.Cells.Clear();
  DamageRects.Rects.clear();
  DamageRects.Unpainted.clear();
  DamageRects.Bounds = Rect{};
  DamageRects.Saturated = false;
  DamageRects.RectsBeforeTransfer = 0;
  DamageRects.RectsFoldAt = DamageRects.UnpaintedFoldAt = DamageList::kFoldLength;
  DamageRects.RestoresBefore = DamageRects.RestoresMarked = DamageRects.Restores;
  // A view reaching past the workspace would widen every cycle at its first frame.
  const Rect view{WorkspaceOffset.X, WorkspaceOffset.Y, ClampToInt32(int64_t{WorkspaceOffset.X} + ViewSize.Width),
                  ClampToInt32(int64_t{WorkspaceOffset.Y} + ViewSize.Height)};
  DamageRects.Narrow = WorkBufferWhole && WholeWithArchive == ImageArchiveSerial && !ShowRedraws && !WindowMayDiffer &&
                       CopyMask.Usable && MaskInUse(*this) && BuffersMatchMask(*this) && RestoreMaskHoldsDamage(view);
  DamageRects.ChangesMarked = DamageRects.Changes;
}

void TVideoForm::MarkChangedArea(const Rect& box) {
  if (box.IsEmpty() || !NarrowRestores(*this)) return;
  // No restore of the full procedure marks this box invalid (a moved object's new place is
  // marked where the objects pass draws it), so neither is it here: a window asked to paint
  // now would run a frame that was not asked for.
  RestoreChangedArea(*this, box);
  DamageRects.Unpainted.push_back(box);
  std::vector<Rect>& unpainted = DamageRects.Unpainted;
  if (unpainted.size() >= DamageRects.UnpaintedFoldAt) {
    unpainted = CompactRects(unpainted, 0, unpainted.size());
    DamageRects.UnpaintedFoldAt = NextFold(unpainted.size());
  }
}

void TVideoForm::InvalidateUnpaintedAreas() {
  for (const Rect& r : DamageRects.Unpainted) InvalidateChangedArea(Intersection(r, VisibleRect));
  DamageRects.Unpainted.clear();
}

void TVideoForm::WidenDamage() {
  DamageList& d = DamageRects;
  if (!d.Narrow) return;
  TakeRestoredMarks();  // before the restores below add to the mask
  d.Narrow = false;
  // Without the mask (a rebuild since) WorkBuffer is all background again: only the marks
  // are missing.
  const bool masked = DamageRegion && MaskInUse(*this) && BuffersMatchMask(*this);
  for (const Rect& r : d.Rects) {
    if (masked) RestoreUnmarked(*this, r);
    InvalidateWorkspaceRect(r);
  }
}

int32_t TVideoForm::FirstChangedRow(const Rect& box) const {
  const DamageList& d = DamageRects;
  const Rect area = Intersection(box, d.MaskBounds);
  if (area.IsEmpty()) return box.Bottom;
  const RowWords w = WordsOf(area.Left, area.Right);
  const auto meets = [&](const uint64_t* row) {
    if ((row[w.First] & w.FirstBits) != 0 || (row[w.Last] & w.LastBits) != 0) return true;
    for (int32_t k = w.First + 1; k < w.Last; ++k)
      if (row[k] != 0) return true;
    return false;
  };
  // The rows of a band are asked only where the band names some of the box's columns.
  for (int32_t b = BandOf(area.Top); b <= BandOf(area.Bottom - 1); ++b) {
    if (!meets(d.Bands.data() + static_cast<size_t>(b) * d.MaskWords)) continue;
    const int32_t top = std::max(area.Top, b << DamageList::kBandShift);
    const int32_t bottom = std::min(area.Bottom, (b + 1) << DamageList::kBandShift);
    for (int32_t y = top; y < bottom; ++y)
      if (meets(RestoreMaskRow(y))) return y;
  }
  return box.Bottom;
}

void TVideoForm::FlushRestores() {
  DamageList& d = DamageRects;
  const Rect area = d.Unflushed;
  if (area.IsEmpty()) return;
  d.Unflushed = Rect{};
  if (!BuffersMatchMask(*this)) return;  // a rebuild since: WorkBuffer is background again
  // Pixels named in an earlier flush are copied again from the same background, which
  // changes nothing: only the objects pass draws into WorkBuffer, and it clears the mask.
  constexpr int32_t kRowsAhead = 2;
  uint64_t copied = 0;
  const BackgroundTiling& t = Tiling;
  const bool tiled = !t.Tile.IsEmpty();
  DamageList::SweptRuns& swept = d.Swept;
  BeginSwept(swept, area.Top, area.Bottom);
#if defined(KOBU_SWEEP_AVX2)
  if (tiled && !t.AnyStamped && HasAvx2() && TakeRunRoom(d.Runs, area)) {
    const TileSweep sweep{d.Mask.data(),
                          static_cast<size_t>(d.MaskWords),
                          WorkBuffer.Row(0),
                          static_cast<size_t>(WorkBuffer.Width()),
                          t.Tile.Row(0),
                          static_cast<size_t>(t.Tile.Width()),
                          t.Width,
                          t.Tile.Height(),
                          (t.Width & (t.Width - 1)) == 0 ? t.Width - 1 : 0,
                          d.Runs.data(),
                          MostRowRuns(area)};
    copied = SweepFromTile(sweep, area, swept);
    EndSwept(swept, d.MaskHeight, d.Mask.size(), Intersection(d.MaskBounds, area) == d.MaskBounds);
    Counters.Restored += copied;
    return;
  }
#endif
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    Pixel* to = WorkBuffer.Row(y);
    const Pixel* from = BackgroundBuffer.Row(y);
    const Pixel* tileRow = tiled ? t.Tile.Row(y % t.Tile.Height()) : nullptr;
    const uint8_t* cells =
        tiled && t.AnyStamped
            ? t.Stamped.data() + static_cast<size_t>(y / BackgroundTiling::kCell) * t.Columns
            : nullptr;
    // As in the copies of the view: the rows below are asked for while this one is restored.
    Pixel* ahead = y + kRowsAhead < area.Bottom ? WorkBuffer.Row(y + kRowsAhead) : nullptr;
    KeepRowStart(swept);
    ForEachRun(MaskRow(d, y), area.Left, area.Right, true, [&](int32_t start, int32_t end) {
      KeepRun(swept, start, end);
      if (ahead != nullptr) PrefetchRunEnds(ahead, start, end);
      if (tileRow != nullptr && (cells == nullptr || !StampedBetween(cells, start, end))) {
        CopyFromTileRow(to, tileRow, t.Width, start, end);
      } else {
        CopyPixelRun(to + start, from + start, static_cast<size_t>(end - start));
      }
      copied += static_cast<uint64_t>(end - start);
    });
  }
  EndSwept(swept, d.MaskHeight, d.Mask.size(), Intersection(d.MaskBounds, area) == d.MaskBounds);
  Counters.Restored += copied;
}

Region TVideoForm::UniteAll(std::vector<Region> parts) {
  if (parts.empty()) return Region();
  for (size_t step = 1; step < parts.size(); step *= 2) {
    for (size_t i = 0; i + step < parts.size(); i += 2 * step) parts[i].Unite(parts[i + step]);
  }
  return std::move(parts[0]);
}

void TVideoForm::InvalidateWorkspaceRect(const Rect& rect) {
  if (rect.IsEmpty()) return;
  // Far-away workspace rectangles may not fit once moved; only the window's part matters.
  const int64_t dx = ScreenShift.X, dy = ScreenShift.Y;
  const Rect moved{ClampToInt32(rect.Left + dx), ClampToInt32(rect.Top + dy), ClampToInt32(rect.Right + dx),
                   ClampToInt32(rect.Bottom + dy)};
  GetWindow().Invalidate(moved);  // which keeps only the window's part
}

void TVideoForm::InvalidateChangedArea(const Rect& box) {
  UpdateByChanges& u = UpdateFromChanges;
  const uint64_t before = GetWindow().UpdateChanges();
  InvalidateWorkspaceRect(box);
  if (GetWindow().UpdateChanges() != before) ++u.Named;
  if (ScreenShift != u.Shift) u.Known = false;
}

bool TVideoForm::UpdateHoldsOnlyChanges() {
  const UpdateByChanges& u = UpdateFromChanges;
  return u.Known && ScreenShift == u.Shift && GetWindow().UpdateChanges() == u.UpdateChanges + u.Named;
}

void TVideoForm::RestoreUnderObject(int32_t id, bool reached) {
  RestoreObject(*this, id, reached, NarrowRestores(*this));
}

bool TVideoForm::RestoreMarksCover(const TObjectRow& row, const Rect& box) const {
  const DamageList& d = DamageRects;
  return row.RestoreNumber > d.RestoresBefore && row.RestoreNumber <= d.RestoresMarked && row.RestoredBox == box;
}

void TVideoForm::PrefetchMove(const Rect& from, const Rect& to) const {
  constexpr int32_t kMostRows = 64;  // an object that tall has rows enough to hide the waits
  const auto rows = [&](const Rect& box, auto&& ask) {
    const Rect area = Intersection(box, WorkBuffer.Bounds());
    if (area.IsEmpty() || area.Height() > kMostRows) return;
    for (int32_t y = area.Top; y < area.Bottom; ++y) ask(y, area);
  };
  const bool masked = BuffersMatchMask(*this);
  // Away from stamps the restore reads the tile, which is in the cache already.
  const bool fromTile = !Tiling.Tile.IsEmpty() && !Tiling.AnyStamped;
  rows(from, [&](int32_t y, const Rect& area) {
    if (!fromTile) __builtin_prefetch(BackgroundBuffer.Row(y) + area.Left);
    __builtin_prefetch(WorkBuffer.Row(y) + area.Left, 1);
    if (masked) __builtin_prefetch(DamageRects.Mask.data() + static_cast<size_t>(y) * DamageRects.MaskWords + (area.Left >> 6), 1);
  });
  rows(to, [&](int32_t y, const Rect& area) { __builtin_prefetch(WorkBuffer.Row(y) + area.Left, 1); });
}

void TVideoForm::SpreadDamage(int32_t id, bool includeSelf) {
  if (includeSelf && !Objects.IsDirty(id)) {
    RestoreUnderObject(id);
  } else if (includeSelf) {
    // Restored already, but reached through overlaps: in a narrow cycle its pixels were
    // left, and now that it changes itself they are restored and redrawn.
    MarkChangedArea(ObjectBox(Objects.Rows[id]));
  }
  RedrawFlags |= rfObjects;  // for the walk's restores too
  // Once every object is dirty the walk would only meet objects restored already.
  if (Objects.AllDirty()) return;
  // Breadth first through the overlap graph, in a queue of our own so that no scene can
  // overflow the call stack. An object is queued once, when it is first met clean, and its
  // row is asked for then; it is restored when its turn comes, by which time the row has
  // arrived (depth first, each object would wait for the row just asked for). The order of
  // the restores changes nothing they leave.
  std::vector<int32_t>& queue = SpreadQueue;
  queue.clear();
  // Room for every object once, taken when the scene grows rather than in some later frame.
  if (queue.capacity() < static_cast<size_t>(Objects.HighestObject))
    queue.reserve(2 * static_cast<size_t>(Objects.HighestObject));
  std::vector<uint8_t>& states = Objects.States;
  const auto queueClean = [&](const std::vector<int32_t>& overlaps) {
    for (const int32_t j : overlaps) {
      if (states[j] != ObjectTable::kLive) continue;  // dead, dirty or queued already
      queue.push_back(j);
      states[j] |= ObjectTable::kQueued;
      __builtin_prefetch(&Objects.Rows[j]);  // rows lie far apart: wait for them together
    }
  };
  queueClean(Objects.Rows[id].Overlaps);
  if (queue.empty()) return;
  const bool narrow = NarrowRestores(*this);  // nothing the walk does changes it
  constexpr size_t kListsAhead = 4;           // overlap lists asked for this many turns ahead
  size_t next = 0;
  try {
    while (next < queue.size()) {
      if (next + kListsAhead < queue.size()) {
        const std::vector<int32_t>& ahead = Objects.Rows[queue[next + kListsAhead]].Overlaps;
        if (!ahead.empty()) __builtin_prefetch(ahead.data());
      }
      const int32_t j = queue[next++];
      states[j] &= static_cast<uint8_t>(~ObjectTable::kQueued);
      if (narrow) {
        RestoreReachedNarrowly(*this, j);
      } else {
        RestoreObject(*this, j, /*reached*/ true, narrow);
      }
      queueClean(Objects.Rows[j].Overlaps);
    }
    if (narrow) AskPaintForReached(*this, queue);
  } catch (...) {
    // The objects still waiting are left as they were: clean, and met again by the next walk.
    for (; next < queue.size(); ++next) states[queue[next]] &= static_cast<uint8_t>(~ObjectTable::kQueued);
    throw;
  }
}

void TVideoForm::RestoreStampedArea(const Rect& area) {
  if (area.IsEmpty()) return;
  WorkBuffer.Canvas().RemoveClip();
  if (DamageRegion && MaskInUse(*this)) {
    RestoreUnmarked(*this, area);  // the stamp changed the background: all of it is copied
    CopyBackground(*this, area);
    RecordMaskedDamage(*this, area);
    ++DamageRects.Changes;
  } else {
    CopyBackground(*this, area);
    if (DamageRegion) RecordDamage(*this, area);
  }
  InvalidateWorkspaceRect(area);
  for (int32_t i : Objects.ObjectsMeeting(area)) SpreadDamage(i, true);
}

}  // namespace kobu
