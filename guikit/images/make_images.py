#!/usr/bin/env python3
"""Draws the kit's line-art pictures (dock buttons, find bar, about-box logo, file manager) and writes
them as PNG files beside this script. Only the standard library is used:
shapes are drawn on a 4x finer grid as distances to segments and arcs, then
averaged down, which gives smooth edges.

    python3 guikit/images/make_images.py
"""
import math
import os
import struct
import zlib

SS = 4  # supersampling factor


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def render(width, height, shapes, background=(0, 0, 0, 0)):
    """shapes: (colour, pen width, test) where test(x, y, pen) says whether
    the point lies on the shape; later shapes paint over earlier ones."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + 0.5) / SS, y + (sy + 0.5) / SS
                    colour = background
                    for c, pen, test in shapes:
                        if test(px, py, pen):
                            colour = c
                    a = colour[3] / 255.0
                    for i in range(3):
                        acc[i] += colour[i] * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [int(round(acc[i] / acc[3])) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], int(round(alpha * 255))))
        rows.append(row)
    return rows


def polyline(points, closed=False):
    segs = list(zip(points, points[1:] + (points[:1] if closed else [])))

    def test(x, y, pen):
        return any(seg_dist(x, y, a[0], a[1], b[0], b[1]) <= pen / 2 for a, b in segs)
    return test


def rect_outline(x0, y0, x1, y1):
    return polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], closed=True)


def filled_rect(x0, y0, x1, y1):
    return lambda x, y, pen: x0 <= x <= x1 and y0 <= y <= y1


INK = (40, 40, 40, 255)
BLUE = (30, 70, 140, 255)
GREEN = (40, 140, 90, 255)
WHITE = (255, 255, 255, 255)


def dock_close():
    return render(16, 16, [(INK, 2.0, polyline([(4, 4), (12, 12)])), (INK, 2.0, polyline([(12, 4), (4, 12)]))])


def dock_float():
    return render(16, 16, [
        (INK, 1.4, rect_outline(5.5, 2.5, 13.5, 9.5)),
        (INK, 1.4, filled_rect(5.5, 2.5, 13.5, 4.0)),
        (WHITE, 1.0, filled_rect(2.5, 6.5, 10.5, 13.5)),
        (INK, 1.4, rect_outline(2.5, 6.5, 10.5, 13.5)),
        (INK, 1.4, filled_rect(2.5, 6.5, 10.5, 8.0)),
    ])


def find_up():
    # An upward chevron; the "Next" button shows it turned by 180 degrees.
    return render(30, 30, [(INK, 2.0, polyline([(7, 19), (15, 11), (23, 19)]))])


def find_close():
    return render(30, 30, [(INK, 2.0, polyline([(8, 8), (22, 22)])), (INK, 2.0, polyline([(22, 8), (8, 22)]))])


def logo():
    # A shell of six hexagons around one, beside three bars: line art only.
    def hexagon(cx, cy, r):
        return [(cx + r * math.cos(math.pi / 6 + k * math.pi / 3), cy + r * math.sin(math.pi / 6 + k * math.pi / 3))
                for k in range(6)]
    shapes = [(WHITE, 1.0, filled_rect(0, 0, 140, 70)),
              (BLUE, 2.0, rect_outline(2, 2, 138, 68))]
    r = 8.5
    cx, cy = 36, 35
    shapes.append((GREEN, 2.0, polyline(hexagon(cx, cy, r), closed=True)))
    for k in range(6):
        a = k * math.pi / 3
        shapes.append((BLUE, 1.6, polyline(hexagon(cx + r * math.sqrt(3) * math.cos(a), cy + r * math.sqrt(3) * math.sin(a), r),
                                           closed=True)))
    for i, length in enumerate((54, 42, 48)):
        y = 24 + i * 11
        shapes.append((BLUE if i != 1 else GREEN, 5.0, polyline([(70, y), (70 + length, y)])))
    return render(140, 70, shapes)


def plug_connect():
    # A plug with two prongs meeting a socket: the device chooser's window icon.
    shapes = [(BLUE, 1.4, rect_outline(2.5, 5.5, 8.5, 10.5)),
              (BLUE, 1.4, polyline([(8.5, 6.8), (11, 6.8)])),
              (BLUE, 1.4, polyline([(8.5, 9.2), (11, 9.2)])),
              (BLUE, 1.4, polyline([(0.5, 8), (2.5, 8)])),
              (GREEN, 1.4, polyline([(12.5, 4.5), (12.5, 11.5), (15.5, 11.5), (15.5, 4.5), (12.5, 4.5)]))]
    return render(16, 16, shapes)


YELLOW = (214, 170, 60, 255)
PAPER = (250, 250, 246, 255)


def vorder_up():
    # An arrow pointing up: the file manager's "Move up" button.
    return render(16, 16, [(INK, 1.8, polyline([(8, 13.5), (8, 3)])), (INK, 1.8, polyline([(3.5, 7.5), (8, 3), (12.5, 7.5)]))])


def vorder_refresh():
    # Three quarters of a circle with an arrow head: "Refresh".
    pts = [(8 + 5 * math.cos(math.radians(a)), 8 + 5 * math.sin(math.radians(a))) for a in range(0, 271, 15)]
    return render(16, 16, [(BLUE, 1.6, polyline(pts)),
                           (BLUE, 1.6, polyline([(7, 0.6), (9.6, 3), (7, 5.4)]))])


def vorder_file():
    # A sheet with a folded corner and two text lines.
    return render(16, 16, [(PAPER, 1.0, filled_rect(3.5, 1.5, 12.5, 14.5)),
                           (INK, 1.2, polyline([(3.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5), (3.5, 14.5)], closed=True)),
                           (INK, 1.0, polyline([(9.5, 1.5), (9.5, 4.5), (12.5, 4.5)])),
                           (BLUE, 1.0, polyline([(5.5, 8), (10.5, 8)])),
                           (BLUE, 1.0, polyline([(5.5, 11), (10.5, 11)]))])


def vorder_folder():
    # A closed folder with its tab.
    return render(16, 16, [(YELLOW, 1.0, filled_rect(1.5, 4.5, 14.5, 13.5)),
                           (INK, 1.2, polyline([(1.5, 3.5), (6, 3.5), (7.5, 5), (14.5, 5), (14.5, 13.5), (1.5, 13.5)], closed=True))])


def vorder_folder_open():
    # An open folder: the front flap tilted down and forward.
    return render(16, 16, [(YELLOW, 1.0, filled_rect(1.5, 4.5, 12.5, 13.5)),
                           (INK, 1.2, polyline([(1.5, 3.5), (6, 3.5), (7.5, 5), (12.5, 5), (12.5, 7.5)])),
                           (PAPER, 1.0, lambda x, y, pen: 7.5 <= y <= 13.5 and x >= 4 - (y - 7.5) * 0.4 and x <= 15 - (y - 7.5) * 0.4),
                           (INK, 1.2, polyline([(4, 7.5), (15, 7.5), (12.6, 13.5), (1.5, 13.5)], closed=True)),
                           (INK, 1.2, polyline([(1.5, 3.5), (1.5, 13.5)]))])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "plug-connect.png"), 16, 16, plug_connect())
    write_png(os.path.join(here, "dock-close.png"), 16, 16, dock_close())
    write_png(os.path.join(here, "dock-float.png"), 16, 16, dock_float())
    write_png(os.path.join(here, "find-up.png"), 30, 30, find_up())
    write_png(os.path.join(here, "find-close.png"), 30, 30, find_close())
    write_png(os.path.join(here, "logo.png"), 140, 70, logo())
    write_png(os.path.join(here, "vorder-up.png"), 16, 16, vorder_up())
    write_png(os.path.join(here, "vorder-refresh.png"), 16, 16, vorder_refresh())
    write_png(os.path.join(here, "vorder-file.png"), 16, 16, vorder_file())
    write_png(os.path.join(here, "vorder-folder.png"), 16, 16, vorder_folder())
    write_png(os.path.join(here, "vorder-folder-open.png"), 16, 16, vorder_folder_open())


if __name__ == "__main__":
    main()
