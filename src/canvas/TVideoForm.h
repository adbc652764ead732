// TVideoForm: one canvas. It coordinates a borderless window, the off-screen buffers the
// frames are composed in, and the tables of scene objects, controls and popups. Its data is
// grouped by subsystem in the structures it holds; its operations live in one source file
// per group, named in the sections below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/ControlTable.h"
#include "canvas/FloatingText.h"
#include "canvas/ObjectTable.h"
#include "canvas/PopupTable.h"
#include "imagestore/bkbitmap2.h"
#include "kobuvideo/kobuvideo.h"
#include "platform/Bitmap.h"
#include "platform/Geometry.h"
#include "platform/Region.h"
#include "platform/Window.h"

namespace kobu {

// Bits of RedrawFlags.
enum RedrawBits : uint32_t {
  rfScrolled = 0x0001,
  rfFloatingText = 0x0004,
  rfPointerRested = 0x0008,
  rfControls = 0x0010,
  rfObjects = 0x0020,
  rfEverything = 0x8000,
};

// The form resource the window is built from.
struct FormResource {
  static constexpr const char* Caption = "VideoForm";
  static constexpr int32_t Left = 268;
  static constexpr int32_t Top = 140;
  static constexpr int32_t ClientWidth = 399;
  static constexpr int32_t ClientHeight = 237;
  static constexpr uint32_t Colour = clBtnFace;
};

class TVideoForm {
 public:
  // Builds the window from the form resource, hidden, with every default. Draws nothing and
  // touches no archive.
  TVideoForm();
  // Releases everything the canvas owns; calls no host callback.
  ~TVideoForm();
  TVideoForm(const TVideoForm&) = delete;
  TVideoForm& operator=(const TVideoForm&) = delete;

  // ---- window and properties: CanvasWindow.cpp, CanvasProperties.cpp ---------------------
  void SetProperties(const TCanvasProperties& properties);
  void Show();  // makes the window visible; the platform then runs FormShow
  void Hide();  // makes it hidden; the platform then runs FormHide
  bool IsVisible() const;
  void FormShow();
  void FormHide();
  void FormClose();
  void FormKeyUp(int32_t key, int32_t shift);
  // The union of the polygons of a region list (the first entry always, entries 2..count
  // when count is above 1).
  static Region PolygonListRegion(int32_t count, const TPolygonRef* polygons);
  Window& GetWindow() { return *window_; }
  void SetCursor(int16_t cursor);
  int16_t GetCursor() const;

  // ---- pictures and buffers: CanvasPictures.cpp -------------------------------------------
  void ReplaceFramePicture(const char* imageId);
  void ReplaceBackgroundPicture(const char* imageId);
  void RebuildBuffers();

  // ---- the frame: Renderer.cpp -----------------------------------------------------------
  // One complete frame. A frame asked for while one of this canvas runs does nothing.
  void RenderFrame();
  // VisibleRect and ScreenShift for the view and the workspace offset as they are now.
  void FollowViewGeometry();

  // Pixels moved by the composition since the canvas was made: what the frames cost.
  struct CompositionCounters {
    uint64_t Restored = 0;      // BackgroundBuffer onto WorkBuffer
    uint64_t SpritesDrawn = 0;  // object frames drawn into WorkBuffer
    uint64_t ToScreen = 0;      // WorkBuffer onto ScreenBuffer (damage, objects, scroll, view)
    uint64_t ToWindow = 0;      // ScreenBuffer onto the window
  };
  CompositionCounters Counters;
  // Pixels to copy, one bit each (of the view, WorkBuffer onto ScreenBuffer; of the window,
  // ScreenBuffer onto the window), so that a frame copies each of them once however many
  // rectangles name it. Only rows Top .. Bottom - 1 and columns Left .. Right - 1 may hold
  // set bits.
  struct ViewCopyMask {
    bool Usable = false;  // false for a mask too large to make: copies are made otherwise
    int32_t Width = 0, Height = 0, Words = 0;
    int32_t Top = 0, Bottom = 0, Left = 0, Right = 0;
    void Forget() { Top = Height, Bottom = 0, Left = Width, Right = 0; }  // after clearing the bits
    std::vector<uint64_t> Bits;
    std::vector<Rect> Open, Next;  // rectangles growing downwards, while copying
    std::vector<int32_t> Runs;     // one row's runs, while copying
  };
  ViewCopyMask CopyMask;
  // The restore mask's bits within RestoredMarksView that count as marks of CopyMask without
  // being or'd into it, while RestoredMarksPending: the view copy can read them where they are.
  // CopyMask's bounds take them in; anything else that marks or reads CopyMask or's them in
  // first (TakeRestoredMarks), and while they are pending CopyMask holds no bit of its own.
  bool RestoredMarksPending = false;
  Rect RestoredMarksView;
  // Rows top .. bottom - 1 given as runs by rowRuns(y, runs), turned into rectangles: a run
  // over the same columns as one of the row above grows its rectangle. emit(rect) for each.
  template <class RowRuns, class Emit>
  static void RunsToRects(int32_t top, int32_t bottom, std::vector<Rect>& open, std::vector<Rect>& next,
                          std::vector<int32_t>& runs, RowRuns&& rowRuns, Emit&& emit) {
    open.clear();
    for (int32_t y = top; y <= bottom; ++y) {
      runs.clear();
      if (y < bottom) rowRuns(y, runs);  // one row past the last: every rectangle ends
      next.clear();
      size_t i = 0;
      for (size_t r = 0; r + 1 < runs.size(); r += 2) {
        const int32_t left = runs[r], right = runs[r + 1];
        for (; i < open.size() && open[i].Left < left; ++i)
          emit(Rect{open[i].Left, open[i].Top, open[i].Right, y});
        if (i < open.size() && open[i].Left == left && open[i].Right == right) {
          next.push_back(open[i++]);
        } else {
          next.push_back(Rect{left, y, right, y + 1});
        }
      }
      for (; i < open.size(); ++i) emit(Rect{open[i].Left, open[i].Top, open[i].Right, y});
      std::swap(open, next);
    }
  }
  std::vector<int32_t> DrawOrder;       // working space of the objects pass
  std::vector<uint64_t> DrawColumns;    // the same: an object's changed columns, row by row
  std::vector<int32_t> NarrowOrder;     // the same: a narrow pass's dirty objects of every layer
  LargeVector<uint64_t> OpenMask;       // the same: the changed pixels no object drawn covers yet
  bool NarrowPilesUp = false;           // the last narrow pass found its objects piled up
  ViewCopyMask TransferMask;            // the window's update area, while it is copied
  // The update area is marked in TransferMask before the view is copied, and the view copy puts
  // the runs lying wholly inside it onto the window as well, clearing their marks: while
  // neither the area nor ScreenBuffer changes, the transfer has only the rest to copy.
  struct EarlyWindowCopy {
    bool Armed = false;
    // The update area held only this cycle's changes (see UpdateFromChanges): every run of
    // the view copy lies in it, and went onto the window with no marks made or cleared.
    bool Straight = false;
    uint64_t UpdateChanges = 0;   // the window's count when the area was marked
    uint64_t ScreenDrawings = 0;  // ScreenDrawings then
    const Pixel* Screen = nullptr;
    const Pixel* Window = nullptr;  // the first pixels of ScreenBuffer and the window surface
    uint64_t Copied = 0;            // pixels put onto the window
  };
  EarlyWindowCopy WindowCopiedEarly;
  // What the window's update area holds since the last transfer left it empty, with no change
  // named in the restore mask: while every change to the area since was the invalidation of
  // a change named then, at the same ScreenShift, the area is those changes' boxes, and their
  // pixels in the view are those the restore mask names there.
  struct UpdateByChanges {
    bool Known = false;
    uint64_t UpdateChanges = 0;  // the window's count when the transfer ended
    uint64_t Named = 0;          // invalidations of named changes since
    Point Shift;                 // ScreenShift then
  };
  UpdateByChanges UpdateFromChanges;
  // Whether the window's update area holds only the changes named since the last transfer.
  bool UpdateHoldsOnlyChanges();
  std::vector<Rect> TransferRects;      // working space of the transfer to the window
  std::vector<Rect> TransferPieces;     // the update area's pieces, while it is transferred

  // ---- damage bookkeeping: Damage.cpp ----------------------------------------------------
  // reached: restored because the damage spread to it through overlaps, not because it
  // changed itself.
  void RestoreUnderObject(int32_t id, bool reached = false);
  void SpreadDamage(int32_t id, bool includeSelf);
  // A changed area no restore of this cycle named (a moved object's new box, the box of an
  // object the damage reached before it changed itself): in a narrow cycle it is restored
  // and redrawn with the rest of what changed.
  void MarkChangedArea(const Rect& box);
  // The view part of every changed area named by MarkChangedArea, marked invalid: by the
  // objects pass, which draws there.
  void InvalidateUnpaintedAreas();
  // Ends a narrow cycle: every restore made in it is copied and marked after all, as if the
  // cycle had never been narrow.
  void WidenDamage();
  bool NarrowCycle() const { return DamageRects.Narrow; }
  // The first row of box in which the restore mask names a pixel of box; box.Bottom when it
  // names none. RestoreMaskRow(y) is the mask's row y.
  int32_t FirstChangedRow(const Rect& box) const;
  const uint64_t* RestoreMaskRow(int32_t y) const {
    return DamageRects.Mask.data() + static_cast<size_t>(y) * DamageRects.MaskWords;
  }
  // Asks for the rows of the buffers a move of an object from box from to box to will restore
  // and draw: in a large workspace they lie far apart, and are then waited for together.
  void PrefetchMove(const Rect& from, const Rect& to) const;
  // The background under area changed (a stamp): WorkBuffer takes it there and every object
  // standing on it is restored and redrawn.
  void RestoreStampedArea(const Rect& area);
  // Adds a workspace rectangle, moved by ScreenShift, to the window's update area.
  void InvalidateWorkspaceRect(const Rect& rect);
  // The same for the box of a change named in the restore mask, counted in UpdateFromChanges.
  void InvalidateChangedArea(const Rect& box);
  std::vector<int32_t> SpreadQueue;  // working space of SpreadDamage
  // The rectangles restored to background since the last objects pass. With DamageRegion
  // (which a buffer rebuild sets to the whole workspace) they make up the damaged area.
  struct DamageList {
    SpatialHash Cells;
    std::vector<Rect> Rects;
    Rect Bounds;
    bool Saturated = false;     // too many to file: the damage is taken as all of Bounds
    std::vector<Rect> Scratch;  // working space of a restore
    // How many of Rects were restored before the window's last transfer, which used up the
    // window marks of their restores.
    size_t RectsBeforeTransfer = 0;
    // One bit per workspace pixel, set where the background was restored since the last
    // objects pass, for workspaces of up to kMostMaskPixels; while it is in use (and no
    // rebuild's DamageRegion is pending) a restore asks it instead of the filed rectangles.
    static constexpr int64_t kMostMaskPixels = int64_t{1} << 26;
    int32_t MaskWidth = 0, MaskHeight = 0, MaskWords = 0;
    LargeVector<uint64_t> Mask;  // huge pages for big workspaces
    // The mask again with one row for every eight of its rows (1 << kBandShift), each bit set
    // where any of them has it set: most boxes a frame asks about lie beside what changed,
    // and a few band rows tell so.
    static constexpr int32_t kBandShift = 3;
    LargeVector<uint64_t> Bands;
    Rect MaskBounds;  // where bits may be set
    // The runs of the mask the last restore sweep found, row by row, kept for the view copy,
    // which reads the same marks. Valid while they are all the mask's runs: the sweep covered
    // every mark, and none was made or cleared since. They are kept only in the room there
    // is, which a sweep that runs out makes for the next, so that a steady frame allocates
    // nothing.
    struct SweptRuns {
      bool Valid = false;
      bool OutOfRoom = false;
      int32_t Top = 0;                  // the first row swept
      size_t Found = 0;                 // runs the sweep found
      // Each run's first column and the one past its last, in the first Used of Runs: its size
      // is the room, so that a sweep writes a row's runs in place.
      std::vector<int32_t> Runs;
      size_t Used = 0;
      std::vector<uint32_t> RowStarts;  // where each row's runs start in Runs, and the end
    };
    SweptRuns Swept;
    Rect Unflushed;  // where named pixels may wait for FlushRestores
    std::vector<Rect> Open, Next;
    std::vector<int32_t> Runs;
    // Restores numbered as they are made: how many so far, how many when the damage was last
    // reset, and up to which one the frame has marked them for the screen picture.
    uint64_t Restores = 0, RestoresBefore = 0, RestoresMarked = 0;
    // A narrow cycle: WorkBuffer held the whole scene when the damage was last reset, so a
    // pixel no change touches keeps its picture however far the damage spreads. Only the
    // changed areas (the boxes of objects made, killed, moved, given a new frame or layer,
    // a moved object's new box, stamps) are restored, named in the mask, redrawn, copied and
    // marked invalid; the objects the damage reaches through overlaps are marked dirty and
    // recorded as usual, but their pixels are left as they are. The frame draws each dirty
    // object within the mask only: every object on a changed pixel is dirty, so each such
    // pixel gets background and every object on it, in order, as the full procedure gives.
    bool Narrow = false;
    // Changed areas named so far, and how many of them step 3 marked for the screen picture.
    uint64_t Changes = 0, ChangesMarked = 0;
    // Changed areas that no restore marked invalid (see MarkChangedArea): the objects pass
    // marks their view part, where it draws the objects that stand there.
    std::vector<Rect> Unpainted;
    // Restores through the mask list their rectangles with no limit on their number, and so
    // does MarkChangedArea; on a canvas that gets no frame the lists would grow with every
    // change. At these lengths they are put in fewer rectangles (the same pixels).
    static constexpr size_t kFoldLength = 16384;
    size_t RectsFoldAt = kFoldLength, UnpaintedFoldAt = kFoldLength;
  };
  DamageList DamageRects;
  // Whether the frame has marked box, restored by row's last restore, for the screen picture
  // and the window already.
  bool RestoreMarksCover(const TObjectRow& row, const Rect& box) const;
  // Whether the restore mask holds the whole damaged area within the workspace rectangle
  // visible, which lies inside it; then MarkRestoredForCopy copies its marks there onto m,
  // whose column and row 0 are visible's top-left, faster than the rectangles' marks.
  bool RestoreMaskHoldsDamage(const Rect& visible) const;
  void MarkRestoredForCopy(const Rect& visible, ViewCopyMask& m) const;
  // The same for CopyMask, left pending where nothing else marked it (see RestoredMarksPending).
  void MarkRestoredForViewCopy(const Rect& visible);
  void TakeRestoredMarks();  // or's pending marks into CopyMask
  Rect DamageBounds() const;                    // of the whole damaged area
  Region DamageWithin(const Rect& area) const;  // the damaged area's part within area
  // Copies the restores that wait in the restore mask: before WorkBuffer is read or drawn
  // into.
  void FlushRestores();
  // A stamp drew on area of BackgroundBuffer (which lies inside it): restores there read it.
  void NoteStampDrawn(const Rect& area);
  void ResetDamage();  // nothing is damaged: after the objects pass and before the first frame
  // The union of the regions, united in pairs level by level (work: their size times its
  // logarithm, where one by one would be quadratic).
  static Region UniteAll(std::vector<Region> parts);

  // ---- object table: ObjectTable.cpp ------------------------------------------------------
  // An object index, or 0 after a stamp; throws on failure. engineOwned marks the row as the
  // engine's own (popups, hints, markers, floating text).
  int32_t CreateObject(const TObjectInfo& info, bool engineOwned = false);
  void KillObject(int32_t n);
  void MarkObjectDirty(int32_t n);
  void MarkOverlapsDirty(int32_t n);
  void MarkObjectAndOverlaps(int32_t n);
  void BuildOverlaps(int32_t n);
  bool RemoveOverlap(int32_t a, int32_t b);
  void InsertInLayer(int32_t n);
  void RemoveFromLayer(int32_t n);
  void ResortInLayer(int32_t n);

  // ---- object changes: ObjectChanges.cpp --------------------------------------------------
  // code ocFrame .. ocMarker; ocMove's value is X × 65536 + Y (16 bits each).
  int32_t ChangeObject(int32_t n, int32_t code, intptr_t value);
  // The engine's own move, with signed coordinates.
  int32_t MoveObject(int32_t n, int32_t x, int32_t y);

  // ---- hints and markers: HintsAndMarkers.cpp ---------------------------------------------
  int32_t SetHint(int32_t n, const char* text);  // ocHint
  int32_t SetMarker(int32_t n, int32_t value);   // ocMarker
  void ExpireHints();                            // frame step 1

  // ---- floating text: FloatingText.cpp ----------------------------------------------------
  int32_t DisplayFloatingText(const char* text, int32_t length);
  void CreateTextObject();
  void AddTextLine(std::string line);
  void FollowScrollText();    // frame step 2
  void UpdateFloatingText();  // frame step 4

  // ---- controls: Controls.cpp -------------------------------------------------------------
  int32_t CreateControl(const TControlInfo& info, int32_t wantedId);
  int32_t SetControlState(int32_t id, int32_t request, intptr_t value);
  int32_t KillControl(int32_t id);
  void ControlPass(bool fullRedraw);  // frame step 11
  void ButtonAreaHandler(int32_t hotAreaId, int32_t flags);

  // ---- popups: Popups.cpp -----------------------------------------------------------------
  int32_t CreatePopup(int32_t x, int32_t y, const std::vector<PopupItem>& items, int32_t hintOwner,
                      int32_t markerOwner, TPopupProc callback, int32_t userData);
  void ClosePopup(int32_t p);
  // In a frame that draws everything, a menu already showing the item's frame is left alone.
  int32_t TrackPopups(bool fullRedraw = false);
  void FollowScrollMenus();  // frame step 2

  // ---- pointer input: PointerInput.cpp ----------------------------------------------------
  void FormMouseMove(int32_t shift, int32_t x, int32_t y);
  void FormMouseDown(MouseButton button, int32_t shift, int32_t x, int32_t y);
  void FormMouseUp(MouseButton button, int32_t shift, int32_t x, int32_t y);
  void HoverControls();

  // ---- life of the canvas, kept by the engine's boundary ----------------------------------
  KobuCanvas Handle = 0;  // the handle the host knows this canvas by
  bool Killed = false;    // killed while the engine was inside one of its calls
  int32_t CallDepth = 0;  // engine calls on this canvas now running
  bool InFrame = false;   // RenderFrame is running

  // ---- state ------------------------------------------------------------------------------
  Rect FrameRects[2];  // working space of RenderFrame
  Point PointerPos{-65535, -65535};
  int32_t PointerButtons = 0;
  // The button word of a press no hover pass has seen yet: a press released before the next
  // pass still reaches the hot areas once, so a quick click between two frames is not lost.
  int32_t UnseenPressButtons = 0;
  Point UnseenPressPos{-65535, -65535};  // where that press was made
  std::unique_ptr<TBitmap2> BackgroundPicture;
  std::unique_ptr<TBitmap2> FramePicture;
  Bitmap BackgroundBuffer;
  // The tile BackgroundBuffer was tiled from, and the cells of the workspace that stamps drew
  // on: restores away from stamps read the tile, which stays in the cache, instead of the
  // workspace-sized buffer. Tile is empty where restores read BackgroundBuffer only (an
  // untiled background, or a tile too narrow or too large to pay).
  struct BackgroundTiling {
    static constexpr int32_t kCell = 256;  // pixels a side of a stamp cell
    // The tile twice, side by side, so that a run crossing one of the tile's edges is one
    // copy; Width is one tile's.
    Bitmap Tile;
    int32_t Width = 0;
    std::vector<uint8_t> Stamped;  // a byte a cell, rows of Columns cells
    int32_t Columns = 0;
    bool AnyStamped = false;
  };
  BackgroundTiling Tiling;
  Bitmap WorkBuffer;
  Bitmap ScreenBuffer;
  uint8_t ReservedByte = 0;
  Point ViewOrigin;
  Size ViewSize;
  Size WorkspaceSize;
  Point WorkspaceOffset;
  uint32_t RedrawFlags = 0;
  uint8_t FullScreen = 0;
  bool DisplayModeChanged = false;  // FormShow put the display in this canvas's own mode
  uint8_t TileBackground = 0;
  Point ScreenShift;
  Rect VisibleRect;
  std::optional<Region> ViewOutline;
  std::optional<Region> WindowShape;
  Bitmap SpriteScratch;  // its transparent colour is fixed, not taken from a pixel
  FloatingText Text;
  Pixel PopupDisabledColour = MakePixel(160, 160, 160);
  Pixel PopupLightColour = MakePixel(224, 224, 224);
  Pixel PopupDarkColour = MakePixel(96, 96, 96);
  PopupTable Popups;
  ControlTable Controls;
  ObjectTable Objects;
  std::optional<Region> DamageRegion;  // none before the first rebuild
  int16_t SpareCursor = 0;
  int16_t ItemCursor = crHandPoint;
  TKeyProc OnKey = nullptr;
  TPointerProc OnPointer = nullptr;
  static constexpr Pixel MarkerLightColour = MakePixel(208, 208, 255);
  static constexpr Pixel MarkerDarkColour = MakePixel(0, 0, 80);
  void* UserData = nullptr;
  uint8_t ShowRedraws = 0;
  // WorkBuffer is the background with every live object drawn on it in order, everywhere:
  // after a full objects pass in which no object failed, until a rebuild or a failure.
  bool WorkBufferWhole = false;
  uint64_t WholeWithArchive = 0;  // the ImageArchiveSerial WorkBuffer was drawn whole with
  // The ImageArchiveSerial of the objects passes since the last rebuild, and whether there were
  // several: a full redraw draws over what is there, so where a picture of the new archive is
  // transparent an old one still shows, and WorkBuffer is not whole until the next rebuild.
  uint64_t DrawnWithArchive = 0;
  bool DrawnWithSeveralArchives = false;
  // A rebuild refilled WorkBuffer and failed before BackgroundBuffer followed: WorkBuffer is not
  // the background plus objects anywhere, until a rebuild succeeds.
  bool WorkBufferApart = false;
  // The window may show something other than ScreenBuffer outside its update area (it was
  // blanked), until the whole window is copied again.
  bool WindowMayDiffer = true;
  // Window rectangle bounding what was drawn onto the view's part of ScreenBuffer from
  // elsewhere than WorkBuffer (controls, the frame picture under them) since the view was
  // last copied whole.
  Rect ScreenForeign;
  uint64_t ScreenDrawings = 0;  // goes up with each of those drawings, wherever it lies
  void NoteScreenDrawn(const Rect& rect);

 private:
  std::unique_ptr<Window> window_;
};

}  // namespace kobu
