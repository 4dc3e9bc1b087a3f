#!/usr/bin/env python3
"""Draws the program's own pictures and writes them: the icons (message boxes, application, the
file-list row icon) as .ico files with 32- and 16-pixel images, 32-bit colour with alpha; the
link cursor as a .cur file; the six 16-by-16 transform button bitmaps as 8-bit palette .bmp files
whose background is the 3-D face grey, so that the loader maps it to the button colour.
Run it to remake the files."""
import math
import struct
import sys


def blend(dst, src):
    a = src[3] / 255.0
    return tuple(int(round(src[i] * a + dst[i] * (1 - a))) for i in range(3)) + (max(dst[3], src[3]),)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def shade(self, inside, colour, samples=4):
        """Fills the shape given by inside(x, y) (in units of the 32-pixel design) with coverage."""
        s = self.size
        scale = 32.0 / s
        for y in range(s):
            for x in range(s):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        fx = (x + (sx + 0.5) / samples) * scale
                        fy = (y + (sy + 0.5) / samples) * scale
                        if inside(fx, fy):
                            hits += 1
                if hits:
                    a = colour[3] * hits // (samples * samples)
                    self.px[y][x] = blend(self.px[y][x], colour[:3] + (a,))

    def ico_image(self):
        s = self.size
        header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
        rows = []
        for y in reversed(range(s)):
            rows.append(b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3]) for p in self.px[y]))
        mask_row = (((s + 31) // 32) * 4)
        mask = b""
        for y in reversed(range(s)):
            bits = 0
            row = bytearray(mask_row)
            for x in range(s):
                if self.px[y][x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(row)
        return header + b"".join(rows) + mask


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= w * w / 4
    return inside


def triangle(p0, p1, p2):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
    def inside(x, y):
        d1, d2, d3 = side(p0, p1, x, y), side(p1, p2, x, y), side(p2, p0, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    return inside


WHITE = (255, 255, 255, 255)


def draw_error(c):
    c.shade(circle(16, 16, 14.5), (120, 0, 0, 255))
    c.shade(circle(16, 16, 13.5), (215, 35, 35, 255))
    c.shade(segment(10.5, 10.5, 21.5, 21.5, 3.6), WHITE)
    c.shade(segment(21.5, 10.5, 10.5, 21.5, 3.6), WHITE)


def draw_question(c):
    c.shade(circle(16, 16, 14.5), (20, 60, 140, 255))
    c.shade(circle(16, 16, 13.5), (55, 115, 210, 255))
    c.shade(ring(16, 12.5, 3.2, 6.3), WHITE)
    c.shade(rect(8, 12.5, 16, 19.5), (55, 115, 210, 255))  # open the hook of the mark
    c.shade(rect(14.4, 15.5, 17.6, 20.5), WHITE)
    c.shade(rect(14.4, 22.5, 17.6, 25.7), WHITE)


def draw_warning(c):
    c.shade(triangle((16, 1.5), (30.5, 29), (1.5, 29)), (140, 100, 0, 255))
    c.shade(triangle((16, 3.8), (28.6, 27.8), (3.4, 27.8)), (250, 200, 30, 255))
    c.shade(segment(16, 10.5, 16, 19.5, 3.4), (20, 20, 20, 255))
    c.shade(circle(16, 24, 1.9), (20, 20, 20, 255))


def draw_information(c):
    c.shade(circle(16, 16, 14.5), (20, 60, 140, 255))
    c.shade(circle(16, 16, 13.5), (55, 115, 210, 255))
    c.shade(circle(16, 9.5, 2.2), WHITE)
    c.shade(rect(14.2, 13.5, 17.8, 24.5), WHITE)
    c.shade(rect(12.5, 22.5, 19.5, 24.5), WHITE)


def draw_app(c):
    # A photograph with a mountain and a sun, and a quill across its corner.
    c.shade(rect(2, 5, 28, 25), (60, 60, 60, 255))
    c.shade(rect(3, 6, 27, 24), (170, 215, 250, 255))
    c.shade(triangle((3, 24), (12, 12), (21, 24)), (40, 120, 60, 255))
    c.shade(triangle((13, 24), (20, 15), (27, 24)), (70, 150, 80, 255))
    c.shade(circle(22, 11, 2.8), (250, 205, 40, 255))
    c.shade(segment(30, 2, 15, 27, 2.2), (120, 70, 30, 255))
    c.shade(triangle((30, 1.5), (24, 14), (31, 8)), (245, 245, 235, 255))


def write_ico(path, draw):
    images = []
    for size in (32, 16):
        c = Canvas(size)
        draw(c)
        images.append((size, c.ico_image()))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def draw_image_icon(c):
    # A small photograph: frame, sky, hill and sun.
    c.shade(rect(3, 6, 29, 26), (70, 70, 70, 255))
    c.shade(rect(4.5, 7.5, 27.5, 24.5), (150, 200, 245, 255))
    c.shade(triangle((4.5, 24.5), (14, 13), (24, 24.5)), (50, 130, 70, 255))
    c.shade(triangle((15, 24.5), (21, 17), (27.5, 24.5)), (80, 160, 90, 255))
    c.shade(circle(22, 12.5, 2.6), (250, 205, 40, 255))


def draw_link_cursor(c):
    # A pointing hand: outline in black, filled white; the finger tip is the hot spot (10, 1).
    hand = [rect(9, 1.5, 13, 16), rect(13, 8, 17, 17), rect(17, 9, 21, 18), rect(21, 10.5, 24.5, 19),
            rect(7, 16, 24.5, 25), triangle((4, 12.5), (9.5, 14), (9, 21))]
    for shape in hand:
        c.shade(lambda x, y, f=shape: any(f(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                (0, 0, 0, 255), samples=1)
    for shape in hand:
        c.shade(shape, WHITE, samples=1)


def write_cur(path, draw, hot_x, hot_y):
    c = Canvas(32)
    draw(c)
    data = c.ico_image()
    out = struct.pack("<HHH", 0, 2, 1)
    out += struct.pack("<BBBBHHII", 32, 32, 0, 0, hot_x, hot_y, len(data), 6 + 16)
    with open(path, "wb") as f:
        f.write(out + data)


# Palette of the button bitmaps: index 0 is the face grey that LR_LOADMAP3DCOLORS replaces.
PALETTE = [(192, 192, 192), (0, 0, 0), (255, 255, 255), (128, 128, 128), (0, 0, 160), (200, 30, 30)]
ARROW = (0, 0, 160, 255)
AXIS = (128, 128, 128, 255)


def arrow_head(tip, back, w):
    (tx, ty), (bx, by) = tip, back
    nx, ny = -(ty - by), (tx - bx)
    length = math.hypot(nx, ny)
    nx, ny = nx / length * w, ny / length * w
    return triangle(tip, (bx + nx, by + ny), (bx - nx, by - ny))


def arc(cx, cy, r, a0, a1, w):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        within = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
        return within and abs(d - r) <= w / 2
    return inside


def draw_mirror_x(c):
    c.shade(rect(15, 3, 17, 29), AXIS)
    c.shade(rect(5, 14.5, 13, 17.5), ARROW)
    c.shade(arrow_head((1, 16), (7, 16), 6), ARROW)
    c.shade(rect(19, 14.5, 27, 17.5), ARROW)
    c.shade(arrow_head((31, 16), (25, 16), 6), ARROW)


def draw_mirror_y(c):
    c.shade(rect(3, 15, 29, 17), AXIS)
    c.shade(rect(14.5, 5, 17.5, 13), ARROW)
    c.shade(arrow_head((16, 1), (16, 7), 6), ARROW)
    c.shade(rect(14.5, 19, 17.5, 27), ARROW)
    c.shade(arrow_head((16, 31), (16, 25), 6), ARROW)


def draw_rotation(c, a0, a1, tip, back):
    c.shade(rect(11, 11, 21, 21), AXIS)
    c.shade(arc(16, 16, 11, a0, a1, 3.4), ARROW)
    c.shade(arrow_head(tip, back, 6), ARROW)


def draw_rotate90(c):
    # Clockwise, a quarter turn: the arrow ends pointing down at the right.
    draw_rotation(c, 262, 352, (27, 24), (27, 15))


def draw_rotate270(c):
    # Counter-clockwise, a quarter turn: the arrow ends pointing down at the left.
    draw_rotation(c, 188, 278, (5, 24), (5, 15))


def draw_rotate180(c):
    # A half turn over the top, ending pointing down at the right.
    draw_rotation(c, 180, 352, (27, 24), (27, 15))


def draw_negative(c):
    c.shade(rect(3, 3, 29, 29), (0, 0, 0, 255))
    c.shade(rect(4.5, 4.5, 16, 27.5), WHITE)
    c.shade(circle(16, 16, 7), (0, 0, 0, 255))
    c.shade(lambda x, y: x >= 16 and circle(16, 16, 7)(x, y), WHITE)


def write_button_bmp(path, draw):
    c = Canvas(16)
    c.px = [[(192, 192, 192, 0)] * 16 for _ in range(16)]  # blend edges towards the face grey
    draw(c)
    pixels = []
    for y in range(16):
        row = []
        for x in range(16):
            r, g, b, a = c.px[y][x]
            if a < 110:
                row.append(0)
                continue
            best = min(range(1, len(PALETTE)),
                       key=lambda i: sum((PALETTE[i][k] - (r, g, b)[k]) ** 2 for k in range(3)))
            row.append(best)
        pixels.append(row)
    colours = 256
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 8, 0, 16 * 16, 2835, 2835, colours, 0)
    palette = b"".join(struct.pack("BBBB", *((PALETTE[i][2], PALETTE[i][1], PALETTE[i][0]) if i < len(PALETTE)
                                            else (0, 0, 0)), 0) for i in range(colours))
    bits = b"".join(bytes(pixels[y]) for y in reversed(range(16)))
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette + bits)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, draw in (("error", draw_error), ("question", draw_question), ("warning", draw_warning),
                       ("information", draw_information), ("app", draw_app), ("image", draw_image_icon)):
        write_ico(f"{folder}/{name}.ico", draw)
    write_cur(f"{folder}/link.cur", draw_link_cursor, 10, 1)
    for name, draw in (("mirror_x", draw_mirror_x), ("mirror_y", draw_mirror_y), ("rotate90", draw_rotate90),
                       ("rotate180", draw_rotate180), ("rotate270", draw_rotate270), ("negative", draw_negative)):
        write_button_bmp(f"{folder}/{name}.bmp", draw)
