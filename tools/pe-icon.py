#!/usr/bin/env python3
"""Whether a Windows executable's first icon group, the one Explorer and the
installed programs show (",0"), holds exactly the images of an .ico file,
byte for byte. Usage: pe-icon.py PROGRAM.exe ICON.ico
Exit 0: the same images; 1: not (what differs on stderr); 2: unreadable."""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON = 3, 14


def ico_images(path):
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError(path + " is no icon file")
    images = []
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append(((w or 256), (h or 256), bits, data[offset:offset + size]))
    return images


def first_data(entry):
    """The data of a resource's first language."""
    while hasattr(entry, "directory"):
        entry = entry.directory.entries[0]
    return entry.data.struct


def exe_images(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return []
    by_type = {e.id: e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries}
    if RT_GROUP_ICON not in by_type or RT_ICON not in by_type:
        return []
    icons = {e.id: first_data(e) for e in by_type[RT_ICON].directory.entries}
    group = first_data(by_type[RT_GROUP_ICON].directory.entries[0])
    raw = pe.get_data(group.OffsetToData, group.Size)
    _, _, count = struct.unpack_from("<HHH", raw, 0)
    images = []
    for i in range(count):
        w, h, _, _, _, bits, _, ident = struct.unpack_from("<BBBBHHIH", raw, 6 + 14 * i)
        image = icons.get(ident)
        body = pe.get_data(image.OffsetToData, image.Size) if image else b""
        images.append(((w or 256), (h or 256), bits, body))
    return images


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        want, got = ico_images(sys.argv[2]), exe_images(sys.argv[1])
    except (OSError, ValueError, pefile.PEFormatError, struct.error) as e:
        print("cannot read: %s" % e, file=sys.stderr)
        return 2
    if sorted(want) == sorted(got):
        return 0
    def sizes(images):
        return " ".join("%dx%dx%d (%d bytes)" % (w, h, b, len(d)) for w, h, b, d in images) or "none"
    same = sorted(w[:3] for w in want) == sorted(g[:3] for g in got)
    print("%s holds the icon images %s; %s has %s%s" % (sys.argv[1], sizes(got), sys.argv[2], sizes(want),
                                                       ", the same sizes in other bytes" if same else ""),
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
