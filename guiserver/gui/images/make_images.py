#!/usr/bin/env python3
"""Draws the GUI server's pictures and writes them as PNG files beside this
script: the application icon in ten sizes, one picture per probe model
(a probe body in the model's colour with its cable and lights), the tray
picture, the notification picture and its close icon. Standard library
only; shapes are filled per pixel with a 2x2 supersample.

    python3 guiserver/gui/images/make_images.py
"""
import colorsys
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    r, g, b, a = pixel(x + sx, y + sy)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / 4.0
            if acc[3] > 0:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(alpha)])
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
INK = (40, 40, 40, 255)
GREEN = (40, 170, 90, 255)
AMBER = (240, 160, 20, 255)


def app_icon(size):
    s = size / 16.0

    def pixel(x, y):
        # a shell: a rounded green square with a darker six-sided pattern
        if not in_round_rect(x, y, 0.5 * s, 0.5 * s, 15.5 * s, 15.5 * s, 3 * s):
            return CLEAR
        cx, cy = 8 * s, 8 * s
        d = math.hypot(x - cx, y - cy)
        if d <= 2.2 * s:
            return WHITE
        ang = math.atan2(y - cy, x - cx)
        if 3.6 * s <= d <= 6.2 * s and (int((ang + math.pi) / (math.pi / 3)) % 2 == 0):
            return (230, 240, 230, 255)
        return (30, 120, 70, 255)
    write_png("app_%d.png" % size, size, size, pixel)


def probe(index, count):
    hue = index / float(count)
    r, g, b = colorsys.hsv_to_rgb(hue, 0.55, 0.80)
    body = (int(r * 255), int(g * 255), int(b * 255), 255)
    dark = (int(r * 150), int(g * 150), int(b * 150), 255)
    wide = 40 + (index % 3) * 10  # three body widths, so models differ in shape too

    def pixel(x, y):
        if 70 <= x <= 80 and 0 <= y <= 60:
            return INK  # the cable
        if in_round_rect(x, y, 75 - wide, 60, 75 + wide, 230, 12):
            if in_round_rect(x, y, 75 - wide + 8, 68, 75 + wide - 8, 90, 4):
                return dark  # the label field
            if (x - (75 - wide + 20)) ** 2 + (y - 205) ** 2 <= 36:
                return GREEN
            if (x - (75 - wide + 40)) ** 2 + (y - 205) ** 2 <= 36:
                return AMBER
            return body
        return CLEAR
    write_png("probe_%02d.png" % index, 150, 250, pixel)


def tray():
    def pixel(x, y):
        if in_round_rect(x, y, 2, 2, 30, 30, 6):
            return GREEN if math.hypot(x - 16, y - 16) > 6 else WHITE
        return CLEAR
    write_png("tray.png", 32, 32, pixel)


def notif():
    def pixel(x, y):
        d = math.hypot(x - 24, y - 24)
        if d <= 22:
            if 21 <= x <= 27 and (10 <= y <= 28 or 32 <= y <= 38):
                return WHITE  # an exclamation mark
            return (30, 110, 180, 255)
        return CLEAR
    write_png("notif.png", 48, 48, pixel)


def close_icon():
    def on_line(x, y, ax, ay, bx, by, pen):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= pen / 2

    def pixel(x, y):
        if on_line(x, y, 4, 4, 12, 12, 2) or on_line(x, y, 12, 4, 4, 12, 2):
            return INK
        return CLEAR
    write_png("close.png", 16, 16, pixel)


if __name__ == "__main__":
    for size in (16, 20, 22, 24, 32, 40, 48, 64, 128, 256):
        app_icon(size)
    for i in range(23):
        probe(i, 23)
    tray()
    notif()
    close_icon()
