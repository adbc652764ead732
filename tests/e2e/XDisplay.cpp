// The test's own X connection, through libX11 and libXext loaded at run time.
#include "XDisplay.h"

#include <dlfcn.h>

// The X headers give the types and prototypes; their macros (None, Bool, ...) stay in here.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace kobu {

// The Xlib entry points as pointers, so the program can start on a machine without these
// libraries. Every pointer stays null until `LoadLibrary` finds its symbol.
struct XDisplay::Library {
  decltype(&XOpenDisplay) OpenDisplay = nullptr;
  decltype(&XCloseDisplay) CloseDisplay = nullptr;
  decltype(&XGetImage) GetImage = nullptr;
  decltype(&XQueryTree) QueryTree = nullptr;
  decltype(&XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XSendEvent) SendEvent = nullptr;
  decltype(&XSync) Sync = nullptr;
  decltype(&XGetWMName) GetWMName = nullptr;
  decltype(&XShapeQueryExtension) ShapeQueryExtension = nullptr;
  decltype(&XShapeGetRectangles) ShapeGetRectangles = nullptr;
  decltype(&XFixesQueryExtension) FixesQueryExtension = nullptr;
  decltype(&XFixesGetCursorImage) FixesGetCursorImage = nullptr;

  // The name, shape and cursor functions are left out on purpose: `NameOf`, `ShapeOf` and
  // `CursorName` each test their own pointers and answer `nullopt`. A function added to the struct
  // must either be listed here or be tested before each use.
  bool Complete() const {
    return OpenDisplay && CloseDisplay && GetImage && QueryTree && GetWindowAttributes && Free &&
           InternAtom && SendEvent && Sync;
  }
};

namespace {

// With a null handle the pointer keeps its null default, and a symbol that `dlsym` can't find
// makes it null too, so the caller has just one case to test.
template <typename Function>
void Find(void* library, const char* name, Function& function) {
  if (library != nullptr) function = reinterpret_cast<Function>(dlsym(library, name));
}

// The lookup runs once, on the first call, and its outcome is kept: after a failure every later
// call returns null as well. The handles are never closed, which keeps the pointers valid for as
// long as the process runs.
const XDisplay::Library* LoadLibrary() {
  static const XDisplay::Library library = [] {
    XDisplay::Library l;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
    Find(x11, "XOpenDisplay", l.OpenDisplay);
    Find(x11, "XCloseDisplay", l.CloseDisplay);
    Find(x11, "XGetImage", l.GetImage);
    Find(x11, "XQueryTree", l.QueryTree);
    Find(x11, "XGetWindowAttributes", l.GetWindowAttributes);
    Find(x11, "XFree", l.Free);
    Find(x11, "XInternAtom", l.InternAtom);
    Find(x11, "XSendEvent", l.SendEvent);
    Find(x11, "XSync", l.Sync);
    Find(x11, "XGetWMName", l.GetWMName);
    Find(xext, "XShapeQueryExtension", l.ShapeQueryExtension);
    Find(xext, "XShapeGetRectangles", l.ShapeGetRectangles);
    void* xfixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    Find(xfixes, "XFixesQueryExtension", l.FixesQueryExtension);
    Find(xfixes, "XFixesGetCursorImage", l.FixesGetCursorImage);
    return l;
  }();
  return library.Complete() ? &library : nullptr;
}

Display* AsDisplay(void* display) {
  return static_cast<Display*>(display);
}

// For the mask 0xF800 this is 11. A zero mask gives 0, but both callers return before asking for
// that.
int LowestBit(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
  return shift;
}

// The colour of a pixel of a true-colour picture by its masks, red in the low byte.
uint32_t ColourOf(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
                  unsigned long pixel) {
  const auto channel = [pixel](unsigned long mask) -> uint32_t {
    if (mask == 0) return 0;
    const int shift = LowestBit(mask);
    // Scales the channel to the full 0 to 255 whatever its width: a five-bit 31 becomes 255, and
    // 25 becomes 25 * 255 / 31 = 205. An eight-bit channel comes out unchanged.
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  return channel(redMask) | (channel(greenMask) << 8) | (channel(blueMask) << 16);
}

// The pixel of a true-colour picture for 8-bit channel values, their top bits kept as a
// conversion to fewer bits does.
unsigned long PixelOf(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
                      uint32_t colour) {
  const auto channel = [](unsigned long mask, uint32_t value) -> unsigned long {
    if (mask == 0) return 0;
    const int shift = LowestBit(mask);
    const unsigned long top = mask >> shift;
    // Keeps the top bits without rounding: for a five-bit mask `top` is 31, so 200 becomes 200 *
    // 32 / 256 = 25, and 255 becomes 31, which still fits the mask.
    return (value * (top + 1) / 256) << shift;
  };
  return channel(redMask, colour & 0xFF) | channel(greenMask, (colour >> 8) & 0xFF) |
         channel(blueMask, (colour >> 16) & 0xFF);
}

}  // namespace

// Null means either that a required function is lacking or that no display answers to the DISPLAY
// variable. An object that exists therefore has both a complete library and an open connection,
// and the other methods rely on that without testing.
std::unique_ptr<XDisplay> XDisplay::Open() {
  const Library* library = LoadLibrary();
  if (library == nullptr) return nullptr;
  Display* display = library->OpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<XDisplay>(new XDisplay(library, display));
}

XDisplay::XDisplay(const Library* library, void* display) : library_(library), display_(display) {}

XDisplay::~XDisplay() {
  library_->CloseDisplay(AsDisplay(display_));
}

// Sends the colour through the default visual's masks and back, giving what is left of it on this
// screen. With five bits of red, 200 comes back as 205; with eight bits per channel nothing
// changes.
uint32_t XDisplay::AsShown(uint32_t colour) const {
  const Visual* visual = DefaultVisual(AsDisplay(display_), DefaultScreen(AsDisplay(display_)));
  const unsigned long pixel = PixelOf(visual->red_mask, visual->green_mask, visual->blue_mask, colour);
  return ColourOf(visual->red_mask, visual->green_mask, visual->blue_mask, pixel);
}

std::vector<uint32_t> XDisplay::ReadScreen(const ScreenRect& rect) const {
  Display* display = AsDisplay(display_);
  // Waits until the server has handled this connection's earlier requests; False keeps queued
  // events. It doesn't wait for drawing sent over another connection.
  library_->Sync(display, False);
  // Reading the root window takes in the windows visible on top of it. The rectangle must lie
  // within the screen, or the server answers with an error instead of a picture.
  XImage* image = library_->GetImage(display, DefaultRootWindow(display), rect.Left, rect.Top,
                                     static_cast<unsigned>(rect.Width), static_cast<unsigned>(rect.Height),
                                     AllPlanes, ZPixmap);
  std::vector<uint32_t> colours;
  // An empty result means failure, so callers should check the size before they index. Otherwise
  // the colours run row by row, pixel (x, y) at y * Width + x.
  if (image == nullptr) return colours;
  colours.reserve(static_cast<size_t>(rect.Width) * static_cast<size_t>(rect.Height));
  for (int y = 0; y < rect.Height; ++y)
    for (int x = 0; x < rect.Width; ++x)
      colours.push_back(
          ColourOf(image->red_mask, image->green_mask, image->blue_mask, XGetPixel(image, x, y)));
  // `XGetPixel` and `XDestroyImage` are macros that call through pointers held in the image
  // itself, so neither needs an entry in `Library`.
  XDestroyImage(image);
  return colours;
}

// The shown top-level windows, bottom to top.
std::vector<std::pair<unsigned long, ScreenRect>> XDisplay::Shown() const {
  Display* display = AsDisplay(display_);
  library_->Sync(display, False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<std::pair<unsigned long, ScreenRect>> shown;
  // Only direct children of the root are listed, in the server's stacking order, so their
  // positions are already screen coordinates.
  if (!library_->QueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (library_->GetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      shown.emplace_back(children[i],
                         ScreenRect{attributes.x, attributes.y, attributes.width, attributes.height});
  }
  if (children != nullptr) library_->Free(children);
  return shown;
}

std::vector<ScreenRect> XDisplay::ShownWindows() const {
  std::vector<ScreenRect> rects;
  for (const auto& [id, rect] : Shown()) rects.push_back(rect);
  return rects;
}

std::vector<unsigned long> XDisplay::ShownWindowIds() const {
  std::vector<unsigned long> ids;
  for (const auto& [id, rect] : Shown()) ids.push_back(id);
  return ids;
}

// All four values must match exactly; 0 means that no shown window has this place and size.
unsigned long XDisplay::FindShownWindow(const ScreenRect& rect) const {
  unsigned long found = 0;  // the last match is the topmost
  for (const auto& [id, place] : Shown())
    if (place == rect) found = id;
  return found;
}

std::optional<std::vector<ScreenRect>> XDisplay::ShapeOf(unsigned long window) const {
  Display* display = AsDisplay(display_);
  int eventBase = 0, errorBase = 0;
  if (library_->ShapeQueryExtension == nullptr || library_->ShapeGetRectangles == nullptr ||
      !library_->ShapeQueryExtension(display, &eventBase, &errorBase))
    return std::nullopt;
  library_->Sync(display, False);
  int count = 0, ordering = 0;
  // The rectangles are relative to the window's own origin, not the screen. A window that was
  // never given a shape yields one rectangle covering all of it.
  XRectangle* rects = library_->ShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
  std::vector<ScreenRect> shape;
  for (int i = 0; i < count; ++i)
    shape.push_back(ScreenRect{rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects != nullptr) library_->Free(rects);
  return shape;
}

std::optional<std::string> XDisplay::CursorName() const {
  Display* display = AsDisplay(display_);
  int eventBase = 0, errorBase = 0;
  if (library_->FixesQueryExtension == nullptr || library_->FixesGetCursorImage == nullptr ||
      !library_->FixesQueryExtension(display, &eventBase, &errorBase))
    return std::nullopt;
  library_->Sync(display, False);
  XFixesCursorImage* image = library_->FixesGetCursorImage(display);
  if (image == nullptr) return std::nullopt;
  // The name is copied before the image that holds it is freed. A cursor without a name gives an
  // empty string, while `nullopt` means that the cursor couldn't be asked for.
  std::string name = image->name != nullptr ? image->name : "";
  library_->Free(image);
  return name;
}

std::optional<std::string> XDisplay::NameOf(unsigned long window) const {
  Display* display = AsDisplay(display_);
  if (library_->GetWMName == nullptr) return std::nullopt;
  library_->Sync(display, False);
  XTextProperty name{};
  if (!library_->GetWMName(display, window, &name) || name.value == nullptr) return std::nullopt;
  // The length comes from the property, not from a terminator, and the bytes are taken as they
  // are, without converting their encoding.
  std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
  library_->Free(name.value);
  return text;
}

// Sends the message a window manager sends when the user closes a window. It only asks: the window
// stays until its owner acts on it.
void XDisplay::RequestClose(unsigned long window) const {
  Display* display = AsDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = library_->InternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes the receiver read the data as longs, which is why the atom and the time go
  // into `data.l`.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(library_->InternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  library_->SendEvent(display, window, False, NoEventMask, &event);
  // Once this returns the server has processed the request, so input sent afterwards reaches the
  // client behind it.
  library_->Sync(display, False);
}

}  // namespace kobu
