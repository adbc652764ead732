// What the X server itself says about the screen, asked over a connection of the test's own:
// the picture on the screen, the top-level windows, their shapes, and a close request as a
// window manager sends it. libX11 and libXext are loaded at run time, so the test program
// links nothing beyond the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kobu {

struct ScreenRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

class XDisplay {
 public:
  // Null when no X server answers on DISPLAY or the X libraries are missing.
  static std::unique_ptr<XDisplay> Open();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // The screen's pixels in the rectangle, row by row, red in the low byte.
  std::vector<uint32_t> ReadScreen(const ScreenRect& rect) const;
  // The colour a pixel of this colour shows as on the screen: itself on a 24-bit screen, the
  // colour's top bits on one of fewer, read back as ReadScreen reads it.
  uint32_t AsShown(uint32_t colour) const;

  // The id of the shown top-level window with exactly this place and size, or 0.
  unsigned long FindShownWindow(const ScreenRect& rect) const;
  // Every shown top-level window's place and size, and its id.
  std::vector<ScreenRect> ShownWindows() const;
  std::vector<unsigned long> ShownWindowIds() const;

  // The rectangles of the window's bounding shape (its whole rectangle when it has none),
  // relative to the window; nullopt when the server has no SHAPE extension.
  std::optional<std::vector<ScreenRect>> ShapeOf(unsigned long window) const;

  // The name of the cursor the pointer shows now ("" when it has none, nullopt without the
  // XFIXES extension).
  std::optional<std::string> CursorName() const;

  // The window's name (WM_NAME), the caption a window manager shows for it; nullopt when it
  // has none.
  std::optional<std::string> NameOf(unsigned long window) const;

  // A WM_DELETE_WINDOW request, as a window manager sends it when its close button is pressed.
  void RequestClose(unsigned long window) const;

  struct Library;

 private:
  XDisplay(const Library* library, void* display);
  std::vector<std::pair<unsigned long, ScreenRect>> Shown() const;
  const Library* library_;
  void* display_;
};

}  // namespace kobu
