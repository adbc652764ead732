// Applying a TCanvasProperties record, and the regions of polygon lists.
#include <string>
#include <vector>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "imagestore/bmpkeep.h"
#include "platform/Checked.h"
#include "platform/Colour.h"

namespace kobu {

namespace {

// Shows the hourglass for the life of the guard and then the cursor found at its start,
// also when the work fails, unless a cursor was set on purpose meanwhile.
class HourGlass {
 public:
  explicit HourGlass(TVideoForm& form) : form_(form), remembered_(form.GetCursor()) {
    form_.SetCursor(crHourGlass);
  }
  ~HourGlass() {
    if (keep_) return;
    try {
      form_.SetCursor(remembered_);
    } catch (...) {
      // A cursor that cannot be set is no reason to lose the result of the call.
    }
  }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
  void KeepCurrentCursor() { keep_ = true; }

 private:
  TVideoForm& form_;
  int16_t remembered_;
  bool keep_ = false;
};

const char* RequiredText(const char* text, const char* what) {
  if (text == nullptr) throw EngineError(std::string("no ") + what);
  return text;
}

Region PolygonRegion(const TPolygonRef& polygon) {
  if (polygon.Points == nullptr) throw EngineError("a polygon without points");
  if (polygon.PointCount < 3) return Region();
  std::vector<Point> points(static_cast<size_t>(polygon.PointCount));
  for (size_t i = 0; i < points.size(); ++i) points[i] = {polygon.Points[i].X, polygon.Points[i].Y};
  return Region::FromPolygon(points.data(), points.size());
}

// First the archive, so that the pictures of the same record are found in it; then the
// window's place and size, the view and the pictures.
void ApplyPlaceAndPictures(TVideoForm& form, const TCanvasProperties& p) {
  const uint32_t flags = p.Flags;
  if (flags & cpArchive) SwitchImageArchive(RequiredText(p.ArchivePath, "archive path"));
  if (flags & cpPosition) form.GetWindow().SetPosition(p.Left, p.Top);
  if (flags & cpSize) form.GetWindow().SetSize(p.Width, p.Height);
  if (flags & cpViewOrigin) form.ViewOrigin = {p.ViewLeft, p.ViewTop};
  if (flags & cpViewSize) form.ViewSize = {p.ViewWidth, p.ViewHeight};
  if (flags & cpFramePicture) form.ReplaceFramePicture(p.FrameImageId);
  if (flags & cpBackgroundPicture) form.ReplaceBackgroundPicture(p.BackgroundImageId);
}

// Colours, the text box, the workspace and the tiling.
void ApplyLooks(TVideoForm& form, const TCanvasProperties& p) {
  const uint32_t flags = p.Flags;
  if (flags & cpWindowColour) form.GetWindow().SetColour(ColourToPixel(p.WindowColour));
  if (flags & cpReserved) form.ReservedByte = p.Reserved;
  if (flags & cpPopupColours) {
    form.PopupDisabledColour = ColourToPixel(p.PopupDisabledColour);
    form.PopupLightColour = ColourToPixel(p.PopupLightColour);
    form.PopupDarkColour = ColourToPixel(p.PopupDarkColour);
  }
  if (flags & cpTextBox) form.Text.TextBox = p.TextBox;
  if (flags & cpWorkspaceSize) form.WorkspaceSize = {p.WorkspaceWidth, p.WorkspaceHeight};
  if (flags & cpTile) form.TileBackground = 1;
}

// The regions, the callbacks, the user data and the full-screen request.
void ApplyRegionsAndCallbacks(TVideoForm& form, const TCanvasProperties& p) {
  const uint32_t flags = p.Flags;
  if (flags & cpViewPolygons)
    form.ViewOutline = TVideoForm::PolygonListRegion(p.ViewPolygonCount, p.ViewPolygons);
  if (flags & cpShapePolygons)
    form.WindowShape = TVideoForm::PolygonListRegion(p.ShapePolygonCount, p.ShapePolygons);
  if (flags & cpCallbacks) {
    form.OnKey = p.OnKey;
    form.OnPointer = p.OnPointer;
  }
  if (flags & cpUserData) form.UserData = p.UserData;
  if (flags & cpFullScreen) form.FullScreen = p.FullScreen;
}

// After a properties call, whether it succeeded or not: the next frame is a full redraw, which
// shows the view where it now lies; the frames after it copy through the same geometry, not
// the one of the last rebuild or scroll. A view whose window shift or workspace rectangle is no
// number keeps the geometry it had: its values are stored, which cannot fail the call.
void ShowAppliedSteps(TVideoForm& form, uint32_t flags) {
  form.RedrawFlags |= rfEverything;
  if (flags & (cpViewOrigin | cpViewSize)) {
    try {
      form.FollowViewGeometry();
    } catch (const OverflowError&) {
    }
  }
}

}  // namespace

void TVideoForm::SetProperties(const TCanvasProperties& properties) {
  HourGlass hourGlass(*this);
  try {
    ApplyPlaceAndPictures(*this, properties);
    ApplyLooks(*this, properties);
    if (properties.Flags & cpCursors) {
      SetCursor(static_cast<int16_t>(properties.Cursor));
      hourGlass.KeepCurrentCursor();
      // Set while the item cursor shows, it is the one to come back when the pointer leaves
      // the menu items, even where it is the item cursor itself.
      if (Popups.ItemCursorShown) Popups.CursorBeforeItem = static_cast<int16_t>(properties.Cursor);
      SpareCursor = static_cast<int16_t>(properties.SpareCursor);
      ItemCursor = static_cast<int16_t>(properties.ItemCursor);
    }
    ApplyRegionsAndCallbacks(*this, properties);
    if (properties.Flags & cpRebuild) RebuildBuffers();
  } catch (...) {
    // The steps before the failing one stay, and are shown: a failed rebuild has already
    // sized the screen picture to the window, blank where it grew.
    ShowAppliedSteps(*this, properties.Flags);
    throw;
  }
  ShowAppliedSteps(*this, properties.Flags);
}

// The first polygon always counts, whatever the count says; the others are added when the
// count is above 1.
Region TVideoForm::PolygonListRegion(int32_t count, const TPolygonRef* polygons) {
  if (polygons == nullptr) throw EngineError("no polygon list");
  Region region = PolygonRegion(polygons[0]);
  for (int32_t i = 1; i < count; ++i) region.Unite(PolygonRegion(polygons[i]));
  return region;
}

}  // namespace kobu
