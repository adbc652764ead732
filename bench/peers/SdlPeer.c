/* kobu-bench-sdl: the plain SDL2 peer. Each frame it applies the scene's changes, copies the
 * visible part of the workspace background onto the window surface and blits every sprite on
 * it, layer by layer, with its colour key (run-length accelerated, as SDL offers for keyed
 * sprites); SDL clips what lies outside the view. Runs under SDL's dummy video driver.
 *
 *   kobu-bench-sdl <folder> <scene>     prints "sdl <scene> <median ms per frame> <frames>"
 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The first kWarmFrames frames are replayed but left out of the times. The budget is checked only
   from frame 13 (3 + 10) on, so a scene that has enough frames gives at least ten timed ones,
   however slow they are. */
enum { kBudgetMs = 1500, kMinFrames = 10, kWarmFrames = 3 };

typedef struct {
  int x, y, layer, frame, strip;
} Sprite;

/* The meaning of x and y depends on what: a position for 'm', the new frame in x alone for 'a',
   the view's offset for 'o', where sprite stays 0. */
typedef struct {
  char what;
  int sprite, x, y;
} Change;

/* sprites stays in file order, because Change.sprite is an index into it. changes[f] holds
   changeCount[f] entries. */
typedef struct {
  int viewW, viewH, workW, workH, size, frames, strips, count, frameCount;
  Sprite* sprites;
  int* changeCount;
  Change** changes;
} Scene;

static void Fail(const char* what) {
  fprintf(stderr, "kobu-bench-sdl: %s (%s)\n", what, SDL_GetError());
  exit(1);
}

static void ReadChanges(FILE* in, Scene* s) {
  if (fscanf(in, " frames %d", &s->frameCount) != 1) Fail("no frames");
  s->changeCount = calloc((size_t)s->frameCount, sizeof(int));
  s->changes = calloc((size_t)s->frameCount, sizeof(Change*));
  for (int f = 0; f < s->frameCount; ++f) {
    if (fscanf(in, " f %d", &s->changeCount[f]) != 1) Fail("bad frame");
    /* One entry more than needed, so a frame without changes does not ask calloc for zero bytes. */
    s->changes[f] = calloc((size_t)s->changeCount[f] + 1, sizeof(Change));
    for (int k = 0; k < s->changeCount[f]; ++k) {
      Change* c = &s->changes[f][k];
      /* The space before %c skips the line break; without it %c would read the break itself as the
         kind of change. */
      if (fscanf(in, " %c", &c->what) != 1) Fail("bad change");
      int ok = c->what == 'm'   ? fscanf(in, "%d %d %d", &c->sprite, &c->x, &c->y) == 3
               : c->what == 'a' ? fscanf(in, "%d %d", &c->sprite, &c->x) == 2
                                : fscanf(in, "%d %d", &c->x, &c->y) == 2;
      if (!ok) Fail("bad change");
    }
  }
}

static Scene ReadScene(const char* path) {
  Scene s;
  memset(&s, 0, sizeof s);
  FILE* in = fopen(path, "r");
  if (!in) Fail("cannot open the scene");
  char name[64];
  /* %*d reads the sprite's height and drops it, so sprites are taken as square. A dropped value is
     not counted by fscanf, hence 9 and not 10. */
  if (fscanf(in, " scene %63s view %d %d workspace %d %d sprite %d %*d %d %d sprites %d", name, &s.viewW,
             &s.viewH, &s.workW, &s.workH, &s.size, &s.frames, &s.strips, &s.count) != 9)
    Fail("bad scene header");
  s.sprites = calloc((size_t)s.count + 1, sizeof(Sprite));
  for (int i = 0; i < s.count; ++i) {
    Sprite* p = &s.sprites[i];
    if (fscanf(in, "%d %d %d %d %d", &p->x, &p->y, &p->layer, &p->frame, &p->strip) != 5) Fail("bad sprite");
  }
  ReadChanges(in, &s);
  fclose(in);
  return s;
}

static SDL_Surface* LoadPicture(const char* folder, const char* name, SDL_PixelFormat* format) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s.bmp", folder, name);
  SDL_Surface* loaded = SDL_LoadBMP(path);
  if (!loaded) Fail("cannot load a picture");
  /* Converting once to the window's pixel format spares each later blit the conversion. The caller
     owns the surface returned. */
  SDL_Surface* converted = SDL_ConvertSurface(loaded, format, 0);
  SDL_FreeSurface(loaded);
  if (!converted) Fail("cannot convert a picture");
  return converted;
}

static SDL_Surface* TiledWorkspace(const char* folder, const Scene* s, SDL_PixelFormat* format) {
  SDL_Surface* tile = LoadPicture(folder, "tile", format);
  SDL_Surface* work = SDL_CreateRGBSurfaceWithFormat(0, s->workW, s->workH, 32, format->format);
  if (!work) Fail("cannot make the workspace");
  for (int y = 0; y < s->workH; y += tile->h) {
    for (int x = 0; x < s->workW; x += tile->w) {
      /* Made anew for each tile, since SDL_BlitSurface writes the clipped rectangle back into it.
         Tiles over the edge are cut: at a height of 720 the row at y = 704 shows 16 of its 64
         lines. */
      SDL_Rect at = {x, y, tile->w, tile->h};
      SDL_BlitSurface(tile, NULL, work, &at);
    }
  }
  SDL_FreeSurface(tile);
  return work;
}

/* qsort does not keep the order of equal elements, so within a layer the address decides. The
   pointers lead into one array in file order, which puts sprites created later on top. */
static int ByLayer(const void* a, const void* b) {
  const Sprite* const* pa = a;
  const Sprite* const* pb = b;
  if ((*pa)->layer != (*pb)->layer) return (*pa)->layer - (*pb)->layer;
  return *pa < *pb ? -1 : (*pa > *pb);
}

/* Compares instead of subtracting: 0.4 - 0.9 cut to an int would be 0 and call the two equal,
   while this gives -1. */
static int ByValue(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Changes build on the state the earlier frames left, so frames must be applied in order and once
   each, the untimed ones too. Layers never change here, so the drawing order sorted at the start
   stays valid. */
static void Apply(Scene* s, int f, int* offsetX, int* offsetY) {
  for (int k = 0; k < s->changeCount[f]; ++k) {
    const Change* c = &s->changes[f][k];
    if (c->what == 'm') s->sprites[c->sprite].x = c->x, s->sprites[c->sprite].y = c->y;
    if (c->what == 'a') s->sprites[c->sprite].frame = c->x;
    if (c->what == 'o') *offsetX = c->x, *offsetY = c->y;
  }
}

static void DrawFrame(const Scene* s, Sprite** order, SDL_Surface** strips, SDL_Surface* work,
                      SDL_Surface* view, int offsetX, int offsetY) {
  SDL_Rect visible = {offsetX, offsetY, s->viewW, s->viewH};
  /* The background is copied over the view first, which wipes the sprites of the previous frame;
     no old positions need to be kept. */
  SDL_BlitSurface(work, &visible, view, NULL);
  for (int i = 0; i < s->count; ++i) {
    const Sprite* p = order[i];
    /* Frames lie side by side in a strip: frame 2 at size 32 starts at x = 64. */
    SDL_Rect from = {p->frame * s->size, 0, s->size, s->size};
    SDL_Rect at = {p->x - offsetX, p->y - offsetY, s->size, s->size};
    SDL_BlitSurface(strips[p->strip], &from, view, &at);
  }
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: kobu-bench-sdl <folder> <scene>\n");
    return 2;
  }
  char path[1024];
  snprintf(path, sizeof path, "%s/%s.txt", argv[1], argv[2]);
  Scene s = ReadScene(path);
  /* Must come before SDL_Init, which picks the video driver; the 1 replaces a value already set in
     the environment. */
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init");
  SDL_Window* window = SDL_CreateWindow("peer", 0, 0, s.viewW, s.viewH, 0);
  SDL_Surface* view = window ? SDL_GetWindowSurface(window) : NULL;
  if (!view) Fail("no window surface");
  SDL_Surface* work = TiledWorkspace(argv[1], &s, view->format);
  SDL_Surface* strips[16];
  for (int k = 0; k < s.strips && k < 16; ++k) {
    char name[64];
    snprintf(name, sizeof name, "strip%d_%d", s.size, k);
    strips[k] = LoadPicture(argv[1], name, view->format);
    /* The key is mapped in the converted strip's own format, as it is compared with pixels stored
       that way. */
    SDL_SetColorKey(strips[k], SDL_TRUE | SDL_RLEACCEL, SDL_MapRGB(strips[k]->format, 255, 0, 255));
  }
  Sprite** order = calloc((size_t)s.count + 1, sizeof(Sprite*));
  for (int i = 0; i < s.count; ++i) order[i] = &s.sprites[i];
  qsort(order, (size_t)s.count, sizeof(Sprite*), ByLayer);
  int offsetX = 0, offsetY = 0;
  /* An untimed first draw of the starting state. SDL does the run-length encoding of a keyed
     surface when it is first blitted, so that cost falls here for the strips in use. */
  DrawFrame(&s, order, strips, work, view, offsetX, offsetY);
  SDL_UpdateWindowSurface(window);
  double* times = calloc((size_t)s.frameCount + 1, sizeof(double));
  int timed = 0;
  double spent = 0;
  /* Counter ticks per millisecond: a frequency of 1,000,000,000 gives 1,000,000. */
  const double tick = (double)SDL_GetPerformanceFrequency() / 1000.0;
  for (int f = 0; f < s.frameCount; ++f) {
    if (f >= kWarmFrames + kMinFrames && spent > kBudgetMs) break;
    const Uint64 start = SDL_GetPerformanceCounter();
    Apply(&s, f, &offsetX, &offsetY);
    DrawFrame(&s, order, strips, work, view, offsetX, offsetY);
    SDL_UpdateWindowSurface(window);
    const double ms = (double)(SDL_GetPerformanceCounter() - start) / tick;
    if (f < kWarmFrames) continue;
    times[timed++] = ms;
    spent += ms;
  }
  qsort(times, (size_t)timed, sizeof(double), ByValue);
  /* Five times give times[2], four give the mean of times[1] and times[2]. A scene no longer than
     the warm-up leaves nothing timed and gives 0. */
  const double median = timed == 0  ? 0
                        : timed % 2 ? times[timed / 2]
                                    : (times[timed / 2 - 1] + times[timed / 2]) / 2;
  printf("sdl %s %.6f %d\n", argv[2], median, timed);
  SDL_Quit();
  return 0;
}
