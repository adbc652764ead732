// The whole host interface: the input is a script of export calls on the headless backend
// (canvases, properties with polygons and pictures, objects, changes, controls, popups,
// floating text, workspace offsets, posted pointer and key messages, frames). Every record is
// built from the input, and every pointer in it is null or points at memory this host owns
// for the whole script. The host's callbacks act back on the engine (kill the canvas, its
// controls, popups and objects, ask for a frame, ...) as their user value says. After every
// call the tables of every live canvas are checked.
//
// The script is a run of operations, each one byte of operation code and the bytes of its
// arguments; the script ends with the input, and then every canvas it made is killed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "TableInvariants.h"
#include "engine/Boundary.h"
#include "imagestore/bmpkeep.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/kobuvideo.h"
#include "kobuvideo/platform.h"
#include "platform/Bitmap.h"

namespace {

using kobu::fuzz::ByteReader;
using kobu::fuzz::Require;

constexpr size_t kMostCanvases = 4;
constexpr int kMostOperations = 96;
constexpr int kMostCallbackDepth = 3;
constexpr size_t kMostPolygons = 6;
constexpr int32_t kMostPoints = 12;
constexpr int32_t kMostItems = 300;

// ---- the archives the script's canvases draw from --------------------------------------

struct Picture {
  const char* Id;
  int32_t Width, Height;
};
// A frame, a background, strips of 4 frames, a tiny picture; each with its key colour in the
// bottom-left pixel of every frame.
constexpr Picture kPictures[] = {
    {"FRAME", 64, 48}, {"BACK", 32, 32}, {"STRIP", 32, 8}, {"BUTTON", 48, 12}, {"DOT", 1, 1}};

std::string WriteScriptArchive(const char* name, uint32_t seed) {
  int32_t width = 0, height = 0;
  for (const Picture& p : kPictures) {
    width += p.Width + 1;
    height = std::max(height, p.Height);
  }
  kobu::Bitmap atlas(width, height);
  std::vector<kobu::ArchiveEntry> entries;
  int32_t left = 0;
  for (const Picture& p : kPictures) {
    for (int32_t y = 0; y < p.Height; ++y)
      for (int32_t x = 0; x < p.Width; ++x)
        atlas.SetPixel(left + x, y,
                       ((x / 3 + y / 2) % 3 == 0) ? 0x00FF00FF : (seed * (x + 7 * y + left)) & 0xFFFFFF);
    entries.push_back({p.Id, {left, 0, left + p.Width, p.Height}});
    left += p.Width + 1;
  }
  const std::string base = kobu::fuzz::ScratchDir() + "/" + name;
  kobu::WriteArchive(base, atlas, entries);
  return base;
}

struct Archives {
  std::string First = WriteScriptArchive("first", 2654435761u);
  std::string Second = WriteScriptArchive("second", 40503u);
};

const Archives& ScriptArchives() {
  static const Archives archives;
  return archives;
}

// ---- the host ----------------------------------------------------------------------------

// Memory the records point into: it lives for the whole script, at stable addresses.
struct Host {
  std::vector<KobuCanvas> Canvases;
  std::deque<std::string> Texts;
  std::deque<std::vector<TKobuPoint>> Points;
  std::deque<std::vector<TPolygonRef>> PolygonLists;
  std::deque<std::vector<TPopupItem>> ItemLists;
  std::deque<std::vector<char>> RawTexts;  // floating text: no terminator promised
  uint32_t Font = 0;
  int CallbackDepth = 0;
  uint64_t Callbacks = 0;  // host actions asked for from inside callbacks
  uint32_t Tick = 1000;
};

Host* TheHost = nullptr;

void CheckAll() {
  kobu::fuzz::CheckEngine(TheHost->Canvases.data(), TheHost->Canvases.size());
}

KobuCanvas PickCanvas(ByteReader& in) {
  const uint8_t choice = in.Byte();
  if (choice < 224 && !TheHost->Canvases.empty()) return TheHost->Canvases[choice % TheHost->Canvases.size()];
  static constexpr KobuCanvas kForeign[] = {0, 1, 0x7FFFFFCD, 0x7FFFFFFB, 0xFFFFFFFF, 0x00010001};
  return kForeign[choice % std::size(kForeign)];
}

const char* HostText(ByteReader& in) {
  static const char* const kTexts[] = {
      "FRAME",     "BACK",  "STRIP",           "BUTTON",
      "DOT",       "frame", "strip",           "__PRIVATE",
      "__private", "",      "NO SUCH PICTURE", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN",
      "Quit",      "&Open"};
  const uint8_t choice = in.Byte();
  if (choice < 16) return nullptr;
  if (choice < 200) return kTexts[choice % std::size(kTexts)];
  const std::vector<uint8_t> bytes = in.Bytes(in.Byte() % 48);
  TheHost->Texts.emplace_back(bytes.begin(), bytes.end());  // std::string adds the terminator
  return TheHost->Texts.back().c_str();
}

int32_t Small(ByteReader& in, int32_t limit) {
  return kobu::fuzz::HostNumber(in, limit);
}

// ---- callbacks: the user value says what the host does from inside them ------------------

enum HostAction : int32_t {
  kNothing,
  kUpdate,
  kKillCanvas,
  kKillControl,
  kKillPopup,
  kKillObject,
  kMoveObject,
  kCreateObject,
  kCreatePopup,
  kCreateHotArea,
  kProcessMessages,
  kRebuild,
  kHide,
  kSwitch,
  kFloatingText,
  kScroll,
  kActionCount
};

int32_t CreateSmallPopup(KobuCanvas canvas, int32_t x, int32_t y, int32_t userData);

void RunHostAction(KobuCanvas canvas, int32_t userData) {
  if (TheHost != nullptr) ++TheHost->Callbacks;
  if (TheHost == nullptr || TheHost->CallbackDepth >= kMostCallbackDepth) return;
  ++TheHost->CallbackDepth;
  const int32_t arg = (userData >> 4) & 0xFF;
  switch ((userData & 0xF) % kActionCount) {
    case kUpdate:
      Kobu_Update();
      break;
    case kKillCanvas:
      Kobu_CanvasKill(canvas);
      break;
    case kKillControl:
      Kobu_ControlKill(canvas, arg % 130);
      break;
    case kKillPopup:
      Kobu_PopupKill(canvas, arg % 10);
      break;
    case kKillObject:
      Kobu_ObjectKill(canvas, arg % 16);
      break;
    case kMoveObject:
      Kobu_ObjectChange(canvas, arg % 16, ocMove, (intptr_t{arg} << 16) + arg);
      break;
    case kCreateObject: {
      const TObjectInfo info{ofObject, arg, arg / 2, 8, 8, "__PRIVATE", arg % 17, 0, 0, 1, {0, 0, 0}};
      Kobu_ObjectCreate(canvas, &info);
      break;
    }
    case kCreatePopup:
      CreateSmallPopup(canvas, arg, arg, 0);
      break;
    case kCreateHotArea: {
      TControlInfo info{};
      info.Kind = ckHotArea;
      info.X = arg;
      info.Y = arg;
      info.Width = 10;
      info.Height = 10;
      Kobu_ControlCreate(canvas, &info);
      break;
    }
    case kProcessMessages:
      KobuPlatform_ProcessMessages();
      break;
    case kRebuild: {
      TCanvasProperties properties{};
      properties.Flags = cpRebuild | cpWorkspaceSize;
      properties.WorkspaceWidth = arg + 1;
      properties.WorkspaceHeight = arg + 1;
      Kobu_CanvasSetProperties(canvas, &properties);
      break;
    }
    case kHide:
      Kobu_CanvasSetState(canvas, csHide);
      break;
    case kSwitch:
      Kobu_CanvasSwitch(canvas);
      break;
    case kFloatingText:
      Kobu_DisplayFloatingText(canvas, "from a callback", 15);
      break;
    case kScroll:
      Kobu_WorkspaceSetOffset(canvas, arg - 128, 128 - arg);
      break;
    default:
      break;
  }
  --TheHost->CallbackDepth;
}

void KOBU_CALL OnKey(KobuCanvas canvas, int32_t, int32_t, void* userData) {
  RunHostAction(canvas, static_cast<int32_t>(reinterpret_cast<intptr_t>(userData)));
}

void KOBU_CALL OnPointer(KobuCanvas canvas, int32_t, int32_t, int32_t, int32_t, void* userData) {
  RunHostAction(canvas, static_cast<int32_t>(reinterpret_cast<intptr_t>(userData)));
}

void KOBU_CALL OnHotArea(KobuCanvas canvas, int32_t, int32_t flags, const int32_t* pointerPos,
                         int32_t userData) {
  // The position is read as a host would; null is allowed only when the pointer left.
  volatile int32_t sum = 0;
  if (pointerPos != nullptr) sum = pointerPos[0] + pointerPos[1];
  (void)sum;
  (void)flags;
  RunHostAction(canvas, userData);
}

void KOBU_CALL OnClick(KobuCanvas canvas, int32_t, int32_t userData) {
  RunHostAction(canvas, userData);
}

int32_t KOBU_CALL OnPopup(KobuCanvas canvas, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t userData) {
  RunHostAction(canvas, userData);
  return (userData >> 12) & 1;
}

int32_t CreateSmallPopup(KobuCanvas canvas, int32_t x, int32_t y, int32_t userData) {
  static const TPopupItem kItems[] = {{1, "Open", 0, 1, 0, 0}, {0, "", 1, 1, 0, 0}, {2, "Quit", 0, 1, 1, 0}};
  TPopupInfo info{x, y, kItems, 3, OnPopup, userData};
  return Kobu_PopupCreate(canvas, &info);
}

int32_t UserValue(ByteReader& in) {
  return static_cast<int32_t>(in.Le16());
}

// ---- records -------------------------------------------------------------------------------

// A region list: a count the array behind it always covers (the first entry is read even
// for a count below 1), polygons of 0 to 12 points, each list null or owned by the host.
const TPolygonRef* PolygonList(ByteReader& in, int32_t& count) {
  const uint8_t kind = in.Byte();
  static constexpr int32_t kCounts[] = {0, -5, 1, 2, 3, 6, -1, INT32_MIN};
  count = kCounts[kind % std::size(kCounts)];
  if (kind >= 240) return nullptr;
  const size_t entries = static_cast<size_t>(std::max(count, 1));
  std::vector<TPolygonRef>& list = TheHost->PolygonLists.emplace_back(std::min(entries, kMostPolygons));
  for (TPolygonRef& polygon : list) {
    const uint8_t points = in.Byte();
    polygon.PointCount = points >= 250 ? -5 : points % (kMostPoints + 1);
    if (points % 17 == 16) {
      polygon.Points = nullptr;
      continue;
    }
    std::vector<TKobuPoint>& owned =
        TheHost->Points.emplace_back(static_cast<size_t>(std::max(polygon.PointCount, 1)));
    for (TKobuPoint& p : owned) p = {Small(in, 400), Small(in, 300)};
    polygon.Points = owned.data();
  }
  return list.data();
}

const char* ArchivePath(ByteReader& in) {
  switch (in.Byte() % 4) {
    case 0:
      return nullptr;
    case 1:
      return ScriptArchives().Second.c_str();
    default:
      return ScriptArchives().First.c_str();
  }
}

// A window or workspace of half a million pixels at most. The engine accepts a billion (a
// window 1 pixel wide and 250 million high), which takes the sanitizers half a minute to make
// and fill, and the runs would go to filling memory. (Sizes past the engine's limit, which it
// refuses before it allocates, are no longer made.) Sizes of 0 and below reach it as they are.
void KeepBufferSmall(int32_t& width, int32_t& height) {
  constexpr int64_t kMostPixels = int64_t{1} << 19;
  if (width <= 0 || height <= 0 || int64_t{width} * height <= kMostPixels) return;
  width = static_cast<int32_t>(std::min<int64_t>(width, kMostPixels));
  height = static_cast<int32_t>(std::max<int64_t>(1, kMostPixels / width));
}

TCanvasProperties Properties(ByteReader& in) {
  TCanvasProperties p{};
  p.Flags = in.Le32();
  p.Left = Small(in, 200);
  p.Top = Small(in, 200);
  p.Width = Small(in, 320);
  p.Height = Small(in, 240);
  p.ViewLeft = Small(in, 64);
  p.ViewTop = Small(in, 64);
  p.ViewWidth = Small(in, 320);
  p.ViewHeight = Small(in, 240);
  p.WorkspaceWidth = Small(in, 640);
  p.WorkspaceHeight = Small(in, 480);
  KeepBufferSmall(p.Width, p.Height);
  KeepBufferSmall(p.WorkspaceWidth, p.WorkspaceHeight);
  p.FrameImageId = HostText(in);
  p.BackgroundImageId = HostText(in);
  p.WindowColour = in.Le32();
  p.PopupDisabledColour = in.Le32();
  p.PopupLightColour = in.Le32();
  p.PopupDarkColour = in.Le32();
  p.Reserved = in.Byte();
  p.FullScreen = in.Byte();
  p.ViewPolygons = PolygonList(in, p.ViewPolygonCount);
  p.ShapePolygons = PolygonList(in, p.ShapePolygonCount);
  p.TextBox = {Small(in, 300), Small(in, 200), Small(in, 300), Small(in, 60), 0, in.Le32(), in.Le32()};
  p.Cursor = static_cast<int16_t>(in.Le16());
  p.SpareCursor = static_cast<int16_t>(in.Le16());
  p.ItemCursor = static_cast<int16_t>(in.Le16());
  p.OnKey = in.Flag() ? OnKey : nullptr;
  p.OnPointer = in.Flag() ? OnPointer : nullptr;
  p.ArchivePath = ArchivePath(in);
  p.UserData = reinterpret_cast<void*>(static_cast<intptr_t>(UserValue(in)));
  return p;
}

TObjectInfo ObjectRecord(ByteReader& in) {
  TObjectInfo info{};
  info.Flags = in.Byte() & 3;
  info.X = Small(in, 400);
  info.Y = Small(in, 300);
  info.Width = Small(in, 48);
  info.Height = Small(in, 48);
  info.ImageId = HostText(in);
  info.Layer = in.Int(-2, 18);
  info.Baseline = Small(in, 48);
  info.Frame = Small(in, 8);
  info.Clickable = in.Byte();
  return info;
}

TControlInfo ControlRecord(ByteReader& in) {
  TControlInfo info{};
  info.Kind = in.Int(-1, 5);
  info.X = Small(in, 300);
  info.Y = Small(in, 220);
  info.Width = Small(in, 64);
  info.Height = Small(in, 32);
  info.ImageId = HostText(in);
  info.Frame = Small(in, 8);
  info.UserData = UserValue(in);
  info.Parent = in.Int(-2, 130);
  switch (info.Kind) {  // the unions hold what the kind reads
    case ckAnimButton:
      info.u1.HoverFrames = Small(in, 8);
      info.u2.OnClick = in.Flag() ? OnClick : nullptr;
      break;
    case ckTextLabel:
      info.u1.Text = HostText(in);
      info.u2.FontHandle = in.Flag() ? TheHost->Font : (in.Flag() ? in.Le32() : 0);
      break;
    case ckHotArea:
      info.u1.Handler = in.Flag() ? OnHotArea : nullptr;
      break;
    default:
      break;
  }
  info.TextColour = in.Le32();
  return info;
}

// Items behind a count: -1 and 0 point at one item; counts up to 300 at exactly that many.
TPopupInfo PopupRecord(ByteReader& in) {
  TPopupInfo info{};
  info.X = Small(in, 300);
  info.Y = Small(in, 200);
  const uint8_t kind = in.Byte();
  // A menu of 256 items costs a second and a gigabyte of pictures (one frame per item, each
  // showing every item), so such menus are asked for rarely.
  info.Count = kind < 16 ? -1 : (kind < 18 ? kMostItems : kind % 9);
  info.Callback = in.Flag() ? OnPopup : nullptr;
  info.UserData = UserValue(in);
  if (kind >= 248) return info;  // no items at all
  std::vector<TPopupItem>& items =
      TheHost->ItemLists.emplace_back(static_cast<size_t>(std::max(info.Count, 1)));
  for (size_t i = 0; i < items.size(); ++i) {
    TPopupItem& item = items[i];
    const uint8_t flags = i < 12 ? in.Byte() : 0x02;
    item.Id = static_cast<int32_t>(i < 12 ? in.Le16() : i);
    item.Text = i < 12 ? HostText(in) : "More";
    item.Separator = flags & 1;
    item.Present = (flags >> 1) & 1;
    item.Checked = (flags >> 2) & 1;
    item.Disabled = (flags >> 3) & 1;
  }
  info.Items = items.data();
  return info;
}

// ---- operations -----------------------------------------------------------------------------

void CreateCanvas(ByteReader& in) {
  const bool nullRecord = in.Byte() >= 250;
  const TCanvasProperties properties = Properties(in);
  const KobuCanvas canvas = Kobu_CanvasCreate(nullRecord ? nullptr : &properties);
  if (std::getenv("KOBU_FUZZ_TRACE") != nullptr)
    std::fprintf(stderr, "create: flags %08x size %d x %d view %d x %d workspace %d x %d: %08x\n", properties.Flags,
                 properties.Width, properties.Height, properties.ViewWidth, properties.ViewHeight,
                 properties.WorkspaceWidth, properties.WorkspaceHeight, canvas);
  if (canvas == static_cast<KobuCanvas>(errCreateFailed)) return;
  Require(canvas != 0 && canvas <= 0x7FFFFFCD, "a canvas handle lies in the range of the result codes");
  if (TheHost->Canvases.size() < kMostCanvases)
    TheHost->Canvases.push_back(canvas);
  else
    Require(Kobu_CanvasKill(canvas) == 0, "a canvas just made could not be killed");
}

void SetProperties(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const bool nullRecord = in.Byte() >= 250;
  const TCanvasProperties properties = Properties(in);
  Kobu_CanvasSetProperties(canvas, nullRecord ? nullptr : &properties);
}

void ChangeControl(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const int32_t id = in.Int(-1, 130);
  const int32_t request = in.Int(-1, 3);
  // csText's value is a text pointer; every other request's a number.
  const intptr_t value = request == csText ? reinterpret_cast<intptr_t>(HostText(in)) : Small(in, 8);
  Kobu_ControlSetState(canvas, id, request, value);
}

void ChangeObject(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const int32_t index = in.Int(-1, 20);
  const int32_t request = in.Int(0, 6);
  intptr_t value;
  if (request == ocHint)
    value = reinterpret_cast<intptr_t>(HostText(in));
  else if (request == ocMove)
    value = static_cast<intptr_t>(static_cast<int32_t>(in.Le32()));
  else
    value = Small(in, 20);
  Kobu_ObjectChange(canvas, index, request, value);
}

// The floating text: a length the bytes behind the pointer cover, or, with at least 255
// bytes behind it, any length (only 255 are read).
void FloatingText(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const uint8_t kind = in.Byte();
  std::vector<uint8_t> bytes = in.Bytes(kind % 40);
  if (kind >= 200) bytes.resize(255 + kind % 8, 'x');
  if (bytes.empty()) bytes.push_back('y');
  std::vector<char>& owned = TheHost->RawTexts.emplace_back(bytes.begin(), bytes.end());
  int32_t length = static_cast<int32_t>(owned.size());
  if (kind >= 200) length = in.Flag() ? INT32_MAX : length;
  if (kind % 7 == 6) length = -static_cast<int32_t>(kind);
  const char* text = kind % 11 == 10 ? nullptr : owned.data();
  Kobu_DisplayFloatingText(canvas, text, length);
}

void PostInput(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const int32_t x = Small(in, 320), y = Small(in, 240);
  const int32_t shift = in.Byte() & 0x7F;
  switch (in.Byte() % 8) {
    case 0:
      KobuHeadless_PostMouseMove(canvas, x, y, shift);
      break;
    case 1:
      KobuHeadless_PostMouseDown(canvas, in.Int(-1, 3), shift, x, y);
      break;
    case 2:
      KobuHeadless_PostMouseUp(canvas, in.Int(-1, 3), shift, x, y);
      break;
    case 3:
      KobuHeadless_PostKeyUp(canvas, "DRVA\x1B\x0D "[in.Byte() % 7], shift);
      break;
    case 4:
      KobuHeadless_PostClose(canvas);
      break;
    case 5:
      KobuHeadless_Expose(canvas, x, y, Small(in, 320), Small(in, 240));
      break;
    case 6:
      KobuHeadless_SetForeground(canvas);
      break;
    default:
      KobuHeadless_SetCursorPos(x, y);
      break;
  }
  if (in.Flag()) KobuPlatform_ProcessMessages();
}

void ReadWindow(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  KobuWindowState state{};
  if (KobuHeadless_GetWindow(canvas, &state) != 0) return;
  const int64_t area = int64_t{state.Width} * state.Height;
  if (state.Width <= 0 || state.Height <= 0 || area > (int64_t{1} << 22)) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(area));
  Require(KobuHeadless_ReadPixels(canvas, pixels.data(), state.Width, state.Height) == 0,
          "the pixels of a live window could not be read");
}

// What the window shows, or nothing for a canvas without a window of a readable size.
std::vector<uint32_t> WindowPixels(KobuCanvas canvas) {
  KobuWindowState state{};
  if (KobuHeadless_GetWindow(canvas, &state) != 0) return {};
  const int64_t area = int64_t{state.Width} * state.Height;
  if (state.Width <= 0 || state.Height <= 0 || area > (int64_t{1} << 22)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(area));
  if (KobuHeadless_ReadPixels(canvas, pixels.data(), state.Width, state.Height) != 0) return {};
  return pixels;
}

// With KOBU_FUZZ_TRACE set: where the two pictures differ.
void TraceDifference(KobuCanvas canvas, const std::vector<uint32_t>& before,
                     const std::vector<uint32_t>& after) {
  KobuWindowState state{};
  if (std::getenv("KOBU_FUZZ_TRACE") == nullptr || KobuHeadless_GetWindow(canvas, &state) != 0) return;
  size_t differing = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (differing++ < 12) {
      std::fprintf(stderr, "(%d,%d) %06x then %06x; ", static_cast<int>(i % static_cast<size_t>(state.Width)),
                   static_cast<int>(i / static_cast<size_t>(state.Width)), before[i] & 0xFFFFFF,
                   after[i] & 0xFFFFFF);
    }
  }
  std::fprintf(stderr, "\n%zu pixels differ in a window of %d x %d\n", differing, state.Width, state.Height);
  if (const kobu::TVideoForm* form = kobu::FindCanvas(canvas)) {
    for (int32_t id = 1; id <= kobu::kControlCount; ++id) {
      const kobu::TControlRow& r = form->Controls.Rows[id];
      if (r.Id == 0) continue;
      std::fprintf(stderr,
                   "control %d: kind %d, bounds %d,%d,%d,%d, frame %d, parent %d, picture %d, frames %d, "
                   "state %d, over %d\n",
                   id, r.Info.Kind, r.Bounds.Left, r.Bounds.Top, r.Bounds.Right, r.Bounds.Bottom,
                   r.Info.Frame, r.Info.Parent, r.Image != nullptr, r.FrameCount, r.ButtonState,
                   r.PointerOver);
    }
  }
}

// A full redraw steps every animated button, and one at rest moves its strip back to the
// first frame, where frames of changes leave it on the frame it reached.
bool ButtonStripAwayFromFirstFrame(const kobu::TVideoForm& form) {
  for (int32_t id = 1; id <= kobu::kControlCount; ++id) {
    const kobu::TControlRow& row = form.Controls.Rows[id];
    if (row.Id == 0 || row.Info.Kind != ckAnimButton || !form.Controls.InUse(row.StripId)) continue;
    if (form.Controls.Rows[row.StripId].Info.Frame != 0) return true;
  }
  return false;
}

// Controls lie on top of the view, but frames of changes copy what changed in the view over
// them; only a full redraw or the control's own redraw puts them on top again.
bool ControlOverView(const kobu::TVideoForm& form) {
  const int64_t left = form.ViewOrigin.X, top = form.ViewOrigin.Y;
  const int64_t right = left + form.ViewSize.Width, bottom = top + form.ViewSize.Height;
  for (int32_t id = 1; id <= kobu::kControlCount; ++id) {
    const kobu::TControlRow& row = form.Controls.Rows[id];
    if (row.Id == 0 || row.Image == nullptr || row.Info.Kind == ckAnimButton) continue;
    const kobu::Rect& b = row.Bounds;
    if (b.Left < right && left < b.Right && b.Top < bottom && top < b.Bottom) return true;
  }
  return false;
}

// Frames of changes show what a full redraw shows. The canvas is made current and shown; once
// two frames in a row leave the window as it was, with no callback run between them, the full
// redraw asked for next must leave it so too. Left out: no loaded archive (a full redraw draws
// nothing of pictures not there), an archive switched since the canvas's last full redraw
// (another canvas's properties can do that: a full redraw reads every picture from the new
// atlas, frames of changes only what they redraw), the redraw outlines of Ctrl+Alt+D, which
// only frames of changes draw, and the two cases above.
void CompareWithFullRedraw(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  if (Kobu_CanvasSwitch(canvas) != 0 || Kobu_CanvasSetState(canvas, csShow) != 0) return;
  const auto comparable = [&] {
    const kobu::TVideoForm* form = kobu::FindCanvas(canvas);
    return form != nullptr && form->IsVisible() && form->ShowRedraws == 0 && kobu::ImageArchive &&
           kobu::ImageArchive->Loaded() && kobu::Engine().CurrentCanvas == canvas &&
           form->WholeWithArchive == kobu::ImageArchiveSerial && !ButtonStripAwayFromFirstFrame(*form) &&
           !ControlOverView(*form);
  };
  const uint64_t callbacks = TheHost->Callbacks;
  Kobu_Update();
  const std::vector<uint32_t> settled = WindowPixels(canvas);
  Kobu_Update();
  if (!comparable() || settled.empty() || WindowPixels(canvas) != settled) return;
  TCanvasProperties nothing{};
  if (Kobu_CanvasSetProperties(canvas, &nothing) != 0) return;
  Kobu_Update();
  if (!comparable() || TheHost->Callbacks != callbacks) return;
  const std::vector<uint32_t> redrawn = WindowPixels(canvas);
  if (std::getenv("KOBU_FUZZ_TRACE") != nullptr) std::fprintf(stderr, "compared with a full redraw\n");
  if (redrawn != settled) TraceDifference(canvas, settled, redrawn);
  Require(redrawn == settled, "a full redraw showed another window than the frames before it");
}

void Offsets(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  if (in.Flag()) {
    Kobu_WorkspaceSetOffset(canvas, Small(in, 640), Small(in, 480));
    return;
  }
  int32_t offset[2] = {0, 0};
  Kobu_WorkspaceGetOffset(canvas, in.Flag() ? nullptr : offset);
}

void KillCanvas(ByteReader& in) {
  Kobu_CanvasKill(PickCanvas(in));
}

void SetState(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  Kobu_CanvasSetState(canvas, in.Int(-1, 4));
}

void Switch(ByteReader& in) {
  Kobu_CanvasSwitch(PickCanvas(in));
}

void CreateControl(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const TControlInfo info = ControlRecord(in);
  Kobu_ControlCreate(canvas, in.Byte() >= 250 ? nullptr : &info);
}

void KillControl(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  Kobu_ControlKill(canvas, in.Int(-1, 130));
}

void CreateObject(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  const TObjectInfo info = ObjectRecord(in);
  Kobu_ObjectCreate(canvas, in.Byte() >= 250 ? nullptr : &info);
}

void KillObject(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  Kobu_ObjectKill(canvas, in.Int(-1, 20));
}

// The one write into a host record: a count above 256 comes back as 256.
void CreatePopup(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  TPopupInfo info = PopupRecord(in);
  const int32_t count = info.Count;
  Kobu_PopupCreate(canvas, in.Byte() >= 250 ? nullptr : &info);
  Require(info.Count == count || (count > 256 && info.Count == 256),
          "a popup record came back with another count");
}

void KillPopup(ByteReader& in) {
  const KobuCanvas canvas = PickCanvas(in);
  Kobu_PopupKill(canvas, in.Int(-1, 10));
}

void Update(ByteReader&) {
  Kobu_Update();
}

void ProcessMessages(ByteReader&) {
  KobuPlatform_ProcessMessages();
}

// Time passes: hints expire, text lines move on, the frame-rate line comes.
void PassTime(ByteReader& in) {
  TheHost->Tick += in.Le16() * 8u;
  KobuHeadless_SetClock(TheHost->Tick, in.Int(0, 86399));
  if (in.Flag()) Kobu_Initialize();
}

// By operation code; the order is part of the seed corpus's format.
using Operation = void (*)(ByteReader&);
constexpr Operation kOperations[] = {CreateCanvas,  KillCanvas,   SetProperties,
                                     SetState,      Switch,       CreateControl,
                                     ChangeControl, KillControl,  FloatingText,
                                     CreateObject,  ChangeObject, KillObject,
                                     CreatePopup,   KillPopup,    Offsets,
                                     Update,        PostInput,    ProcessMessages,
                                     ReadWindow,    PassTime,     CompareWithFullRedraw};
constexpr size_t kOperationCount = std::size(kOperations);

void RunOperation(ByteReader& in, uint8_t code) {
  kOperations[code % kOperationCount](in);
}

// KOBU_FUZZ_TRACE=1 in the environment prints each operation and what the canvases hold
// after it, to follow a reproducer.
void Trace(int done, uint8_t code) {
  static const bool on = std::getenv("KOBU_FUZZ_TRACE") != nullptr;
  if (!on) return;
  std::fprintf(stderr, "op %d: code %d;", done, static_cast<int>(code % kOperationCount));
  for (KobuCanvas canvas : TheHost->Canvases) {
    const kobu::TVideoForm* form = kobu::FindCanvas(canvas);
    if (form == nullptr) {
      std::fprintf(stderr, " [dead]");
      continue;
    }
    int32_t controls = 0, popups = 0;
    for (int32_t id = 1; id <= kobu::kControlCount; ++id) controls += form->Controls.InUse(id);
    for (int32_t p = 1; p <= kobu::kPopupCount; ++p) popups += form->Popups.Rows[p].InUse();
    std::fprintf(stderr, " [%08x %s objects %d controls %d popups %d text %d]", canvas,
                 form->IsVisible() ? "shown" : "hidden", form->Objects.HighestObject, controls, popups,
                 form->Text.TextCount);
  }
  std::fprintf(stderr, "\n");
}

void StartEngineOnce() {
  static const bool started = [] {
    Require(KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS) == 0, "the headless backend did not start");
    ScriptArchives();
    return true;
  }();
  (void)started;
}

// Every script starts from the same engine: its own archive open, the clock frozen, any
// display mode accepted, no current canvas.
void ResetEngine(Host& host) {
  kobu::ImageArchive.reset();
  kobu::SwitchImageArchive(ScriptArchives().First);
  KobuHeadless_SetClock(host.Tick, 0);
  KobuHeadless_SetDisplayModes(nullptr, -1);
  Kobu_Initialize();
}

void FinishScript(Host& host) {
  for (KobuCanvas canvas : host.Canvases) Kobu_CanvasKill(canvas);
  char boxes[512];
  while (KobuHeadless_TakeMessageBoxes(boxes, sizeof boxes) > 0) {
  }
  KobuPlatform_DeleteFont(host.Font);
  Kobu_Initialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartEngineOnce();
  Host host;
  TheHost = &host;
  ResetEngine(host);
  host.Font = KobuPlatform_CreateFont("Sans", -11, 0);
  ByteReader in(std::span<const uint8_t>(data, size));
  for (int done = 0; done < kMostOperations && !in.Empty(); ++done) {
    const uint8_t code = in.Byte();
    RunOperation(in, code);
    Trace(done, code);
    CheckAll();
  }
  FinishScript(host);
  TheHost = nullptr;
  return 0;
}
