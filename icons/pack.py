#!/usr/bin/env python3
"""Packs the emblem's PNGs into icon.ico and icon.icns.

Usage: pack.py PNG_DIR ICO_OUT ICNS_OUT, where PNG_DIR holds <size>.png for every size below.
Both containers store the PNG files unchanged, so each image in them is byte for byte the PNG
that draw.sh wrote.
"""
import struct
import sys
from pathlib import Path

# Image order of the .ico file: the 32-pixel image first.
ICO_SIZES = (32, 16, 24, 48, 64, 256)

# Entries of the .icns file: (type, pixel size), in the usual order of the format.
ICNS_ENTRIES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"ic11", 32),   # 16 pt at 2x
    (b"ic12", 64),   # 32 pt at 2x
    (b"ic07", 128),
    (b"ic13", 256),  # 128 pt at 2x
    (b"ic08", 256),
    (b"ic14", 512),  # 256 pt at 2x
    (b"ic09", 512),
)

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(directory: Path, size: int) -> bytes:
    path = directory / f"{size}.png"
    data = path.read_bytes()
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"pack.py: {path} is not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if (width, height) != (size, size) or depth != 8 or colour_type != 6:
        sys.exit(f"pack.py: {path} is {width}x{height}, bit depth {depth}, colour type "
                 f"{colour_type}; expected {size}x{size}, 8-bit RGBA (colour type 6)")
    return data


def write_ico(directory: Path, out: Path) -> None:
    images = [read_png(directory, size) for size in ICO_SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(ICO_SIZES, images):
        dimension = 0 if size == 256 else size  # 0 stands for 256 in the one-byte fields
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out.write_bytes(header + entries + b"".join(images))


def write_icns(directory: Path, out: Path) -> None:
    body = b""
    for kind, size in ICNS_ENTRIES:
        image = read_png(directory, size)
        body += kind + struct.pack(">I", 8 + len(image)) + image
    out.write_bytes(b"icns" + struct.pack(">I", 8 + len(body)) + body)


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit("usage: pack.py PNG_DIR ICO_OUT ICNS_OUT")
    directory = Path(sys.argv[1])
    write_ico(directory, Path(sys.argv[2]))
    write_icns(directory, Path(sys.argv[3]))


if __name__ == "__main__":
    main()
