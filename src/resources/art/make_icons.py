#!/usr/bin/env python3
"""Draws the program's own icons (message-box icons and the application icon) and writes them
as .ico files with 32- and 16-pixel images, 32-bit colour with alpha. Run it to remake the files."""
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


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, draw in (("error", draw_error), ("question", draw_question), ("warning", draw_warning),
                       ("information", draw_information), ("app", draw_app)):
        write_ico(f"{folder}/{name}.ico", draw)
