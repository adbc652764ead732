// Hostile records: null pointers for every record and for every pointer field of each, and
// counts and sizes at the edges of their range. Each call answers with a result code, the
// process goes on, and what the host already had (the canvas and the witness object) is still
// there in the next frame. Under the sanitizer build nothing may be read out of bounds either:
// the texts and arrays handed in are heap blocks of exactly the size promised.
#include <climits>
#include <vector>

#include "hostile/HostileScene.h"

namespace kobu::hostile {
namespace {

// Any index a create export returns on success.
constexpr int32_t kAnyIndex = -1;

// A result passes when it equals a listed code, or when the list holds kAnyIndex and the result
// lies from 1 to just below errNoObject. With {kAnyIndex} alone a 0 is refused, because indexes
// start at 1. An empty list accepts nothing.
bool IsAccepted(const std::vector<int32_t>& accepted, int32_t result) {
  for (int32_t code : accepted) {
    if (code == result) return true;
    // The upper bound keeps errNoObject and the codes above it from passing as an index, since
    // both come back through the same int32_t.
    if (code == kAnyIndex && result >= 1 && result < errNoObject) return true;
  }
  return false;
}

// The record is value-initialised, so every field but Flags is zero or null. The null-field cases
// rely on this: Only(cpFramePicture) announces a frame picture while its image id is still a null
// pointer.
TCanvasProperties Only(uint32_t flags) {
  TCanvasProperties record{};
  record.Flags = flags;
  return record;
}

int32_t WithProperties(KobuCanvas canvas, const TCanvasProperties& record) {
  return Kobu_CanvasSetProperties(canvas, &record);
}

// A view or shape polygon list of one polygon with the given points, on the heap.
struct PolygonList {
  // Polygons[0].Points aims into the heap block of this vector, so Points must not grow or be
  // replaced after construction. A copied PolygonList would still point into the block of the list
  // it was copied from, which is why the helpers take it by const reference.
  std::vector<TKobuPoint> Points;
  std::vector<TPolygonRef> Polygons;
  // pointCount is stored as given and is not compared with points.size(), so a case can promise a
  // count the block does not have, such as -5 for the four corners of kViewSquare.
  PolygonList(std::vector<TKobuPoint> points, int32_t pointCount, bool nullPoints = false)
      : Points(std::move(points)), Polygons(1) {
    Polygons[0].PointCount = pointCount;
    // data() of an empty vector may or may not be null, so an empty list is turned into a plain
    // null pointer to make the case the same with every library.
    Polygons[0].Points = nullPoints || Points.empty() ? nullptr : Points.data();
  }
};

const std::vector<TKobuPoint> kViewSquare = {{10, 10}, {70, 10}, {70, 50}, {10, 50}};

// count goes into the record unchecked, while the list always holds one polygon entry. Passing 0
// or -5 therefore tests the count alone, with a valid pointer beside it. A temporary list is fine
// as the argument, since it lives until the call has returned.
int32_t ViewPolygons(KobuCanvas canvas, const PolygonList& list, int32_t count) {
  TCanvasProperties record = Only(cpViewPolygons);
  record.ViewPolygonCount = count;
  record.ViewPolygons = list.Polygons.data();
  return WithProperties(canvas, record);
}

// Unlike ViewPolygons, this also sets cpRebuild, so the shape is handed in together with a request
// to rebuild in one call.
int32_t ShapePolygons(KobuCanvas canvas, const PolygonList& list, int32_t count) {
  TCanvasProperties record = Only(cpShapePolygons | cpRebuild);
  record.ShapePolygonCount = count;
  record.ShapePolygons = list.Polygons.data();
  return WithProperties(canvas, record);
}

// Gives an ofObject record on layer 2 with the remaining fields zero. Cases that want a stamp
// overwrite Flags afterwards; they do not add a bit to it.
TObjectInfo ObjectRecord(const char* id, int32_t x, int32_t y, int32_t width, int32_t height) {
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = x;
  info.Y = y;
  info.Width = width;
  info.Height = height;
  info.ImageId = id;
  info.Layer = 2;
  return info;
}

int32_t CreateObject(KobuCanvas canvas, const TObjectInfo& info) {
  return Kobu_ObjectCreate(canvas, &info);
}

// A second object, away from the witness, for changes that must not touch the witness.
int32_t Bystander(KobuCanvas canvas) {
  return CreateObject(canvas, ObjectRecord("STRIP", 30, 30, 8, 8));
}

TControlInfo ControlRecord(int32_t kind, const char* id, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
  TControlInfo info{};
  info.Kind = kind;
  info.ImageId = id;
  info.X = x;
  info.Y = y;
  info.Width = width;
  info.Height = height;
  return info;
}

int32_t CreateControl(KobuCanvas canvas, const TControlInfo& info) {
  return Kobu_ControlCreate(canvas, &info);
}

// Presses and releases the left button at a window point and runs the frames after it.
void ClickAt(KobuCanvas canvas, int32_t x, int32_t y) {
  // Move, press and release are all posted before the single ProcessMessages call, so no frame is
  // asked for between them. The four updates come afterwards and give hover, press and click
  // handling frames to run in.
  KobuHeadless_PostMouseMove(canvas, x, y, 0);
  KobuHeadless_PostMouseDown(canvas, KOBU_BUTTON_LEFT, KOBU_LEFT, x, y);
  KobuHeadless_PostMouseUp(canvas, KOBU_BUTTON_LEFT, 0, x, y);
  KobuPlatform_ProcessMessages();
  for (int i = 0; i < 4; ++i) Kobu_Update();
}

// Ids run from 1, so a count of 3 gives 1, 2 and 3, and all items share the one text pointer,
// which may be null. The count must not be negative here, because it becomes the vector's size;
// cases with a false count pass it to CreatePopup instead. The block holds exactly count items, so
// reading one more leaves it.
std::vector<TPopupItem> PopupItems(const char* text, int32_t count) {
  std::vector<TPopupItem> items(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) items[i] = {i + 1, text, 0, 1, 0, 0};
  return items;
}

// items and count are independent, so a case can pair a null array with 3 or a real item with -1.
// The menu is placed at 20, 20, which the click in PopupCallbackNullThenChoice depends on.
int32_t CreatePopup(KobuCanvas canvas, const TPopupItem* items, int32_t count,
                    TPopupProc callback = nullptr) {
  TPopupInfo info{20, 20, items, count, callback, 0};
  return Kobu_PopupCreate(canvas, &info);
}

// A floating text of exactly size bytes on the heap, none of them zero.
int32_t FloatingTextOf(KobuCanvas canvas, size_t size, int32_t length) {
  // The block has no terminating zero, so a reader that looks for one runs off its end. length is
  // what the engine is told and may differ from size: with 255 bytes and a length of 1000, reading
  // the 256th byte is already out of bounds.
  const std::vector<char> text(size, 'x');
  return Kobu_DisplayFloatingText(canvas, text.data(), length);
}

// The text is shown only if the box was accepted, and any refusal of the box comes back as
// errFailed whatever its own code was. An errFailed can thus stem from either step, while 0 means
// that both went through.
int32_t TextBoxAndText(KobuCanvas canvas, int32_t width, int32_t height) {
  TCanvasProperties record = Only(cpTextBox);
  record.TextBox = {0, 0, width, height, 0, 0x000000, 0xFFFFFF};
  if (WithProperties(canvas, record) != 0) return errFailed;
  return Kobu_DisplayFloatingText(canvas, "hello", 5);
}

const HostileCall kNullRecords[] = {
    {"CanvasCreateWithoutRecord",
     [](KobuCanvas, int32_t) { return static_cast<int32_t>(Kobu_CanvasCreate(nullptr)); },
     {errCreateFailed}},
    {"SetPropertiesWithoutRecord",
     [](KobuCanvas c, int32_t) { return Kobu_CanvasSetProperties(c, nullptr); },
     {errFailed}},
    {"ControlCreateWithoutRecord",
     [](KobuCanvas c, int32_t) { return Kobu_ControlCreate(c, nullptr); },
     {errFailed}},
    {"ObjectCreateWithoutRecord",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectCreate(c, nullptr); },
     {errFailed}},
    {"PopupCreateWithoutRecord",
     [](KobuCanvas c, int32_t) { return Kobu_PopupCreate(c, nullptr); },
     {errBadPopupInfo, errFailed}},
    {"WorkspaceOffsetIntoNothing",
     [](KobuCanvas c, int32_t) { return Kobu_WorkspaceGetOffset(c, nullptr); },
     {errFailed}},
    {"FloatingTextFromNothing",
     [](KobuCanvas c, int32_t) { return Kobu_DisplayFloatingText(c, nullptr, 10); },
     {0}},
    {"PlatformCallsIntoNothing",
     [](KobuCanvas c, int32_t) {
       // The chain stops at the first call that answers otherwise, and the calls behind it are
       // then not made. TakeMessageBoxes is only asked for a result that is not negative, as it
       // reports no refusal here.
       const bool refused = KobuPlatform_CreateFont(nullptr, -11, 0) == 0 &&
                            KobuHeadless_GetWindow(c, nullptr) == errFailed &&
                            KobuHeadless_ReadPixels(c, nullptr, kWindowWidth, kWindowHeight) == errFailed &&
                            KobuHeadless_SavePng(c, nullptr) == errFailed &&
                            KobuHeadless_SetDisplayModes(nullptr, 3) == errFailed &&
                            KobuHeadless_GetDisplayMode(nullptr, nullptr) == errFailed &&
                            KobuHeadless_TakeMessageBoxes(nullptr, 5) >= 0;
       // This call stands outside the chain and its result is ignored: a null list with a negative
       // count only has to return.
       KobuHeadless_SetDisplayModes(nullptr, -1);
       return refused ? 0 : errFailed;
     },
     {0}},
};

// Each entry sets a flag or a record whose pointer field stays null. A trailing false marks cases
// that may change what the window shows, so the test then asks only for a living canvas and not
// for an intact scene.
const HostileCall kNullFields[] = {
    {"FrameImageIdNull",
     [](KobuCanvas c, int32_t) { return WithProperties(c, Only(cpFramePicture)); },
     {0, errFailed},
     false},
    {"BackgroundImageIdNull",
     [](KobuCanvas c, int32_t) { return WithProperties(c, Only(cpBackgroundPicture)); },
     {0, errFailed},
     false},
    {"BackgroundImageIdNullWithRebuild",
     [](KobuCanvas c, int32_t) { return WithProperties(c, Only(cpBackgroundPicture | cpRebuild)); },
     {0, errFailed},
     false},
    {"ViewPolygonsNull",
     [](KobuCanvas c, int32_t) {
       // ViewPolygons is still null from Only, so the count promises three entries behind a null
       // pointer.
       TCanvasProperties record = Only(cpViewPolygons);
       record.ViewPolygonCount = 3;
       return WithProperties(c, record);
     },
     {0, errFailed},
     false},
    {"ShapePolygonsNull",
     [](KobuCanvas c, int32_t) {
       TCanvasProperties record = Only(cpShapePolygons | cpRebuild);
       record.ShapePolygonCount = 2;
       return WithProperties(c, record);
     },
     {0, errFailed},
     false},
    {"ViewPolygonPointsNull",
     [](KobuCanvas c, int32_t) { return ViewPolygons(c, PolygonList(kViewSquare, 4, true), 1); },
     {0, errFailed},
     false},
    {"ArchivePathNull",
     [](KobuCanvas c, int32_t) { return WithProperties(c, Only(cpArchive)); },
     {0, errFailed},
     false},
    {"CallbacksNullThenKeysAndPresses",
     [](KobuCanvas c, int32_t) {
       // The flag is set with all procedures null, and the key and the click then give the engine
       // reason to call them. The result is kept first because the answer to the property change
       // is what gets judged.
       const int32_t result = WithProperties(c, Only(cpCallbacks));
       KobuHeadless_PostKeyUp(c, 'A', 0);
       ClickAt(c, 40, 40);
       return result;
     },
     {0}},
    {"ObjectImageIdNull",
     [](KobuCanvas c, int32_t) { return CreateObject(c, ObjectRecord(nullptr, 30, 30, 8, 8)); },
     {errFailed}},
    {"StampImageIdNull",
     [](KobuCanvas c, int32_t) {
       TObjectInfo info = ObjectRecord(nullptr, 30, 30, 8, 8);
       info.Flags = ofStamp;
       return CreateObject(c, info);
     },
     {errFailed}},
    {"ButtonImageIdNull",
     [](KobuCanvas c, int32_t) {
       return CreateControl(c, ControlRecord(ckAnimButton, nullptr, 60, 2, 10, 10));
     },
     {errNoImageId}},
    {"FrameStripImageIdNull",
     [](KobuCanvas c, int32_t) {
       return CreateControl(c, ControlRecord(ckFrameStrip, nullptr, 60, 2, 8, 8));
     },
     {errNoImageId}},
    {"LabelTextNull",
     [](KobuCanvas c, int32_t) {
       return CreateControl(c, ControlRecord(ckTextLabel, nullptr, 60, 2, 20, 8));
     },
     {kAnyIndex, errFailed}},
    {"HotAreaHandlerNullThenHoverAndPress",
     [](KobuCanvas c, int32_t) {
       // The area covers 0 to 9 in both directions, so the click at 5, 5 lands inside it, and the
       // move that ClickAt posts first brings the hover.
       const int32_t result = CreateControl(c, ControlRecord(ckHotArea, nullptr, 0, 0, 10, 10));
       ClickAt(c, 5, 5);
       return result;
     },
     {kAnyIndex}},
    {"ButtonOnClickNullThenPress",
     [](KobuCanvas c, int32_t) {
       // The button spans 60 to 69 across and 2 to 11 down, so 65, 7 is inside it.
       const int32_t result = CreateControl(c, ControlRecord(ckAnimButton, "BUTTON", 60, 2, 10, 10));
       ClickAt(c, 65, 7);
       return result;
     },
     {kAnyIndex}},
    {"LabelTextSetToNull",
     [](KobuCanvas c, int32_t) {
       TControlInfo label = ControlRecord(ckTextLabel, nullptr, 60, 2, 20, 8);
       label.u1.Text = "Label";
       const int32_t id = CreateControl(c, label);
       // Only 1 to 128 are control ids. Anything else is the answer of the failed creation and is
       // returned as it is, so that it is not used as an id.
       if (id < 1 || id > 128) return id;
       return Kobu_ControlSetState(c, id, csText, 0);
     },
     {0}},
    {"HintTextNull",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectChange(c, Bystander(c), ocHint, 0); },
     {0, errFailed}},
    {"PopupItemsNull", [](KobuCanvas c, int32_t) { return CreatePopup(c, nullptr, 3); }, {errBadPopupInfo}},
    {"PopupItemTextNull",
     [](KobuCanvas c, int32_t) {
       const std::vector<TPopupItem> items = PopupItems(nullptr, 3);
       return CreatePopup(c, items.data(), 3);
     },
     {kAnyIndex, errBadPopupInfo},
     false},
    {"PopupCallbackNullThenChoice",
     [](KobuCanvas c, int32_t) {
       // The items stay in this vector until the lambda returns, so they outlive the click on the
       // open menu.
       const std::vector<TPopupItem> items = PopupItems("Item", 2);
       const int32_t result = CreatePopup(c, items.data(), 2);
       // CreatePopup puts the menu at 20, 20, so this point lies four pixels inside its corner
       // once the view's own position is added.
       ClickAt(c, kViewLeft + 24, kViewTop + 24);
       return result;
     },
     {kAnyIndex},
     false},
};

const HostileCall kSizesAndCounts[] = {
    {"WindowWidthHuge",
     [](KobuCanvas c, int32_t) {
       // Only one side is extreme and the other keeps the scene's usual value, so a refusal can be
       // put down to the width.
       TCanvasProperties record = Only(cpSize);
       record.Width = INT_MAX;
       record.Height = kWindowHeight;
       return WithProperties(c, record);
     },
     {errFailed}},
    {"WindowHeightHuge",
     [](KobuCanvas c, int32_t) {
       TCanvasProperties record = Only(cpSize);
       record.Width = kWindowWidth;
       record.Height = INT_MAX;
       return WithProperties(c, record);
     },
     {errFailed}},
    // No pixels at all, but rows enough that walking them would take seconds at every resize.
    {"WindowOfNoWidthAndTwoBillionRows",
     [](KobuCanvas c, int32_t) {
       // Width 0 makes the pixel count 0, so a limit on the area alone lets this size through
       // whatever the height.
       TCanvasProperties record = Only(cpSize);
       record.Width = 0;
       record.Height = 1766671940;
       const int32_t result = WithProperties(c, record);
       // One row more than before makes the second call a change of size again and not a repeat of
       // the first.
       record.Height = 1766671941;
       return result == WithProperties(c, record) ? result : errFailed;
     },
     {0, errFailed},
     false},
    {"CanvasCreateWithHugeWidth",
     [](KobuCanvas, int32_t) {
       TCanvasProperties record =
           CanvasRecord(SceneArchive().BasePath(), "FRAME", "BACK", INT_MAX, 10, 0, 0, 10, 10);
       // The handle is cast to int32_t, as is errCreateFailed in the accepted list, so both are
       // compared in the same type.
       return static_cast<int32_t>(Kobu_CanvasCreate(&record));
     },
     {static_cast<int32_t>(errCreateFailed)}},
    {"WindowPositionAtTheEdge",
     [](KobuCanvas c, int32_t) {
       // Adding any positive width to a left edge of INT_MAX leaves the int32_t range.
       TCanvasProperties record = Only(cpPosition);
       record.Left = INT_MAX;
       record.Top = INT_MIN;
       return WithProperties(c, record);
     },
     {0, errFailed}},
    {"ViewSizeHuge",
     [](KobuCanvas c, int32_t) {
       TCanvasProperties record = Only(cpViewSize | cpRebuild);
       record.ViewWidth = INT_MAX;
       record.ViewHeight = INT_MAX;
       return WithProperties(c, record);
     },
     {0, errFailed},
     false},
    {"TiledWorkspaceHuge",
     [](KobuCanvas c, int32_t) {
       // The product of the two sides is about 4.6e18, far beyond 32 bits. A tiled workspace of
       // this size must be refused, whereas the huge view above may also be accepted.
       TCanvasProperties record = Only(cpWorkspaceSize | cpTile | cpRebuild);
       record.WorkspaceWidth = INT_MAX;
       record.WorkspaceHeight = INT_MAX;
       return WithProperties(c, record);
     },
     {errFailed},
     false},
    {"TextBoxHuge", [](KobuCanvas c, int32_t) { return TextBoxAndText(c, INT_MAX, INT_MAX); }, {errFailed}},
    {"TextBoxNegative", [](KobuCanvas c, int32_t) { return TextBoxAndText(c, -5, -5); }, {0, errFailed}},
    {"ViewPolygonCountZero",
     [](KobuCanvas c, int32_t) { return ViewPolygons(c, PolygonList(kViewSquare, 4), 0); },
     {0},
     false},
    {"ViewPolygonCountNegative",
     [](KobuCanvas c, int32_t) { return ViewPolygons(c, PolygonList(kViewSquare, 4), -5); },
     {0},
     false},
    {"ViewPolygonOfNoPoints",
     [](KobuCanvas c, int32_t) { return ViewPolygons(c, PolygonList({}, 0), 1); },
     {0, errFailed},
     false},
    {"ViewPolygonOfOnePoint",
     [](KobuCanvas c, int32_t) {
       return ViewPolygons(c, PolygonList({{20, 20}}, 1), 1);
     },
     {0, errFailed},
     false},
    {"ViewPolygonOfTwoPoints",
     [](KobuCanvas c, int32_t) {
       return ViewPolygons(c, PolygonList({{20, 20}, {60, 40}}, 2), 1);
     },
     {0, errFailed},
     false},
    {"ViewPolygonOfNegativePointCount",
     [](KobuCanvas c, int32_t) { return ViewPolygons(c, PolygonList(kViewSquare, -5), 1); },
     {0, errFailed},
     false},
    {"ViewPolygonAtTheEdgesOfTheRange",
     [](KobuCanvas c, int32_t) {
       // The polygon is wider than its coordinate type can express: INT_MAX minus INT_MIN is
       // 4294967295, which does not fit in int32_t.
       return ViewPolygons(c, PolygonList({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}}, 3),
                           1);
     },
     {0, errFailed},
     false},
    {"ShapePolygonCountNegative",
     [](KobuCanvas c, int32_t) { return ShapePolygons(c, PolygonList(kViewSquare, 4), -5); },
     {0},
     false},
    {"ShapePolygonOfTwoPoints",
     [](KobuCanvas c, int32_t) {
       // Two points enclose no area, so the shape described here has no inside.
       return ShapePolygons(c, PolygonList({{0, 0}, {80, 60}}, 2), 1);
     },
     {0, errFailed},
     false},
    {"PopupCountMinusOne",
     [](KobuCanvas c, int32_t) {
       const std::vector<TPopupItem> items = PopupItems("Item", 1);
       return CreatePopup(c, items.data(), -1);
     },
     {errBadPopupInfo}},
    {"PopupCountZero",
     [](KobuCanvas c, int32_t) {
       const std::vector<TPopupItem> items = PopupItems("Item", 1);
       return CreatePopup(c, items.data(), 0);
     },
     {errBadPopupInfo}},
    {"PopupCountAbove256",
     [](KobuCanvas c, int32_t) {
       // All 300 items really exist, so the case is about the limit and not about reading past the
       // array.
       std::vector<TPopupItem> items = PopupItems("Item", 300);
       // The record is built here and not in CreatePopup because the case reads it back: the
       // engine is expected to lower Count in the caller's record from 300 to 256. If it does not,
       // the answer becomes errFailed, which the accepted list does not name.
       TPopupInfo info{20, 20, items.data(), 300, nullptr, 0};
       const int32_t result = Kobu_PopupCreate(c, &info);
       return info.Count == 256 ? result : errFailed;
     },
     {kAnyIndex},
     false},
    {"ObjectWidthHuge",
     [](KobuCanvas c, int32_t) { return CreateObject(c, ObjectRecord("STRIP", 1000, 1000, INT_MAX, 8)); },
     {kAnyIndex, errFailed}},
    {"PrivateObjectWidthHuge",
     [](KobuCanvas c, int32_t) {
       return CreateObject(c, ObjectRecord("__PRIVATE", 1000, 1000, INT_MAX, INT_MAX));
     },
     {errFailed}},
    {"ObjectWidthZero",
     [](KobuCanvas c, int32_t) { return CreateObject(c, ObjectRecord("STRIP", 30, 30, 0, 8)); },
     {errFailed}},
    {"ObjectSizeNegative",
     [](KobuCanvas c, int32_t) { return CreateObject(c, ObjectRecord("STRIP", 30, 30, -5, -5)); },
     {kAnyIndex, errFailed}},
    {"ObjectBoxPastTheRange",
     [](KobuCanvas c, int32_t) {
       // The right and bottom edges overflow: 2147483645 + 8 is 2147483653, above INT_MAX.
       return CreateObject(c, ObjectRecord("STRIP", INT_MAX - 2, INT_MAX - 2, 8, 8));
     },
     {kAnyIndex, errFailed}},
    {"StampPastTheRange",
     [](KobuCanvas c, int32_t) {
       // The accepted list has 0 where the object cases have kAnyIndex, as a stamp that succeeds
       // yields no index. Here the bottom edge passes INT_MAX, while the left one sits at the
       // lowest value.
       TObjectInfo info = ObjectRecord("STRIP", INT_MIN, INT_MAX - 2, 8, 8);
       info.Flags = ofStamp;
       return CreateObject(c, info);
     },
     {0, errFailed}},
    {"ObjectFrameHuge",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectChange(c, Bystander(c), ocFrame, INT_MAX); },
     {0, errFailed}},
    {"ObjectMovedToTheFarCorner",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectChange(c, Bystander(c), ocMove, intptr_t{-1}); },
     {0}},
    {"ObjectLayerOutOfRange",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectChange(c, Bystander(c), ocLayer, -5); },
     {0, errFailed}},
    {"ObjectIndexNegative",
     [](KobuCanvas c, int32_t) { return Kobu_ObjectChange(c, -5, ocFrame, 0); },
     {errNoObject}},
    {"ObjectKillFarBeyondTheTable", [](KobuCanvas c, int32_t) { return Kobu_ObjectKill(c, INT_MAX); }, {0}},
    {"HotAreaHuge",
     [](KobuCanvas c, int32_t) {
       // Left and width together make 4294967294, so a right edge computed in int32_t would
       // overflow.
       return CreateControl(c, ControlRecord(ckHotArea, nullptr, INT_MAX, 0, INT_MAX, 10));
     },
     {kAnyIndex, errFailed}},
    {"FrameStripHuge",
     [](KobuCanvas c, int32_t) {
       return CreateControl(c, ControlRecord(ckFrameStrip, "STRIP", 60, 2, INT_MAX, 8));
     },
     {kAnyIndex, errFailed}},
    {"LabelHuge",
     [](KobuCanvas c, int32_t) {
       return CreateControl(c, ControlRecord(ckTextLabel, nullptr, 60, 2, INT_MAX, INT_MAX));
     },
     {kAnyIndex, errFailed}},
    {"StripFrameHuge",
     [](KobuCanvas c, int32_t) {
       // The strip itself is ordinary; only the frame set afterwards is extreme, and that must be
       // answered with 0.
       const int32_t id = CreateControl(c, ControlRecord(ckFrameStrip, "STRIP", 60, 2, 8, 8));
       if (id < 1 || id > 128) return id;
       return Kobu_ControlSetState(c, id, csFrame, INT_MAX);
     },
     {0}},
    {"ControlKillOutsideTheTable",
     [](KobuCanvas c, int32_t) {
       // Both sides of the table are tried, -5 below it and 129 just past the last id, 128. The
       // second kill is made only if the first gave errBadControl.
       return Kobu_ControlKill(c, -5) == errBadControl ? Kobu_ControlKill(c, 129) : errFailed;
     },
     {errBadControl}},
    {"ControlStateOutsideTheTable",
     [](KobuCanvas c, int32_t) { return Kobu_ControlSetState(c, 1000, csFrame, 0); },
     {errRequestNotAllowed}},
    {"PopupKillOutsideTheTable",
     [](KobuCanvas c, int32_t) {
       // Slots run from 1 to 8, so 9 is the first one past the end.
       return Kobu_PopupKill(c, -1) == errBadPopupSlot ? Kobu_PopupKill(c, 9) : errFailed;
     },
     {errBadPopupSlot}},
    {"WorkspaceOffsetAtTheEdges",
     [](KobuCanvas c, int32_t) {
       const int32_t result = Kobu_WorkspaceSetOffset(c, INT_MIN, INT_MAX);
       // The frame is drawn while the extreme offset is in force, since setting it alone would not
       // exercise the drawing.
       const int32_t frame = Kobu_Update();
       // The offset must go back to 0, 0 before the lambda returns, because the test then checks
       // the scene in its usual place.
       Kobu_WorkspaceSetOffset(c, 0, 0);
       // A failed update is tolerated here, but any other frame code replaces the result and so
       // reaches the accepted list.
       return frame == 0 || frame == errUpdateFailed ? result : frame;
     },
     {0}},
    {"FloatingTextLengthAboveItsBytes",
     [](KobuCanvas c, int32_t) { return FloatingTextOf(c, 255, 1000); },
     {0}},
    {"FloatingTextLengthHuge", [](KobuCanvas c, int32_t) { return FloatingTextOf(c, 255, INT_MAX); }, {0}},
    {"FloatingTextLengthNegative", [](KobuCanvas c, int32_t) { return FloatingTextOf(c, 1, -5); }, {0}},
    {"FrameImageIdOfFortyCharacters",
     [](KobuCanvas c, int32_t) {
       TCanvasProperties record = Only(cpFramePicture);
       record.FrameImageId = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
       return WithProperties(c, record);
     },
     {errFailed},
     false},
};

// Handles that name no live canvas: each export answers with its failure code.
const HostileCall kDeadHandles[] = {
    {"KillTwice",
     [](KobuCanvas, int32_t) {
       // A second canvas is created and killed so that the fixture's own canvas survives for the
       // scene check that follows.
       TCanvasProperties record =
           CanvasRecord(SceneArchive().BasePath(), "FRAME", "BACK", 20, 20, 0, 0, 20, 20);
       const KobuCanvas other = Kobu_CanvasCreate(&record);
       // Here 0 marks a failed setup: the case accepts only errFailed, so a first kill that goes
       // wrong fails the test.
       if (Kobu_CanvasKill(other) != 0) return 0;
       return Kobu_CanvasKill(other);
     },
     {errFailed}},
    {"EveryExportOnAKilledCanvas",
     [](KobuCanvas, int32_t) {
       TCanvasProperties record =
           CanvasRecord(SceneArchive().BasePath(), "FRAME", "BACK", 20, 20, 0, 0, 20, 20);
       const KobuCanvas dead = Kobu_CanvasCreate(&record);
       if (Kobu_CanvasKill(dead) != 0) return 0;
       const TObjectInfo object = ObjectRecord("STRIP", 0, 0, 8, 8);
       const TControlInfo control = ControlRecord(ckHotArea, nullptr, 0, 0, 5, 5);
       // Items is null although Count is 1. On a live canvas PopupItemsNull expects
       // errBadPopupInfo for a null array, so the errFailed expected below shows that the handle
       // is judged before the record.
       TPopupInfo popup{0, 0, nullptr, 1, nullptr, 0};
       int32_t offset[2];
       // The codes are those for a dead handle, not for a bad index: ControlKill must give
       // errFailed, not errBadControl. CanvasSetState is the one call in the chain that answers
       // errBadCanvasState.
       const bool all =
           Kobu_CanvasSetProperties(dead, &record) == errFailed &&
           Kobu_CanvasSetState(dead, csShow) == errBadCanvasState && Kobu_CanvasSwitch(dead) == errFailed &&
           Kobu_ControlCreate(dead, &control) == errFailed &&
           Kobu_ControlSetState(dead, 1, csFrame, 0) == errFailed && Kobu_ControlKill(dead, 1) == errFailed &&
           Kobu_DisplayFloatingText(dead, "x", 1) == errFailed &&
           Kobu_ObjectCreate(dead, &object) == errFailed &&
           Kobu_ObjectChange(dead, 1, ocFrame, 0) == errFailed && Kobu_ObjectKill(dead, 1) == errFailed &&
           Kobu_PopupCreate(dead, &popup) == errFailed && Kobu_PopupKill(dead, 1) == errFailed &&
           Kobu_WorkspaceGetOffset(dead, offset) == errFailed &&
           Kobu_WorkspaceSetOffset(dead, 1, 1) == errFailed;
       return all ? 0 : errFailed;
     },
     {0}},
    {"SwitchToAResultCode",
     [](KobuCanvas, int32_t) { return Kobu_CanvasSwitch(0x7FFFFFFBu); },
     {errBadCanvasState}},
    {"SwitchToNull", [](KobuCanvas, int32_t) { return Kobu_CanvasSwitch(0); }, {errBadCanvasState}},
    {"PopupOnNullCanvas",
     [](KobuCanvas, int32_t) {
       // The item list is valid, so the refusal can only come from the null handle.
       const std::vector<TPopupItem> items = PopupItems("Item", 1);
       return CreatePopup(0, items.data(), 1);
     },
     {errFailed}},
    {"ObjectOnAForeignHandle",
     [](KobuCanvas c, int32_t) {
       const TObjectInfo object = ObjectRecord("STRIP", 0, 0, 8, 8);
       // The exclusive or flips a single bit of the live handle, giving a value that is close to
       // it but not equal.
       return Kobu_ObjectCreate(c ^ 0x00400000u, &object);
     },
     {errFailed}},
};

class HostileRecords : public HostileScene, public ::testing::WithParamInterface<HostileCall> {};

// Runs one table entry, compares its code with the accepted list, then checks that the engine
// still works. A wrong code is only an EXPECT, so the check of the scene or canvas still runs and
// shows whether more was damaged.
TEST_P(HostileRecords, AnswerWithTheirCodeAndTheSceneGoesOn) {
  const HostileCall& hostile = GetParam();
  const int32_t result = hostile.Call(canvas_, witness_);
  EXPECT_TRUE(IsAccepted(hostile.Accepted, result)) << hostile.Name << " answered 0x" << std::hex << result;
  if (hostile.SceneStays) {
    ExpectSceneIntact(std::string("after ") + hostile.Name);
    return;
  }
  int32_t offset[2];
  // An ASSERT ends the test here, as updating and judging a frame makes no sense once the canvas
  // is gone.
  ASSERT_EQ(Kobu_WorkspaceGetOffset(canvas_, offset), 0) << "the canvas is gone after " << hostile.Name;
  const int32_t frame = Kobu_Update();
  // The entry may have left a canvas that cannot be drawn, so errUpdateFailed counts as a proper
  // answer beside 0.
  EXPECT_TRUE(frame == 0 || frame == errUpdateFailed) << "the frame after " << hostile.Name;
  KobuPlatform_ProcessMessages();
}

// Each table gets its own prefix, so a failure shows which group it belongs to. GoogleTest needs
// the generated names to be unique within one instantiation and made of letters, digits and
// underscores, which new entries must respect.
INSTANTIATE_TEST_SUITE_P(NullRecords, HostileRecords, ::testing::ValuesIn(kNullRecords), PrintCallName);
INSTANTIATE_TEST_SUITE_P(NullFields, HostileRecords, ::testing::ValuesIn(kNullFields), PrintCallName);
INSTANTIATE_TEST_SUITE_P(SizesAndCounts, HostileRecords, ::testing::ValuesIn(kSizesAndCounts), PrintCallName);
INSTANTIATE_TEST_SUITE_P(DeadHandles, HostileRecords, ::testing::ValuesIn(kDeadHandles), PrintCallName);

}  // namespace
}  // namespace kobu::hostile
