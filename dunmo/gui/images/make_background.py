#!/usr/bin/env python3
"""Draws Dunmo's background picture (background.png): a memory chip in line
art on a transparent ground, with rows of hexadecimal cells beside it.
Pure Python (zlib); run it to redraw the file after a change."""
import os
import struct
import zlib

W, H = 360, 240
INK = (96, 118, 140, 255)
FILL = (214, 224, 234, 255)
CELL = (170, 188, 206, 255)


def png(path, px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    def rect(x0, y0, x1, y1, col):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = col

    def frame(x0, y0, x1, y1, col, t=2):
        rect(x0, y0, x1, y0 + t, col)
        rect(x0, y1 - t, x1, y1, col)
        rect(x0, y0, x0 + t, y1, col)
        rect(x1 - t, y0, x1, y1, col)

    # the chip with its pins
    rect(40, 60, 160, 180, FILL)
    frame(40, 60, 160, 180, INK, 3)
    for i in range(6):
        y = 72 + i * 18
        rect(24, y, 40, y + 6, INK)
        rect(160, y, 176, y + 6, INK)
    rect(52, 72, 62, 82, INK)  # pin-1 mark
    # rows of memory cells
    for r in range(8):
        for c in range(6):
            x = 200 + c * 24
            y = 52 + r * 18
            rect(x, y, x + 18, y + 12, CELL if (r + c) % 3 else INK)
    png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "background.png"), px)


if __name__ == "__main__":
    main()
