// The part of a window common to every backend: its place in the list of live windows, its
// serial number and its update area.
#include "Window.h"

#include <algorithm>

namespace kobu {

namespace {

// Set once the registry itself is destroyed at exit, so that windows destroyed later (owned by
// other static objects) do not touch it. A plain flag: it needs no constructor.
constinit bool registryGone = false;

struct WindowRegistry {
  std::vector<Window*> Windows;
  uint64_t NextSerial = 1;
  ~WindowRegistry() { registryGone = true; }
};

WindowRegistry& Registry() {
  static WindowRegistry registry;  // made by the first window, not when the library loads
  return registry;
}

Rect ClientRect(const Window& window) {
  const Rect screen = window.ScreenRect();
  return {0, 0, screen.Width(), screen.Height()};
}

}  // namespace

Window::Window() {
  WindowRegistry& registry = Registry();
  registry.Windows.push_back(this);
  serial_ = registry.NextSerial++;
}

Window::~Window() {
  if (registryGone) return;
  std::vector<Window*>& windows = Registry().Windows;
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void Window::Invalidate(const Rect& rect) {
  Rect clipped;
  if (!IntersectRect(clipped, rect, ClientRect(*this))) return;
  update_.Unite(clipped);
  ++updateChanges_;
}

void Window::InvalidateAll() {
  Invalidate(ClientRect(*this));
}

void Window::Validate(const Rect& rect) {
  if (rect.IsEmpty()) return;
  update_.Subtract(rect);
  ++updateChanges_;
}

bool Window::GetUpdateRect(Rect& bounds) const {
  bounds = update_.Bounds();
  return !update_.IsEmpty();
}

void Window::GetUpdatePieces(std::vector<Rect>& pieces) const {
  update_.PiecesInto(pieces);
}

void Window::PresentRects(const std::vector<Rect>& rects) {
  for (const Rect& rect : rects) Present(rect);
}

void Window::ClipUpdateArea() {
  update_.Intersect(ClientRect(*this));
  ++updateChanges_;
}

void Window::AddToUpdateArea(const Region& added) {
  update_.Unite(added);
  ++updateChanges_;
}

std::vector<Window*> LiveWindows() {
  if (registryGone) return {};
  return Registry().Windows;
}

Window* FindWindowBySerial(uint64_t serial) {
  if (registryGone || serial == 0) return nullptr;
  for (Window* window : Registry().Windows) {
    if (window->Serial() == serial) return window;
  }
  return nullptr;
}

}  // namespace kobu
