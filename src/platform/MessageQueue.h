// The windows' message queue, common to every backend: pointer, key, close, show and hide
// messages are posted for a window and dispatched to its Handlers in posting order; after them
// every shown window whose update area is not empty gets a paint message.
//
// Queued messages remember the window's serial number, not its address: a window destroyed
// while its messages wait (also by one of its own handlers) simply gets none of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Window.h"

namespace kobu {

enum class MessageKind { MouseMove, MouseDown, MouseUp, KeyUp, Close, Show, Hide };

struct Message {
  MessageKind Kind = MessageKind::MouseMove;
  MouseButton Button = MouseButton::Left;  // MouseDown, MouseUp
  int32_t Shift = 0;                       // ShiftBits, passed on as given
  int32_t X = 0;                           // pointer messages: window coordinates
  int32_t Y = 0;
  int32_t Key = 0;  // KeyUp: the virtual-key code
};

void PostWindowMessage(const Window& window, const Message& message);
size_t PendingMessageCount();

// Dispatches the messages queued when it starts (those that handlers post wait for the next
// call), then one paint message for every shown window with a non-empty update area; returns
// how many messages reached a live window. A window without a Paint handler has its update
// area validated, as a desktop's default painting would. A handler that throws has its
// failure's message shown in a message box (an empty message is not shown: its failure was
// reported already), and dispatch goes on.
int32_t DispatchMessages();

}  // namespace kobu
