#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tells whether a window's caption, as the window manager draws it in the title bar of a window
wide enough for any caption, stands whole in another window's title bar.

    caption-shown-whole.py REFERENCE_SCREEN REFERENCE WINDOW_SCREEN WINDOW

Each SCREEN is the X server's screen as an XWD image (Xvfb -fbdir), with both windows drawn in
the same state (active or not); REFERENCE and WINDOW are the title bars of the two windows, as
"x y width height".
The caption is the run of columns of the reference's title bar whose pixels differ from the title
bar's background, and it is looked for, pixel for pixel, in the window's."""
import struct
import sys


def read_screen(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line, colours = fields[0], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"the screen has {bits_per_pixel} bits per pixel, not 32")
    return data, header_size + colours * 12, bytes_per_line


def columns(screen, box):
    """The title bar's columns, each as the bytes of its pixels from top to bottom."""
    data, offset, bytes_per_line = screen
    x, y, width, height = box
    return [b"".join(data[offset + row * bytes_per_line + column * 4:
                          offset + row * bytes_per_line + column * 4 + 3]
                     for row in range(y, y + height))
            for column in range(x, x + width)]


def main():
    reference = columns(read_screen(sys.argv[1]), [int(n) for n in sys.argv[2].split()])
    window = columns(read_screen(sys.argv[3]), [int(n) for n in sys.argv[4].split()])
    # The reference is wide: its caption stands in the middle, with background on either side,
    # and the background is the column seen most often there.
    middle = reference[len(reference) // 4:3 * len(reference) // 4]
    background = max(set(middle), key=middle.count)
    drawn = [i for i, column in enumerate(middle) if column != background]
    if not drawn:
        sys.exit("the reference window shows no caption")
    caption = middle[drawn[0]:drawn[-1] + 1]
    for start in range(len(window) - len(caption) + 1):
        if window[start:start + len(caption)] == caption:
            return 0
    print(f"the caption, {len(caption)} pixels wide, is not whole in the title bar of "
          f"{len(window)} pixels", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
