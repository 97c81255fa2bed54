#!/usr/bin/env python3
"""Draws the configurator's logo (a probe with its cable and a gear, beside
the letter bars of the program) and writes logo.png beside this script, with
the GUI kit's drawing helpers (guikit/images/make_images.py, standard
library only):

    python3 probetools/zelvoconfig/gui/images/make_logo.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "guikit", "images"))
from make_images import filled_rect, polyline, render, write_png  # noqa: E402

W, H = 200, 64
DARK = (40, 50, 70, 255)
BLUE = (30, 110, 200, 255)
GREEN = (40, 160, 60, 255)


def gear(cx, cy, r_in, r_out, teeth):
    def test(x, y, pen):
        d = math.hypot(x - cx, y - cy)
        a = math.atan2(y - cy, x - cx)
        tooth = (math.cos(a * teeth) > 0.2)
        return (r_in * 0.45 <= d <= r_in) or (tooth and r_in <= d <= r_out)
    return test


def logo():
    shapes = [
        (DARK, 1.0, filled_rect(8, 18, 40, 46)),          # the probe's box
        (BLUE, 1.0, filled_rect(12, 22, 36, 28)),         # its label strip
        (DARK, 3.0, polyline([(40, 32), (52, 32), (58, 40), (70, 40)])),  # cable
        (GREEN, 1.0, gear(86, 32, 11, 15, 8)),
    ]
    # three bars of decreasing length: the settings of a probe
    for i, length in enumerate((88, 70, 52)):
        y = 16 + i * 13
        shapes.append((BLUE if i == 0 else DARK, 1.0, filled_rect(110, y, 110 + length, y + 7)))
    return render(W, H, shapes, background=(255, 255, 255, 255))


def main():
    write_png(os.path.join(HERE, "logo.png"), W, H, logo())


if __name__ == "__main__":
    main()
