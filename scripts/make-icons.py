#!/usr/bin/env python3
"""Draws the main window's toolbar and list-header icons and writes them as .ico files into
res/icons/. Plain Python (no packages): each picture is a few filled shapes, smoothed by
sampling every pixel 4 x 4 times. Run it again after changing a picture and commit the output.

    python3 scripts/make-icons.py [output folder]
"""
import math
import os
import struct
import sys

SUB = 4  # samples per pixel along each axis


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(self, inside, colour):
        """Paints colour over every pixel in proportion to the part of it where inside(x, y)."""
        r, g, b = colour[:3]
        a0 = colour[3] if len(colour) > 3 else 255
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                a = a0 * hits / (SUB * SUB) / 255.0
                dr, dg, db, da = self.px[y][x]
                da /= 255.0
                out_a = a + da * (1 - a)
                if out_a <= 0:
                    continue
                mix = lambda s, d: (s * a + d * da * (1 - a)) / out_a
                self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(out_a * 255))

    # Shapes in pixel coordinates of a 48-pixel picture, scaled to the canvas size.
    def k(self, v):
        return v * self.size / 48.0

    def rect(self, x0, y0, x1, y1, colour):
        x0, y0, x1, y1 = map(self.k, (x0, y0, x1, y1))
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def circle(self, cx, cy, r, colour, inner=0.0):
        cx, cy, r, inner = map(self.k, (cx, cy, r, inner))
        self.fill(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def polygon(self, pts, colour):
        pts = [(self.k(a), self.k(b)) for a, b in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.fill(inside, colour)

    def frame(self, x0, y0, x1, y1, w, colour):
        self.rect(x0, y0, x1, y0 + w, colour)
        self.rect(x0, y1 - w, x1, y1, colour)
        self.rect(x0, y0, x0 + w, y1, colour)
        self.rect(x1 - w, y0, x1, y1, colour)

    def glyph(self, rows, x0, y0, cell, colour):
        """A picture made of square cells ('#' filled)."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == '#':
                    self.rect(x0 + i * cell, y0 + j * cell, x0 + (i + 1) * cell, y0 + (j + 1) * cell, colour)


OUTLINE = (60, 60, 60)
PAPER = (250, 250, 250)
FOLDER = (240, 190, 60)
FOLDER_DARK = (200, 145, 30)
GREEN = (40, 160, 60)
BLUE = (40, 100, 200)
WHITE = (255, 255, 255)
GREY = (90, 90, 90)


def plus(c, cx=36, cy=36):
    c.circle(cx, cy, 11, WHITE)
    c.circle(cx, cy, 10, GREEN)
    c.rect(cx - 6, cy - 2, cx + 6, cy + 2, WHITE)
    c.rect(cx - 2, cy - 6, cx + 2, cy + 6, WHITE)


def document(c, x0=8, y0=3, x1=34, y1=42):
    fold = 9
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], OUTLINE)
    c.polygon([(x0 + 2, y0 + 2), (x1 - fold - 1, y0 + 2), (x1 - 2, y0 + fold + 1), (x1 - 2, y1 - 2), (x0 + 2, y1 - 2)], PAPER)
    c.polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)], (200, 200, 200))
    # a music note on the page
    c.rect(22, 14, 24, 30, GREY)
    c.rect(22, 14, 29, 17, GREY)
    c.circle(19, 30, 4, GREY)


def folder(c, x0, y0, x1, y1):
    c.polygon([(x0, y0 + 4), (x0 + 10, y0 + 4), (x0 + 13, y0), (x0 + 22, y0), (x0 + 24, y0 + 4), (x1, y0 + 4), (x1, y1), (x0, y1)], FOLDER_DARK)
    c.rect(x0 + 1, y0 + 9, x1 - 1, y1 - 1, FOLDER)
    c.rect(x0 + 1, y0 + 8, x1 - 1, y0 + 9, (255, 225, 130))


def add_files(c):
    document(c)
    plus(c)


def add_folder(c):
    folder(c, 3, 8, 40, 38)
    plus(c)


def add_folder_sub(c):
    folder(c, 12, 2, 45, 24)   # the subfolder behind
    folder(c, 3, 12, 38, 40)
    plus(c)


def download(c):
    c.rect(6, 34, 42, 44, GREY)
    c.rect(9, 36, 39, 40, (200, 200, 200))
    c.rect(18, 3, 30, 20, GREEN)
    c.polygon([(8, 19), (40, 19), (24, 35)], GREEN)


QUESTION = [
    " ### ",
    "#   #",
    "    #",
    "   # ",
    "  #  ",
    "     ",
    "  #  ",
]
INFO = [
    "#",
    " ",
    "#",
    "#",
    "#",
    "#",
    "#",
]


def help_(c):
    c.circle(24, 24, 21, (20, 70, 160))
    c.circle(24, 24, 19, BLUE)
    c.glyph(QUESTION, 14, 10, 4, WHITE)


def about(c):
    c.circle(24, 24, 21, (20, 70, 160))
    c.circle(24, 24, 19, BLUE)
    c.glyph(INFO, 21.5, 10, 4, WHITE)


def options(c):
    teeth = 8
    outer, inner = 21, 15

    def gear(x, y):
        dx, dy = x - c.k(24), y - c.k(24)
        r = math.hypot(dx, dy) / c.k(1)
        ang = math.atan2(dy, dx)
        phase = (ang / (2 * math.pi) * teeth) % 1.0
        edge = outer if phase < 0.5 else inner
        return 7 <= r <= edge

    c.fill(gear, GREY)
    c.circle(24, 24, 13, (150, 150, 150), inner=7)


def header_none(c):
    pass  # a column that is not sorted shows nothing


def header_asc(c):
    c.polygon([(3, 11), (13, 11), (8, 5)], GREY)


def header_desc(c):
    c.polygon([(3, 5), (13, 5), (8, 11)], GREY)


def ico_bytes(canvas):
    n = canvas.size
    rows = []
    mask_rows = []
    for y in reversed(range(n)):
        row = bytearray()
        bits = 0
        mrow = bytearray()
        for x in range(n):
            r, g, b, a = canvas.px[y][x]
            row += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                mrow.append(bits)
                bits = 0
        while len(mrow) % 4:
            mrow.append(0)
        rows.append(bytes(row))
        mask_rows.append(bytes(mrow))
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + b''.join(rows) + b''.join(mask_rows)
    return image


def write_ico(path, canvases):
    images = [ico_bytes(c) for c in canvases]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        dim = c.size if c.size < 256 else 0
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


# Header icons are drawn on a 16-pixel grid; toolbar icons on a 48-pixel grid.
ICONS = [
    ('HeaderNone.ico', header_none, 16),
    ('HeaderAsc.ico', header_asc, 16),
    ('HeaderDesc.ico', header_desc, 16),
    ('AddFiles.ico', add_files, 48),
    ('AddFolder.ico', add_folder, 48),
    ('AddFolderSub.ico', add_folder_sub, 48),
    ('Download.ico', download, 48),
    ('Help.ico', help_, 48),
    ('About.ico', about, 48),
    ('Options.ico', options, 48),
]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'res', 'icons')
    os.makedirs(out_dir, exist_ok=True)
    for name, draw, size in ICONS:
        c = Canvas(size)
        if size == 16:
            c.k = lambda v: v  # drawn directly in 16-pixel units
        draw(c)
        write_ico(os.path.join(out_dir, name), [c])
    print('wrote %d icons to %s' % (len(ICONS), os.path.normpath(out_dir)))


if __name__ == '__main__':
    main()
