// The popups of one canvas: menus the host opens, and the hints and markers of objects.
// A popup is drawn once into a picture of one frame per state and shown as a scene object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagestore/bkbitmap2.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu {

constexpr int32_t kPopupCount = 8;
constexpr int32_t kMaxPopupItems = 256;

struct PopupItem {
  int32_t Id = 0;
  std::string Text;
  uint8_t Separator = 0;
  uint8_t Present = 0;
  uint8_t Checked = 0;
  uint8_t Disabled = 0;
};

struct TPopupRow {
  int32_t X = 0;  // view coordinates
  int32_t Y = 0;
  int32_t Width = 0;   // one frame
  int32_t Height = 0;
  std::vector<PopupItem> Items;  // in use exactly when not empty
  int32_t Count = 0;
  int32_t RowHeight = 1;  // the row height the picture was drawn with, at least 1
  std::unique_ptr<TBitmap2Private> Picture;
  int32_t ObjectIndex = 0;
  int32_t HintOwner = 0;
  int32_t MarkerOwner = 0;
  TPopupProc Callback = nullptr;
  int32_t UserData = 0;
  bool Closing = false;  // its closing notice is running
  uint64_t Serial = 0;   // which popup holds the row, so a callback's changes can be told apart

  bool InUse() const { return !Items.empty(); }
  bool IsMenu() const { return HintOwner == 0 && MarkerOwner == 0; }
};

struct PopupTable {
  int32_t PopupCount = 0;
  std::array<TPopupRow, kPopupCount + 1> Rows;  // Rows[0] is never used
  uint64_t NextSerial = 1;
  bool ItemCursorShown = false;  // the tracking switched the window cursor to ItemCursor
  int16_t CursorBeforeItem = 0;  // and this is the cursor it put back afterwards
};

}  // namespace kobu
