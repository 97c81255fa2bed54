#!/usr/bin/env python3
"""Draws the picture of ParviSPI's project settings (an eight-pin SPI flash
chip wired to a probe, with a data arrow) and writes parvispi.png beside
this script, with the GUI kit's drawing helpers (standard library only):

    python3 spiflash/gui/images/make_picture.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "guikit", "images"))
from make_images import filled_rect, polyline, rect_outline, render, write_png  # noqa: E402

W, H = 320, 120
DARK = (40, 50, 70, 255)
BLUE = (30, 110, 200, 255)
GREEN = (40, 160, 60, 255)
GREY = (150, 155, 165, 255)


def picture():
    shapes = [
        (DARK, 1.0, filled_rect(20, 30, 110, 90)),          # the probe
        (BLUE, 1.0, filled_rect(28, 40, 102, 52)),          # its label strip
        (GREEN, 1.0, filled_rect(90, 74, 100, 82)),         # its lamp
        (DARK, 1.0, filled_rect(220, 30, 290, 90)),         # the chip
    ]
    # four pins on each side of the chip
    for i in range(4):
        y = 36 + i * 14
        shapes.append((GREY, 1.0, filled_rect(208, y, 220, y + 6)))
        shapes.append((GREY, 1.0, filled_rect(290, y, 302, y + 6)))
    # four wires from the probe to the chip's pins: CS, clock, data in and out
    for i in range(4):
        y = 39 + i * 14
        shapes.append((BLUE if i % 2 == 0 else DARK, 2.0,
                       polyline([(110, 48 + i * 8), (150, 48 + i * 8), (170, y), (208, y)])))
    shapes.append((GREY, 2.0, rect_outline(6, 6, W - 7, H - 7)))
    # the arrow of the data going into the chip
    shapes.append((GREEN, 3.0, polyline([(140, 104), (190, 104)])))
    shapes.append((GREEN, 3.0, polyline([(180, 97), (190, 104), (180, 111)])))
    return render(W, H, shapes, background=(255, 255, 255, 255))


def main():
    write_png(os.path.join(HERE, "parvispi.png"), W, H, picture())


if __name__ == "__main__":
    main()
