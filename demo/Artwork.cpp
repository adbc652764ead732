// The demo's artwork. Sprites are painted on the key colour and outlined, and every frame keeps
// the key colour in its bottom-left pixel, so the engine draws them with a clean edge.
#include "Artwork.h"

#include <cmath>

#include "Layout.h"

namespace kobu {

namespace layout {

// Paints the demo's pictures in code and supplies the two octagons that outline the view and the
// window. DrawArtwork calls one painter per picture and returns the results in a fixed order. The
// sprite painters start from a canvas of the key colour, draw from back to front, add an outline
// where they use one, and restore the key corner last, since earlier steps may paint over it.
// Figures are drawn facing right and mirrored for the left, and JoinStrip sets the frames side by
// side. Random-looking texture comes from Noise with fixed seeds, so it is the same on every run.
std::vector<PointF> ViewPolygon() {
  const double l = kView.X, t = kView.Y, r = kView.X + kView.Width, b = kView.Y + kView.Height;
  const double c = kViewCut;
  return {{l + c, t}, {r - c, t}, {r, t + c}, {r, b - c}, {r - c, b}, {l + c, b}, {l, b - c}, {l, t + c}};
}

// Runs through its corners in the same order as ViewPolygon, but from the window's origin: with a
// cut of 10 the top edge goes from x = 10 to x = 630.
std::vector<PointF> ShapePolygon() {
  const double w = kWindowWidth, h = kWindowHeight, c = kShapeCut;
  return {{c, 0}, {w - c, 0}, {w, c}, {w, h - c}, {w - c, h}, {c, h}, {0, h - c}, {0, c}};
}

}  // namespace layout

namespace {

constexpr uint32_t kInk = Rgb(24, 22, 28);

// Right and bottom are exclusive. Pixels outside the rounded corners are left untouched, so on a
// fresh sprite they keep the key colour.
void RoundedRect(Picture& picture, int left, int top, int right, int bottom, int radius, uint32_t colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // dx is 0 in the middle and counts 1 to radius towards either side. For left 0, right 48 and
      // radius 10, x = 9 and x = 38 both give 1, and x = 0 and x = 47 both give 10; the extra - 1
      // on the right keeps the halves symmetric.
      const int dx =
          x < left + radius ? left + radius - x : (x >= right - radius ? x - (right - radius - 1) : 0);
      const int dy =
          y < top + radius ? top + radius - y : (y >= bottom - radius ? y - (bottom - radius - 1) : 0);
      // Away from the corners dx or dy is 0, so the test passes there. With radius 10, the offset
      // (10, 0) is painted and (10, 1) is not, as 101 exceeds 100.
      if (dx * dx + dy * dy <= radius * radius) picture.Set(x, y, colour);
    }
  }
}

// Bevelled panel: a light edge at the top left and a dark one at the bottom right, or the other
// way round for a recessed one.
void Panel(Picture& picture, int left, int top, int right, int bottom, uint32_t face, bool raised) {
  const uint32_t light = Shade(face, 160), dark = Shade(face, 55);
  // Three overlapping fills make the edges. This one survives only in the last row and column, the
  // next only in the first row and column, and the face covers the rest, so the order matters.
  picture.FillRect(left, top, right, bottom, raised ? dark : light);
  picture.FillRect(left, top, right - 1, bottom - 1, raised ? light : dark);
  picture.FillRect(left + 1, top + 1, right - 1, bottom - 1, face);
}

// Call this after all other drawing on a frame, Outline included.
void KeepKeyCorner(Picture& frame) {
  frame.Set(0, frame.Height() - 1, kKeyColour);
}

Picture DrawFrame() {
  Picture frame(layout::kWindowWidth, layout::kWindowHeight, layout::kFrameColour);
  for (int y = 0; y < frame.Height(); ++y) {
    // Brightness falls from 125 percent in the top row to 81 percent in the bottom one, where 479
    // * 45 / 480 gives 44.
    const uint32_t row = Shade(layout::kFrameColour, 125 - y * 45 / frame.Height());
    // The grain varies each pixel between 96 and 104 percent of its row's colour.
    for (int x = 0; x < frame.Width(); ++x) frame.Set(x, y, Shade(row, 96 + Noise(x, y, 7) % 9));
  }
  const std::vector<PointF> view = layout::ViewPolygon();
  const Box& v = layout::kView;
  // The rim follows the octagon just outside it: two light pixels, then two dark ones.
  for (int y = v.Y - 5; y < v.Y + v.Height + 5; ++y) {
    // The box is 5 pixels larger on each side than the view, enough to hold the 4-pixel rim.
    for (int x = v.X - 5; x < v.X + v.Width + 5; ++x) {
      if (InsidePolygon(view, x + 0.5, y + 0.5)) {
        frame.Set(x, y, Rgb(8, 10, 14));
        continue;
      }
      // Finds the smallest straight step, up to 4 pixels, that lands inside the octagon. Beside
      // the left edge at 16, x = 14 gets in with d = 2 and is light, x = 13 needs d = 3 and is
      // dark, and x = 11 is out of reach and keeps the frame's colour.
      for (int d = 1; d <= 4; ++d) {
        const bool near =
            InsidePolygon(view, x + 0.5 + d, y + 0.5) || InsidePolygon(view, x + 0.5 - d, y + 0.5) ||
            InsidePolygon(view, x + 0.5, y + 0.5 + d) || InsidePolygon(view, x + 0.5, y + 0.5 - d);
        if (near) {
          frame.Set(x, y, d <= 2 ? layout::kRimLight : layout::kRimDark);
          break;
        }
      }
    }
  }
  Panel(frame, 12, 412, 628, 474, layout::kBarColour, false);
  Panel(frame, 12, 8, 628, 34, layout::kBarColour, false);
  for (int i = 0; i < 2; ++i) {  // bolts in the bar's ends
    const int x = i == 0 ? 618 : 600;
    frame.FillEllipse(x, 443, 4, 4, Shade(layout::kRimDark, 80));
    frame.FillEllipse(x - 1, 442, 2, 2, layout::kRimLight);
  }
  return frame;
}

Picture DrawGrass() {
  const int size = layout::kTileSize;
  Picture tile(size, size, Rgb(84, 140, 60));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int patch = Noise(x / 16, y / 16, 3) % 3;  // soft patches, 4 per side so the tile repeats
      const uint32_t base =
          patch == 0 ? Rgb(82, 138, 58) : (patch == 1 ? Rgb(86, 143, 61) : Rgb(91, 147, 64));
      // Speckles each pixel between 90 and 109 percent of its patch colour.
      tile.Set(x, y, Shade(base, 90 + Noise(x, y, 11) % 20));
    }
  }
  for (int i = 0; i < 40; ++i) {  // blades
    const int x = Noise(i, 1, 5) % size, y = Noise(i, 2, 5) % size;
    // A blade that starts in row 63 goes on in rows 0 and 1, so it looks whole where tiles are
    // stacked.
    for (int k = 0; k < 3; ++k) tile.Set(x, (y + k) % size, Rgb(52, 100, 40));
  }
  return tile;
}

// Base colours only; DrawWalkerFrame derives the shades for the arms and the far leg from them.
struct Clothes {
  uint32_t Shirt, Trousers, Hair;
};

// Phase must be 0 to 3, as it indexes the swing table. The parts are painted from the far side to
// the near side, so each one covers what lies behind it.
Picture DrawWalkerFrame(int phase, const Clothes& clothes) {
  Picture frame(layout::kWalkerWidth, layout::kWalkerHeight, kKeyColour);
  // Phases 0 and 2 are opposite strides. Phases 1 and 3 are the same upright pose with the legs
  // together.
  const int swing[] = {4, 0, -4, 0};
  const double s = swing[phase];
  // y grows downwards, so -1 lifts the body by a pixel in the upright phases while the shoes stay
  // on the ground.
  const double bob = (phase % 2 == 1) ? -1 : 0;
  const double hipY = 20 + bob;
  const uint32_t skin = Rgb(238, 196, 160);
  frame.Line(12, 12 + bob, 12 + s * 0.8, 19 + bob, 2.2, Shade(clothes.Shirt, 70));  // far arm
  frame.Line(12, hipY, 12 - s, 29, 3, Shade(clothes.Trousers, 75));                 // far leg
  frame.FillRect(static_cast<int>(11 - s), 29, static_cast<int>(15 - s), 31, kInk);
  frame.Line(12, hipY, 12 + s, 29, 3, clothes.Trousers);  // near leg
  // In phase 0 the near shoe covers x = 15 to 18 and the far one x = 7 to 10. Both end in row 30,
  // which leaves row 31, the last, for the outline.
  frame.FillRect(static_cast<int>(11 + s), 29, static_cast<int>(15 + s), 31, kInk);
  frame.FillRect(8, static_cast<int>(10 + bob), 17, static_cast<int>(21 + bob), clothes.Shirt);
  // The arm swings against the leg on its own side: in phase 0 the near hand is at x = 8.8 while
  // the near foot is at 16.
  frame.Line(12, 12 + bob, 12 - s * 0.8, 19 + bob, 2.2, Shade(clothes.Shirt, 120));  // near arm
  frame.FillEllipse(12.5, 5.5 + bob, 4.5, 4.5, skin);
  frame.FillRect(8, static_cast<int>(1 + bob), 17, static_cast<int>(4 + bob), clothes.Hair);
  frame.Set(15, static_cast<int>(5 + bob), kInk);
  frame.Outline(kInk);
  KeepKeyCorner(frame);
  return frame;
}

Picture DrawWalker(const Clothes& clothes) {
  std::vector<Picture> frames;
  for (int phase = 0; phase < 4; ++phase) frames.push_back(DrawWalkerFrame(phase, clothes));
  // Appends the mirrored phases in the same order, so phase p facing left is frame 4 + p.
  for (int phase = 0; phase < 4; ++phase) {
    Picture left = frames[static_cast<size_t>(phase)].Mirrored();
    // Mirroring moves the key corner to the right and brings another pixel into the bottom left,
    // so the corner has to be set again.
    KeepKeyCorner(left);
    frames.push_back(left);
  }
  return JoinStrip(frames);
}

Picture DrawBeetleFrame(int phase) {
  Picture frame(layout::kBeetleWidth, layout::kBeetleHeight, kKeyColour);
  const double wiggle = phase == 0 ? 1.5 : -1.5;
  for (int leg = 0; leg < 3; ++leg) {
    const double x = 4 + leg * 3;
    // Upper and lower leg ends lean opposite ways and swap with the phase: the first leg spans x =
    // 5.5 to 2.5 in phase 0 and 2.5 to 5.5 in phase 1. The body is painted later and hides where
    // they meet.
    frame.Line(x, 6, x + wiggle, 1, 1, kInk);
    frame.Line(x, 6, x - wiggle, 11, 1, kInk);
  }
  frame.FillEllipse(7, 6, 5.5, 4, Rgb(40, 90, 150));
  frame.FillEllipse(13, 6, 2.5, 2.5, Rgb(30, 30, 40));
  frame.Line(7, 2.5, 7, 9.5, 1, Rgb(20, 50, 90));
  frame.Set(5, 4, Rgb(160, 210, 255));
  frame.Outline(kInk);
  KeepKeyCorner(frame);
  return frame;
}

Picture DrawBeetle() {
  std::vector<Picture> frames = {DrawBeetleFrame(0), DrawBeetleFrame(1)};
  for (int phase = 0; phase < 2; ++phase) {
    Picture left = frames[static_cast<size_t>(phase)].Mirrored();
    KeepKeyCorner(left);
    frames.push_back(left);
  }
  return JoinStrip(frames);
}

Picture DrawBirdFrame(int phase) {
  Picture frame(layout::kBirdWidth, layout::kBirdHeight, kKeyColour);
  const uint32_t feathers = Rgb(250, 250, 250);
  // The height of the wing tip by phase: raised, level, lowered, level. The wing is drawn after
  // the body so that it shows in front.
  const double wingTip[] = {1, 5, 14, 5};
  frame.Line(5, 9, 1, 7, 2, Shade(feathers, 80));  // tail
  frame.FillEllipse(12, 9, 6.5, 3.2, feathers);
  frame.FillEllipse(18.5, 7.5, 3, 3, feathers);
  frame.Line(21, 8, 23, 8.5, 1.5, Rgb(240, 150, 30));
  frame.Set(19, 7, kInk);
  frame.Line(12, 8, 7, wingTip[phase], 2.5, Shade(feathers, 85));
  frame.Outline(Rgb(60, 60, 70));
  KeepKeyCorner(frame);
  return frame;
}

Picture DrawBird() {
  std::vector<Picture> frames;
  for (int phase = 0; phase < 4; ++phase) frames.push_back(DrawBirdFrame(phase));
  for (int phase = 0; phase < 4; ++phase) {
    Picture left = frames[static_cast<size_t>(phase)].Mirrored();
    KeepKeyCorner(left);
    frames.push_back(left);
  }
  return JoinStrip(frames);
}

Picture DrawTreeFrame(int sway) {
  Picture frame(layout::kTreeWidth, layout::kTreeHeight, kKeyColour);
  frame.FillEllipse(24, 61, 14, 3, Rgb(50, 92, 38));  // shadow on the grass
  frame.FillRect(21, 36, 28, 62, Rgb(110, 72, 40));
  frame.FillRect(22, 36, 24, 62, Rgb(140, 96, 56));
  // Only the crown moves; trunk and shadow stay put, so the tree does not slide on the ground. The
  // crown reaches below the trunk's top at row 36, which leaves no gap.
  const double dx = sway;
  frame.FillEllipse(24 + dx, 22, 18, 16, Rgb(38, 104, 44));
  frame.FillEllipse(17 + dx, 27, 10, 9, Rgb(46, 120, 50));
  frame.FillEllipse(31 + dx, 26, 10, 9, Rgb(34, 96, 40));
  frame.FillEllipse(21 + dx, 15, 8, 7, Rgb(70, 150, 70));
  frame.Outline(Rgb(20, 44, 20));
  KeepKeyCorner(frame);
  return frame;
}

Picture DrawFlower() {
  Picture flower(12, 12, kKeyColour);
  flower.Line(6, 6, 6, 11, 1, Rgb(40, 100, 30));
  for (int petal = 0; petal < 5; ++petal) {
    // Petals sit 72 degrees apart, 3 pixels from the centre (6, 5): the first is at (9, 5), the
    // second near (6.9, 7.9).
    const double angle = petal * 2 * M_PI / 5;
    flower.FillEllipse(6 + 3 * std::cos(angle), 5 + 3 * std::sin(angle), 2, 2, Rgb(250, 240, 120));
  }
  flower.FillEllipse(6, 5, 1.5, 1.5, Rgb(230, 120, 30));
  KeepKeyCorner(flower);
  return flower;
}

Picture DrawStone() {
  Picture stone(14, 10, kKeyColour);
  stone.FillEllipse(7, 5.5, 6.5, 4, Rgb(130, 130, 126));
  stone.FillEllipse(5, 4, 3, 2, Rgb(170, 170, 166));
  stone.Outline(Rgb(70, 70, 70));
  KeepKeyCorner(stone);
  return stone;
}

// The add button: idle, two frames of growing glow while the pointer is over it, and pressed.
Picture DrawAddButton(const Picture& walker) {
  std::vector<Picture> frames;
  const Box& b = layout::kAddButton;
  for (int k = 0; k < 4; ++k) {
    Picture frame(b.Width, b.Height, kKeyColour);
    const bool pressed = k == 3;
    // The glow uses weights 0, 90 and 180 of 256, so red rises from 60 to 81 to 102. The pressed
    // frame has its own darker face.
    const uint32_t face = pressed ? Rgb(24, 36, 70) : Mix(Rgb(60, 100, 160), Rgb(120, 180, 240), k * 90);
    RoundedRect(frame, 0, 0, b.Width, b.Height, 10, Shade(face, 50));
    // Inset by 2 with a radius smaller by 2, so both shapes share corner centres and the border
    // stays even round the bends.
    RoundedRect(frame, 2, 2, b.Width - 2, b.Height - 2, 8, face);
    const int shift = pressed ? 1 : 0;
    const uint32_t sign = pressed ? Rgb(255, 220, 90) : Rgb(255, 255, 255);
    frame.FillRect(14 + shift, 21 + shift, 38 + shift, 27 + shift, sign);
    frame.FillRect(23 + shift, 12 + shift, 29 + shift, 36 + shift, sign);
    // Each button frame shows another right-facing walking phase. Paste skips the key colour, so
    // the face shows around the figure.
    frame.Paste(walker.Frame(k % 4, layout::kWalkerWidth), 54 + shift, 8 + shift);
    KeepKeyCorner(frame);
    frames.push_back(frame);
  }
  return JoinStrip(frames);
}

// The pause toggle: frame 0 while the figures walk, frame 1 while they stand still.
Picture DrawPauseToggle() {
  std::vector<Picture> frames;
  const Box& b = layout::kPauseToggle;
  for (int k = 0; k < 2; ++k) {
    Picture frame(b.Width, b.Height, kKeyColour);
    const uint32_t face = k == 0 ? Rgb(60, 150, 80) : Rgb(220, 150, 40);
    RoundedRect(frame, 0, 0, b.Width, b.Height, 10, Shade(face, 50));
    RoundedRect(frame, 2, 2, b.Width - 2, b.Height - 2, 8, face);
    if (k == 0) {
      frame.FillPolygon({{17, 12}, {36, 24}, {17, 36}}, Rgb(255, 255, 255));
    } else {
      frame.FillRect(14, 12, 21, 36, Rgb(255, 255, 255));
      frame.FillRect(27, 12, 34, 36, Rgb(255, 255, 255));
    }
    KeepKeyCorner(frame);
    frames.push_back(frame);
  }
  return JoinStrip(frames);
}

Picture DrawWatchIcon() {
  const Box& b = layout::kWatchArea;
  Picture icon(b.Width, b.Height, kKeyColour);
  RoundedRect(icon, 0, 0, b.Width, b.Height, 10, Rgb(30, 30, 40));
  RoundedRect(icon, 2, 2, b.Width - 2, b.Height - 2, 8, Rgb(90, 80, 130));
  icon.FillEllipse(24, 24, 17, 10, Rgb(250, 250, 250));
  icon.FillEllipse(24, 24, 7, 7, Rgb(50, 120, 200));
  icon.FillEllipse(24, 24, 3, 3, kInk);
  // Painted last, because this glint lies inside the dark centre and would be covered by it.
  icon.Set(22, 21, Rgb(255, 255, 255));
  KeepKeyCorner(icon);
  return icon;
}

}  // namespace

std::vector<NamedPicture> DrawArtwork() {
  const Clothes clothes[] = {{Rgb(200, 50, 50), Rgb(50, 60, 120), Rgb(90, 50, 20)},
                             {Rgb(60, 110, 220), Rgb(90, 90, 96), Rgb(30, 24, 20)},
                             {Rgb(230, 180, 40), Rgb(110, 70, 40), Rgb(200, 120, 60)}};
  std::vector<NamedPicture> art;
  art.push_back({ids::kFrame, DrawFrame()});
  art.push_back({ids::kGrass, DrawGrass()});
  // Clothes and names are matched by index, so both lists must keep the same order and length.
  for (int i = 0; i < 3; ++i) art.push_back({ids::kWalkers[i], DrawWalker(clothes[i])});
  art.push_back({ids::kBeetle, DrawBeetle()});
  art.push_back({ids::kBird, DrawBird()});
  art.push_back({ids::kTree, JoinStrip({DrawTreeFrame(0), DrawTreeFrame(1)})});
  art.push_back({ids::kFlower, DrawFlower()});
  art.push_back({ids::kStone, DrawStone()});
  // art[2] is the first walker, after the frame and the grass. Adding a picture before it would
  // put something else on the button.
  art.push_back({ids::kAddButton, DrawAddButton(art[2].Art)});
  art.push_back({ids::kPauseToggle, DrawPauseToggle()});
  art.push_back({ids::kWatch, DrawWatchIcon()});
  return art;
}

}  // namespace kobu
