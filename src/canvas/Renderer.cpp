// RenderFrame: one frame of the canvas. Changes made since the last frame have restored
// background in WorkBuffer and left marks; the frame acts on the marks in a fixed order,
// composes in the off-screen buffers and copies the window's update area from ScreenBuffer.
//
// Layers, bottom to top: the background tiled over the workspace, the objects of layers 0
// to 16 (WorkBuffer); then, on the window-sized ScreenBuffer, the frame picture, the part of
// the workspace seen through the view (clipped to the view outline) and the controls.
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOBU_VIEW_COPY_AVX2 1
#endif

#include "canvas/TVideoForm.h"
#include "imagestore/bkbitmap2.h"
#include "imagestore/bmpkeep.h"
#include "platform/BitRows.h"
#include "platform/Checked.h"
#include "platform/Cpu.h"
#include "platform/PixelRuns.h"
#include "platform/Platform.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

uint64_t AreaOf(const Rect& r) {
  return static_cast<uint64_t>(r.Width()) * static_cast<uint64_t>(r.Height());
}

Rect ViewRect(const TVideoForm& form) {
  return {form.ViewOrigin.X, form.ViewOrigin.Y, CheckedAdd(form.ViewOrigin.X, form.ViewSize.Width),
          CheckedAdd(form.ViewOrigin.Y, form.ViewSize.Height)};
}

// The workspace rectangle the view shows at the current offset.
Rect OffsetViewRect(const TVideoForm& form) {
  const Point& offset = form.WorkspaceOffset;
  return {offset.X, offset.Y, CheckedAdd(offset.X, form.ViewSize.Width),
          CheckedAdd(offset.Y, form.ViewSize.Height)};
}

Rect WindowRect(TVideoForm& form) {
  return {0, 0, form.GetWindow().Width(), form.GetWindow().Height()};
}

void SelectViewOutline(Surface& surface, const TVideoForm& form) {
  surface.SelectClip(form.ViewOutline ? &*form.ViewOutline : nullptr);
}

// Workspace area r of WorkBuffer onto the same place of the view in ScreenBuffer, under the
// clip the caller selected.
void CopyToScreen(TVideoForm& form, const Rect& screenRect, const Rect& workRect) {
  form.FlushRestores();
  form.ScreenBuffer.Canvas().CopyRect(screenRect, form.WorkBuffer, workRect);
  form.Counters.ToScreen += AreaOf(screenRect);
}

// ---- the copy mask: rectangles of the view marked, then copied once as a union ----------

constexpr int32_t kMostMaskSide = 16384;

// Makes a mask width × height; what it held is dropped. A mask far larger than any screen is
// not made (Usable false): its copies are made one by one.
void SizeMask(TVideoForm::ViewCopyMask& m, int32_t width, int32_t height) {
  width = std::max(0, width), height = std::max(0, height);
  m.Usable = width <= kMostMaskSide && height <= kMostMaskSide;
  if (!m.Usable) return;
  if (m.Width != width || m.Height != height) {
    m.Width = width, m.Height = height, m.Words = (width + 63) / 64;
    m.Bits.assign(static_cast<size_t>(m.Words) * static_cast<size_t>(height), 0);
    // Room for the most runs a row can hold, so that no frame has to grow these.
    const size_t runs = static_cast<size_t>(width) / 2 + 1;
    m.Runs.reserve(2 * runs);
    m.Open.reserve(runs);
    m.Next.reserve(runs);
  } else if (m.Top < m.Bottom) {
    // Marks left by a frame that failed before its copy.
    std::fill(m.Bits.begin() + static_cast<ptrdiff_t>(m.Top) * m.Words,
              m.Bits.begin() + static_cast<ptrdiff_t>(m.Bottom) * m.Words, 0);
  }
  m.Forget();
}

void PrepareMask(TVideoForm& form) {
  SizeMask(form.CopyMask, form.ViewSize.Width, form.ViewSize.Height);
  form.RestoredMarksPending = false;
  form.DamageRects.RestoresMarked = form.DamageRects.RestoresBefore;  // none marked yet
}

// Sets the bits of r (mask coordinates) that lie within the mask.
void MarkMask(TVideoForm::ViewCopyMask& m, const Rect& r) {
  const int32_t left = std::max(r.Left, 0), right = std::min(r.Right, m.Width);
  const int32_t top = std::max(r.Top, 0), bottom = std::min(r.Bottom, m.Height);
  if (left >= right || top >= bottom) return;
  m.Top = std::min(m.Top, top), m.Bottom = std::max(m.Bottom, bottom);
  m.Left = std::min(m.Left, left), m.Right = std::max(m.Right, right);
  SetRectBits(m.Bits.data(), static_cast<size_t>(m.Words), left, top, right, bottom);
}

// Marks the part of workspace rectangle r that lies in visible (the view's workspace area).
void MarkForCopy(TVideoForm& form, const Rect& r, const Rect& visible) {
  TVideoForm::ViewCopyMask& m = form.CopyMask;
  const Rect part = Intersection(r, visible);
  if (part.IsEmpty()) return;
  if (!m.Usable) {
    CopyToScreen(form, part.Offset(form.ScreenShift.X, form.ScreenShift.Y), part);
    return;
  }
  form.TakeRestoredMarks();
  MarkMask(m, part.Offset(-visible.Left, -visible.Top));
}

// Clears the words of a mask row that columns left .. right - 1 touch.
void ClearColumns(uint64_t* row, int32_t left, int32_t right) {
  if (left < right) std::fill(row + (left >> 6), row + ((right - 1) >> 6) + 1, 0);
}

// Row y of the mask as runs of set bits (pairs of columns); the row is left clear.
void TakeRowRuns(TVideoForm::ViewCopyMask& m, int32_t y, std::vector<int32_t>& runs) {
  uint64_t* row = m.Bits.data() + static_cast<size_t>(y) * m.Words;
  AppendRuns(row, m.Left, m.Right, true, runs);
  ClearColumns(row, m.Left, m.Right);
}

// Each row's runs of the mask, handed to the copier rowCopier(y) makes for row y; the mask is
// left empty. Returns how many pixels the runs hold.
template <class RowCopier>
uint64_t CopyMaskRows(TVideoForm::ViewCopyMask& m, RowCopier&& rowCopier) {
  uint64_t copied = 0;
  for (int32_t y = m.Top; y < m.Bottom; ++y) {
    uint64_t* row = m.Bits.data() + static_cast<size_t>(y) * m.Words;
    auto copy = rowCopier(y);
    ForEachRun(row, m.Left, m.Right, true, [&](int32_t start, int32_t end) {
      copy(start, end);
      copied += static_cast<uint64_t>(end - start);
    });
    ClearColumns(row, m.Left, m.Right);
  }
  m.Forget();
  return copied;
}

// The same for the restore mask's marks pending for CopyMask (which then holds none of its
// own), read where they are: in the view visible (the marks' RestoredMarksView) of the
// workspace, or as the restore sweep kept them while those are all the mask's runs. The
// restore mask keeps them; the pending marks are taken.
template <class RowCopier>
uint64_t CopyRestoredRows(TVideoForm& form, const Rect& visible, RowCopier&& rowCopier) {
  TVideoForm::ViewCopyMask& m = form.CopyMask;
  uint64_t copied = 0;
  const TVideoForm::DamageList::SweptRuns& swept = form.DamageRects.Swept;
  if (swept.Valid) {
    // The runs as the restore sweep found them: every run of the mask, cut to the columns.
    const int32_t left = visible.Left + m.Left, right = visible.Left + m.Right;
    const auto rows = static_cast<int32_t>(swept.RowStarts.size()) - 1;
    for (int32_t y = m.Top; y < m.Bottom; ++y) {
      auto copy = rowCopier(y);
      const int32_t row = visible.Top + y - swept.Top;
      if (row < 0 || row >= rows) continue;
      for (uint32_t i = swept.RowStarts[row]; i < swept.RowStarts[row + 1]; i += 2) {
        const int32_t start = std::max(swept.Runs[i], left), end = std::min(swept.Runs[i + 1], right);
        if (start >= end) continue;
        copy(start - visible.Left, end - visible.Left);
        copied += static_cast<uint64_t>(end - start);
      }
    }
    m.Forget();
    form.RestoredMarksPending = false;
    return copied;
  }
  for (int32_t y = m.Top; y < m.Bottom; ++y) {
    const uint64_t* row = form.RestoreMaskRow(visible.Top + y);
    auto copy = rowCopier(y);
    ForEachRun(row, visible.Left + m.Left, visible.Left + m.Right, true, [&](int32_t start, int32_t end) {
      copy(start - visible.Left, end - visible.Left);
      copied += static_cast<uint64_t>(end - start);
    });
  }
  m.Forget();
  form.RestoredMarksPending = false;
  return copied;
}

// The rows below mostly hold runs in the same columns: while a row is copied, the destination
// lines of its runs this many rows below are asked for, so that their copies do not wait for
// them one after the other.
constexpr int32_t kRowsAhead = 2;

// The mask's runs row by row from source(y) onto dest(y) (pointers to the pixels of mask
// column 0 in row y); the mask is left empty. Returns how many pixels.
template <class Source, class Dest>
uint64_t CopyMaskRuns(TVideoForm::ViewCopyMask& m, Source&& source, Dest&& dest) {
  return CopyMaskRows(m, [&](int32_t y) {
    const Pixel* from = source(y);
    Pixel* to = dest(y);
    Pixel* ahead = y + kRowsAhead < m.Bottom ? dest(y + kRowsAhead) : nullptr;
    return [from, to, ahead](int32_t start, int32_t end) {
      if (ahead != nullptr) PrefetchRunEnds(ahead, start, end);
      CopyPixelRun(to + start, from + start, static_cast<size_t>(end - start));
    };
  });
}

// Whether the marked part of the view (rows top .. bottom - 1 of the mask) can be copied row
// by row without a clip: no view outline, and the whole width of those rows lies in both
// WorkBuffer and ScreenBuffer.
bool CopiesRowsStraight(TVideoForm& form, const Rect& visible, const Point& shift) {
  const TVideoForm::ViewCopyMask& m = form.CopyMask;
  if (form.ViewOutline) return false;
  const int64_t left = visible.Left, top = int64_t{visible.Top} + m.Top;
  const int64_t right = left + m.Width, bottom = int64_t{visible.Top} + m.Bottom;
  const auto inside = [&](const Bitmap& b, int64_t dx, int64_t dy) {
    return left + dx >= 0 && top + dy >= 0 && right + dx <= b.Width() && bottom + dy <= b.Height();
  };
  return inside(form.WorkBuffer, 0, 0) && inside(form.ScreenBuffer, shift.X, shift.Y);
}

void CopyMarkedRows(TVideoForm& form, const Rect& visible, const Point& shift) {
  form.Counters.ToScreen += CopyMaskRuns(
      form.CopyMask, [&](int32_t y) { return form.WorkBuffer.Row(visible.Top + y) + visible.Left; },
      [&](int32_t y) { return form.ScreenBuffer.Row(visible.Top + y + shift.Y) + visible.Left + shift.X; });
}

#if defined(KOBU_VIEW_COPY_AVX2)
// count pixels onto both to and also, read once; no two runs overlap. Most runs are a
// sprite's width, a few vector moves copied in place; the rest as CopyPixelRunTwice.
__attribute__((target("avx2"), always_inline)) inline void CopyRunTwice(Pixel* to, Pixel* also,
                                                                        const Pixel* from, size_t count) {
  if (count < 8 || count * sizeof(Pixel) >= kStallingRunBytes)
    return CopyPixelRunTwice(to, also, from, count);
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 8));
  for (size_t i = 0; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(also + i), v);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + count - 8), last);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(also + count - 8), last);
}

// CopyRestoredRows of the runs the restore sweep kept, each onto both the screen picture and
// the window, as CopyMarkedRowsOntoWindow copies them on a straight copy (left and top: the
// view's first column and row there): one function for all rows, with no call for each run.
// Returns how many pixels.
__attribute__((target("avx2"))) uint64_t CopySweptOntoBoth(TVideoForm& form, const Rect& visible,
                                                           int32_t left, int32_t top, Surface& window) {
  const TVideoForm::ViewCopyMask& m = form.CopyMask;
  const TVideoForm::DamageList::SweptRuns& swept = form.DamageRects.Swept;
  const int32_t first = visible.Left + m.Left, last = visible.Left + m.Right;  // the columns copied
  const auto rows = static_cast<int32_t>(swept.RowStarts.size()) - 1;
  uint64_t copied = 0;
  for (int32_t y = m.Top; y < m.Bottom; ++y) {
    const int32_t row = visible.Top + y - swept.Top;
    if (row < 0 || row >= rows) continue;
    const Pixel* from = form.WorkBuffer.Row(visible.Top + y) + visible.Left;
    Pixel* toScreen = form.ScreenBuffer.Row(top + y) + left;
    Pixel* toWindow = window.Row(top + y) + left;
    // As in CopyMarkedRowsOntoWindow: the lines of the rows below are asked for.
    const bool asks = y + kRowsAhead < m.Bottom;
    Pixel* screenAhead = asks ? form.ScreenBuffer.Row(top + y + kRowsAhead) + left : nullptr;
    Pixel* windowAhead = asks ? window.Row(top + y + kRowsAhead) + left : nullptr;
    const Pixel* fromAhead =
        asks ? form.WorkBuffer.Row(visible.Top + y + kRowsAhead) + visible.Left : nullptr;
    for (uint32_t i = swept.RowStarts[row]; i < swept.RowStarts[row + 1]; i += 2) {
      const int32_t start = std::max(swept.Runs[i], first) - visible.Left;
      const int32_t end = std::min(swept.Runs[i + 1], last) - visible.Left;
      if (start >= end) continue;
      if (asks) {
        PrefetchRunEnds(screenAhead, start, end);
        PrefetchRunEnds(windowAhead, start, end);
        __builtin_prefetch(fromAhead + start);
        __builtin_prefetch(fromAhead + end - 1);
      }
      const auto n = static_cast<size_t>(end - start);
      CopyRunTwice(toScreen + start, toWindow + start, from + start, n);
      copied += n;
    }
  }
  return copied;
}
#endif

// The same, with the runs that lie wholly inside the window's update area (as marked in
// TransferMask) put onto the window surface as well, and their marks there cleared. Marks
// pending in the restore mask are read there.
void CopyMarkedRowsOntoWindow(TVideoForm& form, const Rect& visible, const Point& shift, Surface& window) {
  TVideoForm::ViewCopyMask& marks = form.TransferMask;
  if (form.RestoredMarksView != visible) form.TakeRestoredMarks();
  const int32_t left = visible.Left + shift.X, top = visible.Top + shift.Y;  // mask column 0, row 0
  const int32_t last = form.CopyMask.Bottom;
  const bool straight = form.WindowCopiedEarly.Straight;
  uint64_t onWindow = 0;
  const auto rowCopier = [&](int32_t y) {
    const Pixel* from = form.WorkBuffer.Row(visible.Top + y) + visible.Left;
    Pixel* toScreen = form.ScreenBuffer.Row(top + y) + left;
    Pixel* toWindow = window.Row(top + y) + left;
    const bool asks = y + kRowsAhead < last;
    Pixel* screenAhead = asks ? form.ScreenBuffer.Row(top + y + kRowsAhead) + left : nullptr;
    Pixel* windowAhead = asks ? window.Row(top + y + kRowsAhead) + left : nullptr;
    const Pixel* fromAhead = asks ? form.WorkBuffer.Row(visible.Top + y + kRowsAhead) + visible.Left : nullptr;
    uint64_t* marked = marks.Bits.data() + static_cast<size_t>(top + y) * static_cast<size_t>(marks.Words);
    // Inline: a call for every run would cost about as much as the run's own copies.
    return [=, &onWindow](int32_t start, int32_t end) __attribute__((always_inline)) {
      const size_t n = static_cast<size_t>(end - start);
      if (screenAhead != nullptr) {
        PrefetchRunEnds(screenAhead, start, end);
        PrefetchRunEnds(windowAhead, start, end);
        // Here the source lines are asked for too: with two copies to make of each run,
        // WorkBuffer's lines have mostly left the nearest cache by the time they are read.
        __builtin_prefetch(fromAhead + start);
        __builtin_prefetch(fromAhead + end - 1);
      }
      if (straight) {
        // Both copies in one pass over the run: each load is stored twice.
        CopyPixelRunTwice(toScreen + start, toWindow + start, from + start, n);
        onWindow += n;
        return;
      }
      CopyPixelRun(toScreen + start, from + start, n);
      if (!ClearIfAllSet(marked, left + start, left + end)) return;  // the transfer copies it
      CopyPixelRun(toWindow + start, from + start, n);
      onWindow += n;
    };
  };
#if defined(KOBU_VIEW_COPY_AVX2)
  TVideoForm::ViewCopyMask& m = form.CopyMask;
  if (straight && form.RestoredMarksPending && form.DamageRects.Swept.Valid && HasAvx2()) {
    const uint64_t copied = CopySweptOntoBoth(form, visible, left, top, window);
    m.Forget();
    form.RestoredMarksPending = false;
    form.Counters.ToScreen += copied;
    form.WindowCopiedEarly.Copied = copied;
    return;
  }
#endif
  form.Counters.ToScreen += form.RestoredMarksPending ? CopyRestoredRows(form, visible, rowCopier)
                                                      : CopyMaskRows(form.CopyMask, rowCopier);
  form.WindowCopiedEarly.Copied = onWindow;
}

// Copies every marked pixel once, under the clip the caller selected. The mask is left empty.
void CopyMarked(TVideoForm& form, const Rect& visible, const Point& shift) {
  TVideoForm::ViewCopyMask& m = form.CopyMask;
  form.TakeRestoredMarks();
  if (!m.Usable || m.Top >= m.Bottom) return;
  form.FlushRestores();
  if (CopiesRowsStraight(form, visible, shift)) {
    CopyMarkedRows(form, visible, shift);
  } else {
    const auto rowRuns = [&](int32_t y, std::vector<int32_t>& runs) { TakeRowRuns(m, y, runs); };
    const auto copy = [&](const Rect& r) {
      const Rect work = r.Offset(visible.Left, visible.Top);
      CopyToScreen(form, work.Offset(shift.X, shift.Y), work);
    };
    TVideoForm::RunsToRects(m.Top, m.Bottom, m.Open, m.Next, m.Runs, rowRuns, copy);
  }
  m.Forget();
}

// A narrow cycle copies and marks only what changed. It is widened where the full
// procedure's copies and marks could show something else: on a window that may differ from
// ScreenBuffer, after another archive was opened (the objects the damage reaches would be
// drawn from it), or where the masks cannot hold it. (A window of another size than
// ScreenBuffer shows black beyond it either way.)
void CheckNarrowCycle(TVideoForm& form, const Rect& visible) {
  if (!form.NarrowCycle()) return;
  if (form.ShowRedraws || form.WindowMayDiffer || form.WholeWithArchive != ImageArchiveSerial ||
      !form.CopyMask.Usable || !form.RestoreMaskHoldsDamage(visible))
    form.WidenDamage();
}

// Where controls were drawn over the view, the screen picture shows other than WorkBuffer, so
// there a narrow cycle copies and marks the restored rectangles as the full procedure does.
void MarkDamageUnderControls(TVideoForm& form, const Rect& visible, const Point& shift) {
  if (!form.NarrowCycle() || form.ScreenForeign.IsEmpty()) return;
  const Rect& f = form.ScreenForeign;
  const Rect foreign{ClampToInt32(int64_t{f.Left} - shift.X), ClampToInt32(int64_t{f.Top} - shift.Y),
                     ClampToInt32(int64_t{f.Right} - shift.X), ClampToInt32(int64_t{f.Bottom} - shift.Y)};
  const Rect area = Intersection(foreign, visible);
  if (area.IsEmpty()) return;
  for (const Rect& r : form.DamageRects.Rects) {
    const Rect part = Intersection(r, area);
    if (part.IsEmpty()) continue;
    MarkForCopy(form, part, visible);
    form.InvalidateWorkspaceRect(part);
  }
}

// Step 3: the background restored since the last frame, onto the screen picture, inside the
// view outline; each damaged pixel is copied once.
void CopyDamage(TVideoForm& form) {
  const Rect visible = OffsetViewRect(form);
  CheckNarrowCycle(form, visible);
  const Rect work = Intersection(form.DamageBounds(), visible);
  if (work.IsEmpty()) return;
  const Point shift = form.ScreenShift;
  if (!form.CopyMask.Usable) {
    Region area = form.DamageWithin(visible);
    area.Offset(shift.X, shift.Y);
    if (form.ViewOutline) area.Intersect(*form.ViewOutline);
    form.ScreenBuffer.Canvas().RemoveClip();
    for (const Rect& r : area.Rects()) CopyToScreen(form, r, r.Offset(-shift.X, -shift.Y));
    form.GetWindow().Invalidate(work.Offset(shift.X, shift.Y));
    return;
  }
  const bool base = form.DamageRegion && !form.DamageRegion->IsEmpty();
  if (base && BoxesOverlap(form.DamageRegion->Bounds(), visible)) {
    Region base(*form.DamageRegion);
    base.Intersect(visible);
    for (const Rect& r : base.Rects()) MarkForCopy(form, r, visible);
  }
  if (form.RestoreMaskHoldsDamage(visible)) {
    form.MarkRestoredForViewCopy(visible);
  } else {
    if (form.DamageRects.Saturated) MarkForCopy(form, form.DamageRects.Bounds, visible);
    for (const Rect& r : form.DamageRects.Rects) MarkForCopy(form, r, visible);
  }
  MarkDamageUnderControls(form, visible, shift);
  // The marks wait for the objects pass and are copied with what it draws, each pixel once:
  // the pass changes WorkBuffer only inside what it marks itself. When the pass copies with
  // another view rectangle they are copied now.
  if (!(visible == form.VisibleRect && shift == form.ScreenShift)) {
    SelectViewOutline(form.ScreenBuffer.Canvas(), form);
    CopyMarked(form, visible, shift);
    form.ScreenBuffer.Canvas().RemoveClip();
  } else {
    // An object the pass draws where it was restored is marked, on both masks, already.
    form.DamageRects.RestoresMarked = form.DamageRects.Restores;
    form.DamageRects.ChangesMarked = form.DamageRects.Changes;
  }
  // The restored rectangles themselves are marked invalid rather than their bounding
  // rectangle: the rest of it shows on the window what it shows already, except on a blanked
  // window, also one blanked earlier and not copied whole since. Each restore marked its
  // rectangle, at this same shift (a scroll skips this step); only those made before the last
  // transfer, which used their marks up, are marked again.
  Window& window = form.GetWindow();
  if (base || form.DamageRects.Saturated || form.ShowRedraws || form.WindowMayDiffer) {
    window.Invalidate(work.Offset(shift.X, shift.Y));
    return;
  }
  const std::vector<Rect>& rects = form.DamageRects.Rects;
  for (size_t i = 0; i < std::min(rects.size(), form.DamageRects.RectsBeforeTransfer); ++i) {
    const Rect part = Intersection(rects[i], visible);
    if (!part.IsEmpty()) window.Invalidate(part.Offset(shift.X, shift.Y));
  }
}

// Step 3, with ShowRedraws on: the window is blanked, so that only what this frame
// transfers shows its picture.
void BlankWindow(TVideoForm& form) {
  Surface& window = form.GetWindow().Canvas();
  const Rect all = WindowRect(form);
  window.RemoveClip();
  const Pixel brush = window.BrushColour();
  window.SetBrushColour(kWhite);
  window.FillRect(all);
  window.SetBrushColour(brush);
  form.GetWindow().Present(all);
  form.WindowMayDiffer = true;
}

bool DrawFrameDirectly(TVideoForm& form, const TObjectRow& row, const Rect& frame);
void CountAndCopyDrawn(TVideoForm& form, int32_t n, const Rect& box);

// Asks for the ends of the rows of WorkBuffer that box covers, all at once: in a large
// workspace they lie far apart, and drawing would wait for them one after the other.
void PrefetchRows(const Bitmap& buffer, const Rect& box) {
  constexpr int32_t kMostRows = 64;
  const Rect area = Intersection(box, buffer.Bounds());
  if (area.IsEmpty() || area.Height() > kMostRows) return;
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    __builtin_prefetch(buffer.Row(y) + area.Left, 1);
    __builtin_prefetch(buffer.Row(y) + area.Right - 1, 1);
  }
}

// In a narrow pass: the frame (area src of source, key colour key) drawn onto box only where
// the restore mask names pixels, from row top on (above it the mask names none of box).
// Every object on such a pixel is dirty, so the pixel gets the background and every object on
// it, in order; elsewhere WorkBuffer keeps its picture. From the top down, the frame is drawn
// only onto the pixels OpenMask still names, and closes those it covers.
void DrawFrameWithinChanges(TVideoForm& form, const Surface& source, const Rect& src, Pixel key,
                            const Rect& box, int32_t top, bool fromTheTop) {
  const Rect area = Intersection(Rect{box.Left, top, box.Right, box.Bottom}, form.DamageRects.MaskBounds);
  if (area.IsEmpty()) return;
  const size_t words = static_cast<size_t>(form.DamageRects.MaskWords);
  const size_t first = static_cast<size_t>(area.Top) * words;
  const int32_t dx = src.Left - box.Left, dy = src.Top - box.Top;
  Surface& canvas = form.WorkBuffer.Canvas();
  uint64_t drawn = 0;
  for (int32_t left = area.Left; left < area.Right; left += 64) {
    const int32_t count = std::min(64, area.Right - left);
    const Rect from{left + dx, area.Top + dy, left + count + dx, area.Bottom + dy};
    drawn += fromTheTop ? canvas.DrawKeyedOntoOpen(left, area.Top, source, from, key,
                                                   {form.OpenMask.data() + first, words, left})
                        : canvas.DrawKeyedThroughMask(left, area.Top, source, from, key,
                                                      {form.RestoreMaskRow(area.Top), words, left},
                                                      form.DrawColumns);
  }
  form.Counters.SpritesDrawn += drawn;
}

// OpenMask takes the restore mask's bits within their bounds: every changed pixel starts open.
// False when there is no memory for it.
bool OpenChangedPixels(TVideoForm& form) {
  const TVideoForm::DamageList& d = form.DamageRects;
  try {
    form.OpenMask.resize(d.Mask.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  const Rect& bounds = d.MaskBounds;
  if (bounds.IsEmpty()) return true;
  const auto words = static_cast<size_t>(d.MaskWords);
  const auto first = static_cast<size_t>(bounds.Left >> 6),
             last = static_cast<size_t>((bounds.Right - 1) >> 6);
  const size_t top = static_cast<size_t>(bounds.Top) * words,
               bottom = static_cast<size_t>(bounds.Bottom) * words;
  if (first == 0 && last + 1 == words) {
    std::copy(d.Mask.data() + top, d.Mask.data() + bottom, form.OpenMask.data() + top);
    return true;
  }
  for (size_t y = top; y < bottom; y += words)
    std::copy(d.Mask.data() + y + first, d.Mask.data() + y + last + 1, form.OpenMask.data() + y + first);
  return true;
}

const Surface* FrameSurface(const TObjectRow& row, const Rect& frame, Rect& src);

// The frame as the picture draws it, into SpriteScratch, opaque.
Bitmap& DrawFrameIntoScratch(TVideoForm& form, const TObjectRow& row, const Rect& frame) {
  Bitmap& sprite = form.SpriteScratch;
  sprite.SetSizeInStorage(row.Width, row.Height);
  sprite.SetTransparent(false);
  row.Picture->Draw(Rect{0, 0, row.Width, row.Height}, sprite.Canvas(), frame);
  return sprite;
}

// The frame of a narrow pass from row top on, from the picture's pixels or through
// SpriteScratch.
void DrawObjectWithinChanges(TVideoForm& form, TObjectRow& row, const Rect& frame, const Rect& box,
                             int32_t top, bool fromTheTop) {
  Rect src = frame;
  if (const Surface* source = FrameSurface(row, frame, src)) {
    DrawFrameWithinChanges(form, *source, src, source->GetPixel(src.Left, src.Bottom - 1), box, top,
                           fromTheTop);
    return;
  }
  const Bitmap& sprite = DrawFrameIntoScratch(form, row, frame);
  const Surface& pixels = sprite.Canvas();
  DrawFrameWithinChanges(form, pixels, sprite.Bounds(), pixels.GetPixel(0, row.Height - 1), box, top,
                         fromTheTop);
}

// The frame of row: its column of the strip.
__attribute__((always_inline)) inline Rect FrameOf(const TObjectRow& row) {
  const int32_t frameLeft = CheckedMul(row.Frame, row.Width);
  return Rect{frameLeft, 0, CheckedAdd(frameLeft, row.Width), row.Height};
}

// Drawing one object: its frame into SpriteScratch, then with the frame's key colour (its
// bottom-left pixel) into WorkBuffer, and its visible part onto the screen picture.
void DrawObject(TVideoForm& form, int32_t n) {
  TObjectRow& row = form.Objects.Rows[n];
  const Rect box = ObjectBox(row);
  if (box.IsEmpty()) {
    form.Objects.SetDirty(n, false);
    return;
  }
  const int32_t h = row.Height;
  const Rect frame = FrameOf(row);
  PrefetchRows(form.WorkBuffer, box);
  if (DrawFrameDirectly(form, row, frame)) {
    CountAndCopyDrawn(form, n, box);
    return;
  }
  Bitmap& sprite = DrawFrameIntoScratch(form, row, frame);
  sprite.SetTransparentColour(sprite.GetPixel(0, h - 1));
  sprite.SetTransparent(true);
  form.WorkBuffer.Canvas().Draw(row.X, row.Y, sprite);
  CountAndCopyDrawn(form, n, box);
}

// The frame straight from the pixels the picture's Draw would copy into SpriteScratch (a
// private picture's own bitmap, an archive picture's part of the atlas), with the key colour
// of the frame's bottom-left pixel: the same pixels land in WorkBuffer, without the copy.
// False when the picture's pixels are not at hand (no atlas loaded).
bool DrawFrameDirectly(TVideoForm& form, const TObjectRow& row, const Rect& frame) {
  Rect src = frame;
  const Surface* source = FrameSurface(row, frame, src);
  if (source == nullptr) return false;
  const Pixel key = source->GetPixel(src.Left, src.Bottom - 1);
  form.WorkBuffer.Canvas().DrawKeyed(row.X, row.Y, *source, src, key);
  return true;
}

// The surface holding the pixels of frame (a private picture's own bitmap, an archive
// picture's part of the atlas) and their area there (src, which starts as frame); null when
// they are not at hand (no atlas loaded).
const Surface* FrameSurface(const TObjectRow& row, const Rect& frame, Rect& src) {
  if (const Surface* own = row.Picture->OwnSurface()) return own;
  if (!ImageArchive || !ImageArchive->Atlas()) return nullptr;
  const Rect& image = row.Picture->ImageRect();
  src = {CheckedAdd(frame.Left, image.Left), CheckedAdd(frame.Top, image.Top), CheckedAdd(frame.Right, image.Left),
         CheckedAdd(frame.Bottom, image.Top)};
  return &ImageArchive->Atlas()->Canvas();
}

// What was drawn: counted, its visible part marked for the screen picture.
void CountAndCopyDrawn(TVideoForm& form, int32_t n, const Rect& box) {
  form.Counters.SpritesDrawn += AreaOf(Intersection(box, form.WorkBuffer.Bounds()));
  const Rect visible = Intersection(box, form.VisibleRect);
  if (!visible.IsEmpty() && !form.RestoreMarksCover(form.Objects.Rows[n], box)) {
    // Copied to the screen picture with the others after the pass, once where they overlap.
    MarkForCopy(form, visible, form.VisibleRect);
    form.GetWindow().Invalidate(visible.Offset(form.ScreenShift.X, form.ScreenShift.Y));
  }
  form.Objects.SetDirty(n, false);
}

bool ByDrawingOrder(const TVideoForm& form, int32_t a, int32_t b) {
  const TObjectRow& x = form.Objects.Rows[a];
  const TObjectRow& y = form.Objects.Rows[b];
  return LayerOrder{}(LayerEntry{x.LayerKey, x.LayerStamp, a}, LayerEntry{y.LayerKey, y.LayerStamp, b});
}

// The objects of layer L to draw, in drawing order: its dirty objects, or all of them on a
// full redraw. The layer's list of dirty objects is used up.
void TakeDrawOrder(TVideoForm& form, int32_t L, bool fullRedraw, std::vector<int32_t>& order) {
  TLayerRow& layer = form.Objects.Layers[L];
  order.clear();
  const std::vector<int32_t>& listed = layer.DirtyObjects;
  constexpr size_t kAhead = 8;  // the rows lie far apart: they are asked for a few at a time
  for (size_t k = 0; k < listed.size(); ++k) {
    if (k + kAhead < listed.size()) __builtin_prefetch(&form.Objects.Rows[listed[k + kAhead]]);
    const int32_t n = listed[k];
    TObjectRow& row = form.Objects.Rows[n];
    if (row.ListedDirtyIn != L) continue;  // a repeat, or an object gone since
    row.ListedDirtyIn = -1;
    if (form.Objects.IsLive(n) && form.Objects.IsDirty(n) && row.Layer == L) order.push_back(n);
  }
  layer.DirtyObjects.clear();
  // The walks of the layer note where each object they take lies in it, for its next move.
  if (fullRedraw) {
    order.clear();
    for (auto at = layer.Objects.begin(); at != layer.Objects.end(); ++at) {
      form.Objects.Rows[*at].LayerRun = static_cast<uint32_t>(at.RunIndex());
      order.push_back(*at);
    }
    return;
  }
  // Every dirty object of the layer is listed, so when many are, a walk of the layer in its
  // order picks the same ones faster than sorting them.
  if (order.size() > layer.Objects.size() / 8) {
    order.clear();
    for (auto at = layer.Objects.begin(); at != layer.Objects.end(); ++at) {
      if (!form.Objects.IsDirty(*at)) continue;
      form.Objects.Rows[*at].LayerRun = static_cast<uint32_t>(at.RunIndex());
      order.push_back(*at);
    }
    return;
  }
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return ByDrawingOrder(form, a, b); });
}

// The objects of layer L from first to last that stayed dirty are listed again, to be drawn
// the next time the layer is; the layer is drawn.
void KeepUndrawnListed(TVideoForm& form, int32_t L, const int32_t* first, const int32_t* last) {
  TLayerRow& layer = form.Objects.Layers[L];
  for (; first != last; ++first) {
    const int32_t n = *first;
    TObjectRow& row = form.Objects.Rows[n];
    if (form.Objects.IsDirty(n) && row.ListedDirtyIn != L) {
      layer.DirtyObjects.push_back(n);
      row.ListedDirtyIn = L;
    }
  }
  layer.Dirty = false;
}

// Returns whether an object failed to draw.
bool DrawLayer(TVideoForm& form, int32_t L, bool fullRedraw) {
  std::vector<int32_t>& order = form.DrawOrder;
  bool failed = false;
  TakeDrawOrder(form, L, fullRedraw, order);
  // Drawing calls no host code, so the layer stays as it is during the walk. The rows and
  // pictures of the objects a few places on are asked for ahead: they lie far apart.
  constexpr size_t kRowsAhead = 8, kPicturesAhead = 4;
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t n = order[k];
    if (k + kRowsAhead < order.size()) __builtin_prefetch(&form.Objects.Rows[order[k + kRowsAhead]]);
    if (k + kPicturesAhead < order.size()) __builtin_prefetch(form.Objects.Rows[order[k + kPicturesAhead]].Picture.get());
    try {
      DrawObject(form, n);
    } catch (...) {
      // The object stays dirty and is drawn again the next time its layer is.
      failed = true;
    }
  }
  KeepUndrawnListed(form, L, order.data(), order.data() + order.size());
  return failed;
}

// Layers 0 to 16; returns whether an object failed to draw.
bool DrawLayers(TVideoForm& form, bool fullRedraw) {
  bool failed = false;
  for (int32_t L = 0; L < kLayerCount; ++L) {
    const TLayerRow& layer = form.Objects.Layers[L];
    if (layer.Objects.empty()) continue;
    if (!layer.Dirty && !fullRedraw) continue;
    failed = DrawLayer(form, L, fullRedraw) || failed;
  }
  return failed;
}

// One dirty object of a narrow pass, drawn from the first row the changes reach; most objects
// a change reached lie beside what changed, and their rows are not asked for. Adds to covered
// how many pixels of its box lie from that row on.
__attribute__((always_inline)) inline void DrawNarrowly(TVideoForm& form, int32_t n, bool fromTheTop,
                                                        uint64_t& covered) {
  TObjectRow& row = form.Objects.Rows[n];
  const Rect box = ObjectBox(row);
  if (!box.IsEmpty()) {
    const Rect frame = FrameOf(row);
    if (const int32_t top = form.FirstChangedRow(box); top < box.Bottom) {
      PrefetchRows(form.WorkBuffer, Rect{box.Left, top, box.Right, box.Bottom});
      DrawObjectWithinChanges(form, row, frame, box, top, fromTheTop);
      covered += AreaOf(Rect{box.Left, top, box.Right, box.Bottom});
    }
  }
  form.Objects.SetDirty(n, false);
}

// The objects of order drawn narrowly, first to last or (FromTheTop) last to first; returns
// whether an object failed to draw.
template <bool FromTheTop>
bool DrawNarrowOrder(TVideoForm& form, const std::vector<int32_t>& order, uint64_t& covered) {
  bool failed = false;
  constexpr size_t kRowsAhead = 8, kPicturesAhead = 4;  // as in DrawLayer
  const auto at = [&](size_t i) { return FromTheTop ? order.size() - 1 - i : i; };
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + kRowsAhead < order.size()) __builtin_prefetch(&form.Objects.Rows[order[at(i + kRowsAhead)]]);
    if (i + kPicturesAhead < order.size())
      __builtin_prefetch(form.Objects.Rows[order[at(i + kPicturesAhead)]].Picture.get());
    try {
      DrawNarrowly(form, order[at(i)], FromTheTop, covered);
    } catch (...) {
      failed = true;  // the object stays dirty; the cycle is drawn again in full
    }
  }
  return failed;
}

// A narrow pass: layers 0 to 16, each dirty object drawn only where the changes are; returns
// whether an object failed to draw. Where the objects pile up on the changed pixels, they are
// drawn from the top one down, so that each pixel is drawn once. Whether they pile up is known
// once they are drawn, and the next narrow pass goes by it: from the first changed row on, the
// boxes drawn in a frame of the benchmark's dense scene cover 15 times the pixels restored
// (drawn from the bottom up, twelve times), of its sparse scene 3.6 times (twice), and there
// the copy of the mask and the closing of its bits cost more than the draws they save.
bool DrawNarrowPass(TVideoForm& form, uint64_t restored) {
  constexpr uint64_t kPiledUp = 8;  // pixels of the boxes drawn for each one restored
  const auto drawn = [&](int32_t L) {
    const TLayerRow& layer = form.Objects.Layers[L];
    return !layer.Objects.empty() && layer.Dirty;
  };
  uint64_t covered = 0;
  bool failed = false;
  if (!form.NarrowPilesUp || !OpenChangedPixels(form)) {
    for (int32_t L = 0; L < kLayerCount; ++L) {
      if (!drawn(L)) continue;
      TakeDrawOrder(form, L, false, form.DrawOrder);
      failed = DrawNarrowOrder<false>(form, form.DrawOrder, covered) || failed;
      KeepUndrawnListed(form, L, form.DrawOrder.data(), form.DrawOrder.data() + form.DrawOrder.size());
    }
  } else {
    // Every layer's objects in one order, walked from its end.
    std::vector<int32_t>& order = form.NarrowOrder;
    std::array<size_t, kLayerCount + 1> starts{};
    order.clear();
    for (int32_t L = 0; L < kLayerCount; ++L) {
      starts[static_cast<size_t>(L)] = order.size();
      if (!drawn(L)) continue;
      TakeDrawOrder(form, L, false, form.DrawOrder);
      order.insert(order.end(), form.DrawOrder.begin(), form.DrawOrder.end());
    }
    starts[kLayerCount] = order.size();
    failed = DrawNarrowOrder<true>(form, order, covered);
    for (int32_t L = 0; L < kLayerCount; ++L) {
      const size_t at = static_cast<size_t>(L);
      if (drawn(L)) KeepUndrawnListed(form, L, order.data() + starts[at], order.data() + starts[at + 1]);
    }
  }
  form.NarrowPilesUp = restored != 0 && covered / kPiledUp > restored;
  return failed;
}

// An object that fails to draw is, in the full procedure, restored whole and shown nowhere,
// and so are the parts of the objects reached with it that a narrow pass left alone. The
// cycle is widened and every object restored in it drawn again in full, with its marks.
void RedrawCycleInFull(TVideoForm& form) {
  form.WidenDamage();
  TVideoForm::DamageList& d = form.DamageRects;
  for (int32_t i = 1; i <= form.Objects.HighestObject; ++i) {
    if (form.Objects.IsLive(i) && form.Objects.Rows[i].RestoreNumber > d.RestoresBefore) form.MarkObjectDirty(i);
  }
  d.RestoresMarked = d.RestoresBefore;  // the narrow marks covered only what changed
  for (const Rect& r : d.Rects) MarkForCopy(form, r, form.VisibleRect);
  form.FlushRestores();
  DrawLayers(form, false);
}

// Step 6: every dirty object (every object on a full redraw), layer 0 to 16; then what they
// cover of the view onto the screen picture, each pixel once.
void ObjectsPass(TVideoForm& form, bool fullRedraw) {
  if (!fullRedraw && (form.RedrawFlags & rfScrolled)) CheckNarrowCycle(form, form.VisibleRect);  // no step 3
  const uint64_t restoredBefore = form.Counters.Restored;
  form.FlushRestores();  // the restores under what the pass draws
  form.WorkBuffer.Canvas().RemoveClip();
  const bool narrow = !fullRedraw && form.NarrowCycle();
  if (form.DrawnWithArchive != ImageArchiveSerial && form.DrawnWithArchive != 0)
    form.DrawnWithSeveralArchives = true;
  form.DrawnWithArchive = ImageArchiveSerial;
  bool failed =
      narrow ? DrawNarrowPass(form, form.Counters.Restored - restoredBefore) : DrawLayers(form, fullRedraw);
  if (failed && narrow) {
    RedrawCycleInFull(form);
  } else if (narrow && !(form.RedrawFlags & rfScrolled) && form.DamageRects.ChangesMarked != form.DamageRects.Changes) {
    // Changes named after step 3 marked the screen picture (the floating text's new
    // picture), or step 3 copied with another view rectangle: the changed pixels are marked
    // for the copy after the pass. The objects those changes reached are copied whole where
    // controls were drawn over the view, as the ones step 3 found are.
    form.MarkRestoredForViewCopy(form.VisibleRect);
    MarkDamageUnderControls(form, form.VisibleRect, form.ScreenShift);
  }
  if (failed) {
    form.WorkBufferWhole = false;
  } else if (fullRedraw) {
    form.WorkBufferWhole = !form.DrawnWithSeveralArchives && !form.WorkBufferApart;
    form.WholeWithArchive = ImageArchiveSerial;
  }
  form.InvalidateUnpaintedAreas();
  form.RedrawFlags &= ~rfObjects;
}

// Step 7: the workspace scrolled; the whole view is copied again.
void Scroll(TVideoForm& form) {
  form.FollowViewGeometry();
  const Rect view = ViewRect(form);
  CopyToScreen(form, view, form.VisibleRect);
  form.GetWindow().Invalidate(view);
  form.ScreenForeign = Rect{};
  form.RedrawFlags &= ~rfScrolled;
}

// Step 9: while the pointer rests inside the window (strictly inside its outer rectangle),
// the hover pass follows controls that change under it.
void PointerRest(TVideoForm& form) {
  if (form.RedrawFlags & rfPointerRested) {
    const Point p = ScreenCursorPos();
    const Rect r = form.GetWindow().ScreenRect();
    if (r.Left < p.X && p.X < r.Right && r.Top < p.Y && p.Y < r.Bottom) {
      form.HoverControls();
    } else {
      // This frame's pass is skipped with the pointer away: a press it would have reported
      // is not news when the pointer comes back.
      form.UnseenPressButtons = 0;
    }
  }
  form.RedrawFlags |= rfPointerRested;
}

// Step 10: the frame picture over the whole window, then the view. Without a frame picture
// the window colour stands in for it.
void FrameAndView(TVideoForm& form) {
  Surface& surface = form.ScreenBuffer.Canvas();
  const Rect all = WindowRect(form);
  surface.RemoveClip();
  if (form.FramePicture) {
    form.FramePicture->Draw(all, surface, all);
  } else {
    const Pixel brush = surface.BrushColour();
    surface.SetBrushColour(form.GetWindow().Colour());
    surface.FillRect(all);
    surface.SetBrushColour(brush);
  }
  SelectViewOutline(surface, form);
  CopyToScreen(form, ViewRect(form), OffsetViewRect(form));
  form.ScreenForeign = Rect{};
}

void CopyToWindow(TVideoForm& form, const Rect& r) {
  Surface& window = form.GetWindow().Canvas();
  window.RemoveClip();
  window.CopyRect(r, form.ScreenBuffer, r);
  form.GetWindow().Present(r);
  form.Counters.ToWindow += AreaOf(Intersection(r, WindowRect(form)));
}

// Step 12: all of ScreenBuffer onto the window.
void WholeWindow(TVideoForm& form) {
  CopyToWindow(form, WindowRect(form));
  form.GetWindow().InvalidateAll();
  form.WindowMayDiffer = false;
}

void TransferBounds(TVideoForm& form);

// The window mask's runs, row by row from ScreenBuffer onto the window surface (both of the
// window's size, no clip); the mask is left empty. Returns how many pixels.
uint64_t CopyMarkedToWindow(TVideoForm& form, Surface& window) {
  return CopyMaskRuns(
      form.TransferMask, [&](int32_t y) { return form.ScreenBuffer.Row(y); }, [&](int32_t y) { return window.Row(y); });
}

// The same, as rectangles that CopyRectsInPlace copies: for a window surface or ScreenBuffer
// of another size, whose missing pixels read as black.
uint64_t CopyMarkedRectsToWindow(TVideoForm& form, Surface& window) {
  TVideoForm::ViewCopyMask& m = form.TransferMask;
  std::vector<Rect>& rects = form.TransferRects;
  rects.clear();
  const auto rowRuns = [&](int32_t y, std::vector<int32_t>& runs) { TakeRowRuns(m, y, runs); };
  TVideoForm::RunsToRects(m.Top, m.Bottom, m.Open, m.Next, m.Runs, rowRuns,
                          [&](const Rect& r) { rects.push_back(r); });
  m.Forget();
  window.CopyRectsInPlace(rects, form.ScreenBuffer.Canvas());
  uint64_t copied = 0;
  for (const Rect& r : rects) copied += AreaOf(r);
  return copied;
}

// Pieces of the update area adding up to this many times their bounding rectangle.
constexpr uint64_t kPiledUp = 4;
// So few pieces are copied one by one, where they overlap twice: marking and scanning the
// mask's rows would touch more memory than the copies.
constexpr size_t kFewPieces = 4;

// How a pass of the transfer copies the update area.
enum class TransferWay { Bounds, Pieces, Mask };

// The window's part of each piece of the update area, kept in pieces, and the way to copy
// them (update is the area's bounding rectangle).
TransferWay KeepWindowPieces(TVideoForm& form, const Rect& update, std::vector<Rect>& pieces) {
  const Rect all = WindowRect(form);
  form.GetWindow().GetUpdatePieces(pieces);
  size_t kept = 0;
  uint64_t pieceArea = 0;
  for (const Rect& r : pieces) {
    const Rect part = Intersection(r, all);
    if (part.IsEmpty()) continue;
    pieces[kept++] = part;
    pieceArea += AreaOf(part);
  }
  pieces.resize(kept);
  // Pieces piled this deep cover nearly all of their bounds: copying the bounds costs less
  // than finding what they leave out.
  if (pieceArea >= kPiledUp * AreaOf(Intersection(update, all))) return TransferWay::Bounds;
  return pieces.size() <= kFewPieces ? TransferWay::Pieces : TransferWay::Mask;
}

// Whether the window mask's rows can be copied from ScreenBuffer onto the window surface
// without a clip: all three of the same size.
bool CopiesWindowStraight(TVideoForm& form, Surface& surface) {
  const TVideoForm::ViewCopyMask& m = form.TransferMask;
  return surface.Width() == m.Width && surface.Height() == m.Height && form.ScreenBuffer.Width() == m.Width &&
         form.ScreenBuffer.Height() == m.Height;
}

// Whether the mask's rows hold no mark.
bool MarksCleared(const TVideoForm::ViewCopyMask& m) {
  if (m.Top >= m.Bottom) return true;
  const size_t words = static_cast<size_t>(m.Words);
  return WordsClear(m.Bits.data() + static_cast<size_t>(m.Top) * words, static_cast<size_t>(m.Bottom - m.Top) * words);
}

// Marks the parts of r that lie beside view: what a straight early copy left out.
void MarkBesideView(TVideoForm::ViewCopyMask& m, const Rect& r, const Rect& view) {
  const Rect inside = Intersection(r, view);
  if (inside == r) return;
  if (inside.IsEmpty()) return MarkMask(m, r);
  MarkMask(m, {r.Left, r.Top, r.Right, inside.Top});
  MarkMask(m, {r.Left, inside.Bottom, r.Right, r.Bottom});
  MarkMask(m, {r.Left, inside.Top, inside.Left, inside.Bottom});
  MarkMask(m, {inside.Right, inside.Top, r.Right, inside.Bottom});
}

// After a transfer: the update area holds only the changes named from now on when it is
// empty now and the restore mask names nothing (a callback of this frame may have named
// changes since the damage was reset, which this transfer took out of the area).
void StartUpdateFromChanges(TVideoForm& form) {
  Window& window = form.GetWindow();
  Rect left;
  const bool known = !window.GetUpdateRect(left) && form.DamageRects.MaskBounds.IsEmpty();
  form.UpdateFromChanges = {known, window.UpdateChanges(), 0, form.ScreenShift};
}

// Whether this frame's view copy put runs onto the window that the transfer may leave out:
// neither the update area nor ScreenBuffer, nor the buffers themselves, changed since the
// area was marked. The copy counts once, whatever the answer.
bool TakeEarlyWindowCopy(TVideoForm& form, Surface& surface) {
  TVideoForm::EarlyWindowCopy& e = form.WindowCopiedEarly;
  if (!e.Armed) return false;
  e.Armed = false;
  return e.UpdateChanges == form.GetWindow().UpdateChanges() && e.ScreenDrawings == form.ScreenDrawings &&
         form.TransferMask.Usable && CopiesWindowStraight(form, surface) && e.Screen == form.ScreenBuffer.Row(0) &&
         e.Window == surface.Row(0);
}

// Step 13: the window's update area, from ScreenBuffer. Outside the update area the window
// already shows what ScreenBuffer holds, so copying the area itself rather than its bounding
// rectangle shows the same picture with less copying. The area's pieces are marked in a mask
// of the window, so that each pixel is copied once however many pieces name it; pieces piled
// up many deep copy their bounding rectangle instead. The pieces themselves are handed over to
// the window, where overlaps only present the same pixels twice.
void TransferArea(TVideoForm& form) {
  // A window blanked by Ctrl+Alt+D shows white beside the update area until the next full
  // redraw: there the bounding rectangle is what each pass repaints.
  if (form.WindowMayDiffer) return TransferBounds(form);
  Window& window = form.GetWindow();
  TVideoForm::ViewCopyMask& m = form.TransferMask;
  std::vector<Rect>& pieces = form.TransferPieces;
  form.UpdateFromChanges.Known = false;  // until the transfer is done
  Rect update;
  for (int pass = 0; pass < 16 && window.GetUpdateRect(update); ++pass) {
    const bool early = pass == 0 && TakeEarlyWindowCopy(form, window.Canvas());
    // After an early copy the mask and the pieces are those it marked, less what it copied.
    const TransferWay way = early ? TransferWay::Mask : KeepWindowPieces(form, update, pieces);
    if (!early) SizeMask(m, window.Width(), window.Height());
    if (!m.Usable) return TransferBounds(form);
    window.BeginPaint();
    if (way == TransferWay::Bounds) {
      CopyToWindow(form, Intersection(update, WindowRect(form)));
    } else if (way == TransferWay::Pieces) {
      Surface& surface = window.Canvas();
      surface.RemoveClip();
      surface.CopyRectsInPlace(pieces, form.ScreenBuffer.Canvas());
      for (const Rect& r : pieces) form.Counters.ToWindow += AreaOf(r);
      window.PresentRects(pieces);
    } else {
      if (!early) {
        for (const Rect& r : pieces) MarkMask(m, r);
      } else if (form.WindowCopiedEarly.Straight) {
        const Rect view = form.VisibleRect.Offset(form.ScreenShift.X, form.ScreenShift.Y);
        for (const Rect& r : pieces) MarkBesideView(m, r, view);
      }
      Surface& surface = window.Canvas();
      surface.RemoveClip();
      if (early) form.Counters.ToWindow += form.WindowCopiedEarly.Copied;
      if (early && MarksCleared(m)) {
        m.Forget();  // the early copy took every mark, as it mostly does
      } else {
        form.Counters.ToWindow += CopiesWindowStraight(form, surface) ? CopyMarkedToWindow(form, surface)
                                                                      : CopyMarkedRectsToWindow(form, surface);
      }
      window.PresentRects(pieces);
    }
    window.EndPaint();
    window.Validate(update);
  }
  form.DamageRects.RectsBeforeTransfer = form.DamageRects.Rects.size();
  StartUpdateFromChanges(form);
}

// Step 13 with ShowRedraws on: the window was blanked, and the bounding rectangle of each
// pass shows its picture again. Also for windows too large for a mask.
void TransferBounds(TVideoForm& form) {
  Window& window = form.GetWindow();
  form.UpdateFromChanges.Known = false;
  Rect update;
  // Each pass validates the bounding rectangle, so one pass empties the area; the bound only
  // guards against a backend that keeps adding to it.
  for (int pass = 0; pass < 16 && window.GetUpdateRect(update); ++pass) {
    window.BeginPaint();
    CopyToWindow(form, update);
    window.EndPaint();
    window.Validate(update);
  }
  form.DamageRects.RectsBeforeTransfer = form.DamageRects.Rects.size();
}

// Whether this frame's view copy may put its runs onto the window too, as the transfer would:
// a frame that copies the view row by row without a clip, after which the transfer copies the
// window's update area through the window mask. The area is marked in the mask then.
bool MarkWindowForEarlyCopy(TVideoForm& form, bool fullRedraw) {
  TVideoForm::EarlyWindowCopy& e = form.WindowCopiedEarly;
  e = {};
  const TVideoForm::ViewCopyMask& view = form.CopyMask;
  if (fullRedraw || (form.RedrawFlags & rfScrolled) || form.ShowRedraws || form.WindowMayDiffer ||
      !view.Usable || view.Top >= view.Bottom)
    return false;
  if (!CopiesRowsStraight(form, form.VisibleRect, form.ScreenShift)) return false;
  Window& window = form.GetWindow();
  Surface& surface = window.Canvas();  // first: a backend may find its surface replaced, and mark it all
  Rect update;
  if (!window.GetUpdateRect(update)) return false;
  TVideoForm::ViewCopyMask& m = form.TransferMask;
  SizeMask(m, window.Width(), window.Height());
  if (!m.Usable || !CopiesWindowStraight(form, surface)) return false;
  std::vector<Rect>& pieces = form.TransferPieces;
  if (KeepWindowPieces(form, update, pieces) != TransferWay::Mask) return false;
  // The runs the copy reads from the restore mask are this cycle's changes, all in the area
  // when it holds nothing else.
  e.Straight = form.RestoredMarksPending && form.RestoredMarksView == form.VisibleRect &&
               form.UpdateHoldsOnlyChanges();
  if (!e.Straight) {
    for (const Rect& r : pieces) MarkMask(m, r);
  }
  e.Armed = true;
  e.UpdateChanges = window.UpdateChanges();
  e.ScreenDrawings = form.ScreenDrawings;
  e.Screen = form.ScreenBuffer.Row(0);
  e.Window = surface.Row(0);
  return true;
}

// What the damage and the objects pass marked, onto the screen picture in one go; where it
// can, onto the window as well.
void CopyViewOfFrame(TVideoForm& form, bool fullRedraw) {
  const TVideoForm::ViewCopyMask& m = form.CopyMask;
  if (m.Usable && m.Top < m.Bottom) form.FlushRestores();  // first: the marks are read right after
  if (!MarkWindowForEarlyCopy(form, fullRedraw)) return CopyMarked(form, form.VisibleRect, form.ScreenShift);
  CopyMarkedRowsOntoWindow(form, form.VisibleRect, form.ScreenShift, form.GetWindow().Canvas());
}

// The steps in their order. A host callback (steps 9 and 11, and popups closed on the way)
// may kill the canvas: the frame then stops.
void RunSteps(TVideoForm& form, bool fullRedraw) {
  form.ExpireHints();
  if (form.Killed) return;
  if (form.RedrawFlags & rfScrolled) {
    form.FollowScrollMenus();
    form.FollowScrollText();
    if (form.Killed) return;
  }
  PrepareMask(form);
  if (!(form.RedrawFlags & rfScrolled) && !fullRedraw) {
    CopyDamage(form);
    if (form.ShowRedraws) BlankWindow(form);
  }
  form.UpdateFloatingText();
  if (form.Killed) return;
  SelectViewOutline(form.ScreenBuffer.Canvas(), form);
  if (fullRedraw || (form.RedrawFlags & rfObjects)) ObjectsPass(form, fullRedraw);
  CopyViewOfFrame(form, fullRedraw);
  // Nothing draws into WorkBuffer after the objects pass, and the scroll neither reads nor
  // restores: from here on a restore is the next frame's damage, also when the scroll fails.
  form.ResetDamage();
  if (form.RedrawFlags & rfScrolled) Scroll(form);
  form.TrackPopups(fullRedraw);
  if (form.Killed) return;
  PointerRest(form);
  if (form.Killed) return;
  if (fullRedraw) FrameAndView(form);
  if ((form.RedrawFlags & rfControls) || fullRedraw) {
    form.RedrawFlags &= ~rfControls;
    form.ScreenBuffer.Canvas().RemoveClip();
    form.ControlPass(fullRedraw);
    if (form.Killed) return;
  }
  if (fullRedraw) WholeWindow(form);
  if (form.ShowRedraws)
    TransferBounds(form);
  else
    TransferArea(form);
}

class FrameGuard {
 public:
  explicit FrameGuard(bool& inFrame) : inFrame_(inFrame) { inFrame_ = true; }
  ~FrameGuard() { inFrame_ = false; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  bool& inFrame_;
};

}  // namespace

void TVideoForm::NoteScreenDrawn(const Rect& rect) {
  ++ScreenDrawings;
  const Rect view = Intersection(rect, ViewRect(*this));
  if (!view.IsEmpty()) ScreenForeign = BoundingUnion(ScreenForeign, view);
}

void TVideoForm::FollowViewGeometry() {
  const Rect visible = OffsetViewRect(*this);
  ScreenShift = {CheckedSub(ViewOrigin.X, WorkspaceOffset.X), CheckedSub(ViewOrigin.Y, WorkspaceOffset.Y)};
  VisibleRect = visible;
}

void TVideoForm::RenderFrame() {
  if (InFrame || Killed) return;
  FrameGuard guard(InFrame);
  // The frame takes the full-redraw request as it starts; a request made during the frame
  // (a callback that changes the properties) stays for the next frame.
  const bool fullRedraw = (RedrawFlags & rfEverything) != 0;
  RedrawFlags &= ~rfEverything;
  try {
    RunSteps(*this, fullRedraw);
  } catch (...) {
    if (fullRedraw) RedrawFlags |= rfEverything;
    throw;
  }
}

}  // namespace kobu
