/* KobuVideo: a 2D graphics engine for games.
 *
 * The host drives the engine through the 18 exports below and describes what it wants
 * through small records passed by pointer. Every export returns a 32-bit result: 0 or a
 * handle or index on success, one of the err... codes on failure. No export throws.
 *
 * Records use natural C types. On a 32-bit build their layout is the fixed one the engine
 * has always had (asserted field by field at the end of this file); on a 64-bit build
 * pointers are 8 bytes wide and the records take the natural layout, whose sizes are:
 *   TCanvasProperties 184, TPolygonRef 16, TObjectInfo 48, TControlInfo 72,
 *   TPopupInfo 40, TPopupItem 24.
 */
#ifndef KOBUVIDEO_KOBUVIDEO_H
#define KOBUVIDEO_KOBUVIDEO_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KOBU_CALL __stdcall
#else
#define KOBU_CALL
#endif

#if defined(__GNUC__)
#define KOBU_API __attribute__((visibility("default")))
#else
#define KOBU_API
#endif

#ifdef __cplusplus
#define KOBU_NOEXCEPT noexcept
extern "C" {
#else
#define KOBU_NOEXCEPT
#endif

/* A canvas handle: never 0 and never above 0x7FFFFFCD. */
typedef uint32_t KobuCanvas;

/* Ordinals under which the exports are known. */
enum KobuOrdinal {
  KOBU_ORDINAL_UPDATE = 1,
  KOBU_ORDINAL_WORKSPACE_SET_OFFSET = 2,
  KOBU_ORDINAL_WORKSPACE_GET_OFFSET = 3,
  KOBU_ORDINAL_POPUP_KILL = 4,
  KOBU_ORDINAL_POPUP_CREATE = 5,
  KOBU_ORDINAL_OBJECT_KILL = 6,
  KOBU_ORDINAL_OBJECT_CHANGE = 7,
  KOBU_ORDINAL_OBJECT_CREATE = 8,
  KOBU_ORDINAL_DISPLAY_FLOATING_TEXT = 9,
  KOBU_ORDINAL_CONTROL_KILL = 10,
  KOBU_ORDINAL_CONTROL_SET_STATE = 11,
  KOBU_ORDINAL_CONTROL_CREATE = 12,
  KOBU_ORDINAL_CANVAS_SWITCH = 13,
  KOBU_ORDINAL_CANVAS_SET_STATE = 14,
  KOBU_ORDINAL_CANVAS_SET_PROPERTIES = 15,
  KOBU_ORDINAL_CANVAS_KILL = 16,
  KOBU_ORDINAL_CANVAS_CREATE = 17,
  KOBU_ORDINAL_INITIALIZE = 18
};

/* Result codes. 0x7FFFFFF3 and 0x7FFFFFFE are never returned. */
enum KobuResult {
  errNoObject = 0x7FFFFFF2,
  errNoImageId = 0x7FFFFFF4,
  errBadRequest = 0x7FFFFFF5,
  errRequestNotAllowed = 0x7FFFFFF6,
  errNoFreeControl = 0x7FFFFFF7,
  errBadControl = 0x7FFFFFF8,
  errBadPopupSlot = 0x7FFFFFF9,
  errBadPopupInfo = 0x7FFFFFFA,
  errFailed = 0x7FFFFFFB,
  errUpdateFailed = 0x7FFFFFFC,
  errCreateFailed = 0x7FFFFFFD,
  errBadCanvasState = 0x7FFFFFFF
};

/* Cursor ids. */
enum KobuCursor { crDefault = 0, crHourGlass = -11, crHandPoint = -21 };

/* System colour values (high bit set). */
#define clWindow ((uint32_t)0x80000005u)
#define clWindowText ((uint32_t)0x80000008u)
#define clBtnFace ((uint32_t)0x8000000Fu)

/* ---- Canvases ---------------------------------------------------------------------- */

/* Bits of TCanvasProperties.Flags. */
enum KobuCanvasPropertyFlag {
  cpPosition = 0x00000001,
  cpSize = 0x00000002,
  cpViewOrigin = 0x00000004,
  cpViewSize = 0x00000008,
  cpFramePicture = 0x00000010,
  cpBackgroundPicture = 0x00000020,
  cpWindowColour = 0x00000040,
  cpReserved = 0x00000080,
  cpTextBox = 0x00000100,
  cpPopupColours = 0x00000200,
  cpWorkspaceSize = 0x00000400,
  cpViewPolygons = 0x00000800,
  cpShapePolygons = 0x00001000,
  cpCursors = 0x00002000,
  cpCallbacks = 0x00004000,
  cpTile = 0x00008000,
  cpUserData = 0x00010000,
  cpArchive = 0x00020000,
  cpFullScreen = 0x00040000,
  cpRebuild = 0x40000000
};

/* Bits of the canvas state given to Kobu_CanvasSetState. */
enum KobuCanvasState { csShow = 1, csHide = 2 };

/* Shift bits given to TKeyProc. */
enum KobuKeyShift { ksShift = 1, ksAlt = 2, ksCtrl = 4 };

typedef struct TKobuPoint {
  int32_t X;
  int32_t Y;
} TKobuPoint;

/* One polygon of a region list, in window coordinates, filled by the even-odd rule. */
typedef struct TPolygonRef {
  int32_t PointCount;
  const TKobuPoint* Points;
} TPolygonRef;

/* The floating-text box: view coordinates, size, colours. */
typedef struct TTextBox {
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  int32_t Spare;
  uint32_t TextColour;
  uint32_t ShadowColour;
} TTextBox;

/* key: the released key's virtual-key code; shift: ksShift | ksAlt | ksCtrl held. */
typedef void(KOBU_CALL* TKeyProc)(KobuCanvas canvas, int32_t key, int32_t shift, void* userData);

/* x, y: workspace coordinates of the press; flags: see KobuPressFlag; objectIndex or 0. */
typedef void(KOBU_CALL* TPointerProc)(KobuCanvas canvas, int32_t x, int32_t y, int32_t flags,
                                      int32_t objectIndex, void* userData);

/* Press flags handed to TPointerProc. */
enum KobuPressFlag { pfShiftOrLeft = 1, pfAltOrRight = 2, pfCtrlOrMiddle = 4, pfDouble = 8 };

typedef struct TCanvasProperties {
  uint32_t Flags;
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
  int32_t ViewLeft;
  int32_t ViewTop;
  int32_t ViewWidth;
  int32_t ViewHeight;
  int32_t WorkspaceWidth;
  int32_t WorkspaceHeight;
  const char* FrameImageId;
  const char* BackgroundImageId;
  uint32_t WindowColour;
  uint32_t PopupDisabledColour;
  uint32_t PopupLightColour;
  uint32_t PopupDarkColour;
  uint8_t Reserved;
  uint8_t FullScreen;
  uint8_t Padding[2];
  int32_t ViewPolygonCount;
  const TPolygonRef* ViewPolygons;
  int32_t ShapePolygonCount;
  const TPolygonRef* ShapePolygons;
  TTextBox TextBox;
  int32_t Cursor;
  int32_t SpareCursor;
  int32_t ItemCursor;
  TKeyProc OnKey;
  TPointerProc OnPointer;
  const char* ArchivePath;
  void* UserData;
} TCanvasProperties;

/* ---- Scene objects ------------------------------------------------------------------ */

enum KobuObjectFlag { ofObject = 1, ofStamp = 2 };

/* Request codes of Kobu_ObjectChange. */
enum KobuObjectRequest { ocFrame = 1, ocMove = 2, ocLayer = 3, ocHint = 4, ocMarker = 5 };

enum KobuLayer { klLayerCount = 17, klDefaultLayer = 10, klObjectPopupLayer = 11,
                 klFloatingTextLayer = 12, klMenuLayer = 13 };

typedef struct TObjectInfo {
  uint32_t Flags;
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  const char* ImageId;
  int32_t Layer;
  int32_t Baseline;
  int32_t Frame;
  uint8_t Clickable;
  uint8_t Reserved[3];
} TObjectInfo;

/* ---- Controls ----------------------------------------------------------------------- */

enum KobuControlKind { ckAnimButton = 1, ckFrameStrip = 2, ckTextLabel = 3, ckHotArea = 4 };
enum KobuControlRequest { csFrame = 1, csText = 2 };
enum KobuHotAreaFlag { hfOver = 1, hfGone = 2, hfLeftButton = 4, hfRightButton = 8 };
enum KobuButtonState { bsIdle = 0, bsHoverIn = 1, bsPress = 2, bsLeave = -1, bsRelease = -2,
                       bsClicked = -3 };

/* pointerPos: the canvas's pointer position (x, y, window coordinates) or null with hfGone. */
typedef void(KOBU_CALL* TControlHandler)(KobuCanvas canvas, int32_t controlId, int32_t flags,
                                         const int32_t* pointerPos, int32_t userData);
typedef void(KOBU_CALL* TButtonClickProc)(KobuCanvas canvas, int32_t buttonId, int32_t userData);

typedef struct TControlInfo {
  int32_t Kind;
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  const char* ImageId;
  int32_t Frame;
  int32_t UserData;
  int32_t Parent;
  union {
    const char* Text;        /* ckTextLabel */
    TControlHandler Handler; /* ckHotArea */
    int32_t HoverFrames;     /* ckAnimButton */
  } u1;
  union {
    uint32_t FontHandle;      /* ckTextLabel: from KobuPlatform_CreateFont, or 0 */
    TButtonClickProc OnClick; /* ckAnimButton */
  } u2;
  uint32_t TextColour;
} TControlInfo;

/* ---- Popup menus -------------------------------------------------------------------- */

typedef struct TPopupItem {
  int32_t Id;
  const char* Text;
  uint8_t Separator;
  uint8_t Present;
  uint8_t Checked;
  uint8_t Disabled;
} TPopupItem;

/* A choice: (canvas, popup, item id, x, y window coordinates, buttons, check byte xor 1, user
   data); result 1 closes the popup. The closing notice passes 0 for item, x, y, buttons, check. */
typedef int32_t(KOBU_CALL* TPopupProc)(KobuCanvas canvas, int32_t popupIndex, int32_t itemId,
                                       int32_t x, int32_t y, int32_t buttons, int32_t check,
                                       int32_t userData);

typedef struct TPopupInfo {
  int32_t X;
  int32_t Y;
  const TPopupItem* Items;
  int32_t Count;
  TPopupProc Callback;
  int32_t UserData;
} TPopupInfo;

/* ---- Exports ------------------------------------------------------------------------ */

KOBU_API int32_t KOBU_CALL Kobu_Initialize(void) KOBU_NOEXCEPT;
KOBU_API KobuCanvas KOBU_CALL Kobu_CanvasCreate(const TCanvasProperties* properties) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_CanvasKill(KobuCanvas canvas) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_CanvasSetProperties(KobuCanvas canvas,
                                                     const TCanvasProperties* properties) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_CanvasSetState(KobuCanvas canvas, int32_t state) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_CanvasSwitch(KobuCanvas canvas) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_ControlCreate(KobuCanvas canvas, const TControlInfo* info) KOBU_NOEXCEPT;
/* value: a frame number (csFrame) or a text pointer (csText). */
KOBU_API int32_t KOBU_CALL Kobu_ControlSetState(KobuCanvas canvas, int32_t controlId, int32_t request,
                                                 intptr_t value) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_ControlKill(KobuCanvas canvas, int32_t controlId) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_DisplayFloatingText(KobuCanvas canvas, const char* text,
                                                     int32_t length) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_ObjectCreate(KobuCanvas canvas, const TObjectInfo* info) KOBU_NOEXCEPT;
/* value: a frame, X * 65536 + Y (ocMove), a layer, a text pointer (ocHint) or 1, 0, -1. */
KOBU_API int32_t KOBU_CALL Kobu_ObjectChange(KobuCanvas canvas, int32_t objectIndex, int32_t request,
                                              intptr_t value) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_ObjectKill(KobuCanvas canvas, int32_t objectIndex) KOBU_NOEXCEPT;
/* Writes a Count above 256 back as 256. */
KOBU_API int32_t KOBU_CALL Kobu_PopupCreate(KobuCanvas canvas, TPopupInfo* info) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_PopupKill(KobuCanvas canvas, int32_t popupIndex) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_WorkspaceGetOffset(KobuCanvas canvas, int32_t* offset) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_WorkspaceSetOffset(KobuCanvas canvas, int32_t x, int32_t y) KOBU_NOEXCEPT;
KOBU_API int32_t KOBU_CALL Kobu_Update(void) KOBU_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#define KOBU_STATIC_ASSERT static_assert
#else
#define KOBU_STATIC_ASSERT _Static_assert
#endif

/* ---- Layout checks ------------------------------------------------------------------ */

#define KOBU_ASSERT_AT(type, field, offset) \
  KOBU_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

#if UINTPTR_MAX == 0xFFFFFFFFu
KOBU_STATIC_ASSERT(sizeof(TPolygonRef) == 8, "TPolygonRef size");
KOBU_ASSERT_AT(TPolygonRef, PointCount, 0);
KOBU_ASSERT_AT(TPolygonRef, Points, 4);

KOBU_STATIC_ASSERT(sizeof(TCanvasProperties) == 144, "TCanvasProperties size");
KOBU_ASSERT_AT(TCanvasProperties, Flags, 0);
KOBU_ASSERT_AT(TCanvasProperties, Left, 4);
KOBU_ASSERT_AT(TCanvasProperties, Top, 8);
KOBU_ASSERT_AT(TCanvasProperties, Width, 12);
KOBU_ASSERT_AT(TCanvasProperties, Height, 16);
KOBU_ASSERT_AT(TCanvasProperties, ViewLeft, 20);
KOBU_ASSERT_AT(TCanvasProperties, ViewTop, 24);
KOBU_ASSERT_AT(TCanvasProperties, ViewWidth, 28);
KOBU_ASSERT_AT(TCanvasProperties, ViewHeight, 32);
KOBU_ASSERT_AT(TCanvasProperties, WorkspaceWidth, 36);
KOBU_ASSERT_AT(TCanvasProperties, WorkspaceHeight, 40);
KOBU_ASSERT_AT(TCanvasProperties, FrameImageId, 44);
KOBU_ASSERT_AT(TCanvasProperties, BackgroundImageId, 48);
KOBU_ASSERT_AT(TCanvasProperties, WindowColour, 52);
KOBU_ASSERT_AT(TCanvasProperties, PopupDisabledColour, 56);
KOBU_ASSERT_AT(TCanvasProperties, PopupLightColour, 60);
KOBU_ASSERT_AT(TCanvasProperties, PopupDarkColour, 64);
KOBU_ASSERT_AT(TCanvasProperties, Reserved, 68);
KOBU_ASSERT_AT(TCanvasProperties, FullScreen, 69);
KOBU_ASSERT_AT(TCanvasProperties, ViewPolygonCount, 72);
KOBU_ASSERT_AT(TCanvasProperties, ViewPolygons, 76);
KOBU_ASSERT_AT(TCanvasProperties, ShapePolygonCount, 80);
KOBU_ASSERT_AT(TCanvasProperties, ShapePolygons, 84);
KOBU_ASSERT_AT(TCanvasProperties, TextBox, 88);
KOBU_ASSERT_AT(TCanvasProperties, Cursor, 116);
KOBU_ASSERT_AT(TCanvasProperties, SpareCursor, 120);
KOBU_ASSERT_AT(TCanvasProperties, ItemCursor, 124);
KOBU_ASSERT_AT(TCanvasProperties, OnKey, 128);
KOBU_ASSERT_AT(TCanvasProperties, OnPointer, 132);
KOBU_ASSERT_AT(TCanvasProperties, ArchivePath, 136);
KOBU_ASSERT_AT(TCanvasProperties, UserData, 140);

KOBU_STATIC_ASSERT(sizeof(TObjectInfo) == 40, "TObjectInfo size");
KOBU_ASSERT_AT(TObjectInfo, Flags, 0);
KOBU_ASSERT_AT(TObjectInfo, X, 4);
KOBU_ASSERT_AT(TObjectInfo, Y, 8);
KOBU_ASSERT_AT(TObjectInfo, Width, 12);
KOBU_ASSERT_AT(TObjectInfo, Height, 16);
KOBU_ASSERT_AT(TObjectInfo, ImageId, 20);
KOBU_ASSERT_AT(TObjectInfo, Layer, 24);
KOBU_ASSERT_AT(TObjectInfo, Baseline, 28);
KOBU_ASSERT_AT(TObjectInfo, Frame, 32);
KOBU_ASSERT_AT(TObjectInfo, Clickable, 36);
KOBU_ASSERT_AT(TObjectInfo, Reserved, 37);

KOBU_STATIC_ASSERT(sizeof(TControlInfo) == 48, "TControlInfo size");
KOBU_ASSERT_AT(TControlInfo, Kind, 0);
KOBU_ASSERT_AT(TControlInfo, X, 4);
KOBU_ASSERT_AT(TControlInfo, Y, 8);
KOBU_ASSERT_AT(TControlInfo, Width, 12);
KOBU_ASSERT_AT(TControlInfo, Height, 16);
KOBU_ASSERT_AT(TControlInfo, ImageId, 20);
KOBU_ASSERT_AT(TControlInfo, Frame, 24);
KOBU_ASSERT_AT(TControlInfo, UserData, 28);
KOBU_ASSERT_AT(TControlInfo, Parent, 32);
KOBU_ASSERT_AT(TControlInfo, u1, 36);
KOBU_ASSERT_AT(TControlInfo, u2, 40);
KOBU_ASSERT_AT(TControlInfo, TextColour, 44);

KOBU_STATIC_ASSERT(sizeof(TPopupInfo) == 24, "TPopupInfo size");
KOBU_ASSERT_AT(TPopupInfo, X, 0);
KOBU_ASSERT_AT(TPopupInfo, Y, 4);
KOBU_ASSERT_AT(TPopupInfo, Items, 8);
KOBU_ASSERT_AT(TPopupInfo, Count, 12);
KOBU_ASSERT_AT(TPopupInfo, Callback, 16);
KOBU_ASSERT_AT(TPopupInfo, UserData, 20);

KOBU_STATIC_ASSERT(sizeof(TPopupItem) == 12, "TPopupItem size");
KOBU_ASSERT_AT(TPopupItem, Id, 0);
KOBU_ASSERT_AT(TPopupItem, Text, 4);
KOBU_ASSERT_AT(TPopupItem, Separator, 8);
KOBU_ASSERT_AT(TPopupItem, Present, 9);
KOBU_ASSERT_AT(TPopupItem, Checked, 10);
KOBU_ASSERT_AT(TPopupItem, Disabled, 11);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
KOBU_STATIC_ASSERT(sizeof(TPolygonRef) == 16, "TPolygonRef size");
KOBU_STATIC_ASSERT(sizeof(TCanvasProperties) == 184, "TCanvasProperties size");
KOBU_STATIC_ASSERT(sizeof(TObjectInfo) == 48, "TObjectInfo size");
KOBU_STATIC_ASSERT(sizeof(TControlInfo) == 72, "TControlInfo size");
KOBU_STATIC_ASSERT(sizeof(TPopupInfo) == 40, "TPopupInfo size");
KOBU_STATIC_ASSERT(sizeof(TPopupItem) == 24, "TPopupItem size");
#endif

#undef KOBU_ASSERT_AT

#endif /* KOBUVIDEO_KOBUVIDEO_H */
