"""The pygame peer: a LayeredDirty group of DirtySprites with colour keys and layers, cleared
over the visible part of the tiled workspace and drawn each frame, and display.update with the
rectangles draw returns, under SDL's dummy video driver. A scroll moves every sprite's rectangle
and repaints the whole view, as a pygame program does when its camera moves.

    python3 pygame_peer.py <folder> <scene>   prints "pygame <scene> <median ms per frame> <frames>"
"""
import os
import statistics
import sys
import time

os.environ["SDL_VIDEODRIVER"] = "dummy"
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import pygame  # noqa: E402

BUDGET_MS = 1500
MIN_FRAMES = 10
WARM_FRAMES = 3


def read_scene(path):
    with open(path) as f:
        words = f.read().split()
    pos = 0

    def take(n):
        nonlocal pos
        out = words[pos:pos + n]
        pos += n
        return out

    _, name, _, vw, vh, _, ww, wh, _, size, _, frames, strips, _, count = take(15)
    scene = {"view": (int(vw), int(vh)), "work": (int(ww), int(wh)), "size": int(size),
             "frames": int(frames), "strips": int(strips)}
    sprites = []
    for _ in range(int(count)):
        sprites.append([int(v) for v in take(5)])
    _, frame_count = take(2)
    changes = []
    for _ in range(int(frame_count)):
        _, n = take(2)
        frame = []
        for _ in range(int(n)):
            kind = take(1)[0]
            frame.append((kind, *[int(v) for v in take(3 if kind == "m" else 2)]))
        changes.append(frame)
    scene["sprites"], scene["changes"] = sprites, changes
    return scene


def tiled_workspace(folder, size):
    tile = pygame.image.load(os.path.join(folder, "tile.bmp")).convert()
    work = pygame.Surface(size).convert()
    for y in range(0, size[1], tile.get_height()):
        for x in range(0, size[0], tile.get_width()):
            work.blit(tile, (x, y))
    return work


def frame_pictures(folder, scene):
    size, pictures = scene["size"], []
    for k in range(scene["strips"]):
        strip = pygame.image.load(os.path.join(folder, "strip%d_%d.bmp" % (size, k))).convert()
        frames = []
        for f in range(scene["frames"]):
            picture = strip.subsurface((f * size, 0, size, size)).copy()
            picture.set_colorkey((255, 0, 255), pygame.RLEACCEL)
            frames.append(picture)
        pictures.append(frames)
    return pictures


def make_sprites(scene, pictures, group):
    sprites = []
    for x, y, layer, frame, strip in scene["sprites"]:
        s = pygame.sprite.DirtySprite()
        s.image = pictures[strip][frame]
        s.rect = s.image.get_rect(topleft=(x, y))
        s.strip, s.wx, s.wy = strip, x, y
        s._layer = layer
        s.dirty = 0  # the first picture draws every sprite anyway (see main)
        sprites.append(s)
    # Added layer by layer, each in creation order: the group then finds every place at once
    # (it walks from the middle of a layer to its end for each sprite added).
    group.add(*sorted(sprites, key=lambda s: s._layer))
    return sprites


def apply(frame, sprites, pictures, state, work, view_bg, group):
    for change in frame:
        if change[0] == "m":
            s = sprites[change[1]]
            s.wx, s.wy = change[2], change[3]
            s.rect.topleft = (s.wx - state[0], s.wy - state[1])
            s.dirty = 1
        elif change[0] == "a":
            s = sprites[change[1]]
            s.image = pictures[s.strip][change[2]]
            s.dirty = 1
        else:
            state[0], state[1] = change[1], change[2]
            view_bg.blit(work, (0, 0), (state[0], state[1], view_bg.get_width(), view_bg.get_height()))
            for s in sprites:
                s.rect.topleft = (s.wx - state[0], s.wy - state[1])
                s.dirty = 1
            group.repaint_rect(view_bg.get_rect())


def main():
    folder, name = sys.argv[1], sys.argv[2]
    scene = read_scene(os.path.join(folder, name + ".txt"))
    pygame.display.init()
    screen = pygame.display.set_mode(scene["view"])
    work = tiled_workspace(folder, scene["work"])
    view_bg = pygame.Surface(scene["view"]).convert()
    view_bg.blit(work, (0, 0))
    pictures = frame_pictures(folder, scene)
    group = pygame.sprite.LayeredDirty()
    sprites = make_sprites(scene, pictures, group)
    group.clear(screen, view_bg)
    screen.blit(view_bg, (0, 0))
    # The first picture in the group's whole-screen mode, which draws every sprite; marked
    # dirty, the group would first merge the rectangles of all of them pairwise. Each later frame the group picks its mode
    # itself, by how long the frame before took.
    group._use_update = False
    pygame.display.update(group.draw(screen))
    state, times, spent = [0, 0], [], 0.0
    for f, frame in enumerate(scene["changes"]):
        if f >= WARM_FRAMES + MIN_FRAMES and spent > BUDGET_MS:
            break
        start = time.perf_counter()
        apply(frame, sprites, pictures, state, work, view_bg, group)
        pygame.display.update(group.draw(screen))
        ms = (time.perf_counter() - start) * 1000.0
        if f < WARM_FRAMES:
            continue
        times.append(ms)
        spent += ms
    print("pygame %s %.6f %d" % (name, statistics.median(times), len(times)))


if __name__ == "__main__":
    main()
