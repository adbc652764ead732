"""Writes the fuzz targets' seed corpora:  python3 fuzz/make_seeds.py fuzz/corpus

BMP files of each kind the reader takes; archive pairs in the archive target's input format
(choices, directory, drawing choices, picture); and interface scripts in the interface
target's format (an operation code and its arguments, read as Fuzz_interface.cpp reads them).
Regression cases found by fuzzing live beside the seeds and are not written here.
"""
import struct, zlib, os, sys
root = sys.argv[1]
def w(target, name, data):
    d = os.path.join(root, target); os.makedirs(d, exist_ok=True)
    open(os.path.join(d, name), 'wb').write(data)

# ---- BMP seeds
def bmp(width, height, bpp, rows, palette=b'', compression=0, header=40, topdown=False, masks=b''):
    info = struct.pack('<IiiHHIIiiII', header, width, -height if topdown else height, 1, bpp, compression,
                       len(rows), 2835, 2835, len(palette)//4, 0)
    if header > 40:
        info += masks + b'\0' * (header - 40 - len(masks))
    off = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', off + len(rows), 0, 0, off) + info + palette + rows
def row24(pixels):
    r = b''.join(bytes([b, g, rr]) for (rr, g, b) in pixels)
    return r + b'\0' * ((4 - len(r) % 4) % 4)
b24 = bmp(2, 2, 24, row24([(255,0,0),(0,255,0)]) + row24([(0,0,255),(255,255,255)]))
w('bmp', 'rgb24_2x2.bmp', b24)
pal = bytes([0,0,0,0, 255,255,255,0, 0,0,255,0, 0,255,0,0])
w('bmp', 'pal8_3x2.bmp', bmp(3, 2, 8, bytes([0,1,2,0, 3,2,1,0]), pal))
w('bmp', 'pal1_9x2.bmp', bmp(9, 2, 1, bytes([0b10101010,0b10000000,0,0, 0b01010101,0,0,0]), pal[:8]))
w('bmp', 'pal4_3x2.bmp', bmp(3, 2, 4, bytes([0x01,0x20,0,0, 0x32,0x10,0,0]), pal))
rle8 = bytes([2,1, 1,2, 0,0, 0,3,1,2,3,0, 0,0, 0,1])
w('bmp', 'rle8_3x2.bmp', bmp(3, 2, 8, rle8, pal, compression=1))
rle4 = bytes([3,0x12, 0,0, 0,3,0x12,0x30, 0,0, 0,1])
w('bmp', 'rle4_3x2.bmp', bmp(3, 2, 4, rle4, pal, compression=2))
w('bmp', 'rgb32_topdown.bmp', bmp(2, 2, 32, bytes([1,2,3,0, 4,5,6,0, 7,8,9,0, 10,11,12,0]), topdown=True))
masks = struct.pack('<III', 0xF800, 0x07E0, 0x001F)
w('bmp', 'bitfields16_v4.bmp', bmp(2, 1, 16, bytes([0x1F,0xF8, 0xE0,0x07]), compression=3, header=108, masks=masks))
core = struct.pack('<IhhHH', 12, 2, 1, 1, 24)
w('bmp', 'core24.bmp', b'BM' + struct.pack('<IHHI', 14+12+8, 0, 0, 26) + core + row24([(1,2,3),(4,5,6)]))

# ---- archive seeds: choices, directory length + bytes, drawing length + bytes, picture
def directory(entries, count=None):
    head = b'ZAREVIDOZAZUV-1000\r' + b' ' * 13 + struct.pack('<iiii', len(entries) if count is None else count, 0, 0, 10)
    return head + b''.join(n.ljust(32, b'\0') + struct.pack('<iiii', *r) for n, r in entries)
def arch(choices, dirb, draws, tail):
    return bytes([choices]) + struct.pack('<H', len(dirb)) + dirb + bytes([len(draws)]) + draws + tail
atlas = bmp(4, 2, 24, row24([(255,0,0),(0,255,0),(1,1,1),(2,2,2)]) + row24([(0,0,255),(255,255,255),(3,3,3),(4,4,4)]))
ents = [(b'RED', (0,0,1,1)), (b'ALL', (0,0,4,2)), (b'lower', (1,0,2,2)), (b'WIDE', (-5,-5,100000,9))]
draws = bytes([32]) + struct.pack('<i', 16) + bytes([32]) + struct.pack('<i', 16) + bytes([32]) + struct.pack('<i', 20) + bytes([32]) + struct.pack('<i', 18)
w('archive', 'good_pair', arch(8, directory(ents), draws, atlas))
w('archive', 'huge_entry_count', arch(0, directory(ents, 0x7FFFFFFF), b'', atlas))
w('archive', 'raw_length_huge', arch(2, directory(ents), b'', struct.pack('<I', 0x7FFFFFFF) + atlas))
w('archive', 'stream_cut_short', arch(4 | 8, directory(ents), b'', atlas))
lying = bytearray(atlas); lying[18:22] = struct.pack('<i', 30000); lying[22:26] = struct.pack('<i', 30000)
w('archive', 'bmp_lies_about_size', arch(8, directory(ents), b'', bytes(lying)))
w('archive', 'raw_file', arch(1, directory(ents), b'', b'KOBUKEEPERBMP-1000\r' + struct.pack('<I', len(atlas)) + zlib.compress(atlas, 9)))
w('archive', 'short_directory', arch(0, b'ZAREVIDO', b'', atlas))

# ---- interface scripts
class S:
    def __init__(s): s.b = bytearray()
    def byte(s, v): s.b.append(v & 0xFF); return s
    def le16(s, v): s.b += struct.pack('<H', v & 0xFFFF); return s
    def le32(s, v): s.b += struct.pack('<I', v & 0xFFFFFFFF); return s
    def int(s, v, lo): return s.le32(v - lo)
    def small(s, v, limit): s.byte(32); return s.le32(v + limit // 4)
    def edge(s, i): return s.byte(i)  # 0 1 2 -1 -5 65535 65536 MAX MIN MAX-1
    def flag(s, v): return s.byte(1 if v else 0)
TEXTS = ["FRAME","BACK","STRIP","BUTTON","DOT","frame","strip","__PRIVATE","__private","","NO SUCH PICTURE","LONG","Quit","&Open"]
def text(s, t):
    if t is None: return s.byte(0)
    i = TEXTS.index(t)
    for c in range(16, 200):
        if c % 14 == i: return s.byte(c)
COUNTS = [0, -5, 1, 2, 3, 6, -1, -2**31]
def polys(s, kind, polygons=()):
    s.byte(kind)
    if kind >= 240: return s
    polygons = list(polygons)
    n = min(max(COUNTS[kind % 8], 1), 6)
    while len(polygons) < n: polygons.append([(0, 0), (40, 0), (0, 40)])
    for pts in polygons[:n]:
        s.byte(len(pts))
        for (x, y) in (pts if pts else [(0, 0)]): s.small(x, 400); s.small(y, 300)
    return s
def props(s, flags, w=200, h=150, vl=10, vt=10, vw=160, vh=120, ww=300, wh=200, frame="FRAME", back="BACK",
          view=(8,), shape=(8,), key=False, pointer=False, archive=2, user=0, fullscreen=0):
    s.le32(flags)
    for v, lim in ((0,200),(0,200),(w,320),(h,240),(vl,64),(vt,64),(vw,320),(vh,240),(ww,640),(wh,480)):
        if isinstance(v, tuple): s.edge(v[1])
        else: s.small(v, lim)
    text(s, frame); text(s, back)
    s.le32(0x808080).le32(0xA0A0A0).le32(0xE0E0E0).le32(0x606060).byte(0).byte(fullscreen)
    polys(s, *view); polys(s, *shape)
    for v, lim in ((4,300),(4,200),(120,300),(16,60)): s.small(v, lim)
    s.le32(0xFFFFFF).le32(0)
    s.le16(0).le16(0).le16(-21)
    s.flag(key).flag(pointer).byte(archive).le16(user)
    return s
ALL = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000000
def create(s, **kw):
    s.byte(0).byte(0); return props(s, kw.pop('flags', ALL), **kw)
def canvas(s, i=0): return s.byte(i)
def obj(s, c, x, y, w, h, image, layer=10, frame=0, stamp=False, click=1):
    s.byte(9); canvas(s, c); s.byte(2 if stamp else 1)
    s.small(x, 400).small(y, 300).small(w, 48).small(h, 48); text(s, image)
    s.int(layer, -2).small(0, 48).small(frame, 8).byte(click).byte(0); return s
def change(s, c, n, req, value):
    s.byte(10); canvas(s, c); s.int(n, -1).int(req, 0)
    if req == 4: text(s, value)
    elif req == 2: s.le32(value)
    else: s.small(value, 20)
    return s
def control(s, c, kind, x, y, w, h, image, frame=0, user=0, extra=lambda s: s):
    s.byte(5); canvas(s, c); s.int(kind, -1).small(x, 300).small(y, 220).small(w, 64).small(h, 32)
    text(s, image); s.small(frame, 8).le16(user).int(0, -2); extra(s); s.le32(0); s.byte(0); return s
def popup(s, c, x, y, items, callback=True, user=0):
    s.byte(12); canvas(s, c); s.small(x, 300).small(y, 200).byte(36 + len(items)).flag(callback).le16(user)
    for (ident, t, flags) in items: s.byte(flags).le16(ident); text(s, t)
    s.byte(0); return s
def update(s): return s.byte(15)
def post(s, c, kind, x, y, shift=0, extra=None):
    s.byte(16); canvas(s, c); s.small(x, 320).small(y, 240).byte(shift).byte(kind)
    if kind in (1, 2): s.int(extra or 0, -1)
    if kind == 3: s.byte(extra or 0)
    if kind == 5: s.small(x + 50, 320).small(y + 50, 240)
    return s.flag(True)
def switch(s, c): return s.byte(4).byte(c)
def show(s, c): return s.byte(3).byte(c).int(1, -1)
def kill(s, c): return s.byte(1).byte(c)
def clock(s, ticks, second): return s.byte(19).le16(ticks).int(second, 0).flag(False)
def ftext(s, c, t): s.byte(8).byte(c).byte(len(t)); s.b += t; return s
def compare(s, c): return s.byte(20).byte(c)

square = [(0,0),(150,0),(150,100),(0,100)]
tri = [(10,10),(100,20),(40,90)]
s = S(); create(s, view=(3, [square, tri]), shape=(0, [square])); switch(s, 0); show(s, 0)
obj(s, 0, 10, 10, 8, 8, "STRIP"); obj(s, 0, 14, 12, 8, 8, "STRIP", layer=3); obj(s, 0, 40, 40, 16, 16, "__PRIVATE")
update(s); change(s, 0, 1, 2, (30 << 16) | 20); change(s, 0, 2, 1, 3); change(s, 0, 1, 3, 16); update(s)
obj(s, 0, 5, 5, 8, 8, "STRIP", stamp=True); s.byte(11).byte(0).int(2, -1); update(s)
w('interface', 'scene_objects', bytes(s.b))

s = S(); create(s, pointer=True, key=True, user=0); switch(s, 0); show(s, 0)
control(s, 0, 1, 10, 10, 12, 12, "BUTTON", user=0x11, extra=lambda s: s.small(2, 8).flag(True))
control(s, 0, 2, 30, 10, 8, 8, "STRIP", frame=1)
control(s, 0, 3, 50, 10, 60, 16, None, extra=lambda s: (text(s, "Quit"), s.flag(True)))
control(s, 0, 4, 0, 0, 200, 150, None, user=0x31, extra=lambda s: s.flag(True))
update(s); post(s, 0, 0, 15, 15); post(s, 0, 1, 15, 15, 8, 0); post(s, 0, 2, 15, 15, 0, 0); update(s); update(s)
s.byte(6).byte(0).int(2, -1).int(1, -1).small(3, 8); s.byte(6).byte(0).int(3, -1).int(2, -1); text(s, "&Open")
s.byte(7).byte(0).int(1, -1); update(s); post(s, 0, 3, 0, 0, 6, 0); post(s, 0, 3, 0, 0, 6, 2); update(s)
w('interface', 'controls_and_input', bytes(s.b))

s = S(); create(s, pointer=True); switch(s, 0); show(s, 0); obj(s, 0, 20, 20, 8, 8, "STRIP")
popup(s, 0, 10, 10, [(1, "&Open", 2), (0, "", 3), (2, "Quit", 2 | 4)], user=0x1002)
change(s, 0, 1, 4, "Quit"); change(s, 0, 1, 5, 1); update(s); post(s, 0, 0, 20, 20); post(s, 0, 1, 20, 20, 8, 0)
clock(s, 400, 10); update(s); s.byte(13).byte(0).int(1, -1); update(s)
ftext(s, 0, b'hello there'); ftext(s, 0, b'x' * 30); clock(s, 500, 20); update(s); update(s)
w('interface', 'popups_hints_text', bytes(s.b))

s = S(); create(s, user=0x2, key=True, pointer=True); create(s, w=(0, 7), h=100); create(s, view=(241,), shape=(2, [[(0,0),(5,5)]]))
switch(s, 0); show(s, 0); switch(s, 1); s.byte(14).byte(0).flag(True).small(-50, 640).small(30, 480); update(s)
control(s, 0, 4, 0, 0, 200, 150, None, user=0x2, extra=lambda s: s.flag(True)); post(s, 0, 0, 5, 5); post(s, 0, 3, 5, 5, 0, 3)
kill(s, 1); kill(s, 1); update(s); switch(s, 0); update(s)
w('interface', 'canvases_and_callbacks', bytes(s.b))

s = S(); create(s, pointer=True); switch(s, 0); show(s, 0)
obj(s, 0, 10, 10, 8, 8, "STRIP"); obj(s, 0, 14, 12, 8, 8, "STRIP", layer=3); obj(s, 0, 60, 30, 16, 16, "__PRIVATE")
control(s, 0, 2, 180, 10, 8, 8, "STRIP", frame=1); control(s, 0, 3, 172, 132, 60, 16, None, extra=lambda s: (text(s, "Quit"), s.flag(True)))
update(s); compare(s, 0); change(s, 0, 1, 2, (30 << 16) | 20); change(s, 0, 2, 1, 3); compare(s, 0)
popup(s, 0, 10, 10, [(1, "&Open", 2), (2, "Quit", 2)]); compare(s, 0); ftext(s, 0, b'hello there'); compare(s, 0)
s.byte(14).byte(0).flag(True).small(12, 640).small(8, 480); compare(s, 0); obj(s, 0, 5, 5, 8, 8, "STRIP", stamp=True); compare(s, 0)
w('interface', 'frames_against_full_redraws', bytes(s.b))
