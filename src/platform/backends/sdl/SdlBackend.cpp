// The SDL backend: starting SDL's video, message boxes, the foreground window, the screen
// cursor, display modes, and the translation of SDL's events into the engine's messages.
#include "SdlBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SdlDisplayProbe.h"
#include "SdlInput.h"
#include "SdlWindow.h"
#include "kobuvideo/platform.h"
#include "platform/MessageQueue.h"

namespace kobu {

namespace {

constexpr char kMessageBoxTitle[] = "KobuVideo message";

// Only drivers that show windows on a desktop: a console driver (KMS/DRM) would take over
// the screen of a machine that merely has no desktop running.
bool StartVideo() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host owns the process's signals
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // a press that focuses a window counts
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The window surface in the display's own memory (X11: shared-memory images), not a GL
  // texture: exact pixels, and no GL driver and its threads in the host's process.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  for (const char* driver : {"x11", "wayland"}) {
    // Without a compositor named, Wayland's library would complain aloud before it fails.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (std::string_view(driver) == "wayland" && (wayland == nullptr || *wayland == '\0')) continue;
    if (std::string_view(driver) == "x11" && !RemoteDisplayAnswers(std::getenv("DISPLAY"))) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);  // a driver named in the environment wins
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

SdlWindow* WindowWithId(uint32_t id) {
  if (id == 0) return nullptr;
  for (Window* window : LiveWindows()) {
    auto* sdl = dynamic_cast<SdlWindow*>(window);
    if (sdl != nullptr && sdl->SdlId() == id) return sdl;
  }
  return nullptr;
}

SdlWindow* WindowWithSerial(uint64_t serial) {
  return dynamic_cast<SdlWindow*>(FindWindowBySerial(serial));
}

Message PointerMessage(MessageKind kind, int32_t shift, int32_t x, int32_t y) {
  Message message;
  message.Kind = kind;
  message.Shift = shift;
  message.X = x;
  message.Y = y;
  return message;
}

bool ButtonOf(uint8_t sdlButton, MouseButton& button) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      button = MouseButton::Left;
      return true;
    case SDL_BUTTON_RIGHT:
      button = MouseButton::Right;
      return true;
    case SDL_BUTTON_MIDDLE:
      button = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}

// The second press of a double click (and the fourth, ...) is the double click itself.
bool IsDoubleClick(uint8_t clicks) {
  return clicks >= 2 && clicks % 2 == 0;
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  if (!StartVideo()) return nullptr;
  return std::make_unique<SdlBackend>();
}

SdlBackend* ActiveSdl() {
  return dynamic_cast<SdlBackend*>(ActiveBackend());
}

SdlBackend::SdlBackend() {
  SDL_StopTextInput();  // keys only: no input method in between
  modifiers_ = static_cast<uint16_t>(SDL_GetModState());
  buttons_ = SDL_GetMouseState(nullptr, nullptr);
}

SdlBackend::~SdlBackend() {
  RestoreDisplayMode();
  for (SDL_Cursor*& cursor : cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int32_t SdlBackend::Kind() const {
  return KOBU_BACKEND_SDL;
}

std::unique_ptr<Window> SdlBackend::CreateWindow() {
  return std::make_unique<SdlWindow>();
}

void SdlBackend::ShowMessageBox(std::string_view text) {
  const std::string message(text);
  SDL_Window* parent = SDL_GetKeyboardFocus();
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kMessageBoxTitle, message.c_str(), parent) != 0) {
    // No box could be shown (no fonts on the display, ...): the text must not simply vanish.
    std::fprintf(stderr, "KobuVideo: %s\n", message.c_str());
  }
}

bool SdlBackend::IsForegroundWindow(const Window& window) const {
  const auto* sdl = dynamic_cast<const SdlWindow*>(&window);
  return sdl != nullptr && window.Visible() && SDL_GetKeyboardFocus() == sdl->Handle();
}

Point SdlBackend::ScreenCursorPos() const {
  int x = 0;
  int y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return Point{x, y};
}

bool SdlBackend::TestDisplayMode(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  SDL_DisplayMode wanted{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr};
  SDL_DisplayMode closest{};
  // The display must take exactly the window's size, not merely something near it.
  return SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr && closest.w == width &&
         closest.h == height;
}

// The mode is put in force for the window shown last, the one whose showing asked for it;
// SDL gives the display its own mode back when that window leaves full-screen mode or hides.
bool SdlBackend::ChangeDisplayMode(int32_t width, int32_t height) {
  SdlWindow* window = WindowWithSerial(lastShown_);
  if (window == nullptr || !window->Visible() || !TestDisplayMode(width, height)) return false;
  SDL_DisplayMode wanted{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr};
  SDL_DisplayMode closest{};
  if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) return false;
  if (SDL_SetWindowDisplayMode(window->Handle(), &closest) != 0) return false;
  if (SDL_SetWindowFullscreen(window->Handle(), SDL_WINDOW_FULLSCREEN) != 0) return false;
  fullScreen_ = window->Serial();
  return true;
}

void SdlBackend::RestoreDisplayMode() {
  SdlWindow* window = WindowWithSerial(fullScreen_);
  fullScreen_ = 0;
  if (window != nullptr) SDL_SetWindowFullscreen(window->Handle(), 0);
}

SDL_Cursor* SdlBackend::CursorFor(int16_t cursor) {
  const SDL_SystemCursor id = SystemCursorFor(cursor);
  SDL_Cursor*& made = cursors_[id];
  if (made == nullptr) made = SDL_CreateSystemCursor(id);
  return made != nullptr ? made : SDL_GetDefaultCursor();
}

void SdlBackend::WindowShown(const SdlWindow& window) {
  lastShown_ = window.Serial();
}

void SdlBackend::GatherEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) TranslateEvent(event);
}

void SdlBackend::TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(event.button);
      break;
    case SDL_KEYDOWN:
      modifiers_ = event.key.keysym.mod;
      break;
    case SDL_KEYUP:
      TranslateKeyUp(event.key);
      break;
    default:
      break;  // SDL_QUIT among them: only the host ends the program
  }
}

void SdlBackend::TranslateWindowEvent(const SDL_WindowEvent& event) {
  SdlWindow* window = WindowWithId(event.windowID);
  if (window == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      window->Exposed();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window->SurfaceMayChange();
      break;
    case SDL_WINDOWEVENT_ENTER:
      window->ApplyCursor();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (window->Visible()) PostWindowMessage(*window, Message{MessageKind::Close});
      break;
    default:
      break;
  }
}

void SdlBackend::TranslateMotion(const SDL_MouseMotionEvent& event) {
  const bool dragging = buttons_ != 0;  // the window keeps the pointer while a button is held
  buttons_ = event.state;
  SdlWindow* window = WindowWithId(event.windowID);
  if (window == nullptr || !window->Visible()) return;
  if (!dragging && !window->HitTest(event.x, event.y)) return;
  PostWindowMessage(*window, PointerMessage(MessageKind::MouseMove, ModifierBits(), event.x, event.y));
}

// A press counts itself in the shift word, a release no longer does.
void SdlBackend::TranslateButton(const SDL_MouseButtonEvent& event) {
  const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
  const bool dragging = buttons_ != 0;
  if (pressed) {
    buttons_ |= SDL_BUTTON(event.button);
  } else {
    buttons_ &= ~SDL_BUTTON(event.button);
  }
  MouseButton button;
  SdlWindow* window = WindowWithId(event.windowID);
  if (!ButtonOf(event.button, button) || window == nullptr || !window->Visible()) return;
  if (pressed && !dragging && !window->HitTest(event.x, event.y)) return;
  int32_t shift = ModifierBits();
  if (pressed && IsDoubleClick(event.clicks)) shift |= ssDouble;
  Message message =
      PointerMessage(pressed ? MessageKind::MouseDown : MessageKind::MouseUp, shift, event.x, event.y);
  message.Button = button;
  PostWindowMessage(*window, message);
}

void SdlBackend::TranslateKeyUp(const SDL_KeyboardEvent& event) {
  // The release of a modifier key already leaves it out, as the system reports it.
  modifiers_ = event.keysym.mod;
  const int32_t key = VirtualKeyFor(event.keysym.sym);
  SdlWindow* window = WindowWithId(event.windowID);
  if (window == nullptr) window = WindowWithSerial(lastShown_);
  if (key == 0 || window == nullptr || !window->Visible()) return;
  Message message;
  message.Kind = MessageKind::KeyUp;
  message.Key = key;
  message.Shift = ShiftBitsOfModifiers(modifiers_);
  PostWindowMessage(*window, message);
}

int32_t SdlBackend::ModifierBits() const {
  return ShiftBitsOfModifiers(modifiers_) | ShiftBitsOfButtons(buttons_);
}

}  // namespace kobu
