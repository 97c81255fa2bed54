#!/usr/bin/env python3
"""Draws the five status pictures of the remote server's main window and
writes them as PNG files beside this script, with the GUI kit's drawing
helpers (guikit/images/make_images.py, standard library only):

    0 LAN, client connected      1 LAN, waiting or connecting
    2 tunnel, client connected   3 tunnel, waiting for a client
    4 tunnel, connecting

    python3 remoteserver/gui/images/make_images.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "guikit", "images"))
from make_images import polyline, rect_outline, render, write_png  # noqa: E402

W, H = 64, 40
DARK = (60, 60, 70, 255)
GREEN = (40, 160, 60, 255)
GREY = (150, 150, 150, 255)
ORANGE = (230, 140, 20, 255)
BLUE = (70, 120, 200, 255)


def disc(cx, cy, r):
    return lambda x, y, pen: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r):
    return lambda x, y, pen: abs(math.hypot(x - cx, y - cy) - r) <= pen / 2


def dashed(x0, x1, y, dash):
    def test(x, y2, pen):
        return x0 <= x <= x1 and abs(y2 - y) <= pen / 2 and int((x - x0) // dash) % 2 == 0
    return test


def monitor(x0):
    """A screen 16 wide at x0 with its stand."""
    return [(DARK, 2.0, rect_outline(x0, 10, x0 + 16, 22)),
            (DARK, 2.0, polyline([(x0 + 8, 22), (x0 + 8, 27)])),
            (DARK, 2.0, polyline([(x0 + 4, 28), (x0 + 12, 28)]))]


def cloud():
    return [(BLUE, 1.0, disc(26, 20, 6)), (BLUE, 1.0, disc(33, 16, 8)), (BLUE, 1.0, disc(40, 20, 6)),
            (BLUE, 1.0, lambda x, y, pen: 26 <= x <= 40 and 18 <= y <= 26)]


def picture(kind):
    shapes = monitor(3) + monitor(45)
    if kind in (0, 1):
        link = polyline([(19, 17), (45, 17)]) if kind == 0 else dashed(20, 44, 17, 4)
        shapes.append((GREEN if kind == 0 else GREY, 3.0, link))
    else:
        shapes += cloud()
        colour = {2: GREEN, 3: GREY, 4: ORANGE}[kind]
        if kind == 2:
            shapes.append((colour, 3.0, polyline([(19, 17), (24, 17)])))
            shapes.append((colour, 3.0, polyline([(42, 17), (45, 17)])))
        elif kind == 3:
            shapes.append((colour, 3.0, polyline([(19, 17), (24, 17)])))
            shapes.append((colour, 2.0, dashed(42, 45, 17, 2)))
        else:
            shapes.append((colour, 2.0, ring(33, 19, 4)))
            shapes.append((colour, 3.0, dashed(19, 24, 17, 2)))
    return render(W, H, shapes)


def main():
    for kind in range(5):
        write_png(os.path.join(HERE, "status%d.png" % kind), W, H, picture(kind))


if __name__ == "__main__":
    main()
