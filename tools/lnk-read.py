#!/usr/bin/python3
"""Prints a Windows shortcut's (.lnk) target and working folder, one a line.

The installer check starts the program as its Start-menu shortcut would, so
it reads both from the shortcut file itself.
Usage: lnk-read.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def main(path):
    data = open(path, "rb").read()
    size, = struct.unpack_from("<I", data, 0)
    if size != 0x4C or len(data) < size:
        sys.exit(f"{path}: not a shortcut (header of {size} bytes)")
    flags, = struct.unpack_from("<I", data, 0x14)
    at = size
    if flags & HAS_ID_LIST:
        n, = struct.unpack_from("<H", data, at)
        at += 2 + n
    target = None
    if flags & HAS_LINK_INFO:
        info_size, header_size, info_flags, _, base_at, _, suffix_at = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # a local path
            if header_size >= 0x24:
                start, = struct.unpack_from("<I", data, at + 0x1C)
                start = end = at + start
                while data[end:end + 2] != b"\0\0":
                    if end + 2 > len(data):
                        sys.exit(f"{path}: the target's path has no end")
                    end += 2
                target = data[start:end].decode("utf-16-le")
            else:
                end = data.index(b"\0", at + base_at)
                target = data[at + base_at:end].decode("latin-1")
        at += info_size

    def string():
        nonlocal at
        n, = struct.unpack_from("<H", data, at)
        at += 2
        width = 2 if flags & IS_UNICODE else 1
        text = data[at:at + n * width].decode("utf-16-le" if width == 2 else "latin-1")
        at += n * width
        return text

    # The description and the relative path come first.
    for flag in (HAS_NAME, HAS_RELATIVE_PATH):
        if flags & flag:
            string()
    working = string() if flags & HAS_WORKING_DIR else None
    if target is None:
        sys.exit(f"{path}: names no local target")
    if working is None:
        sys.exit(f"{path}: has no working folder")
    print(target)
    print(working)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
