// The host functions of platform.h and headless.h. Each one checks its arguments, does its
// work and turns every failure into kFailed; none lets an exception out.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Checked.h"
#include "Clock.h"
#include "Error.h"
#include "Font.h"
#include "MessageQueue.h"
#include "Platform.h"
#include "PngCodec.h"
#include "Surface.h"
#include "backends/headless/HeadlessBackend.h"
#include "backends/headless/HeadlessWindow.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"

namespace kobu {
namespace {

// The failure result of the int32_t exports here. KobuPlatform_CreateFont is the exception: it
// returns a handle and reports failure as 0.
constexpr int32_t kFailed = errFailed;

// Passes the result of work through and turns whatever it throws, a PlatformError from a helper as
// much as a failed allocation, into kFailed. The exports are noexcept, so an exception escaping
// them would end the process; helpers that throw must therefore be called inside work, arguments
// included.
template <typename Work>
int32_t Guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return kFailed;
  }
}

// The window of a canvas: the one the engine tagged with its handle.
Window& CanvasWindow(KobuCanvas canvas) {
  Window* window = FindWindowByTag(canvas);
  if (window == nullptr) throw PlatformError("No window belongs to that canvas.");
  return *window;
}

// The virtual desktop; the backend starts if none runs yet, and it must be the headless one.
HeadlessBackend& Desktop() {
  HeadlessBackend* desktop = RunningBackend().AsHeadless();
  if (desktop == nullptr) throw PlatformError("The headless backend is not in use.");
  return *desktop;
}

// The cast relies on MouseButton numbering its buttons as the KOBU_BUTTON_ constants do, with LEFT
// the lowest and MIDDLE the highest. A new button has to keep both true.
MouseButton ButtonFrom(int32_t button) {
  if (button < KOBU_BUTTON_LEFT || button > KOBU_BUTTON_MIDDLE) throw PlatformError("No such button.");
  return static_cast<MouseButton>(button);
}

// The canvas is looked up before the desktop, so an unknown one throws without anything being
// posted.
int32_t PostInput(KobuCanvas canvas, const Message& message) {
  Window& window = CanvasWindow(canvas);
  // A dropped message is no failure: the desktop would not have delivered it either.
  Desktop().PostInput(window, message);
  return 0;
}

// Fills in the fields that the three mouse posts share. Positions and shift go through unchecked,
// so a test can also post a point outside the window.
Message PointerMessage(MessageKind kind, MouseButton button, int32_t shift, int32_t x, int32_t y) {
  Message message;
  message.Kind = kind;
  message.Button = button;
  message.Shift = shift;
  message.X = x;
  message.Y = y;
  return message;
}

// A count of -1 gives no list at all, which is distinct from the empty list that 0 gives.
// Otherwise sizes holds count pairs of width and height: {640, 480, 800, 600} with a count of 2
// becomes 640 × 480 and 800 × 600.
std::optional<std::vector<Size>> DisplayModesFrom(const int32_t* sizes, int32_t count) {
  if (count == -1) return std::nullopt;
  if (count < 0 || (count > 0 && sizes == nullptr)) throw PlatformError("Bad display-mode list.");
  std::vector<Size> modes;
  modes.reserve(static_cast<size_t>(count));
  // The index is a size_t so that 2 * i + 1 cannot overflow int32_t when count is above 2^30.
  for (size_t i = 0; i < static_cast<size_t>(count); ++i)
    modes.push_back(Size{sizes[2 * i], sizes[2 * i + 1]});
  return modes;
}

// Takes a snapshot for the C interface: flags become 0 or 1, the rectangle becomes a corner and a
// size, and the window's Pixel becomes the interface's colour form.
KobuWindowState StateOf(const Window& window) {
  const Rect place = window.ScreenRect();
  KobuWindowState state{};
  state.Visible = window.Visible() ? 1 : 0;
  state.Left = place.Left;
  state.Top = place.Top;
  state.Width = place.Width();
  state.Height = place.Height();
  state.Cursor = window.Cursor();
  state.Colour = PixelToColour(window.Colour());
  state.Foreground = IsForegroundWindow(window) ? 1 : 0;
  state.UpdatePending = window.UpdatePending() ? 1 : 0;
  return state;
}

// The caller's size must equal the window's exactly, since it is also the layout of the buffer:
// rows from the top, with no padding. In a window 320 wide, pixel (5, 2) lands at index 2 * 320 +
// 5 = 645.
void ReadPixelsOf(Window& window, uint32_t* pixels, int32_t width, int32_t height) {
  if (width != window.Width() || height != window.Height()) throw PlatformError("Wrong picture size.");
  const size_t area = CheckedArea(width, height);
  if (area == 0) return;  // a window of no width may still have billions of rows to walk
  // Tested after the empty case, so a null buffer is accepted when there is nothing to write.
  if (pixels == nullptr) throw PlatformError("No pixel buffer.");
  const Surface& surface = window.Canvas();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = PixelToColour(surface.GetPixel(x, y));
    }
  }
}

// A headless window's picture is written as it is; any other window's is read off its surface.
void SavePictureOf(Window& window, const char* path) {
  if (const auto* headless = dynamic_cast<const HeadlessWindow*>(&window))
    return WritePng(headless->Picture(), path);
  Bitmap picture(window.Width(), window.Height());
  const Surface& surface = window.Canvas();
  for (int32_t y = 0; y < picture.Height(); ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.Width(); ++x) row[x] = surface.GetPixel(x, y);
  }
  // WritePng throws for an empty bitmap, so a window still at its initial 0 × 0 ends as kFailed in
  // the export.
  WritePng(picture, path);
}

// Each text followed by a line break, all of it cut to fit size - 1 bytes, then a zero.
void CopyTexts(const std::vector<std::string>& texts, char* buffer, int32_t size) {
  std::string joined;
  for (const std::string& text : texts) joined.append(text).push_back('\n');
  // Needs size >= 1; at 0 the subtraction would wrap to a huge room. The texts "a" and "bc" join
  // to 5 bytes, "a", break, "bc", break; a size of 4 leaves room for 3, so "a", break, "b" and the
  // zero are stored.
  const size_t room = static_cast<size_t>(size) - 1;
  const size_t length = joined.size() < room ? joined.size() : room;
  std::memcpy(buffer, joined.data(), length);
  buffer[length] = '\0';
}

}  // namespace
}  // namespace kobu

using namespace kobu;

extern "C" {

int32_t KobuPlatform_SelectBackend(int32_t backend) noexcept {
  return Guarded([&] { return SelectBackend(backend) ? 0 : kFailed; });
}

int32_t KobuPlatform_Backend(void) noexcept {
  return Guarded([] { return BackendInUse(); });
}

int32_t KobuPlatform_ProcessMessages(void) noexcept {
  return Guarded([] {
    // ActiveBackend may return null, whereas Desktop() goes through RunningBackend, which starts a
    // backend. Polling for messages must not fix the backend choice before SelectBackend is
    // called.
    Backend* backend = ActiveBackend();
    if (backend == nullptr) return 0;  // no window yet, so no message either
    // Gathering comes first so that events already waiting are dispatched in this same call.
    backend->GatherEvents();
    return DispatchMessages();
  });
}

uint32_t KobuPlatform_CreateFont(const char* face, int32_t height, int32_t style) noexcept {
  try {
    // Any style bit besides fsBold and fsItalic is refused rather than ignored.
    if (face == nullptr || (style & ~(fsBold | fsItalic)) != 0) return 0;
    return CreateFontHandle(face, height, style);
  } catch (...) {
    return 0;
  }
}

int32_t KobuPlatform_DeleteFont(uint32_t font) noexcept {
  return Guarded([&] { return DeleteFontHandle(font) ? 0 : kFailed; });
}

int32_t KobuHeadless_PostMouseMove(KobuCanvas canvas, int32_t x, int32_t y, int32_t shift) noexcept {
  return Guarded([&] {
    // A move has no button of its own; Left merely fills the field.
    return PostInput(canvas, PointerMessage(MessageKind::MouseMove, MouseButton::Left, shift, x, y));
  });
}

int32_t KobuHeadless_PostMouseDown(KobuCanvas canvas, int32_t button, int32_t shift, int32_t x,
                                   int32_t y) noexcept {
  return Guarded([&] {
    return PostInput(canvas, PointerMessage(MessageKind::MouseDown, ButtonFrom(button), shift, x, y));
  });
}

int32_t KobuHeadless_PostMouseUp(KobuCanvas canvas, int32_t button, int32_t shift, int32_t x,
                                 int32_t y) noexcept {
  return Guarded([&] {
    return PostInput(canvas, PointerMessage(MessageKind::MouseUp, ButtonFrom(button), shift, x, y));
  });
}

int32_t KobuHeadless_PostKeyUp(KobuCanvas canvas, int32_t key, int32_t shift) noexcept {
  return Guarded([&] {
    if (key < 0 || key > 0xFFFF) return kFailed;  // virtual-key codes are 16-bit
    Message message;
    message.Kind = MessageKind::KeyUp;
    message.Key = key;
    message.Shift = shift;
    return PostInput(canvas, message);
  });
}

int32_t KobuHeadless_PostClose(KobuCanvas canvas) noexcept {
  return Guarded([&] {
    Message message;
    message.Kind = MessageKind::Close;
    return PostInput(canvas, message);
  });
}

int32_t KobuHeadless_Expose(KobuCanvas canvas, int32_t left, int32_t top, int32_t right,
                            int32_t bottom) noexcept {
  return Guarded([&] {
    // Works on the window alone and does not ask for Desktop(), unlike the input posts.
    CanvasWindow(canvas).Invalidate(Rect{left, top, right, bottom});
    return 0;
  });
}

int32_t KobuHeadless_SetForeground(KobuCanvas canvas) noexcept {
  return Guarded([&] {
    // Canvas 0 means that no window is in the foreground; it must bypass CanvasWindow, which
    // throws when it finds no window.
    Desktop().SetForeground(canvas == 0 ? nullptr : &CanvasWindow(canvas));
    return 0;
  });
}

int32_t KobuHeadless_SetCursorPos(int32_t x, int32_t y) noexcept {
  return Guarded([&] {
    Desktop().SetCursorPos(Point{x, y});
    return 0;
  });
}

int32_t KobuHeadless_SetClock(uint32_t tick, int32_t secondOfDay) noexcept {
  return Guarded([&] {
    FreezeClock(tick, secondOfDay);
    return 0;
  });
}

int32_t KobuHeadless_SetDisplayModes(const int32_t* sizes, int32_t count) noexcept {
  return Guarded([&] {
    // A bad list throws in DisplayModesFrom before SetDisplayModes runs, so the earlier modes stay
    // in force.
    Desktop().SetDisplayModes(DisplayModesFrom(sizes, count));
    return 0;
  });
}

int32_t KobuHeadless_GetDisplayMode(int32_t* width, int32_t* height) noexcept {
  return Guarded([&] {
    if (width == nullptr || height == nullptr) return kFailed;
    // Fetched whole before either output is written, so a failure leaves both untouched.
    const Size mode = Desktop().DisplayMode();
    *width = mode.Width;
    *height = mode.Height;
    return 0;
  });
}

int32_t KobuHeadless_GetWindow(KobuCanvas canvas, KobuWindowState* state) noexcept {
  return Guarded([&] {
    if (state == nullptr) return kFailed;
    *state = StateOf(CanvasWindow(canvas));
    return 0;
  });
}

int32_t KobuHeadless_HitTest(KobuCanvas canvas, int32_t x, int32_t y) noexcept {
  // There are three answers: 1 for a hit, 0 for a miss and kFailed for an unknown canvas, so
  // callers should compare with 1 rather than test for nonzero.
  return Guarded([&] { return CanvasWindow(canvas).HitTest(x, y) ? 1 : 0; });
}

int32_t KobuHeadless_ReadPixels(KobuCanvas canvas, uint32_t* pixels, int32_t width, int32_t height) noexcept {
  return Guarded([&] {
    ReadPixelsOf(CanvasWindow(canvas), pixels, width, height);
    return 0;
  });
}

int32_t KobuHeadless_SavePng(KobuCanvas canvas, const char* path) noexcept {
  return Guarded([&] {
    if (path == nullptr) return kFailed;
    SavePictureOf(CanvasWindow(canvas), path);
    return 0;
  });
}

int32_t KobuHeadless_TakeMessageBoxes(char* buffer, int32_t size) noexcept {
  return Guarded([&] {
    if (size < 0) return kFailed;
    HeadlessBackend& desktop = Desktop();
    // A query: only the count is returned and TakeMessageBoxes is not called. Returning here also
    // guarantees CopyTexts a size of at least 1.
    if (buffer == nullptr || size == 0) return static_cast<int32_t>(desktop.MessageBoxCount());
    const std::vector<std::string> texts = desktop.TakeMessageBoxes();
    CopyTexts(texts, buffer, size);
    // Counts texts, not bytes, and includes those cut off: three boxes and a buffer of 1 byte give
    // an empty string and 3.
    return static_cast<int32_t>(texts.size());
  });
}

}  // extern "C"
