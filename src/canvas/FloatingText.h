// The floating text of one canvas: a queue of at most five lines shown one at a time in a
// box of the view, through a scene object on layer 12 whose private picture is repainted when
// the shown line changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kobuvideo/kobuvideo.h"
#include "platform/Geometry.h"

namespace kobu {

constexpr int32_t kMaxTextLines = 5;
constexpr int32_t kMaxTextLength = 255;

struct FloatingText {
  TTextBox TextBox{};
  int32_t TextCount = 0;
  uint32_t TextStart = 0;
  std::array<std::string, kMaxTextLines + 1> TextLines;  // places 1..5; [0] unused
  Size TextPictureSize;
  int32_t TextObject = 0;
};

}  // namespace kobu
