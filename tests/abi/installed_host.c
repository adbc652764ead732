/* A host built against the installed headers and library alone. It writes two pictures,
   packs them into an archive with the installed kobu-archive, and shows a canvas on the
   headless backend: the frame picture around the view, the tiled background inside it.
   Arguments: the kobu-archive program, a folder for the files. */
#include <kobuvideo/headless.h>
#include <kobuvideo/kobuvideo.h>
#include <kobuvideo/platform.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 40, kHeight = 30, kViewLeft = 10, kViewTop = 8, kViewWidth = 20, kViewHeight = 12 };

static const uint32_t kFrameRgb = 0x123456u; /* 0xRRGGBB */
static const uint32_t kGrassRgb = 0x20A040u;

/* value's bytes, low first, then zeros up to the count of bytes. */
static void Put(FILE* file, uint32_t value, int bytes) {
  int i;
  for (i = 0; i < bytes; ++i) fputc(i < 4 ? (int)((value >> (8 * i)) & 255u) : 0, file);
}

/* A solid 24-bit BMP file. */
static int WriteBmp(const char* path, int width, int height, uint32_t rgb) {
  const int stride = (width * 3 + 3) & ~3;
  int x, y, n;
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  fputc('B', file);
  fputc('M', file);
  Put(file, (uint32_t)(54 + stride * height), 4);
  Put(file, 0, 4);
  Put(file, 54, 4);
  Put(file, 40, 4);
  Put(file, (uint32_t)width, 4);
  Put(file, (uint32_t)height, 4);
  Put(file, 1, 2);
  Put(file, 24, 2);
  Put(file, 0, 4);
  Put(file, (uint32_t)(stride * height), 4);
  Put(file, 0, 16);
  for (y = 0; y < height; ++y) {
    for (x = 0, n = 0; x < width; ++x, n += 3) Put(file, rgb, 3); /* blue, green, red */
    for (; n < stride; ++n) fputc(0, file);
  }
  return fclose(file) == 0;
}

/* The engine's colours have red in the low byte. */
static uint32_t EngineColour(uint32_t rgb) {
  return ((rgb >> 16) & 255u) | (rgb & 0xFF00u) | ((rgb & 255u) << 16);
}

int main(int argc, char** argv) {
  static uint32_t pixels[kWidth * kHeight];
  char frame[1024], grass[1024], base[1024], command[4096];
  TCanvasProperties properties;
  KobuCanvas canvas;
  int wrong = 0;
  int x, y;
  if (argc != 3) return 1;
  snprintf(frame, sizeof frame, "%s/frame.bmp", argv[2]);
  snprintf(grass, sizeof grass, "%s/grass.bmp", argv[2]);
  snprintf(base, sizeof base, "%s/pictures", argv[2]);
  if (!WriteBmp(frame, kWidth, kHeight, kFrameRgb) || !WriteBmp(grass, 8, 8, kGrassRgb)) return 2;
  snprintf(command, sizeof command, "'%s' pack --force '%s' '%s' '%s'", argv[1], base, frame, grass);
  if (system(command) != 0) return 3;

  if (KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS) != 0 || Kobu_Initialize() != 0) return 4;
  memset(&properties, 0, sizeof properties);
  properties.Flags = cpArchive | cpSize | cpViewOrigin | cpViewSize | cpFramePicture | cpBackgroundPicture |
                     cpWorkspaceSize | cpTile | cpRebuild;
  properties.ArchivePath = base;
  properties.Width = kWidth;
  properties.Height = kHeight;
  properties.ViewLeft = kViewLeft;
  properties.ViewTop = kViewTop;
  properties.ViewWidth = kViewWidth;
  properties.ViewHeight = kViewHeight;
  properties.WorkspaceWidth = 64;
  properties.WorkspaceHeight = 64;
  properties.FrameImageId = "frame";
  properties.BackgroundImageId = "grass";
  canvas = Kobu_CanvasCreate(&properties);
  if (canvas == (KobuCanvas)errCreateFailed) return 5;
  if (Kobu_CanvasSwitch(canvas) != 0 || Kobu_CanvasSetState(canvas, csShow) != 0) return 6;
  if (Kobu_Update() != 0) return 7;
  KobuPlatform_ProcessMessages();
  if (KobuHeadless_ReadPixels(canvas, pixels, kWidth, kHeight) != 0) return 8;
  for (y = 0; y < kHeight; ++y) {
    for (x = 0; x < kWidth; ++x) {
      const int inView =
          x >= kViewLeft && x < kViewLeft + kViewWidth && y >= kViewTop && y < kViewTop + kViewHeight;
      const uint32_t expected = EngineColour(inView ? kGrassRgb : kFrameRgb);
      wrong += (pixels[y * kWidth + x] & 0xFFFFFFu) != expected;
    }
  }
  if (Kobu_CanvasKill(canvas) != 0) return 9;
  if (wrong != 0) {
    printf("%d pixels show neither the frame picture nor the background where they should\n", wrong);
    return 10;
  }
  return 0;
}
