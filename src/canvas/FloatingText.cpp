// The floating text: a queue of at most five lines, the oldest shown in the text box of the
// view through an engine-owned scene object on layer 12. Its private picture is repainted only
// when the shown line changes; the frame moves the object along when the workspace scrolls.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Clock.h"
#include "platform/Colour.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

// The line a host text gives: at most 255 bytes, ending at the first zero byte among them.
std::string HostLine(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return std::string();
  const size_t limit = static_cast<size_t>(std::min(length, kMaxTextLength));
  const void* zero = std::memchr(text, 0, limit);
  return std::string(text,
                     zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : limit);
}

// The shown line's time: 3000 ms with one line queued, 500 ms less for each line behind it.
uint32_t ShownLineTime(int32_t count) {
  return static_cast<uint32_t>(3500 - 500 * count);
}

void DropShownLine(FloatingText& text) {
  for (int32_t place = 1; place < kMaxTextLines; ++place)
    text.TextLines[place] = std::move(text.TextLines[place + 1]);
  text.TextLines[kMaxTextLines].clear();
  --text.TextCount;
}

// White, then the shown line twice: its shadow one pixel down and right, then the line itself
// over a transparent background. White is the picture's bottom-left pixel, so only the text and
// its shadow show over the scene.
void PaintTextPicture(TVideoForm& form, TBitmap2& picture) {
  const FloatingText& text = form.Text;
  Surface& surface = picture.GetCanvas();
  surface.RemoveClip();
  surface.SetBrushColour(kWhite);
  surface.FillRect({0, 0, text.TextPictureSize.Width, text.TextPictureSize.Height});
  if (text.TextCount <= 0) return;
  const std::string& line = text.TextLines[1];
  surface.SetFontColour(ColourToPixel(text.TextBox.ShadowColour));
  surface.SetTextBackgroundOpaque(true);
  surface.TextOut(2, 2, line);
  surface.SetFontColour(ColourToPixel(text.TextBox.TextColour));
  surface.SetTextBackgroundOpaque(false);
  surface.TextOut(1, 1, line);
}

}  // namespace

int32_t TVideoForm::DisplayFloatingText(const char* text, int32_t length) {
  std::string line = HostLine(text, length);
  if (Text.TextObject == 0) CreateTextObject();
  AddTextLine(std::move(line));
  return 0;
}

void TVideoForm::CreateTextObject() {
  const TTextBox& box = Text.TextBox;
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = CheckedAdd(WorkspaceOffset.X, box.X);
  info.Y = CheckedAdd(WorkspaceOffset.Y, box.Y);
  info.Width = box.Width;
  info.Height = box.Height;
  info.ImageId = kPrivateImageId.data();
  info.Layer = klFloatingTextLayer;
  const int32_t index = CreateObject(info, /*engineOwned*/ true);
  if (index <= 0) throw EngineError("the floating text's object could not be made");
  Text.TextPictureSize = {box.Width, box.Height};
  Text.TextObject = index;
}

void TVideoForm::AddTextLine(std::string line) {
  if (Text.TextCount >= kMaxTextLines) return;
  ++Text.TextCount;
  Text.TextLines[Text.TextCount] = std::move(line);
  if (Text.TextCount == 1) Text.TextStart = TickCount();
  RedrawFlags |= rfFloatingText;
}

void TVideoForm::FollowScrollText() {
  if (Text.TextObject <= 0 || !Objects.IsLive(Text.TextObject)) return;
  const TTextBox& box = Text.TextBox;
  MoveObject(Text.TextObject, CheckedAdd(box.X, WorkspaceOffset.X), CheckedAdd(box.Y, WorkspaceOffset.Y));
}

void TVideoForm::UpdateFloatingText() {
  if (Text.TextCount <= 0) return;
  const uint32_t now = TickCount();
  // Unsigned differences stay right across the wrap of the tick count.
  if (now - Text.TextStart > ShownLineTime(Text.TextCount)) {
    DropShownLine(Text);
    RedrawFlags |= rfFloatingText;
    Text.TextStart = now;
  }
  if (!(RedrawFlags & rfFloatingText) || Text.TextObject == 0) return;
  if (!Objects.IsLive(Text.TextObject) || !Objects.Row(Text.TextObject).Picture) return;
  PaintTextPicture(*this, *Objects.Row(Text.TextObject).Picture);
  ChangeObject(Text.TextObject, ocFrame, 0);
  RedrawFlags &= ~uint32_t{rfFloatingText};
}

}  // namespace kobu
