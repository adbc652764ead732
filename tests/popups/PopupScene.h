// A canvas with a plain workspace for popup tests, the host's side of popup callbacks, and
// a model of what a popup looks like on the screen.
//
// Popup texts are runs of 'I': the extent of a run of k is k glyph advances by one font
// cell. Both are read once from the ink of a calibration popup (two disabled rows "II"):
// the advance is the distance between the two glyphs, the cell the distance between the
// two rows. Everything else a test expects follows from the popup's layout rules.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/CanvasFixture.h"

namespace kobu::popuptest {

constexpr int32_t kWindowWidth = 240;
constexpr int32_t kWindowHeight = 180;
constexpr int32_t kViewLeft = 20;
constexpr int32_t kViewTop = 10;
constexpr int32_t kViewWidth = 200;
constexpr int32_t kViewHeight = 160;
constexpr int32_t kWorkspaceWidth = 600;
constexpr int32_t kWorkspaceHeight = 300;
constexpr int32_t kPopupCountForTests = 8;  // rows of a canvas's popup table

// Colours as the window shows them (red in the low byte).
constexpr uint32_t kFrameColour = 0x00603010;
constexpr uint32_t kBackColour = 0x00305020;
constexpr uint32_t kLight = 0x00E0E0E0;        // RGB(224, 224, 224)
constexpr uint32_t kDark = 0x00606060;         // RGB(96, 96, 96)
constexpr uint32_t kDisabled = 0x00A0A0A0;     // RGB(160, 160, 160)
constexpr uint32_t kMarkerLight = 0x00FFD0D0;  // RGB(208, 208, 255)
constexpr uint32_t kMarkerDark = 0x00500000;   // RGB(0, 0, 80)

// ---- the host's side of popup callbacks ----------------------------------------------------

struct PopupCall {
  KobuCanvas Canvas = 0;
  int32_t Popup = 0, Item = 0, X = 0, Y = 0, Buttons = 0, Check = 0, UserData = 0;
  bool IsNotice() const { return Item == 0 && X == 0 && Y == 0 && Buttons == 0 && Check == 0; }
};

struct PointerCall {
  int32_t X = 0, Y = 0, Flags = 0, Object = 0;
};

// Everything the host was told, in order: "popup p item i" / "notice p" / "pointer o".
struct HostLog {
  std::vector<PopupCall> Popups;
  std::vector<PointerCall> Pointers;
  std::vector<std::string> Events;
  // What a choice returns; the hook may act on the canvas first.
  std::function<int32_t(const PopupCall&)> OnChoice;
  std::function<void(const PopupCall&)> OnNotice;
};

inline HostLog& Log() {
  static HostLog log;
  return log;
}

inline int32_t KOBU_CALL RecordPopupCall(KobuCanvas canvas, int32_t popup, int32_t item, int32_t x, int32_t y,
                                         int32_t buttons, int32_t check, int32_t userData) {
  const PopupCall call{canvas, popup, item, x, y, buttons, check, userData};
  Log().Popups.push_back(call);
  if (call.IsNotice()) {
    Log().Events.push_back("notice " + std::to_string(popup));
    if (Log().OnNotice) Log().OnNotice(call);
    return 0;
  }
  Log().Events.push_back("popup " + std::to_string(popup) + " item " + std::to_string(item));
  return Log().OnChoice ? Log().OnChoice(call) : 0;
}

inline void KOBU_CALL RecordPointer(KobuCanvas, int32_t x, int32_t y, int32_t flags, int32_t object, void*) {
  Log().Pointers.push_back({x, y, flags, object});
  Log().Events.push_back("pointer " + std::to_string(object));
}

// ---- popup descriptions ----------------------------------------------------------------------

enum ItemKind { Plain, Checked, Separator, Disabled };

struct ItemSpec {
  int32_t Id = 0;
  int32_t Length = 1;  // the text is this many 'I'
  ItemKind Kind = Plain;
  const char* Text = nullptr;  // instead: a text of 'I' and blanks
};

inline std::string TextOf(const ItemSpec& spec) {
  return spec.Text != nullptr ? std::string(spec.Text) : std::string(static_cast<size_t>(spec.Length), 'I');
}

// A host's popup record with the arrays it points to.
struct MenuRecord {
  std::vector<std::string> Texts;
  std::vector<TPopupItem> Items;
  TPopupInfo Info{};

  MenuRecord(int32_t x, int32_t y, const std::vector<ItemSpec>& specs, int32_t userData = 0,
             TPopupProc callback = RecordPopupCall) {
    Texts.reserve(specs.size());
    for (const ItemSpec& spec : specs) Texts.push_back(TextOf(spec));
    for (size_t i = 0; i < specs.size(); ++i) {
      TPopupItem item{};
      item.Id = specs[i].Id;
      item.Text = Texts[i].c_str();
      item.Present = 1;
      item.Separator = specs[i].Kind == Separator;
      item.Checked = specs[i].Kind == Checked;
      item.Disabled = specs[i].Kind == Disabled;
      Items.push_back(item);
    }
    Info = TPopupInfo{x, y, Items.data(), static_cast<int32_t>(Items.size()), callback, userData};
  }
};

// ---- font metrics ------------------------------------------------------------------------------

struct FontMetrics {
  int32_t Advance = 0;       // of 'I'
  int32_t BlankAdvance = 0;  // of ' '
  int32_t Cell = 0;          // ascent + descent
  int32_t Width(const ItemSpec& spec) const {
    int32_t width = 0;
    for (char c : TextOf(spec)) width += c == ' ' ? BlankAdvance : Advance;
    return width;
  }
};

// Sorted distinct coordinates of the pixels of colour in rows top..bottom - 1.
inline std::vector<int32_t> InkCoordinates(const WindowPixels& pixels, uint32_t colour, bool columns,
                                           int32_t top = 0, int32_t bottom = -1) {
  std::set<int32_t> found;
  if (bottom < 0) bottom = pixels.Height;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = 0; x < pixels.Width; ++x) {
      if (pixels.At(x, y) == colour) found.insert(columns ? x : y);
    }
  }
  return {found.begin(), found.end()};
}

// Starts of the runs of consecutive values.
inline std::vector<int32_t> RunStarts(const std::vector<int32_t>& values) {
  std::vector<int32_t> starts;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || values[i] != values[i - 1] + 1) starts.push_back(values[i]);
  }
  return starts;
}

// ---- the model of a popup on the screen -------------------------------------------------------

// Where a popup's picture stands in the window and what it holds.
struct PopupView {
  int32_t Left = 0;  // window position of the picture's top-left pixel
  int32_t Top = 0;
  std::vector<ItemSpec> Items;
  uint32_t LightColour = kLight;
  uint32_t DarkColour = kDark;
  uint32_t DisabledColour = kDisabled;
};

class PopupModel {
 public:
  PopupModel(const PopupView& view, const FontMetrics& font) : view_(view), font_(font) {
    int32_t widest = 0;
    for (const ItemSpec& item : view.Items) widest = std::max(widest, font.Width(item));
    width_ = widest + 17;
    height_ = static_cast<int32_t>(view.Items.size()) * font.Cell + 4;
  }
  int32_t FrameWidth() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t RowTop(int32_t i) const { return view_.Top + (i - 1) * font_.Cell + 2; }  // window y

  // The pixels of colour in item i's row, relative to the row's top-left corner.
  std::set<std::pair<int32_t, int32_t>> InkOf(const WindowPixels& pixels, int32_t i, uint32_t colour) const {
    std::set<std::pair<int32_t, int32_t>> ink;
    for (int32_t y = RowTop(i); y < RowTop(i) + font_.Cell; ++y)
      for (int32_t x = view_.Left + 1; x < view_.Left + width_ - 2; ++x)
        if (pixels.At(x, y) == colour) ink.insert({x - view_.Left, y - RowTop(i)});
    return ink;
  }

  // Pixels of colour in the text cell of item i.
  int32_t InkIn(const WindowPixels& pixels, int32_t i, uint32_t colour) const {
    int32_t count = 0;
    for (int32_t y = RowTop(i); y < RowTop(i) + font_.Cell; ++y)
      for (int32_t x = view_.Left + 10; x < view_.Left + 10 + font_.Width(view_.Items[i - 1]); ++x)
        count += pixels.At(x, y) == colour ? 1 : 0;
    return count;
  }

  // Compares the window's pixels over the popup (and one pixel around it) with frame k.
  ::testing::AssertionResult Shows(const WindowPixels& pixels, int32_t k,
                                   uint32_t behind = kBackColour) const {
    std::map<int64_t, std::set<uint32_t>> allowed;
    Expect(k, behind, allowed);
    std::ostringstream faults;
    int32_t count = 0;
    for (int32_t y = view_.Top - 1; y <= view_.Top + height_; ++y) {
      for (int32_t x = view_.Left - 1; x <= view_.Left + width_; ++x) {
        if (x < 0 || y < 0 || x >= pixels.Width || y >= pixels.Height) continue;
        const auto it = allowed.find(Key(x, y));
        if (it == allowed.end() || it->second.count(pixels.At(x, y)) != 0) continue;
        if (++count <= 8) faults << " (" << x << "," << y << ")=" << std::hex << pixels.At(x, y) << std::dec;
      }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ from frame " << k << ":" << faults.str();
  }

 private:
  using Allowed = std::map<int64_t, std::set<uint32_t>>;
  static int64_t Key(int32_t x, int32_t y) { return (int64_t{y} << 32) | static_cast<uint32_t>(x); }
  void Set(Allowed& a, int32_t px, int32_t py, std::set<uint32_t> colours) const {
    a[Key(view_.Left + px, view_.Top + py)] = std::move(colours);
  }
  void Clear(Allowed& a, int32_t px, int32_t py) const { a.erase(Key(view_.Left + px, view_.Top + py)); }

  void Expect(int32_t k, uint32_t behind, Allowed& a) const {
    // Around the popup, its last column and its cut corners: what lies behind.
    for (int32_t py = -1; py <= height_; ++py)
      for (int32_t px = -1; px <= width_; ++px) Set(a, px, py, {behind});
    Panel(a);
    for (int32_t i = 1; i <= static_cast<int32_t>(view_.Items.size()); ++i) Item(a, i, i == k);
  }

  void Panel(Allowed& a) const {
    const int32_t right = width_ - 2;  // the outline's right column
    for (int32_t py = 0; py < height_; ++py)
      for (int32_t px = 0; px <= right; ++px) {
        const bool edge = px == 0 || px == right || py == 0 || py == height_ - 1;
        Set(a, px, py, {edge ? view_.DarkColour : view_.LightColour});
      }
    // The rounded corners are the drawing layer's business, but the corner pixels are cut.
    constexpr int32_t kCorner = 5;
    for (int32_t dy = 0; dy < kCorner; ++dy)
      for (int32_t dx = 0; dx < kCorner; ++dx) {
        Clear(a, dx, dy);
        Clear(a, right - dx, dy);
        Clear(a, dx, height_ - 1 - dy);
        Clear(a, right - dx, height_ - 1 - dy);
      }
    for (const auto& [px, py] : {std::pair{0, 0}, {right, 0}, {0, height_ - 1}, {right, height_ - 1}})
      Set(a, px, py, {kBackColour});
  }

  void Item(Allowed& a, int32_t i, bool highlighted) const {
    const ItemSpec& item = view_.Items[i - 1];
    const int32_t h = font_.Cell;
    const int32_t t = (i - 1) * h + 2;
    const uint32_t face = highlighted ? view_.DarkColour : view_.LightColour;
    if (highlighted)
      for (int32_t py = t; py < t + h; ++py)
        for (int32_t px = 0; px <= width_ - 2; ++px) Set(a, px, py, {view_.DarkColour});
    if (item.Kind == Separator) {
      for (int32_t px = 0; px <= width_ - 2; ++px) Set(a, px, (i - 1) * h + 1 + h / 2, {view_.DarkColour});
      return;
    }
    const uint32_t ink =
        highlighted ? view_.LightColour : (item.Kind == Disabled ? view_.DisabledColour : view_.DarkColour);
    for (int32_t py = t; py < t + h; ++py)
      for (int32_t px = 10; px < 10 + font_.Width(item); ++px) Set(a, px, py, {face, ink});
    if (item.Kind == Checked) CheckMark(a, i, highlighted ? view_.LightColour : view_.DarkColour, face);
  }

  // The two strokes of a check mark: their ends exactly, the pixels between either colour.
  void CheckMark(Allowed& a, int32_t i, uint32_t mark, uint32_t face) const {
    const int32_t h = font_.Cell;
    const int32_t t = (i - 1) * h + 2;
    for (int32_t py = t; py <= i * h; ++py)
      for (int32_t px = 3; px <= 8; ++px) Set(a, px, py, {face, mark});
    Set(a, 3, t + h / 2, {mark});
    Set(a, 5, i * h, {mark});
    Set(a, 8, t + 1, {mark});
  }

  PopupView view_;
  FontMetrics font_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// ---- the canvas ----------------------------------------------------------------------------

class PopupScene : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessEngine();
    Log() = HostLog{};
    TestArchive archive("popups");
    archive.AddSolid("FRAME", kWindowWidth, kWindowHeight, kFrameColour)
        .AddSolid("BACK", kWorkspaceWidth, kWorkspaceHeight, kBackColour)
        .AddSolid("OBJ", 30, 20, 0x000000FF);
    archive.Write();
    TCanvasProperties record = CanvasRecord(archive.BasePath(), "FRAME", "BACK", kWindowWidth, kWindowHeight,
                                            kViewLeft, kViewTop, kViewWidth, kViewHeight);
    record.Flags |= cpWorkspaceSize | cpCallbacks;
    record.WorkspaceWidth = kWorkspaceWidth;
    record.WorkspaceHeight = kWorkspaceHeight;
    record.OnPointer = RecordPointer;
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
    Frames();
    Font();  // measured while nothing else is shown
  }
  void TearDown() override {
    Log() = HostLog{};
    KillAllCanvases();
  }

  // Messages, then two frames: the second shows what the tracking of the first chose.
  void Frames() {
    KobuPlatform_ProcessMessages();
    Kobu_Update();
    Kobu_Update();
    KobuPlatform_ProcessMessages();
  }
  void PointAt(int32_t x, int32_t y) {
    KobuHeadless_PostMouseMove(canvas_, x, y, 0);
    Frames();
  }
  // A move to (x, y) and a press there, without a frame between.
  void PressAt(int32_t x, int32_t y, int32_t button = 0) {
    KobuHeadless_PostMouseMove(canvas_, x, y, 0);
    KobuHeadless_PostMouseDown(canvas_, button, button == 0 ? 8 : 16, x, y);
    KobuHeadless_PostMouseUp(canvas_, button, 0, x, y);
    KobuPlatform_ProcessMessages();
  }
  int32_t Open(MenuRecord& menu) { return Kobu_PopupCreate(canvas_, &menu.Info); }
  int32_t Cursor() {
    KobuWindowState state{};
    KobuHeadless_GetWindow(canvas_, &state);
    return state.Cursor;
  }

  // The window position of the picture of a menu opened at view (x, y).
  static PopupView MenuAt(int32_t x, int32_t y, std::vector<ItemSpec> items) {
    PopupView view;
    view.Left = kViewLeft + x + 1;
    view.Top = kViewTop + y + 1;
    view.Items = std::move(items);
    return view;
  }

  const FontMetrics& Font() {
    static FontMetrics metrics = Calibrate();
    return metrics;
  }

  KobuCanvas canvas_ = 0;

 private:
  FontMetrics Calibrate() {
    MenuRecord probe(10, 10, {{1, 2, Disabled}, {2, 0, Disabled, "I I"}});
    const int32_t p = Open(probe);
    Frames();
    const WindowPixels pixels = ReadWindow(canvas_);
    const std::vector<int32_t> bands = RunStarts(InkCoordinates(pixels, kDisabled, false));
    Kobu_PopupKill(canvas_, p);
    Frames();
    Log() = HostLog{};
    FontMetrics metrics;
    if (bands.size() != 2) {
      ADD_FAILURE() << "no two rows of ink in the calibration popup";
      return metrics;
    }
    // The two rows' ink lies one cell apart; in each, two glyphs whose starts are apart by
    // one advance of 'I', and by one of 'I' and one of ' '.
    metrics.Cell = bands[1] - bands[0];
    const auto starts = [&](int32_t band) {
      return RunStarts(InkCoordinates(pixels, kDisabled, true, band, band + metrics.Cell));
    };
    const std::vector<int32_t> first = starts(bands[0]);
    const std::vector<int32_t> second = starts(bands[1]);
    if (first.size() == 2) metrics.Advance = first[1] - first[0];
    if (second.size() == 2) metrics.BlankAdvance = second[1] - second[0] - metrics.Advance;
    EXPECT_GT(metrics.Advance, 0) << "no two glyphs found in the calibration popup";
    EXPECT_GT(metrics.BlankAdvance, 0) << "no blank found in the calibration popup";
    return metrics;
  }
};

}  // namespace kobu::popuptest
