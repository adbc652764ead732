// Restoring the clean background under changed objects and spreading that damage to every
// object that overlaps them, directly or through a chain of overlaps.
//
// DamageRegion holds what was reset to background in WorkBuffer since the last objects pass:
// a pixel in it is background in WorkBuffer and every object on it is dirty. So a restore
// copies only the part of its rectangle that is not in the region yet, and a dirty object
// (already restored, not drawn since) is never restored or entered again.
#include <algorithm>

#include "canvas/TVideoForm.h"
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

// Copies the part of box that is not restored yet from BackgroundBuffer into WorkBuffer.
void CopyFreshBackground(TVideoForm& form, const Rect& box) {
  form.WorkBuffer.Canvas().RemoveClip();
  if (!form.DamageRegion || !BoxesOverlap(form.DamageRegion->Bounds(), box)) {
    CopyBackground(form, box);
    return;
  }
  Region fresh(box);
  fresh.Subtract(*form.DamageRegion);
  for (const Rect& r : fresh.Rects()) CopyBackground(form, r);
}

int32_t Clamp64(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void TVideoForm::InvalidateWorkspaceRect(const Rect& rect) {
  if (rect.IsEmpty()) return;
  // Far-away workspace rectangles may not fit once moved; only the window's part matters.
  const int64_t dx = ScreenShift.X, dy = ScreenShift.Y;
  const Rect moved{Clamp64(rect.Left + dx), Clamp64(rect.Top + dy), Clamp64(rect.Right + dx),
                   Clamp64(rect.Bottom + dy)};
  const Rect inWindow = Intersection(moved, Rect{0, 0, GetWindow().Width(), GetWindow().Height()});
  if (!inWindow.IsEmpty()) GetWindow().Invalidate(inWindow);
}

void TVideoForm::RestoreUnderObject(int32_t id) {
  if (Objects.Rows[id].Dirty) return;
  const Rect box = ObjectBox(Objects.Rows[id]);
  MarkObjectDirty(id);
  if (box.IsEmpty()) return;
  CopyFreshBackground(*this, box);
  if (DamageRegion) DamageRegion->Unite(box);
  InvalidateWorkspaceRect(box);
}

void TVideoForm::SpreadDamage(int32_t id, bool includeSelf) {
  if (includeSelf && !Objects.Rows[id].Dirty) RestoreUnderObject(id);
  // Depth first through the overlap graph, with a stack of our own so that no scene can
  // overflow the call stack.
  std::vector<int32_t>& stack = SpreadStack;
  stack.clear();
  const std::vector<int32_t>& first = Objects.Rows[id].Overlaps;
  stack.insert(stack.end(), first.rbegin(), first.rend());
  while (!stack.empty()) {
    const int32_t j = stack.back();
    stack.pop_back();
    if (!Objects.IsLive(j) || Objects.Rows[j].Dirty) continue;
    RestoreUnderObject(j);
    const std::vector<int32_t>& next = Objects.Rows[j].Overlaps;
    stack.insert(stack.end(), next.rbegin(), next.rend());
  }
  RedrawFlags |= rfObjects;
}

void TVideoForm::RestoreStampedArea(const Rect& area) {
  if (area.IsEmpty()) return;
  WorkBuffer.Canvas().RemoveClip();
  CopyBackground(*this, area);
  if (DamageRegion) DamageRegion->Unite(area);
  InvalidateWorkspaceRect(area);
  for (int32_t i = 1; i <= Objects.HighestObject; ++i) {
    if (Objects.Rows[i].InUse && BoxesOverlap(ObjectBox(Objects.Rows[i]), area)) SpreadDamage(i, true);
  }
}

}  // namespace kobu
