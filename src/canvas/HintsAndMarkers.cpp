// The hints and markers of scene objects: two passive popups an object can carry. A hint is
// a one-line text beside the object's top-right corner that goes by itself after 2000 ms; a
// marker is a blank badge with a check mark on its top-left corner. Both are rows of the
// popup table whose owner field names the object; the object row holds their indexes.
#include <algorithm>

#include "canvas/TVideoForm.h"
#include "platform/Checked.h"
#include "platform/Clock.h"

namespace kobu {

namespace {

constexpr uint32_t kHintLifetime = 2000;  // milliseconds

PopupItem PassiveItem(std::string text, uint8_t checked) {
  PopupItem item;
  item.Id = 1;
  item.Text = std::move(text);
  item.Present = 1;
  item.Checked = checked;
  item.Disabled = 1;
  return item;
}

// Sets the popup colours for as long as it lives and puts the old ones back, also when the
// work between fails.
class PopupColoursSwap {
 public:
  PopupColoursSwap(TVideoForm& form, Pixel light, Pixel dark)
      : form_(form), light_(form.PopupLightColour), dark_(form.PopupDarkColour) {
    form.PopupLightColour = light;
    form.PopupDarkColour = dark;
  }
  ~PopupColoursSwap() {
    form_.PopupLightColour = light_;
    form_.PopupDarkColour = dark_;
  }
  PopupColoursSwap(const PopupColoursSwap&) = delete;
  PopupColoursSwap& operator=(const PopupColoursSwap&) = delete;

 private:
  TVideoForm& form_;
  Pixel light_;
  Pixel dark_;
};

void ShowMarker(TVideoForm& form, int32_t n) {
  const TObjectRow& object = form.Objects.Rows[n];
  const int32_t x = CheckedSub(object.X, form.WorkspaceOffset.X);
  const int32_t y = CheckedSub(object.Y, form.WorkspaceOffset.Y);
  const std::vector<PopupItem> items{PassiveItem(" ", 1)};
  const PopupColoursSwap colours(form, TVideoForm::MarkerLightColour, TVideoForm::MarkerDarkColour);
  const int32_t p = form.CreatePopup(x, y, items, 0, n, nullptr, 0);
  if (p != errBadPopupSlot) form.Objects.Rows[n].MarkerPopup = p;
}

void HideMarker(TVideoForm& form, int32_t n) {
  const int32_t p = form.Objects.Rows[n].MarkerPopup;
  if (p == 0) return;
  form.ClosePopup(p);
  if (form.Objects.IsLive(n)) form.Objects.Rows[n].MarkerPopup = 0;
}

// The object whose hint popup p is, or 0.
int32_t HintOwnerOf(const TVideoForm& form, int32_t p) {
  for (int32_t n = 1; n <= form.Objects.HighestObject; ++n) {
    if (form.Objects.Rows[n].InUse && form.Objects.Rows[n].HintPopup == p) return n;
  }
  return 0;
}

bool HintHasExpired(const TVideoForm& form, const TPopupRow& row, uint32_t now) {
  if (!row.InUse() || row.HintOwner == 0 || !form.Objects.IsLive(row.ObjectIndex)) return false;
  // Unsigned difference: the tick count wraps.
  return now - form.Objects.Rows[row.ObjectIndex].HintShownAt > kHintLifetime;
}

}  // namespace

int32_t TVideoForm::SetHint(int32_t n, const char* text) {
  if (text == nullptr) return 0;
  TObjectRow& object = Objects.Rows[n];
  object.HintText = text;
  if (object.HintPopup != 0) {
    ClosePopup(object.HintPopup);
    if (!Objects.IsLive(n)) return 0;
    Objects.Rows[n].HintPopup = 0;
  }
  if (Objects.Rows[n].HintText.empty()) return 0;
  const TObjectRow& owner = Objects.Rows[n];
  const int32_t x = CheckedSub(CheckedAdd(owner.X, owner.Width), WorkspaceOffset.X);
  const int32_t y = CheckedSub(owner.Y, WorkspaceOffset.Y);
  const std::vector<PopupItem> items{PassiveItem(owner.HintText, 0)};
  const int32_t p = CreatePopup(x, y, items, n, 0, nullptr, 0);
  if (p == errBadPopupSlot) return errFailed;
  Objects.Rows[n].HintPopup = p;
  Objects.Rows[Popups.Rows[p].ObjectIndex].HintShownAt = TickCount();
  return 0;
}

int32_t TVideoForm::SetMarker(int32_t n, int32_t value) {
  const bool shown = Objects.Rows[n].MarkerPopup != 0;
  if (value == -1) value = shown ? 0 : 1;
  if (value == 0) {
    HideMarker(*this, n);
  } else if (value == 1 && !shown) {
    ShowMarker(*this, n);
  }
  return 0;
}

void TVideoForm::ExpireHints() {
  const uint32_t now = TickCount();
  for (int32_t p = std::min(Popups.PopupCount, kPopupCount); p >= 1; --p) {
    if (!HintHasExpired(*this, Popups.Rows[p], now)) continue;
    const int32_t owner = HintOwnerOf(*this, p);
    if (owner != 0) {
      ChangeObject(owner, ocHint, reinterpret_cast<intptr_t>(""));
    } else {
      ClosePopup(p);  // no object names it any more: it goes all the same
    }
  }
}

}  // namespace kobu
