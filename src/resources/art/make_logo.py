#!/usr/bin/env python3
"""Draws the uninstaller's logo "LogoBitmap" (a tilted photograph with mountains and a sun, a quill
across it and the ink line the quill leaves) and writes it as a 24-bit BMP. Run it to remake logo.bmp."""
import math
import struct
import sys

WIDTH, HEIGHT = 112, 232
BACKGROUND = (34, 62, 108)


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def rotated_rect(cx, cy, w, h, degrees):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    corners = [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in corners]


def within(points):
    """Maps a point of the photograph's own frame (0..1, 0..1) onto the rotated rectangle."""
    (x0, y0), (x1, y1), _, (x3, y3) = points
    return lambda u, v: (x0 + u * (x1 - x0) + v * (x3 - x0), y0 + u * (y1 - y0) + v * (y3 - y0))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def stroke(path, width):
    """A polyline of the given width."""
    def inside(x, y):
        for (ax, ay), (bx, by) in zip(path, path[1:]):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            px, py = ax + t * dx - x, ay + t * dy - y
            if px * px + py * py <= width * width / 4:
                return True
        return False
    return inside


class Canvas:
    def __init__(self):
        self.px = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]

    def shade(self, inside, colour, alpha=1.0, box=None, samples=3):
        x0, y0, x1, y1 = box or (0, 0, WIDTH, HEIGHT)
        for y in range(max(0, int(y0)), min(HEIGHT, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(WIDTH, int(x1) + 1)):
                hits = sum(inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)
                           for sy in range(samples) for sx in range(samples))
                if hits:
                    a = alpha * hits / (samples * samples)
                    old = self.px[y][x]
                    self.px[y][x] = tuple(int(round(colour[i] * a + old[i] * (1 - a))) for i in range(3))

    def bmp(self):
        stride = (WIDTH * 3 + 3) & ~3
        rows = b""
        for y in reversed(range(HEIGHT)):
            row = b"".join(struct.pack("BBB", p[2], p[1], p[0]) for p in self.px[y])
            rows += row + b"\0" * (stride - len(row))
        info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
        return header + info + rows


def bounds(points, pad=2):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


def draw(c):
    # Soft light circles behind the pictures.
    for cx, cy, r, a in ((30, 40, 26, 0.10), (84, 70, 20, 0.08), (60, 190, 34, 0.07), (20, 150, 14, 0.08)):
        c.shade(circle(cx, cy, r), (120, 170, 230), a, (cx - r, cy - r, cx + r, cy + r))

    # A print lying behind, then the photograph in front with its white border.
    back = rotated_rect(60, 86, 70, 56, 12)
    c.shade(polygon(back), (200, 205, 215), 1.0, bounds(back))
    shadow = rotated_rect(57, 103, 78, 62, -9)
    c.shade(polygon(shadow), (10, 20, 40), 0.35, bounds(shadow))
    frame = rotated_rect(54, 100, 78, 62, -9)
    c.shade(polygon(frame), (250, 250, 246), 1.0, bounds(frame))
    picture = rotated_rect(54, 98, 68, 48, -9)
    at = within(picture)
    c.shade(polygon(picture), (150, 200, 245), 1.0, bounds(picture))
    sun = at(0.74, 0.28)
    c.shade(circle(sun[0], sun[1], 6), (252, 210, 60), 1.0, (sun[0] - 7, sun[1] - 7, sun[0] + 7, sun[1] + 7))
    far = [at(0.0, 1.0), at(0.0, 0.62), at(0.3, 0.30), at(0.55, 0.66), at(0.7, 0.52), at(1.0, 0.86), at(1.0, 1.0)]
    c.shade(polygon(far), (60, 135, 85), 1.0, bounds(far))
    near = [at(0.0, 1.0), at(0.2, 0.78), at(0.45, 0.9), at(0.75, 0.68), at(1.0, 0.82), at(1.0, 1.0)]
    c.shade(polygon(near), (38, 105, 60), 1.0, bounds(near))
    snow = [at(0.3, 0.30), at(0.22, 0.42), at(0.27, 0.40), at(0.31, 0.45), at(0.37, 0.39)]
    c.shade(polygon(snow), (250, 250, 250), 1.0, bounds(snow))

    # The ink line the quill has drawn: a loop and a tail under the photograph.
    ink = []
    for i in range(60):
        t = i / 59
        ink.append((14 + 78 * t, 196 - 10 * math.sin(t * math.pi * 2.2) + 6 * t))
    c.shade(stroke(ink, 2.4), (236, 200, 96), 1.0, bounds(ink, 3))

    # The quill: a long vane from the top right down to its nib at the start of the line.
    tip, top = (16, 194), (100, 22)
    dx, dy = top[0] - tip[0], top[1] - tip[1]
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux
    vane = []
    steps = 24
    for i in range(steps + 1):  # one side of the feather, widest two thirds up
        t = 0.22 + 0.78 * i / steps
        w = 11 * math.sin(math.pi * (t - 0.22) / 0.78) ** 0.7
        vane.append((tip[0] + dx * t + nx * w, tip[1] + dy * t + ny * w))
    for i in range(steps, -1, -1):
        t = 0.22 + 0.78 * i / steps
        w = 7 * math.sin(math.pi * (t - 0.22) / 0.78) ** 0.8
        vane.append((tip[0] + dx * t - nx * w, tip[1] + dy * t - ny * w))
    c.shade(polygon(vane), (246, 242, 228), 1.0, bounds(vane))
    for k in range(6, 22, 3):  # barbs: thin darker lines across the vane
        t = k / 24
        base = (tip[0] + dx * t, tip[1] + dy * t)
        c.shade(stroke([base, (base[0] + nx * 9 + ux * 8, base[1] + ny * 9 + uy * 8)], 0.8), (200, 190, 165), 1.0,
                bounds([base, (base[0] + nx * 9 + ux * 8, base[1] + ny * 9 + uy * 8)]))
    shaft = [tip, top]
    c.shade(stroke([(tip[0] + dx * 0.05, tip[1] + dy * 0.05), top], 1.6), (150, 110, 60), 1.0, bounds(shaft))
    nib = [tip, (tip[0] + dx * 0.06 + nx * 2.2, tip[1] + dy * 0.06 + ny * 2.2),
           (tip[0] + dx * 0.06 - nx * 2.2, tip[1] + dy * 0.06 - ny * 2.2)]
    c.shade(polygon(nib), (20, 20, 24), 1.0, bounds(nib))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    canvas = Canvas()
    draw(canvas)
    with open(f"{folder}/logo.bmp", "wb") as f:
        f.write(canvas.bmp())
