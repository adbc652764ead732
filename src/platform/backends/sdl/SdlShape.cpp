// X11 SHAPE through libXext, which is loaded at run time so that the library needs nothing
// beyond SDL to start (SDL loads the X libraries the same way).
#include "SdlShape.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

// After the engine's headers: the X headers define macros such as None and Bool.
#include <SDL_syswm.h>
#include <X11/extensions/shape.h>

namespace kobu {

namespace {

struct ShapeFunctions {
  decltype(&XShapeQueryExtension) QueryExtension = nullptr;
  decltype(&XShapeCombineRectangles) CombineRectangles = nullptr;
  decltype(&XShapeCombineMask) CombineMask = nullptr;
  decltype(&XSync) Sync = nullptr;
  bool Complete() const { return QueryExtension && CombineRectangles && CombineMask && Sync; }
};

template <typename Function>
void Find(void* library, const char* name, Function& function) {
  if (library != nullptr) function = reinterpret_cast<Function>(dlsym(library, name));
}

ShapeFunctions LoadShapeFunctions() {
  ShapeFunctions functions;
  // The libraries stay loaded for the process's life, as SDL's own X libraries do.
  void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  Find(xext, "XShapeQueryExtension", functions.QueryExtension);
  Find(xext, "XShapeCombineRectangles", functions.CombineRectangles);
  Find(xext, "XShapeCombineMask", functions.CombineMask);
  Find(x11, "XSync", functions.Sync);
  return functions;
}

const ShapeFunctions* Shape() {
  static const ShapeFunctions functions = LoadShapeFunctions();
  return functions.Complete() ? &functions : nullptr;
}

// X rectangles hold 16-bit positions and sizes; window coordinates beyond them cannot be on
// any X window anyway.
XRectangle ToXRectangle(const Rect& rect) {
  const auto clampPosition = [](int32_t value) {
    return static_cast<short>(std::clamp(value, -32768, 32767));
  };
  const auto clampSize = [](int64_t value) {
    return static_cast<unsigned short>(std::clamp<int64_t>(value, 0, 65535));
  };
  XRectangle x{};
  x.x = clampPosition(rect.Left);
  x.y = clampPosition(rect.Top);
  x.width = clampSize(int64_t(rect.Right) - std::clamp(rect.Left, -32768, 32767));
  x.height = clampSize(int64_t(rect.Bottom) - std::clamp(rect.Top, -32768, 32767));
  return x;
}

}  // namespace

bool ApplyWindowShape(SDL_Window* window, const Region* shape) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  const ShapeFunctions* x = Shape();
  Display* display = info.info.x11.display;
  int eventBase = 0;
  int errorBase = 0;
  if (x == nullptr || !x->QueryExtension(display, &eventBase, &errorBase)) return false;
  const ::Window xwindow = info.info.x11.window;
  if (shape == nullptr) {
    x->CombineMask(display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const Rect& rect : shape->Rects()) rects.push_back(ToXRectangle(rect));
    // Unsorted: clamping may have broken the region's bands.
    x->CombineRectangles(display, xwindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                         ShapeSet, Unsorted);
  }
  x->Sync(display, False);  // in force when this returns
  return true;
}

}  // namespace kobu
