// The virtual desktop of the headless backend.
#include "HeadlessBackend.h"

#include <algorithm>
#include <utility>

#include "HeadlessWindow.h"
#include "kobuvideo/platform.h"
#include "platform/Checked.h"
#include "platform/Error.h"

namespace kobu {

namespace {

bool IsPointerMessage(MessageKind kind) {
  return kind == MessageKind::MouseMove || kind == MessageKind::MouseDown || kind == MessageKind::MouseUp;
}

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

HeadlessBackend* ActiveHeadless() {
  Backend* backend = ActiveBackend();
  return backend != nullptr ? backend->AsHeadless() : nullptr;
}

int32_t HeadlessBackend::Kind() const {
  return KOBU_BACKEND_HEADLESS;
}

std::unique_ptr<Window> HeadlessBackend::CreateWindow() {
  return std::make_unique<HeadlessWindow>();
}

// A host that never takes the texts (a server rendering frames) must not grow without end on
// a failure that repeats every frame: past the limit, the oldest text goes.
void HeadlessBackend::ShowMessageBox(std::string_view text) {
  if (messageBoxes_.size() >= kMessageBoxLimit) messageBoxes_.erase(messageBoxes_.begin());
  messageBoxes_.emplace_back(text);
}

bool HeadlessBackend::IsForegroundWindow(const Window& window) const {
  return foreground_ != 0 && window.Serial() == foreground_ && window.Visible();
}

bool HeadlessBackend::TestDisplayMode(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (!modes_) return true;
  const Size wanted{width, height};
  return std::find(modes_->begin(), modes_->end(), wanted) != modes_->end();
}

bool HeadlessBackend::ChangeDisplayMode(int32_t width, int32_t height) {
  if (!TestDisplayMode(width, height)) return false;
  mode_ = Size{width, height};
  return true;
}

bool HeadlessBackend::PostInput(const Window& window, const Message& message) {
  if (IsPointerMessage(message.Kind)) {
    const Rect place = window.ScreenRect();
    cursor_ = Point{CheckedAdd(place.Left, message.X), CheckedAdd(place.Top, message.Y)};
    if (!window.Visible() || !window.HitTest(message.X, message.Y)) return false;
  }
  if (!window.Visible()) return false;
  PostWindowMessage(window, message);
  return true;
}

void HeadlessBackend::SetForeground(const Window* window) {
  if (window != nullptr && !window->Visible())
    throw PlatformError("A hidden window cannot be the foreground window.");
  foreground_ = window != nullptr ? window->Serial() : 0;
}

std::vector<std::string> HeadlessBackend::TakeMessageBoxes() {
  return std::exchange(messageBoxes_, {});
}

void HeadlessBackend::WindowHidden(const Window& window) {
  if (window.Serial() == foreground_) foreground_ = 0;
}

}  // namespace kobu
