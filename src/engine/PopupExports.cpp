// Exports of popup menus: create, kill. The create export checks the host's record, keeps
// only the present items (copied whole: the host's array is not kept) and writes a count
// above 256 back as 256, the one write the engine makes into a host record.
#include <vector>

#include "engine/Boundary.h"

using namespace kobu;

namespace {

PopupItem CopyItem(const TPopupItem& source) {
  PopupItem item;
  item.Id = source.Id;
  // A missing text is taken as an empty one.
  if (source.Text != nullptr) item.Text = source.Text;
  item.Separator = source.Separator;
  item.Present = source.Present;
  item.Checked = source.Checked;
  item.Disabled = source.Disabled;
  return item;
}

// The present items among the first count entries.
std::vector<PopupItem> PresentItems(const TPopupItem* items, int32_t count) {
  std::vector<PopupItem> present;
  if (count > 0 && items == nullptr) return present;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].Present != 0) present.push_back(CopyItem(items[i]));
  }
  return present;
}

int32_t CreateFromRecord(TVideoForm& form, TPopupInfo& info) {
  if (info.Count < 0) return errBadPopupInfo;
  if (info.Count > kMaxPopupItems) info.Count = kMaxPopupItems;
  const std::vector<PopupItem> items = PresentItems(info.Items, info.Count);
  if (items.empty()) return errBadPopupInfo;
  return form.CreatePopup(info.X, info.Y, items, 0, 0, info.Callback, info.UserData);
}

}  // namespace

extern "C" {

int32_t Kobu_PopupCreate(KobuCanvas canvas, TPopupInfo* info) noexcept {
  return WithCanvas(canvas, errFailed, [info](TVideoForm& form) -> int32_t {
    if (info == nullptr) return errBadPopupInfo;
    return Guarded(errBadPopupInfo, [&form, info] { return CreateFromRecord(form, *info); });
  });
}

int32_t Kobu_PopupKill(KobuCanvas canvas, int32_t popupIndex) noexcept {
  return WithCanvas(canvas, errFailed, [popupIndex](TVideoForm& form) -> int32_t {
    if (popupIndex < 1 || popupIndex > kPopupCount || !form.Popups.Rows[popupIndex].InUse())
      return errBadPopupSlot;
    form.ClosePopup(popupIndex);
    return 0;
  });
}

}  // extern "C"
