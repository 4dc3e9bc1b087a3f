#!/usr/bin/env python3
"""Draws the nine 16-by-16 pictures of the folder tree and writes them side by side as one
24-bit .bmp strip (tree.bmp, 144 by 16): closed folder, open folder, hard disk, floppy drive, CD,
memory module, network drive, drive with a question mark, computer. The top-left pixel's
colour, magenta, is the transparent one; edges are blended towards the tree's white ground.
Shapes use the same 32-unit design grid as make_icons.py. Run it to remake the file."""
import struct
import sys

from make_icons import Canvas, circle, rect, ring, segment, triangle

TRANSPARENT = (255, 0, 255)
OUTLINE = (70, 70, 70, 255)


def folder_back(c):
    c.shade(rect(2, 7, 14, 11), (160, 120, 20, 255))
    c.shade(rect(3, 8, 13, 11), (240, 200, 80, 255))
    c.shade(rect(2, 10, 30, 27), (160, 120, 20, 255))


def draw_folder(c):
    folder_back(c)
    c.shade(rect(3, 11, 29, 26), (250, 210, 90, 255))
    c.shade(rect(3, 11, 29, 12.5), (255, 235, 150, 255))


def draw_open_folder(c):
    folder_back(c)
    c.shade(rect(5, 8, 26, 24), (235, 235, 225, 255))  # a sheet inside
    c.shade(lambda x, y: 14 <= y <= 27 and 2 + (27 - y) * 0.45 <= x <= 31 - (27 - y) * 0.15, (160, 120, 20, 255))
    c.shade(lambda x, y: 15 <= y <= 26 and 3.5 + (26 - y) * 0.45 <= x <= 30 - (26 - y) * 0.15, (255, 220, 110, 255))


def drive_box(c, body=(190, 190, 195, 255)):
    c.shade(rect(2, 11, 30, 23), OUTLINE)
    c.shade(rect(3, 12, 29, 22), body)
    c.shade(rect(3, 12, 29, 14), (230, 230, 235, 255))


def draw_hard_disk(c):
    drive_box(c)
    c.shade(rect(5, 17, 18, 19), (110, 110, 115, 255))
    c.shade(circle(25, 18, 1.8), (40, 200, 60, 255))


def draw_floppy(c):
    c.shade(rect(4, 4, 28, 28), (20, 30, 90, 255))
    c.shade(rect(5, 5, 27, 27), (40, 60, 150, 255))
    c.shade(rect(10, 5, 22, 13), (200, 200, 205, 255))
    c.shade(rect(17, 6.5, 20, 11.5), (40, 60, 150, 255))
    c.shade(rect(8, 17, 24, 27), (245, 245, 240, 255))
    c.shade(rect(10, 20, 22, 21), (150, 150, 160, 255))
    c.shade(rect(10, 23, 20, 24), (150, 150, 160, 255))


def draw_cd(c):
    c.shade(circle(16, 16, 14), (120, 120, 130, 255))
    c.shade(circle(16, 16, 13), (215, 220, 230, 255))
    c.shade(lambda x, y: circle(16, 16, 12)(x, y) and x + y < 30, (190, 215, 245, 255))
    c.shade(lambda x, y: circle(16, 16, 12)(x, y) and x - y > 6, (245, 215, 190, 255))
    c.shade(ring(16, 16, 3.5, 5.5), (160, 160, 170, 255))
    c.shade(circle(16, 16, 3.5), (255, 255, 255, 255))


def draw_memory(c):
    c.shade(rect(1, 9, 31, 23), (20, 90, 40, 255))
    c.shade(rect(2, 10, 30, 22), (40, 150, 70, 255))
    for x in (4, 11, 18, 25):
        c.shade(rect(x, 12, x + 4.5, 18), (25, 25, 25, 255))
    for x in range(3, 30, 3):
        c.shade(rect(x, 20, x + 1.5, 23), (220, 180, 60, 255))


def draw_network(c):
    drive_box(c)
    c.shade(circle(25, 18, 1.8), (40, 200, 60, 255))
    c.shade(rect(15, 23, 17, 28), OUTLINE)
    c.shade(rect(5, 27, 27, 29), OUTLINE)
    c.shade(rect(5, 17, 18, 19), (110, 110, 115, 255))


def draw_unknown_drive(c):
    drive_box(c, (205, 205, 205, 255))
    c.shade(lambda x, y: ring(20, 9, 3, 5.8)(x, y) and not (x < 20 and y > 9), (30, 70, 190, 255))
    c.shade(rect(18.5, 13, 21.5, 20), (30, 70, 190, 255))
    c.shade(rect(18.5, 22.5, 21.5, 25.5), (30, 70, 190, 255))


def draw_computer(c):
    c.shade(rect(3, 3, 29, 22), OUTLINE)
    c.shade(rect(5, 5, 27, 20), (60, 120, 200, 255))
    c.shade(triangle((5, 5), (20, 5), (5, 16)), (110, 165, 230, 255))
    c.shade(rect(13, 22, 19, 26), OUTLINE)
    c.shade(rect(7, 26, 25, 29), (150, 150, 155, 255))
    c.shade(rect(7, 26, 25, 27), OUTLINE)


PICTURES = [draw_folder, draw_open_folder, draw_hard_disk, draw_floppy, draw_cd, draw_memory, draw_network,
            draw_unknown_drive, draw_computer]


def flatten(pixel):
    r, g, b, a = pixel
    if a < 64:
        return TRANSPARENT
    # The canvas blends over transparent black; undo that, then blend over white.
    k = a / 255.0
    return tuple(int(round(min(255.0, v / k) * k + 255 * (1 - k))) for v in (r, g, b))


def write_strip(path):
    width = 16 * len(PICTURES)
    rows = [[TRANSPARENT] * width for _ in range(16)]
    for i, draw in enumerate(PICTURES):
        c = Canvas(16)
        draw(c)
        for y in range(16):
            for x in range(16):
                rows[y][16 * i + x] = flatten(c.px[y][x])
    rows[0][0] = TRANSPARENT  # the loader takes the mask colour from this pixel
    stride = width * 3
    bits = b"".join(b"".join(struct.pack("BBB", p[2], p[1], p[0]) for p in rows[y]) for y in reversed(range(16)))
    info = struct.pack("<IiiHHIIiiII", 40, width, 16, 1, 24, 0, stride * 16, 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + bits)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_strip(f"{folder}/tree.bmp")
