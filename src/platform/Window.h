// A borderless top-level window as the engine sees it. A backend (headless, SDL) makes it;
// the window's update area, its handlers and its tag are common to every backend.
//
// Handlers are called by KobuPlatform_ProcessMessages when messages are dispatched, except
// Show and Hide, which SetVisible calls before it returns. A dispatched handler may throw: the
// dispatch shows the failure's message in a message box and goes on. A failure of Show or
// Hide inside SetVisible reaches SetVisible's caller, with the visibility already changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Colour.h"
#include "Geometry.h"
#include "Region.h"

namespace kobu {

class Surface;

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

// Bits of the shift word passed to the pointer and key handlers.
enum ShiftBits : int32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};

struct WindowHandlers {
  std::function<void(MouseButton button, int32_t shift, int32_t x, int32_t y)> MouseDown;
  std::function<void(MouseButton button, int32_t shift, int32_t x, int32_t y)> MouseUp;
  std::function<void(int32_t shift, int32_t x, int32_t y)> MouseMove;
  std::function<void(int32_t key, int32_t shift)> KeyUp;
  std::function<void()> Close;
  std::function<void()> Show;
  std::function<void()> Hide;
  std::function<void()> Paint;
};

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Position on the screen and size (the window has no border: the size is the client size).
  // As on a desktop, what showing or growing a window uncovers joins its update area.
  virtual void SetPosition(int32_t left, int32_t top) = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  virtual Rect ScreenRect() const = 0;  // (left, top, left + width, top + height)
  int32_t Width() const { return ScreenRect().Width(); }
  int32_t Height() const { return ScreenRect().Height(); }

  virtual void SetVisible(bool visible) = 0;  // calls Handlers.Show or Handlers.Hide on a change
  virtual bool Visible() const = 0;
  virtual void SetColour(Pixel pixel) = 0;
  virtual Pixel Colour() const = 0;
  virtual void SetCursor(int16_t cursor) = 0;
  virtual int16_t Cursor() const = 0;
  // The name the desktop lists the window under; a backend without such a list ignores it.
  virtual void SetCaption(const std::string& /*caption*/) {}
  // The window's visible and clickable area becomes a copy of shape; null: the whole window.
  virtual void SetShape(const Region* shape) = 0;
  // Is the window point (x, y) inside the window's shape (its rectangle when it has none)?
  virtual bool HitTest(int32_t x, int32_t y) const = 0;

  // The update area: what must be copied to the window. Marking never erases.
  void Invalidate(const Rect& rect);
  void InvalidateAll();
  void Validate(const Rect& rect);
  bool GetUpdateRect(Rect& bounds) const;                 // its bounding rectangle; false when empty
  void GetUpdatePieces(std::vector<Rect>& pieces) const;  // rectangles that make it up, overlapping or not
  bool UpdatePending() const { return !update_.IsEmpty(); }
  // Goes up with every change made to the update area: a caller that read the area can tell
  // whether it still is the one it read.
  uint64_t UpdateChanges() const { return updateChanges_; }
  void BeginPaint() { painting_ = true; }
  void EndPaint() { painting_ = false; }
  bool Painting() const { return painting_; }

  // The window's own drawing surface, and the hand-over of what was copied onto it.
  virtual Surface& Canvas() = 0;
  virtual void Present(const Rect& rect) = 0;
  virtual void PresentRects(const std::vector<Rect>& rects);  // each of them; a backend may do it at once

  WindowHandlers Handlers;

  // A value the owner of the window gives it (the engine: the canvas handle), so that the
  // platform's host functions can find the window again.
  uint32_t Tag() const { return tag_; }
  void SetTag(uint32_t tag) { tag_ = tag; }

  // A number no other window of this process had or will have: what queued messages and the
  // foreground remember, since a destroyed window's address may be reused by a new one.
  uint64_t Serial() const { return serial_; }

 protected:
  // Keeps the update area inside (0, 0, width, height); a backend calls it after a resize,
  // and then adds what the resize uncovered.
  void ClipUpdateArea();
  void AddToUpdateArea(const Region& added);

 private:
  Region update_;
  uint64_t updateChanges_ = 0;
  bool painting_ = false;
  uint32_t tag_ = 0;
  uint64_t serial_ = 0;
};

// Every live window of every backend, in the order they were made.
std::vector<Window*> LiveWindows();
Window* FindWindowBySerial(uint64_t serial);  // null when that window is gone

}  // namespace kobu
