// One queue for the messages of all windows, in posting order, and their dispatch.
#include "MessageQueue.h"

#include <deque>
#include <exception>
#include <string>
#include <utility>

#include "Platform.h"

namespace kobu {

namespace {

struct QueuedMessage {
  uint64_t Serial = 0;
  Message Body;
};

constinit bool queueGone = false;  // set when the queue is destroyed at exit

struct QueueState {
  std::deque<QueuedMessage> Messages;
  ~QueueState() { queueGone = true; }
};

QueueState& Queue() {
  static QueueState state;
  return state;
}

void ReportFailure(const char* text) {
  try {
    if (text != nullptr && text[0] != '\0') ShowMessageBox(text);
  } catch (...) {
    // Nothing is left to report a failure of the report to; the window goes on.
  }
}

// Runs a handler the way a desktop's message loop does: a failure is shown, not passed on.
template <typename Call>
void RunHandler(Call&& call) {
  try {
    call();
  } catch (const std::exception& failure) {
    ReportFailure(failure.what());
  } catch (...) {
    ReportFailure("An unknown failure occurred.");
  }
}

// Calls a copy of the handler: it may destroy the window, and with it the handler itself.
template <typename Handler, typename... Arguments>
void CallHandler(const Handler& handler, Arguments... arguments) {
  if (!handler) return;
  Handler copy = handler;
  RunHandler([&] { copy(arguments...); });
}

void Deliver(Window& window, const Message& message) {
  const WindowHandlers& handlers = window.Handlers;
  switch (message.Kind) {
    case MessageKind::MouseMove:
      return CallHandler(handlers.MouseMove, message.Shift, message.X, message.Y);
    case MessageKind::MouseDown:
      return CallHandler(handlers.MouseDown, message.Button, message.Shift, message.X, message.Y);
    case MessageKind::MouseUp:
      return CallHandler(handlers.MouseUp, message.Button, message.Shift, message.X, message.Y);
    case MessageKind::KeyUp:
      return CallHandler(handlers.KeyUp, message.Key, message.Shift);
    case MessageKind::Close:
      return CallHandler(handlers.Close);
    case MessageKind::Show:
      return CallHandler(handlers.Show);
    case MessageKind::Hide:
      return CallHandler(handlers.Hide);
  }
}

int32_t DispatchQueued() {
  int32_t dispatched = 0;
  for (size_t waiting = Queue().Messages.size(); waiting > 0 && !Queue().Messages.empty(); --waiting) {
    const QueuedMessage next = Queue().Messages.front();
    Queue().Messages.pop_front();
    Window* window = FindWindowBySerial(next.Serial);
    if (window == nullptr) continue;
    ++dispatched;
    Deliver(*window, next.Body);
  }
  return dispatched;
}

void Paint(Window& window) {
  if (!window.Handlers.Paint) {
    Rect bounds;
    if (window.GetUpdateRect(bounds)) window.Validate(bounds);
    return;
  }
  CallHandler(window.Handlers.Paint);
}

int32_t DispatchPaints() {
  std::vector<uint64_t> serials;
  for (const Window* window : LiveWindows()) {
    if (window->Visible() && window->UpdatePending()) serials.push_back(window->Serial());
  }
  int32_t dispatched = 0;
  for (uint64_t serial : serials) {
    // Found again: an earlier paint handler may have destroyed or hidden it.
    Window* window = FindWindowBySerial(serial);
    if (window == nullptr || !window->Visible() || !window->UpdatePending()) continue;
    ++dispatched;
    Paint(*window);
  }
  return dispatched;
}

}  // namespace

void PostWindowMessage(const Window& window, const Message& message) {
  if (queueGone) return;
  Queue().Messages.push_back({window.Serial(), message});
}

size_t PendingMessageCount() {
  return queueGone ? 0 : Queue().Messages.size();
}

int32_t DispatchMessages() {
  if (queueGone) return 0;
  const int32_t queued = DispatchQueued();
  return queued + DispatchPaints();
}

}  // namespace kobu
