/* Compiled, not run: the public headers are plain C, and their layout assertions hold. */
#include "kobuvideo/headless.h"
#include "kobuvideo/kobuvideo.h"
#include "kobuvideo/platform.h"

int kobu_headers_check(void) { return (int)sizeof(TCanvasProperties); }
