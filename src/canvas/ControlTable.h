// The controls of one canvas: 128 rows in window coordinates, drawn over the frame picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imagestore/bkbitmap2.h"
#include "kobuvideo/kobuvideo.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace kobu {

constexpr int32_t kControlCount = 128;

// The row's copy of a TControlInfo. No pointer into host memory is kept: the image id is
// looked up during the create, and a label's text is the row's own.
struct ControlInfo {
  int32_t Kind = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Frame = 0;
  int32_t UserData = 0;
  int32_t Parent = 0;
  std::string Text;                    // ckTextLabel
  TControlHandler Handler = nullptr;   // ckHotArea (the engine's own for a button's hot area)
  int32_t HoverFrames = 0;             // ckAnimButton
  uint32_t FontHandle = 0;             // ckTextLabel
  TButtonClickProc OnClick = nullptr;  // ckAnimButton
  uint32_t TextColour = 0;             // ckTextLabel
  bool EngineHandler = false;          // the hot area of a button: ButtonAreaHandler, not Handler
};

struct TControlRow {
  int32_t Id = 0;  // 0: free
  uint8_t Dirty = 0;
  std::unique_ptr<TBitmap2> Image;
  Rect Bounds;
  ControlInfo Info;
  uint8_t PointerOver = 0;
  int32_t FrameCount = 0;
  int32_t FrameWidth = 0;
  int32_t HotAreaId = 0;  // a result code when the hot area could not be made
  int32_t StripId = 0;    // a result code when the strip could not be made
  int32_t ButtonState = bsIdle;
  bool ClickPending = false;      // a press was seen; the next step back calls OnClick once
  std::optional<Font> LabelFont;  // the font a label was drawn in, so csText can draw it again
  uint64_t Serial = 0;            // which control holds the row, so a callback's changes show
};

struct ControlTable {
  int32_t HighestControl = 0;
  std::array<TControlRow, kControlCount + 1> Rows;  // Rows[0] is never used
  std::optional<Font> ScratchFont;                  // the font the last label that named one gave the scratch
  uint64_t NextSerial = 1;

  bool InUse(int32_t id) const { return id >= 1 && id <= kControlCount && Rows[id].Id != 0; }
};

}  // namespace kobu
