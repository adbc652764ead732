// Colours at the interface carry red in the low byte (0x00BBGGRR); pixels in bitmaps are
// x8r8g8b8 (0x00RRGGBB). Values with the high bit set name system colours. This is the one
// place where the two are converted.
#pragma once

#include <cstdint>

namespace kobu {

using Pixel = uint32_t;  // x8r8g8b8; the top byte is always 0

constexpr Pixel MakePixel(uint8_t red, uint8_t green, uint8_t blue) {
  return (Pixel(red) << 16) | (Pixel(green) << 8) | Pixel(blue);
}

constexpr Pixel kBlack = 0x000000;
constexpr Pixel kWhite = 0xFFFFFF;

// System colours: clWindow white, clWindowText black, clBtnFace (240, 240, 240); any other
// system colour maps to clBtnFace.
constexpr Pixel ColourToPixel(uint32_t colour) {
  if (colour & 0x80000000u) {
    switch (colour & 0xFF) {
      case 0x05: return kWhite;
      case 0x08: return kBlack;
      default: return MakePixel(240, 240, 240);
    }
  }
  return MakePixel(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

constexpr uint32_t PixelToColour(Pixel pixel) {
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

}  // namespace kobu
