// The platform's services, routed to the backend in use. The backend starts with the first
// call that needs one, as the selection says; a choice of SDL starts it, to learn whether a
// display answers.
#include "Platform.h"

#include <utility>

#include "Backend.h"
#include "Error.h"
#include "kobuvideo/platform.h"

namespace kobu {

namespace {

constinit bool platformGone = false;  // set when the state is destroyed at exit

struct PlatformState {
  int32_t Selected = KOBU_BACKEND_AUTO;
  std::unique_ptr<Backend> Running;
  ~PlatformState() { platformGone = true; }
};

PlatformState& State() {
  static PlatformState state;  // made by the first call, not when the library loads
  return state;
}

bool BuiltIn(int32_t kind) {
  if (kind == KOBU_BACKEND_AUTO || kind == KOBU_BACKEND_HEADLESS) return true;
#ifdef KOBU_HAVE_SDL
  if (kind == KOBU_BACKEND_SDL) return true;
#endif
  return false;
}

std::unique_ptr<Backend> StartBackend(int32_t selected) {
#ifdef KOBU_HAVE_SDL
  if (selected == KOBU_BACKEND_SDL || selected == KOBU_BACKEND_AUTO) {
    std::unique_ptr<Backend> sdl = CreateSdlBackend();
    if (sdl) return sdl;
    if (selected == KOBU_BACKEND_SDL) throw PlatformError("No display answers.");
  }
#endif
  (void)selected;  // without SDL, every choice that SelectBackend lets through is headless
  return CreateHeadlessBackend();
}

// The backend for a service that has a harmless answer once the platform has shut down at
// exit (windows outliving it may still hide or ask for the display mode back).
Backend* ServingBackend() {
  return platformGone ? nullptr : &RunningBackend();
}

}  // namespace

bool SelectBackend(int32_t kind) {
  if (!BuiltIn(kind)) return false;
  PlatformState& state = State();
  if (state.Running) return kind == KOBU_BACKEND_AUTO || kind == state.Running->Kind();
#ifdef KOBU_HAVE_SDL
  // Real windows are to be had only where a display answers: the host learns it now, while it
  // can still choose the headless backend, rather than from a failing first canvas.
  if (kind == KOBU_BACKEND_SDL) {
    std::unique_ptr<Backend> sdl = CreateSdlBackend();
    if (!sdl) return false;
    state.Running = std::move(sdl);
  }
#endif
  state.Selected = kind;
  return true;
}

int32_t BackendInUse() {
  Backend* backend = ActiveBackend();
  return backend != nullptr ? backend->Kind() : 0;
}

Backend* ActiveBackend() {
  return platformGone ? nullptr : State().Running.get();
}

Backend& RunningBackend() {
  if (platformGone) throw PlatformError("The platform has shut down.");
  PlatformState& state = State();
  if (!state.Running) state.Running = StartBackend(state.Selected);
  return *state.Running;
}

std::unique_ptr<Window> CreatePlatformWindow() {
  return RunningBackend().CreateWindow();
}

Window* FindWindowByTag(uint32_t tag) {
  if (tag == 0) return nullptr;  // 0 is every untagged window's tag
  for (Window* window : LiveWindows()) {
    if (window->Tag() == tag) return window;
  }
  return nullptr;
}

void ShowMessageBox(std::string_view text) {
  if (Backend* backend = ServingBackend()) backend->ShowMessageBox(text);
}

bool IsForegroundWindow(const Window& window) {
  Backend* backend = ActiveBackend();
  return backend != nullptr && backend->IsForegroundWindow(window);
}

Point ScreenCursorPos() {
  Backend* backend = ServingBackend();
  return backend != nullptr ? backend->ScreenCursorPos() : Point{};
}

bool TestDisplayMode(int32_t width, int32_t height) {
  Backend* backend = ServingBackend();
  return backend != nullptr && backend->TestDisplayMode(width, height);
}

bool ChangeDisplayMode(int32_t width, int32_t height) {
  Backend* backend = ServingBackend();
  return backend != nullptr && backend->ChangeDisplayMode(width, height);
}

void RestoreDisplayMode() {
  if (Backend* backend = ServingBackend()) backend->RestoreDisplayMode();
}

}  // namespace kobu
