#!/usr/bin/env python3
"""Draws Resources/grid.bmp, the background of the transfer-function plot (550 x 168, 24-bit).

The plot area is the 510 x 128 rectangle at (20, 20): data value d lies at x = 20 + 2d and
value v at y = 20 + 128 (1 - v). The grid marks every 32 data values and every 0.25 in value,
with labels in the bottom and left margins, dark enough for the plot's grey and white drawing
to stand out. Run: python3 scripts/make_grid.py [output path]
"""
import os
import struct
import sys

WIDTH, HEIGHT = 550, 168
LEFT, TOP, RIGHT, BOTTOM = 20, 20, 530, 148

BACKGROUND = (0, 0, 0)
AREA = (10, 10, 12)
MINOR = (34, 34, 38)
MIDDLE = (50, 50, 56)
FRAME = (84, 84, 90)
LABEL = (110, 110, 116)

# 3 x 5 digits, rows top to bottom, '#' = ink.
FONT = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", "..#", "..#", "..#"],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    ".": ["...", "...", "...", "...", "#.."],
}
SCALE = 2


def glyph_width(ch):
    return (1 if ch == "." else 3) * SCALE


def text_width(text):
    return sum(glyph_width(ch) for ch in text) + SCALE * (len(text) - 1)


def main():
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]

    def put(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[y][x] = colour

    def text(x, y, string, colour):
        for ch in string:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits[: glyph_width(ch) // SCALE]):
                    if bit == "#":
                        for dy in range(SCALE):
                            for dx in range(SCALE):
                                put(x + col * SCALE + dx, y + row * SCALE + dy, colour)
            x += glyph_width(ch) + SCALE

    for y in range(TOP, BOTTOM + 1):
        for x in range(LEFT, RIGHT + 1):
            put(x, y, AREA)

    # Every 32 data values and every 0.25 in value; the middle lines a little brighter.
    for d in range(32, 256, 32):
        x = LEFT + 2 * d
        for y in range(TOP, BOTTOM + 1):
            put(x, y, MIDDLE if d == 128 else MINOR)
    for quarter in (1, 2, 3):
        y = TOP + 32 * quarter
        for x in range(LEFT, RIGHT + 1):
            put(x, y, MIDDLE if quarter == 2 else MINOR)

    for x in range(LEFT, RIGHT + 1):
        put(x, TOP, FRAME)
        put(x, BOTTOM, FRAME)
    for y in range(TOP, BOTTOM + 1):
        put(LEFT, y, FRAME)
        put(RIGHT, y, FRAME)

    # Data value labels under the area, with ticks.
    for d in list(range(0, 256, 32)) + [255]:
        x = LEFT + 2 * d
        for y in range(BOTTOM + 1, BOTTOM + 4):
            put(x, y, FRAME)
        label = str(d)
        width = text_width(label)
        left = min(max(x - width // 2, 0), WIDTH - width)
        if d == 224:
            left = min(left, LEFT + 2 * 255 - text_width("255") // 2 - width - 6)
        text(left, BOTTOM + 6, label, LABEL)

    # Value labels in the left margin, with ticks at every 0.25.
    for quarter in range(5):
        y = TOP + 32 * quarter
        for x in range(LEFT - 3, LEFT):
            put(x, y, FRAME)
    for label, y in (("1", TOP), (".5", TOP + 64), ("0", BOTTOM)):
        height = 5 * SCALE
        top = min(max(y - height // 2, TOP - 5), BOTTOM + 5 - height)
        text(LEFT - 5 - text_width(label), top, label, LABEL)

    stride = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Resources", "grid.bmp")
    with open(path, "wb") as out:
        out.write(header + info + data)


if __name__ == "__main__":
    main()
