// The canvas window: creation, destruction, showing, hiding, closing and key releases.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Colour.h"
#include "platform/Platform.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

constexpr int32_t kKeyD = 0x44;
constexpr int32_t kKeyR = 0x52;
constexpr int32_t kKeyV = 0x56;
constexpr int32_t kKeyShiftMask = ssShift | ssAlt | ssCtrl;

bool CtrlAltHeld(int32_t shift) {
  return (shift & (ssCtrl | ssAlt)) == (ssCtrl | ssAlt);
}

}  // namespace

TVideoForm::TVideoForm() : window_(CreatePlatformWindow()) {
  if (!window_) throw EngineError("the canvas window could not be made");
  window_->SetCaption(FormResource::Caption);
  window_->SetPosition(FormResource::Left, FormResource::Top);
  window_->SetSize(FormResource::ClientWidth, FormResource::ClientHeight);
  window_->SetColour(ColourToPixel(FormResource::Colour));
  // The window surface's font is already the form's ("MS Sans Serif", -11); its colour:
  window_->Canvas().SetFontColour(ColourToPixel(clWindowText));
  // The renderer sets the key colour of each frame it draws; a pixel never chooses it.
  SpriteScratch.SetTransparentColour(kWhite);
}

TVideoForm::~TVideoForm() {
  // No message may reach the canvas while it goes, and no host callback is called.
  window_->Handlers = WindowHandlers{};
  ScreenBuffer = Bitmap();
  FramePicture.reset();
  WorkBuffer = Bitmap();
  BackgroundBuffer = Bitmap();
  SpriteScratch = Bitmap();
  DamageRegion.reset();
  BackgroundPicture.reset();
  ViewOutline.reset();
  WindowShape.reset();
  Text = FloatingText{};
  Popups = PopupTable{};
  Controls = ControlTable{};
  Objects = ObjectTable{};
  window_.reset();
}

void TVideoForm::Show() {
  window_->SetVisible(true);
}
void TVideoForm::Hide() {
  window_->SetVisible(false);
}
bool TVideoForm::IsVisible() const {
  return window_->Visible();
}

void TVideoForm::SetCursor(int16_t cursor) {
  window_->SetCursor(cursor);
}
int16_t TVideoForm::GetCursor() const {
  return window_->Cursor();
}

// A canvas that asks for full screen gets a display mode of its own size while it is shown,
// when the display takes that size.
void TVideoForm::FormShow() {
  if (FullScreen == 0) return;
  const int32_t width = window_->Width();
  const int32_t height = window_->Height();
  if (!TestDisplayMode(width, height)) return;
  const bool changed = ChangeDisplayMode(width, height);
  FullScreen = changed ? 1 : 0;
  DisplayModeChanged = changed;
}

// DisplayModeChanged remembers a mode put in force by FormShow even when the host has cleared
// FullScreen since, so that hiding always gives the display its stored mode back.
void TVideoForm::FormHide() {
  if (FullScreen == 0 && !DisplayModeChanged) return;
  RestoreDisplayMode();
  DisplayModeChanged = false;
}

// Only Kobu_CanvasKill removes a canvas; a request to close the window changes nothing.
void TVideoForm::FormClose() {}

void TVideoForm::FormKeyUp(int32_t key, int32_t shift) {
  if (CtrlAltHeld(shift)) {
    if (key == kKeyD) ShowRedraws = ShowRedraws != 0 ? 0 : 1;
    if (key == kKeyR) {
      RedrawFlags |= rfEverything;
      RenderFrame();
      // A callback of that frame may have killed the canvas: its key release ends there.
      if (Killed) return;
    }
    if (key == kKeyV) {
      AddTextLine("KobuVideo graphics engine, ver 1.0");
      AddTextLine("Built on zlib, pixman, FreeType and SDL");
    }
  }
  if (OnKey != nullptr) OnKey(Handle, key & 0xFFFF, shift & kKeyShiftMask, UserData);
}

}  // namespace kobu
