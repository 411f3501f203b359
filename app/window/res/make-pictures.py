#!/usr/bin/env python3
"""Draws the scanner window's pictures and writes them beside this script.

The pictures are small vector drawings rendered with 4x4 supersampling, so they come
out smooth without an image library. Run it again after changing a drawing and commit
the files it writes:

  results.bmp   nine 16x16 node images side by side (threat, registry, file, cookie,
                hosts entry, folder, green gear, red gear, check mark), magenta = clear
  areatree.bmp  eight 16x16 pictures of the custom scan area tree by index: 1 checked,
                2 partly checked, 3 unchecked, 4 drive, 7 folder (0, 5, 6 empty),
                magenta = clear
  lamps.bmp     three 16x16 severity lamps (green, yellow, red), white = clear
  welcome.bmp   three 48x48 pictures of the Welcome page (scan, customize, restore),
                magenta = clear
  help.bmp      seven 24x24 pictures of the Help page (contents, how-tos, home page, more
                tools, new versions, support, about), magenta = clear
  strip.bmp     the left strip, 190 x 579
  banner.bmp    the banner across the top, 541 x 72
  Varnokel.ico  the program icon, 16, 32 and 48 pixels
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # samples per pixel along each axis


# ---- shapes: each returns True when the point (x, y) lies inside ----
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
        t = max(0.0, min(1.0, t))
        px, py = ax + t * vx, ay + t * vy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        n, c = len(points), False
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def gear(cx, cy, r, teeth=8):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        tooth = math.cos(a * teeth) > 0.1
        outer = r if tooth else r * 0.78
        return r * 0.32 <= d <= outer
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---- canvas ----
class Canvas:
    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background for _ in range(w)] for _ in range(h)]

    def fill(self, shape, colour, alpha=1.0):
        """Blends colour (or a function (x, y) -> colour) over the covered samples."""
        for py in range(self.h):
            for px in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if shape(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    a = alpha * hits / (SS * SS)
                    c = colour(px + 0.5, py + 0.5) if callable(colour) else colour
                    o = self.px[py][px]
                    if o is None:  # clear so far: a fully covered pixel takes the colour
                        self.px[py][px] = c if a >= 0.5 else None
                    else:
                        self.px[py][px] = tuple(round(o[i] * (1 - a) + c[i] * a) for i in range(3))

    def opaque(self, clear):
        return [[clear if p is None else p for p in row] for row in self.px]


def gradient(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(c0[i] + (c1[i] - c0[i]) * t) for i in range(3))


# ---- the drawings (coordinates in pixels of a 16x16 cell unless noted) ----
def draw_threat(c):
    for side in (-1, 1):
        for ly in (6.0, 8.5, 11.0):
            c.fill(segment(8, ly, 8 + side * 6.5, ly + (ly - 8.5) * 0.6 + 0.8, 1.1), (30, 70, 20))
        c.fill(segment(8 + side * 1.2, 3.2, 8 + side * 3.3, 0.8, 1.0), (30, 70, 20))
    c.fill(circle(8, 4.2, 2.3), (35, 90, 25))
    c.fill(ellipse(8, 9.4, 4.6, 5.4), lambda x, y: gradient((150, 220, 80), (40, 130, 30), (x - 4) / 9))
    c.fill(segment(8, 4.6, 8, 14.6, 0.9), (25, 80, 20))
    c.fill(circle(6.2, 8.4, 0.8), (230, 255, 200), 0.8)


def draw_registry(c):
    blocks = [((1.5, 8.5), (60, 110, 220)), ((8.5, 8.5), (220, 70, 60)),
              ((5, 1.8), (60, 170, 80))]
    for (x, y), col in blocks:
        c.fill(rect(x - 0.3, y - 0.3, x + 6.3, y + 6.3), tuple(v // 2 for v in col))
        c.fill(rect(x + 0.5, y + 0.5, x + 5.5, y + 5.5), lambda px, py, col=col, x=x, y=y:
               gradient(tuple(min(255, v + 90) for v in col), col, (py - y) / 6))


def page(c, lines=False):
    outline = polygon([(2.5, 0.8), (10.5, 0.8), (14, 4.3), (14, 15.3), (2.5, 15.3)])
    c.fill(outline, (110, 110, 120))
    c.fill(polygon([(3.5, 1.8), (10, 1.8), (13, 4.8), (13, 14.3), (3.5, 14.3)]),
           lambda x, y: gradient((255, 255, 255), (225, 230, 240), y / 16))
    c.fill(polygon([(10, 1.8), (10, 4.8), (13, 4.8)]), (190, 195, 205))
    if lines:
        for ly in (6.5, 8.5, 10.5, 12.5):
            c.fill(rect(5, ly - 0.45, 11.6, ly + 0.45), (120, 90, 50))


def draw_file(c):
    page(c)


def draw_cookie(c):
    page(c, lines=True)


def draw_hosts(c):
    c.fill(segment(1.5, 14.5, 14.5, 14.5, 1.2), (60, 60, 70))
    c.fill(segment(8, 11.5, 8, 14.5, 1.2), (60, 60, 70))
    for x in (2, 14):
        c.fill(rect(x - 1.3, 13.2, x + 1.3, 15.6), (40, 120, 200))
    c.fill(rounded(1.5, 1.2, 14.5, 10.2, 1.2), (70, 75, 90))
    c.fill(rect(2.8, 2.4, 13.2, 8.9), lambda x, y: gradient((120, 190, 255), (30, 90, 190), y / 10))
    c.fill(rect(5.5, 10.2, 10.5, 11.6), (70, 75, 90))


def draw_folder(c):
    c.fill(polygon([(1, 3), (6, 3), (7.5, 4.8), (15, 4.8), (15, 14), (1, 14)]), (170, 120, 20))
    c.fill(polygon([(1.8, 3.8), (5.6, 3.8), (7, 5.6), (14.2, 5.6), (14.2, 13.2), (1.8, 13.2)]),
           (235, 190, 70))
    c.fill(polygon([(1, 7), (15, 7), (15, 14), (1, 14)]),
           lambda x, y: gradient((255, 225, 120), (225, 165, 40), (y - 7) / 7))


def draw_gear(colour):
    def draw(c):
        c.fill(gear(8, 8, 7.4), tuple(v // 2 for v in colour))
        c.fill(gear(8, 8, 6.4), lambda x, y: gradient(tuple(min(255, v + 80) for v in colour), colour,
                                                       (x + y) / 16))
    return draw


def draw_check(c):
    c.fill(segment(2.5, 8.5, 6.5, 12.5, 3.2), (20, 120, 30))
    c.fill(segment(6.5, 12.5, 13.8, 3.2, 3.2), (20, 120, 30))
    c.fill(segment(2.5, 8.5, 6.5, 12.5, 1.8), (80, 200, 70))
    c.fill(segment(6.5, 12.5, 13.8, 3.2, 1.8), (80, 200, 70))


def draw_box(mark):
    """A check box: empty, ticked or with a filled square (partly checked)."""
    def draw(c):
        c.fill(rect(2, 2, 14, 14), (70, 80, 100))
        c.fill(rect(3, 3, 13, 13), lambda x, y: gradient((255, 255, 255), (222, 228, 238), (x + y) / 26))
        if mark == "check":
            c.fill(segment(4.6, 8.2, 7, 10.8, 1.9), (20, 110, 30))
            c.fill(segment(7, 10.8, 11.6, 5, 1.9), (20, 110, 30))
        elif mark == "partly":
            c.fill(rect(5, 5, 11, 11), (60, 150, 60))
    return draw


def draw_drive(c):
    c.fill(rounded(1, 5, 15, 12, 1.5), (90, 95, 110))
    c.fill(rounded(1.8, 5.8, 14.2, 11.2, 1), lambda x, y: gradient((225, 228, 235), (160, 165, 178), (y - 5) / 7))
    c.fill(rect(3, 9.2, 9, 10), (110, 115, 130))
    c.fill(circle(12.2, 9.6, 0.9), (40, 190, 60))


def draw_nothing(c):
    pass


def draw_lamp(colour):
    def draw(c):
        c.fill(circle(8, 8, 6.2), tuple(v * 2 // 5 for v in colour))
        c.fill(circle(8, 8, 5.2), lambda x, y: gradient(tuple(min(250, v + 110) for v in colour), colour,
                                                         math.hypot(x - 6.5, y - 6) / 6.5))
        c.fill(circle(6.4, 5.8, 1.4), (250, 250, 235), 0.7)
    return draw


def scaled(draw, k):
    """The 16-pixel drawing on a canvas k times as large."""
    class Scaled:
        def __init__(self, c):
            self.c = c

        def fill(self, shape, colour, alpha=1.0):
            col = (lambda x, y: colour(x / k, y / k)) if callable(colour) else colour
            self.c.fill(lambda x, y: shape(x / k, y / k), col, alpha)
    return lambda c: draw(Scaled(c))


def draw_magnifier(c):  # 48 x 48: scan
    c.fill(segment(30, 30, 43, 43, 7), (90, 60, 30))
    c.fill(circle(20, 20, 15), (60, 70, 90))
    c.fill(circle(20, 20, 12), lambda x, y: gradient((235, 248, 255), (150, 200, 240), (x + y) / 48))
    scaled(draw_threat, 1.2)(Offset(c, 10.5, 10))


def draw_tools(c):  # 48 x 48: customize
    scaled(draw_gear((70, 150, 60)), 2.2)(Offset(c, 2, 2))
    scaled(draw_gear((200, 60, 50)), 1.5)(Offset(c, 23, 23))


def draw_restore(c):  # 48 x 48: restore
    c.fill(ring(24, 24, 12, 18), lambda x, y: gradient((110, 170, 240), (30, 80, 170), y / 48))
    c.fill(rect(4, 24, 24, 44), (255, 0, 255))  # open the ring at the lower left
    c.fill(polygon([(1, 22), (17, 22), (9, 33)]), (30, 80, 170))
    c.fill(segment(24, 16, 24, 25, 3), (60, 60, 70))
    c.fill(segment(24, 25, 30, 29, 3), (60, 60, 70))


# ---- the Help page's pictures (16-pixel units, drawn at 24 pixels) ----
def draw_book(c):
    c.fill(rounded(2.5, 1.5, 13.5, 14.5, 1.2), (20, 60, 130))
    cover = lambda x, y: gradient((90, 150, 230), (30, 80, 170), y / 14)
    c.fill(rounded(3.3, 2.2, 12.7, 13.2, 0.8), cover)
    c.fill(rect(3.3, 12.4, 12.7, 13.6), (245, 245, 235))
    c.fill(ring(8, 6.2, 1.6, 2.7), (255, 255, 255))
    c.fill(rect(5, 6.2, 8, 9), cover)  # open the ring into a question mark
    c.fill(rect(7.4, 8.2, 8.6, 9.6), (255, 255, 255))
    c.fill(circle(8, 10.9, 0.75), (255, 255, 255))


def draw_play(c):
    c.fill(circle(8, 8, 7), (150, 20, 20))
    c.fill(circle(8, 8, 6), lambda x, y: gradient((250, 110, 90), (190, 30, 20), y / 16))
    c.fill(polygon([(6, 4.5), (12, 8), (6, 11.5)]), (255, 255, 255))


def draw_house(c):
    c.fill(polygon([(8, 1.2), (15.2, 8), (13.2, 8), (13.2, 14.8), (2.8, 14.8), (2.8, 8), (0.8, 8)]), (120, 60, 20))
    c.fill(polygon([(8, 2.6), (12.2, 6.6), (12.2, 13.8), (3.8, 13.8), (3.8, 6.6)]),
           lambda x, y: gradient((255, 230, 160), (230, 170, 70), y / 15))
    c.fill(rect(6.6, 9.4, 9.4, 13.8), (150, 80, 30))


def draw_arrows(c):
    c.fill(ring(8, 8, 3.8, 6.2), lambda x, y: gradient((110, 210, 90), (30, 130, 40), y / 16))
    c.fill(rect(8, 0, 16, 8), (255, 0, 255))
    c.fill(polygon([(8, 0.6), (13.5, 4.8), (8, 7.8)]), (30, 130, 40))


def draw_bubble(c):
    c.fill(rounded(0.8, 1.5, 15.2, 11.5, 3), (40, 90, 40))
    c.fill(polygon([(3.5, 10), (7, 10), (3, 15)]), (40, 90, 40))
    c.fill(rounded(1.8, 2.5, 14.2, 10.5, 2.4), lambda x, y: gradient((200, 240, 180), (110, 190, 90), y / 12))
    for x in (5, 8, 11):
        c.fill(circle(x, 6.5, 1), (40, 90, 40))


def draw_info(c):
    c.fill(circle(8, 8, 7), (20, 60, 130))
    c.fill(circle(8, 8, 6), lambda x, y: gradient((110, 170, 240), (30, 80, 170), y / 16))
    c.fill(circle(8, 4.5, 1.1), (255, 255, 255))
    c.fill(rect(7, 6.8, 9, 12.2), (255, 255, 255))


class Offset:
    def __init__(self, c, dx, dy):
        self.c, self.dx, self.dy = c, dx, dy

    def fill(self, shape, colour, alpha=1.0):
        col = (lambda x, y: colour(x - self.dx, y - self.dy)) if callable(colour) else colour
        self.c.fill(lambda x, y: shape(x - self.dx, y - self.dy), col, alpha)


# ---- files ----
def write_bmp(path, rows):
    """24-bit bottom-up BMP of rows of (r, g, b)."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def ico_image(px):
    """One icon image: 32-bit BGRA bottom-up with an AND mask."""
    size = len(px)
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(px):
        bits = 0
        line = bytearray()
        for i, p in enumerate(row):
            if p is None:
                xor += bytes((0, 0, 0, 0))
                bits |= 1 << (size - 1 - i) if size <= 32 else 0
                line_bit = 1
            else:
                xor += bytes((p[2], p[1], p[0], 255))
                line_bit = 0
            line.append(line_bit)
        m = bytearray(mask_stride)
        for i, bit in enumerate(line):
            if bit:
                m[i // 8] |= 0x80 >> (i % 8)
        mask += m
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def write_ico(path, images):
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for px in images:
        blob = ico_image(px)
        size = len(px)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    with open(path, "wb") as f:
        f.write(head + entries + blobs)


def strip_of(draws, size, clear, background=None):
    rows = [[] for _ in range(size)]
    for draw in draws:
        c = Canvas(size, size, background)
        draw(c)
        for y, row in enumerate(c.opaque(clear)):
            rows[y] += row
    return rows


def draw_icon(c):  # 16-pixel units: a shield with a check mark
    c.fill(polygon([(8, 0.5), (14.8, 2.8), (14.2, 9), (8, 15.6), (1.8, 9), (1.2, 2.8)]), (20, 50, 110))
    c.fill(polygon([(8, 1.7), (13.7, 3.6), (13.1, 8.7), (8, 14.2), (2.9, 8.7), (2.3, 3.6)]),
           lambda x, y: gradient((80, 160, 240), (20, 80, 170), y / 15))
    c.fill(segment(4.8, 8, 7.2, 10.6, 2.0), (255, 255, 255))
    c.fill(segment(7.2, 10.6, 11.4, 4.8, 2.0), (255, 255, 255))


def main():
    magenta, white = (255, 0, 255), (255, 255, 255)
    node_images = [draw_threat, draw_registry, draw_file, draw_cookie, draw_hosts, draw_folder,
                   draw_gear((60, 160, 60)), draw_gear((200, 50, 40)), draw_check]
    write_bmp(os.path.join(HERE, "results.bmp"), strip_of(node_images, 16, magenta))
    tree_images = [draw_nothing, draw_box("check"), draw_box("partly"), draw_box(""), draw_drive, draw_nothing,
                   draw_nothing, draw_folder]
    write_bmp(os.path.join(HERE, "areatree.bmp"), strip_of(tree_images, 16, magenta))
    lamps = [draw_lamp((40, 170, 40)), draw_lamp((230, 190, 0)), draw_lamp((210, 30, 20))]
    write_bmp(os.path.join(HERE, "lamps.bmp"), strip_of(lamps, 16, white, white))
    write_bmp(os.path.join(HERE, "welcome.bmp"), strip_of([draw_magnifier, draw_tools, draw_restore], 48, magenta))
    help_pictures = [draw_book, draw_play, draw_house, draw_gear((60, 130, 200)), draw_arrows, draw_bubble, draw_info]
    write_bmp(os.path.join(HERE, "help.bmp"), strip_of([scaled(d, 1.5) for d in help_pictures], 24, magenta))

    # The left strip: deep blue running lighter downwards, with faint diagonal bands.
    w, h = 190, 579
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            base = gradient((18, 42, 92), (34, 92, 150), y / h)
            band = 6 if ((x + y) // 24) % 2 else 0
            row.append(tuple(min(255, v + band) for v in base))
        rows.append(row)
    write_bmp(os.path.join(HERE, "strip.bmp"), rows)

    # The banner: light on the left, deep blue on the right, with a thin orange rule.
    w, h = 541, 72
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if y >= h - 3:
                row.append((240, 145, 0))
            else:
                row.append(gradient((236, 243, 252), (40, 100, 170), (x / w) ** 1.6))
        rows.append(row)
    write_bmp(os.path.join(HERE, "banner.bmp"), rows)

    icons = []
    for size in (16, 32, 48):
        c = Canvas(size, size, None)
        scaled(draw_icon, size / 16)(c)
        icons.append(c.px)
    write_ico(os.path.join(HERE, "Varnokel.ico"), icons)


if __name__ == "__main__":
    main()
