#!/usr/bin/env python3
"""Draws the data window's pictures (tool-bar icons of its commands and the
pictures of its range dialog) with the line-art helpers of make_images.py
and writes them as PNG files beside this script.

    python3 guikit/images/make_hexedit_images.py
"""
import math
import os

from make_images import BLUE, GREEN, INK, WHITE, filled_rect, polyline, rect_outline, render, write_png

ORANGE = (210, 120, 30, 255)
GREY = (150, 150, 150, 255)
S = 24  # icon size


def arc(cx, cy, r, a0, a1):
    """Circle arc from angle a0 to a1 (degrees, counter-clockwise, y down)."""
    def test(x, y, pen):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > pen / 2:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        return lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
    return test


def cells(n, colour, y0=9.5, y1=16.5):
    """A row of n items filling 4 byte cells: the item size at a glance."""
    shapes = []
    width = 18.0 / n
    for i in range(n):
        x0 = 3 + i * width
        shapes.append((WHITE, 1.0, filled_rect(x0 + 0.8, y0, x0 + width - 0.8, y1)))
        shapes.append((colour, 1.6, rect_outline(x0 + 0.8, y0, x0 + width - 0.8, y1)))
    return shapes


def down_arrow(cx, y0, y1, colour):
    return [(colour, 1.8, polyline([(cx, y0), (cx, y1)])),
            (colour, 1.8, polyline([(cx - 3, y1 - 3), (cx, y1), (cx + 3, y1 - 3)]))]


def up_arrow(cx, y0, y1, colour):
    return [(colour, 1.8, polyline([(cx, y1), (cx, y0)])),
            (colour, 1.8, polyline([(cx - 3, y0 + 3), (cx, y0), (cx + 3, y0 + 3)]))]


def view(n):
    return render(S, S, cells(n, BLUE))


def access(n):
    return render(S, S, down_arrow(12, 2, 8, GREEN) + cells(n, GREEN, 11.5, 18.5))


def access_auto():
    shapes = down_arrow(12, 2, 8, GREEN) + [(WHITE, 1.0, filled_rect(3.8, 11.5, 20.2, 21))]
    shapes.append((GREEN, 1.6, rect_outline(3.8, 11.5, 20.2, 21)))
    shapes.append((INK, 1.6, polyline([(8.5, 19), (12, 13), (15.5, 19)])))
    shapes.append((INK, 1.4, polyline([(9.8, 17), (14.2, 17)])))
    return render(S, S, shapes)


def fill():
    shapes = [(WHITE, 1.0, filled_rect(3, 6, 21, 19)), (ORANGE, 1.8, rect_outline(3, 6, 21, 19))]
    for k in range(4):
        x = 5 + 4.5 * k
        shapes.append((ORANGE, 1.2, polyline([(x, 18), (x + 4, 7)])))
    return render(S, S, shapes)


def chip(y0=9.0, y1=20.0):
    shapes = [(WHITE, 1.0, filled_rect(5, y0, 19, y1)), (INK, 1.6, rect_outline(5, y0, 19, y1))]
    for k in range(4):
        y = y0 + 2 + k * (y1 - y0 - 4) / 3
        shapes.append((INK, 1.2, polyline([(2, y), (5, y)])))
        shapes.append((INK, 1.2, polyline([(19, y), (22, y)])))
    return shapes


def load():
    return render(S, S, chip() + down_arrow(12, 1, 8, BLUE) + [(BLUE, 1.0, filled_rect(9, 13, 15, 16))])


def save():
    shapes = [(WHITE, 1.0, filled_rect(3, 3, 21, 21)),
              (BLUE, 1.8, polyline([(3, 3), (18, 3), (21, 6), (21, 21), (3, 21)], closed=True)),
              (BLUE, 1.0, filled_rect(7, 3, 16, 9)), (WHITE, 1.0, filled_rect(13, 4.5, 15, 8)),
              (BLUE, 1.5, rect_outline(6, 13, 18, 21))]
    return render(S, S, shapes)


def goto():
    return render(S, S, [(INK, 2.0, polyline([(3, 12), (16, 12)])),
                         (INK, 2.0, polyline([(11, 7), (16, 12), (11, 17)])),
                         (BLUE, 2.4, polyline([(20, 4), (20, 20)]))])


def refresh():
    return render(S, S, [(GREEN, 2.2, arc(12, 12, 7.5, 40, 330)),
                         (GREEN, 2.0, polyline([(18.9, 3.6), (18.0, 8.8), (12.8, 7.8)]))])


def toolbar():
    return render(S, S, [(WHITE, 1.0, filled_rect(3, 4, 21, 20)), (INK, 1.6, rect_outline(3, 4, 21, 20)),
                         (BLUE, 1.0, filled_rect(3, 4, 21, 9)),
                         (WHITE, 1.0, filled_rect(5, 5.5, 7, 7.5)), (WHITE, 1.0, filled_rect(9, 5.5, 11, 7.5))])


def go_back():
    return render(S, S, [(INK, 2.2, polyline([(20, 12), (5, 12)])),
                         (INK, 2.2, polyline([(10, 6.5), (4.5, 12), (10, 17.5)]))])


def inbox_upload():
    return render(16, 16, [(INK, 1.4, polyline([(2, 9), (2, 14), (14, 14), (14, 9)])),
                           (INK, 1.2, polyline([(5, 11), (11, 11)]))] + up_arrow(8, 1.5, 9, BLUE))


def folder_open():
    return render(16, 16, [(ORANGE, 1.2, polyline([(1.5, 13.5), (1.5, 3), (6, 3), (7.5, 4.5), (13, 4.5), (13, 6.5)])),
                           ((250, 220, 150, 255), 1.0, lambda x, y, p: 6.5 <= y <= 13.5 and x >= 3.5 + (13.5 - y) * 0.3
                            and x <= 12.5 + (13.5 - y) * 0.3),
                           (ORANGE, 1.2, polyline([(1.5, 13.5), (3.5, 6.5), (14.6, 6.5), (12.5, 13.5)], closed=True))])


def drive(arrow):
    shapes = [(WHITE, 1.0, filled_rect(1.5, 8, 14.5, 14)), (INK, 1.3, rect_outline(1.5, 8, 14.5, 14)),
              (GREEN, 1.0, filled_rect(11, 10.2, 12.8, 11.8)), (GREY, 1.0, polyline([(3.5, 11), (8.5, 11)]))]
    return render(16, 16, shapes + arrow(8, 0.8, 6.5, BLUE))


def doc_pencil():
    return render(16, 16, [(WHITE, 1.0, filled_rect(2, 1.5, 10.5, 14.5)),
                           (INK, 1.2, polyline([(2, 1.5), (8, 1.5), (10.5, 4), (10.5, 14.5), (2, 14.5)], closed=True)),
                           (GREY, 1.0, polyline([(4, 6), (8.5, 6)])), (GREY, 1.0, polyline([(4, 8.5), (8.5, 8.5)])),
                           (ORANGE, 2.4, polyline([(7, 13), (14, 6)])), (INK, 1.2, polyline([(6.2, 13.8), (7.2, 12.8)]))])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = {
        "hexedit-view1": view(4), "hexedit-view2": view(2), "hexedit-view4": view(1),
        "hexedit-access1": access(4), "hexedit-access2": access(2), "hexedit-access4": access(1),
        "hexedit-access-auto": access_auto(), "hexedit-fill": fill(), "hexedit-load": load(),
        "hexedit-save": save(), "hexedit-goto": goto(), "hexedit-refresh": refresh(),
        "hexedit-toolbar": toolbar(), "hexedit-go-back": go_back(),
        "inbox-upload": inbox_upload(), "folder-horizontal-open": folder_open(),
        "drive_upload": drive(up_arrow), "drive_download": drive(down_arrow), "doc_pencil": doc_pencil(),
    }
    for name, rows in pictures.items():
        write_png(os.path.join(here, name + ".png"), len(rows[0]), len(rows), rows)


if __name__ == "__main__":
    main()
