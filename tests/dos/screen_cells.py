#!/usr/bin/env python3
"""Reads a screen that SCREEN.COM wrote: the cells of a text screen, row
after row (character, attribute), then the cursor's row and column (from
0), the screen's columns and rows, and the cursor's shape.

  screen_cells.py rows FILE        every row's text, trailing blanks cut,
                                   as UTF-8 (code page 437's glyphs)
  screen_cells.py attributes FILE  every row's attributes: one hex byte a
                                   cell, a run of equal ones as AA*N
  screen_cells.py cursor FILE      row column (from 1) and "shown" or
                                   "hidden"
"""
import sys

# The glyphs of code page 437 for codes 0 to 31 and 127; Python's cp437
# codec reads them as control characters.
LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def glyph(code):
    if code < 32:
        return LOW_GLYPHS[code]
    if code == 127:
        return "⌂"
    return bytes([code]).decode("cp437")


def read(path):
    data = open(path, "rb").read()
    row, column, columns, rows, start, end = data[-6:]
    cells = data[:-6]
    if len(cells) != rows * columns * 2:
        sys.exit(f"{path}: {len(cells)} bytes of cells for {rows} rows of {columns}")
    grid = [cells[r * columns * 2:(r + 1) * columns * 2] for r in range(rows)]
    return grid, (row, column, start, end)


def runs(values):
    out = []
    for value in values:
        if out and out[-1][0] == value:
            out[-1][1] += 1
        else:
            out.append([value, 1])
    return " ".join(f"{v:02X}*{n}" if n > 1 else f"{v:02X}" for v, n in out)


def main():
    mode, path = sys.argv[1:3]
    grid, (row, column, start, end) = read(path)
    if mode == "rows":
        for line in grid:
            print("".join(glyph(c) for c in line[0::2]).rstrip(" "))
    elif mode == "attributes":
        for line in grid:
            print(runs(line[1::2]))
    elif mode == "cursor":
        shown = "hidden" if start & 0x20 else "shown"
        print(row + 1, column + 1, shown)
    else:
        sys.exit(__doc__)


try:
    main()
except BrokenPipeError:
    # A reader that has seen what it wanted (grep -q) stops reading.
    sys.stderr.close()
