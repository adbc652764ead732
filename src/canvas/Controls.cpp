// Controls: animated buttons, frame strips, text labels and hot areas, in window coordinates
// over the frame picture. Rows are created, changed and killed here; the control pass of the
// frame draws dirty rows and steps animated buttons, which may call the host's OnClick.
//
// A host callback may create or kill controls while a pass runs, so every walk reads each row
// afresh by id, and a row's Serial tells whether the control that held it is still there.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Colour.h"
#include "platform/Font.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

// What a create needs: the row's copy of the record, the image id read from host memory, and
// for a label made again by csText the font it was first drawn in.
struct ControlRecord {
  ControlInfo Info;
  std::string ImageId;
  std::optional<Font> LabelFont;
};

std::string HostText(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

ControlRecord ReadControlRecord(const TControlInfo& info) {
  ControlRecord record;
  ControlInfo& copy = record.Info;
  copy.Kind = info.Kind;
  copy.X = info.X;
  copy.Y = info.Y;
  copy.Width = info.Width;
  copy.Height = info.Height;
  copy.Frame = info.Frame;
  copy.UserData = info.UserData;
  copy.Parent = 0;  // only the engine names a parent
  copy.TextColour = info.TextColour;
  record.ImageId = HostText(info.ImageId);
  switch (info.Kind) {
    case ckAnimButton:
      copy.HoverFrames = info.u1.HoverFrames;
      copy.OnClick = info.u2.OnClick;
      break;
    case ckTextLabel:
      copy.Text = HostText(info.u1.Text);
      copy.FontHandle = info.u2.FontHandle;
      break;
    case ckHotArea:
      copy.Handler = info.u1.Handler;
      break;
    default:
      break;
  }
  return record;
}

Rect MakeBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  return {x, y, CheckedAdd(x, width), CheckedAdd(y, height)};
}

int32_t LowestFreeControl(const ControlTable& table) {
  for (int32_t id = 1; id <= kControlCount; ++id)
    if (table.Rows[id].Id == 0) return id;
  return 0;
}

void ClearRow(TControlRow& row) {
  row = TControlRow{};
}

// Whether partId names a live row of the given kind that button buttonId made for itself.
bool IsButtonPart(const ControlTable& table, int32_t buttonId, int32_t partId, int32_t kind) {
  if (!table.InUse(partId) || partId == buttonId) return false;
  const ControlInfo& part = table.Rows[partId].Info;
  return part.Kind == kind && part.Parent == buttonId;
}

// Puts the frame picture back under rect on the screen buffer, or the window colour where the
// canvas has no frame picture, as a full redraw does.
void RestoreFrameUnder(TVideoForm& form, const Rect& rect) {
  if (rect.IsEmpty()) return;
  form.NoteScreenDrawn(rect);
  Surface& screen = form.ScreenBuffer.Canvas();
  screen.RemoveClip();
  if (form.FramePicture) {
    form.FramePicture->Draw(rect, screen, rect);
    return;
  }
  const Pixel brush = screen.BrushColour();
  screen.SetBrushColour(form.GetWindow().Colour());
  screen.FillRect(rect);
  screen.SetBrushColour(brush);
}

// ---- creating -----------------------------------------------------------------------------

int32_t CreateFromRecord(TVideoForm& form, const ControlRecord& record, int32_t wantedId);

// A sub-control of a button; a failure is kept as its result code in the button's row.
int32_t CreateSubControl(TVideoForm& form, const ControlRecord& record) {
  try {
    return CreateFromRecord(form, record, 0);
  } catch (...) {
    return errFailed;
  }
}

int32_t FillButton(TVideoForm& form, int32_t id, const ControlRecord& record) {
  ControlRecord part = record;
  part.Info.Kind = ckFrameStrip;
  part.Info.Parent = id;
  // A button's record has no frame: whatever the host left there, its strip starts on frame 0,
  // where the first control pass puts it anyway.
  part.Info.Frame = 0;
  const int32_t stripId = CreateSubControl(form, part);
  form.Controls.Rows[id].StripId = stripId;

  part.Info.Kind = ckHotArea;
  part.ImageId.clear();
  part.Info.Handler = nullptr;
  part.Info.EngineHandler = true;
  const int32_t hotAreaId = CreateSubControl(form, part);
  form.Controls.Rows[id].HotAreaId = hotAreaId;
  form.Controls.Rows[id].ButtonState = bsIdle;
  return id;
}

void FillStrip(TControlRow& row) {
  const ControlInfo& info = row.Info;
  if (info.Width <= 0) throw EngineError("a frame strip needs a frame width above 0");
  // The first frame's columns must be addressable, whatever frame the host starts on.
  CheckedMul(CheckedAdd(info.Frame, 1), info.Width);
  CheckedMul(info.Frame, info.Width);
  row.Bounds = MakeBounds(info.X, info.Y, info.Width, info.Height);
  row.FrameCount = row.Image->GetWidth() / info.Width;
  row.FrameWidth = info.Width;
}

// The label's picture: the frame picture under it with the text drawn on, rendered once.
void BuildLabel(TVideoForm& form, TControlRow& row, const ControlRecord& record) {
  ControlTable& table = form.Controls;
  if (record.LabelFont) {
    table.ScratchFont = *record.LabelFont;
  } else if (record.Info.FontHandle != 0) {
    table.ScratchFont = FontFromHandle(record.Info.FontHandle);
  }
  if (record.LabelFont || record.Info.FontHandle != 0) row.LabelFont = table.ScratchFont;
  if (!form.FramePicture) throw EngineError("a text label needs the frame picture");

  Bitmap& scratch = form.SpriteScratch;
  if (table.ScratchFont) scratch.Canvas().SetFont(*table.ScratchFont);
  row.Info.Text = record.Info.Text;
  const Size extent = scratch.Canvas().TextExtent(row.Info.Text);
  row.Info.Width = extent.Width;
  row.Info.Height = extent.Height;
  const Rect bounds = MakeBounds(row.Info.X, row.Info.Y, extent.Width, extent.Height);

  scratch.SetTransparent(false);
  scratch.SetSizeInStorage(extent.Width, extent.Height);
  Surface& surface = scratch.Canvas();
  surface.RemoveClip();
  if (table.ScratchFont) surface.SetFont(*table.ScratchFont);
  surface.SetFontColour(ColourToPixel(record.Info.TextColour));
  form.FramePicture->Draw({0, 0, extent.Width, extent.Height}, surface, bounds);
  surface.SetTextBackgroundOpaque(false);
  surface.TextOut(0, 0, row.Info.Text);

  row.Bounds = bounds;
  auto picture = std::make_unique<TBitmap2Private>();
  picture->AssignBitmap(scratch);
  row.Image = std::move(picture);
}

// The image handle and the kind's own state of a row just taken; the id, or a result code
// after which the row is free again.
int32_t FillRow(TVideoForm& form, int32_t id, const ControlRecord& record) {
  TControlRow& row = form.Controls.Rows[id];
  const int32_t kind = record.Info.Kind;
  if (!record.ImageId.empty()) {
    if (kind == ckTextLabel) {
      TBitmap2 unused(record.ImageId);  // a label draws no image, but a named one must exist
    } else {
      row.Image = std::make_unique<TBitmap2>(record.ImageId);
    }
  }
  form.RedrawFlags |= rfControls;
  switch (kind) {
    case ckAnimButton:
      if (!row.Image) break;
      return FillButton(form, id, record);
    case ckFrameStrip:
      if (!row.Image) break;
      FillStrip(row);
      return id;
    case ckTextLabel:
      BuildLabel(form, row, record);
      return id;
    case ckHotArea:
      row.Bounds = MakeBounds(record.Info.X, record.Info.Y, record.Info.Width, record.Info.Height);
      row.PointerOver = 0;
      return id;
    default:
      throw EngineError("unknown control kind");
  }
  ClearRow(row);
  return errNoImageId;
}

int32_t CreateFromRecord(TVideoForm& form, const ControlRecord& record, int32_t wantedId) {
  ControlTable& table = form.Controls;
  // A label made again by csText goes back into its own row, also once id 128 was handed out.
  const bool ownRow = wantedId >= 1 && wantedId <= kControlCount && table.Rows[wantedId].Id == 0;
  if (table.HighestControl >= kControlCount && !ownRow) return errBadControl;
  const int32_t id = ownRow ? wantedId : LowestFreeControl(table);
  if (id == 0) return errNoFreeControl;
  table.HighestControl = std::max(table.HighestControl, id);

  TControlRow& row = table.Rows[id];
  ClearRow(row);
  row.Id = id;
  row.Dirty = 1;
  row.Info = record.Info;
  row.Serial = table.NextSerial++;
  try {
    return FillRow(form, id, record);
  } catch (...) {
    ClearRow(table.Rows[id]);
    throw;
  }
}

// ---- changing and killing -----------------------------------------------------------------

int32_t SelectStripFrame(TVideoForm& form, TControlRow& row, intptr_t value) {
  if (value >= 0 && value < row.FrameCount) {
    row.Info.Frame = static_cast<int32_t>(value);
    row.Dirty = 1;
    form.RedrawFlags |= rfControls;
  }
  return 0;
}

// csText: the label is killed and made again in its own row from its stored record, with the
// new text and the font it was drawn in. The host record of the first create is not read again.
int32_t ReplaceLabelText(TVideoForm& form, int32_t id, intptr_t value) {
  const TControlRow& row = form.Controls.Rows[id];
  ControlRecord record;
  record.Info = row.Info;
  record.LabelFont = row.LabelFont;
  record.Info.Text = HostText(reinterpret_cast<const char*>(value));
  const int32_t killed = form.KillControl(id);
  if (killed != 0) return killed;
  return CreateFromRecord(form, record, id) == id ? 0 : errFailed;
}

// Frees the row, erasing its picture from the screen picture at once.
void EraseControl(TVideoForm& form, int32_t id) {
  TControlRow& row = form.Controls.Rows[id];
  if (row.Image) {
    row.Image.reset();
    RestoreFrameUnder(form, row.Bounds);
    if (!row.Bounds.IsEmpty()) form.GetWindow().Invalidate(row.Bounds);
  }
  ClearRow(row);
}

// ---- the control pass -----------------------------------------------------------------------

void DrawControl(TVideoForm& form, const TControlRow& row) {
  const Rect& bounds = row.Bounds;
  const int32_t width = bounds.Width();
  const int32_t height = bounds.Height();
  if (bounds.IsEmpty()) return;
  Rect source{0, 0, row.Info.Width, row.Info.Height};
  if (row.Info.Kind == ckFrameStrip) {
    const int32_t left = CheckedMul(row.Info.Frame, row.FrameWidth);
    source = {left, 0, CheckedAdd(left, row.FrameWidth), row.Info.Height};
  }
  Bitmap& scratch = form.SpriteScratch;
  scratch.SetTransparent(false);
  scratch.SetSizeInStorage(width, height);
  scratch.Canvas().RemoveClip();
  row.Image->Draw({0, 0, width, height}, scratch.Canvas(), source);
  scratch.SetTransparentColour(scratch.GetPixel(0, height - 1));
  scratch.SetTransparent(true);

  RestoreFrameUnder(form, bounds);  // which notes the control's rectangle as drawn
  form.ScreenBuffer.Canvas().Draw(bounds.Left, bounds.Top, scratch);
  form.GetWindow().Invalidate(bounds);
}

void SetStrip(TVideoForm& form, int32_t stripId, int64_t frame) {
  if (frame < INT32_MIN || frame > INT32_MAX) return;
  form.SetControlState(stripId, csFrame, static_cast<intptr_t>(frame));
}

// The step back from a press frame. OnClick is called once per press and release: on the
// first step back after a press, not on every step back through several press frames.
void StepBackFromPress(TVideoForm& form, int32_t id, int32_t stripId, int32_t frame) {
  TControlRow& button = form.Controls.Rows[id];
  if (button.ButtonState == bsRelease && button.ClickPending) {
    button.ClickPending = false;
    const TButtonClickProc onClick = button.Info.OnClick;
    if (onClick != nullptr) {
      button.ButtonState = bsClicked;
      const uint64_t serial = button.Serial;
      onClick(form.Handle, id, button.Info.UserData);
      if (form.Killed || form.Controls.Rows[id].Serial != serial) return;
      if (!IsButtonPart(form.Controls, id, stripId, ckFrameStrip)) return;
    }
  }
  SetStrip(form, stripId, int64_t{frame} - 1);
}

// One step of an animated button: its strip moves one frame toward where its state leads.
void StepButton(TVideoForm& form, int32_t id) {
  ControlTable& table = form.Controls;
  const int32_t stripId = table.Rows[id].StripId;
  if (!IsButtonPart(table, id, stripId, ckFrameStrip)) return;  // no strip of its own to step
  const uint64_t serial = table.Rows[id].Serial;
  const int32_t frame = table.Rows[stripId].Info.Frame;
  const int64_t count = table.Rows[stripId].FrameCount;
  const int64_t hoverFrames = table.Rows[id].Info.HoverFrames;
  int32_t& state = table.Rows[id].ButtonState;
  switch (state) {
    case bsRelease:
    case bsClicked:
      if (frame >= hoverFrames) {
        StepBackFromPress(form, id, stripId, frame);
        if (form.Killed || table.Rows[id].Serial != serial) return;
      } else {
        state = bsIdle;
      }
      break;
    case bsLeave:
      if (frame > 0)
        SetStrip(form, stripId, int64_t{frame} - 1);
      else
        state = bsIdle;
      break;
    case bsHoverIn:
      if (frame < hoverFrames - 1)
        SetStrip(form, stripId, int64_t{frame} + 1);
      else
        state = bsIdle;
      break;
    case bsPress:
      if (frame < count)
        SetStrip(form, stripId, int64_t{frame} + 1);
      else
        state = bsIdle;
      break;
    default:
      SetStrip(form, stripId, 0);
      break;
  }
  TControlRow& button = table.Rows[id];
  if (button.ButtonState != bsIdle) {
    button.Dirty = 1;
    form.RedrawFlags |= rfControls;
  }
}

}  // namespace

int32_t TVideoForm::CreateControl(const TControlInfo& info, int32_t wantedId) {
  return CreateFromRecord(*this, ReadControlRecord(info), wantedId);
}

int32_t TVideoForm::SetControlState(int32_t id, int32_t request, intptr_t value) {
  if (!Controls.InUse(id)) return errRequestNotAllowed;
  TControlRow& row = Controls.Rows[id];
  switch (request) {
    case csFrame:
      if (row.Info.Kind != ckFrameStrip) return errRequestNotAllowed;
      return SelectStripFrame(*this, row, value);
    case csText:
      if (row.Info.Kind != ckTextLabel) return errRequestNotAllowed;
      return ReplaceLabelText(*this, id, value);
    default:
      return errBadRequest;
  }
}

// A button goes with the strip and hot area it made for itself, so nothing of it stays on
// the screen and no row is left that the host has no id for.
int32_t TVideoForm::KillControl(int32_t id) {
  if (!Controls.InUse(id)) return errBadControl;
  int32_t ids[3] = {id, 0, 0};
  const TControlRow& row = Controls.Rows[id];
  if (row.Info.Kind == ckAnimButton) {
    if (IsButtonPart(Controls, id, row.StripId, ckFrameStrip)) ids[1] = row.StripId;
    if (IsButtonPart(Controls, id, row.HotAreaId, ckHotArea)) ids[2] = row.HotAreaId;
  }
  for (int32_t each : ids)
    if (each != 0 && Controls.Rows[each].Image && !FramePicture)
      throw EngineError("erasing a control needs the frame picture");
  for (int32_t each : ids)
    if (each != 0) EraseControl(*this, each);
  return 0;
}

void TVideoForm::ControlPass(bool fullRedraw) {
  RedrawFlags &= ~uint32_t{rfControls};
  ScreenBuffer.Canvas().RemoveClip();
  for (int32_t id = 1; id <= std::min(Controls.HighestControl, kControlCount); ++id) {
    TControlRow& row = Controls.Rows[id];
    if (row.Id == 0) continue;
    if (row.Dirty == 0 && !fullRedraw) continue;
    row.Dirty = 0;
    if (!row.Image) continue;
    if (row.Info.Kind == ckAnimButton) {
      StepButton(*this, id);
      if (Killed) return;
      continue;
    }
    DrawControl(*this, row);
  }
}

void TVideoForm::ButtonAreaHandler(int32_t hotAreaId, int32_t flags) {
  if (!Controls.InUse(hotAreaId)) return;
  const int32_t buttonId = Controls.Rows[hotAreaId].Info.Parent;
  if (!Controls.InUse(buttonId)) return;  // the button was killed
  TControlRow& button = Controls.Rows[buttonId];
  if (button.Info.Kind != ckAnimButton || button.HotAreaId != hotAreaId) return;
  if (flags & hfGone) {
    button.ButtonState = bsLeave;
    button.ClickPending = false;  // a press taken off the button is no click
  }
  if (flags & hfOver) {
    button.ButtonState = bsHoverIn;
    if (flags & hfLeftButton) {
      button.ButtonState = bsPress;
      button.ClickPending = true;
    } else if (IsButtonPart(Controls, buttonId, button.StripId, ckFrameStrip) &&
               Controls.Rows[button.StripId].Info.Frame >= button.Info.HoverFrames) {
      button.ButtonState = bsRelease;
    }
  }
  if (flags & (hfGone | hfOver)) {
    button.Dirty = 1;
    RedrawFlags |= rfControls;
  }
}

}  // namespace kobu
