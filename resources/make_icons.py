#!/usr/bin/env python3
"""Writes the icon as PNG files, each pixel of quilto.xpm scaled to a square
of whole pixels (no smoothing), so every size stays crisp.

    make_icons.py ICON.xpm OUT_DIR SIZE...   writes OUT_DIR/SIZE.png
"""
import re
import struct
import sys
import zlib


def read_xpm(path):
    strings = re.findall(r'"([^"]*)"', open(path, encoding="ascii").read())
    width, height, colours, per_pixel = map(int, strings[0].split()[:4])
    palette = {}
    for entry in strings[1:1 + colours]:
        key, value = entry[:per_pixel], entry[per_pixel:].split()[-1]
        palette[key] = (0, 0, 0, 0) if value.lower() == "none" else (
            int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
    rows = strings[1 + colours:1 + colours + height]
    return width, height, [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)] for row in rows]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, pixels, width, height, scale):
    raw = bytearray()
    for row in pixels:
        line = b"".join(bytes(p) * scale for p in row)
        for _ in range(scale):
            raw += b"\0" + line
    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def main():
    xpm, out_dir, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    width, height, pixels = read_xpm(xpm)
    for size in sizes:
        if size % width or size % height or size // width != size // height:
            sys.exit(f"make_icons.py: {size} is no whole multiple of {width} x {height}")
        write_png(f"{out_dir}/{size}.png", pixels, width, height, size // width)


if __name__ == "__main__":
    main()
