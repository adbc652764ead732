/* KobuVideo headless backend: windows are in-memory pictures on a virtual desktop.
 * For tests, servers and screenshots. Results are 0 or the engine's result codes
 * (0x7FFFFFFB for a bad handle or argument); counts are returned where a comment says so.
 *
 * The virtual desktop behaves as a desktop does: a new window's picture is its window colour
 * until something is copied to it (a resize fills the added area with it too); a window that
 * is shown becomes the foreground window (until KobuHeadless_SetForeground or another show
 * says otherwise); messages posted to a hidden window are dropped; the clock runs in real
 * time until it is frozen. */
#ifndef KOBUVIDEO_HEADLESS_H
#define KOBUVIDEO_HEADLESS_H

#include "kobuvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Posted to the canvas window's queue; KobuPlatform_ProcessMessages dispatches them.
   button: 0 left, 1 right, 2 middle. shift: 1 Shift, 2 Alt, 4 Ctrl, 8 left, 16 right,
   32 middle button held, 64 double click.
   A posted pointer message also moves the screen cursor to the window's left + x, top + y; one
   outside the window's shape (its rectangle when it has none) is dropped. Messages to a hidden
   window are dropped too. A dropped message is no failure: these return 0 for it, as the
   windowing system would take the input and deliver it nowhere. A pointer message whose screen
   place (left + x, top + y) lies beyond 32-bit numbers is refused instead (errFailed) and moves
   nothing. Messages that a handler posts during KobuPlatform_ProcessMessages wait for its next
   call. */
enum {
  KOBU_SHIFT = 1, KOBU_ALT = 2, KOBU_CTRL = 4, KOBU_LEFT = 8, KOBU_RIGHT = 16, KOBU_MIDDLE = 32,
  KOBU_DOUBLE = 64
};
enum { KOBU_BUTTON_LEFT = 0, KOBU_BUTTON_RIGHT = 1, KOBU_BUTTON_MIDDLE = 2 };

KOBU_API int32_t KobuHeadless_PostMouseMove(KobuCanvas canvas, int32_t x, int32_t y, int32_t shift) KOBU_NOEXCEPT;
KOBU_API int32_t KobuHeadless_PostMouseDown(KobuCanvas canvas, int32_t button, int32_t shift, int32_t x,
                                            int32_t y) KOBU_NOEXCEPT;
KOBU_API int32_t KobuHeadless_PostMouseUp(KobuCanvas canvas, int32_t button, int32_t shift, int32_t x,
                                          int32_t y) KOBU_NOEXCEPT;
/* key: virtual-key code. */
KOBU_API int32_t KobuHeadless_PostKeyUp(KobuCanvas canvas, int32_t key, int32_t shift) KOBU_NOEXCEPT;
/* A request to close the window. */
KOBU_API int32_t KobuHeadless_PostClose(KobuCanvas canvas) KOBU_NOEXCEPT;
/* As if uncovered: adds the rectangle, clipped to the window, to the window's update area. */
KOBU_API int32_t KobuHeadless_Expose(KobuCanvas canvas, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom) KOBU_NOEXCEPT;
/* 0: no canvas is the foreground window. A hidden window cannot be it (errFailed). */
KOBU_API int32_t KobuHeadless_SetForeground(KobuCanvas canvas) KOBU_NOEXCEPT;
/* Screen coordinates. */
KOBU_API int32_t KobuHeadless_SetCursorPos(int32_t x, int32_t y) KOBU_NOEXCEPT;
/* Freeze tick count and local time (its seconds field is secondOfDay mod 60); secondOfDay -1:
   real clock again. A secondOfDay outside -1..86399 is refused. */
KOBU_API int32_t KobuHeadless_SetClock(uint32_t tick, int32_t secondOfDay) KOBU_NOEXCEPT;
/* count width,height pairs that a display-mode test accepts; -1: any (the default); 0: none.
   A size that is not positive is never accepted. */
KOBU_API int32_t KobuHeadless_SetDisplayModes(const int32_t* sizes, int32_t count) KOBU_NOEXCEPT;
/* 0, 0 while the stored mode is in force. */
KOBU_API int32_t KobuHeadless_GetDisplayMode(int32_t* width, int32_t* height) KOBU_NOEXCEPT;

typedef struct {
  int32_t Visible, Left, Top, Width, Height, Cursor;
  uint32_t Colour; /* red in the low byte */
  int32_t Foreground, UpdatePending;
} KobuWindowState;

KOBU_API int32_t KobuHeadless_GetWindow(KobuCanvas canvas, KobuWindowState* state) KOBU_NOEXCEPT;
/* 1 when the point is inside the window's shape. */
KOBU_API int32_t KobuHeadless_HitTest(KobuCanvas canvas, int32_t x, int32_t y) KOBU_NOEXCEPT;
/* The window's picture, colours with red in the low byte, row by row; width and height must be
   the window's own. */
KOBU_API int32_t KobuHeadless_ReadPixels(KobuCanvas canvas, uint32_t* pixels, int32_t width,
                                         int32_t height) KOBU_NOEXCEPT;
/* The window's picture as an 8-bit RGB PNG file at path; errFailed for a window of no pixels
   or a file that cannot be written. */
KOBU_API int32_t KobuHeadless_SavePng(KobuCanvas canvas, const char* path) KOBU_NOEXCEPT;
/* Texts shown since the last call, each followed by a line break; returns how many. Copies as
   much as fits in size - 1 bytes and a terminating zero, and forgets the texts even when they
   were cut. A null buffer or size 0 only counts them and keeps them; a negative size is
   refused. The newest 1000 texts are kept. */
KOBU_API int32_t KobuHeadless_TakeMessageBoxes(char* buffer, int32_t size) KOBU_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KOBUVIDEO_HEADLESS_H */
