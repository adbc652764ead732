// The demo's pictures, drawn in code: the frame around the view, the grass tile, the figures'
// strips, the button, the toggle and the icons.
#pragma once

#include <string>
#include <vector>

#include "Picture.h"

namespace kobu {

struct NamedPicture {
  std::string Id;  // upper case, as the archive stores it
  Picture Art;
};

std::vector<NamedPicture> DrawArtwork();

}  // namespace kobu
