/* KobuVideo platform layer, host side: the backend choice, the message pump and fonts.
 * Results are 0 or the engine's result codes (0x7FFFFFFB for a bad argument or a failure). */
#ifndef KOBUVIDEO_PLATFORM_H
#define KOBUVIDEO_PLATFORM_H

#include "kobuvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { KOBU_BACKEND_AUTO = 0, KOBU_BACKEND_HEADLESS = 1, KOBU_BACKEND_SDL = 2 };

/* Before the first canvas; 0, or 0x7FFFFFFB when not available or too late.
   AUTO means SDL when it was built in and a display answers, else headless. */
KOBU_API int32_t KobuPlatform_SelectBackend(int32_t backend) KOBU_NOEXCEPT;
/* The backend in use, or 0 before one started. */
KOBU_API int32_t KobuPlatform_Backend(void) KOBU_NOEXCEPT;
/* Dispatch every pending message of every canvas, then a paint message to every shown canvas
   window whose update area is not empty; returns how many. A failure inside a window's
   handler is shown in a message box and dispatch goes on. */
KOBU_API int32_t KobuPlatform_ProcessMessages(void) KOBU_NOEXCEPT;
/* style: 1 bold, 2 italic; 0 on failure. height < 0: character height in pixels. */
KOBU_API uint32_t KobuPlatform_CreateFont(const char* face, int32_t height, int32_t style) KOBU_NOEXCEPT;
KOBU_API int32_t KobuPlatform_DeleteFont(uint32_t font) KOBU_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KOBUVIDEO_PLATFORM_H */
