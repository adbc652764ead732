// The frame and background pictures and the buffers built from them.
#include <algorithm>
#include <string>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

// The old picture goes first: a picture that cannot be made leaves the canvas without one.
void ReplacePicture(std::unique_ptr<TBitmap2>& picture, const char* imageId) {
  picture.reset();
  if (imageId == nullptr) throw EngineError("no image id");
  picture = std::make_unique<TBitmap2>(imageId);
}

// Copies of the tile side by side over the whole buffer, from its top-left corner; the last
// row and column are cut at the buffer's edge. The tiled part is doubled in each direction
// instead of drawing tile by tile, so a tiny tile over a large workspace costs few copies.
void TileInto(Bitmap& buffer, const Bitmap& tile, Size workspace) {
  const int32_t w = tile.Width();
  const int32_t h = tile.Height();
  // Sized first: a tile without pixels fails the rebuild with the buffer already covering the
  // workspace, white, and the objects are drawn on that.
  buffer.SetSize(workspace.Width, workspace.Height);
  if (w <= 0 || h <= 0) throw EngineError("a background tile without pixels");
  Surface& surface = buffer.Canvas();
  surface.RemoveClip();
  surface.CopyRect({0, 0, w, h}, tile, tile.Bounds());
  for (int32_t done = w; done < workspace.Width; done = CheckedMul(done, 2))
    surface.CopyRect({done, 0, CheckedAdd(done, done), h}, buffer, {0, 0, done, h});
  for (int32_t done = h; done < workspace.Height; done = CheckedMul(done, 2))
    surface.CopyRect({0, done, workspace.Width, CheckedAdd(done, done)}, buffer,
                     {0, 0, workspace.Width, done});
}

// Restores read the tile when it is wide enough that a run crosses few of its edges, and small
// enough, kept twice, to stay in the cache (larger ones would cost memory for nothing).
constexpr int32_t kTileRestoreMinWidth = 64;
constexpr int64_t kTileRestoreMostPixels = int64_t{1} << 17;

void KeepTileForRestores(TVideoForm& form, const Bitmap& tile) {
  if (tile.Width() < kTileRestoreMinWidth || int64_t{tile.Width()} * tile.Height() > kTileRestoreMostPixels)
    return;
  Bitmap twice;
  twice.SetSize(2 * tile.Width(), tile.Height());
  for (int32_t y = 0; y < tile.Height(); ++y) {
    const Pixel* row = tile.Row(y);
    std::copy(row, row + tile.Width(), twice.Row(y));
    std::copy(row, row + tile.Width(), twice.Row(y) + tile.Width());
  }
  TVideoForm::BackgroundTiling& t = form.Tiling;
  constexpr int64_t cell = TVideoForm::BackgroundTiling::kCell;
  const int64_t columns = (int64_t{form.BackgroundBuffer.Width()} + cell - 1) / cell;
  const int64_t rows = (int64_t{form.BackgroundBuffer.Height()} + cell - 1) / cell;
  t.Stamped.assign(static_cast<size_t>(columns * rows), 0);
  t.Columns = static_cast<int32_t>(columns);
  t.Tile = std::move(twice);
  t.Width = tile.Width();
}

// The screen buffer, the view geometry and the workspace buffers, made afresh.
void RebuildWorkspace(TVideoForm& form) {
  form.Tiling = TVideoForm::BackgroundTiling{};  // until BackgroundBuffer is tiled afresh
  Window& window = form.GetWindow();
  form.ScreenBuffer.SetSize(window.Width(), window.Height());
  form.FollowViewGeometry();
  if (!form.BackgroundPicture) throw EngineError("no background picture to build the workspace from");
  TBitmap2& picture = *form.BackgroundPicture;
  form.WorkBuffer = picture.GetBitmap();
  form.WorkBufferApart = true;
  picture.ReleaseCopy();
  form.WorkBuffer.SetTransparent(false);
  Bitmap tile;
  if (form.TileBackground) {
    tile = form.WorkBuffer;
    TileInto(form.WorkBuffer, tile, form.WorkspaceSize);
  } else {
    form.WorkspaceSize = {form.WorkBuffer.Width(), form.WorkBuffer.Height()};
  }
  form.BackgroundBuffer = form.WorkBuffer;
  form.WorkBufferApart = false;
  if (form.TileBackground) KeepTileForRestores(form, tile);
}

}  // namespace

void TVideoForm::NoteStampDrawn(const Rect& area) {
  BackgroundTiling& t = Tiling;
  if (t.Tile.IsEmpty() || area.IsEmpty()) return;
  constexpr int32_t cell = BackgroundTiling::kCell;
  for (int32_t row = area.Top / cell; row <= (area.Bottom - 1) / cell; ++row)
    for (int32_t column = area.Left / cell; column <= (area.Right - 1) / cell; ++column)
      t.Stamped[static_cast<size_t>(row) * t.Columns + column] = 1;
  t.AnyStamped = true;
}

void TVideoForm::ReplaceFramePicture(const char* imageId) {
  ReplacePicture(FramePicture, imageId);
}

void TVideoForm::ReplaceBackgroundPicture(const char* imageId) {
  ReplacePicture(BackgroundPicture, imageId);
}

void TVideoForm::RebuildBuffers() {
  const int16_t cursor = GetCursor();
  SetCursor(crHourGlass);
  WidenDamage();
  WorkBufferWhole = false;  // all background until a full objects pass
  try {
    RebuildWorkspace(*this);
    DrawnWithArchive = 0;  // nothing drawn on the new background yet
    DrawnWithSeveralArchives = false;
    if (WindowShape) {
      window_->SetShape(&*WindowShape);
      window_->InvalidateAll();
    }
    DamageRegion = Region(Rect{0, 0, WorkspaceSize.Width, WorkspaceSize.Height});
  } catch (...) {
    // The cursor comes back on failure too; the hourglass would otherwise stay.
    SetCursor(cursor);
    throw;
  }
  SetCursor(cursor);
}

}  // namespace kobu
