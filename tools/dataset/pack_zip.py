#!/usr/bin/env python3
"""Packs files into a zip archive, each at the archive root under its own file name.

    pack_zip.py OUT.zip FILE...

Entries are deflated, in the order given, with a fixed time stamp, no directory entries and no
extra fields, so that the same inputs always give the same bytes.
"""
import argparse
import os
import sys
import zipfile

STAMP = (1980, 1, 1, 0, 0, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT.zip")
    parser.add_argument("files", metavar="FILE", nargs="+")
    args = parser.parse_args()
    out, files = args.out, args.files
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        sys.exit("pack_zip: two inputs share an entry name")
    # Written beside the archive and renamed over it, so that a failed run leaves the old one.
    partial = out + ".part"
    try:
        with zipfile.ZipFile(partial, "w") as archive:
            for path, name in zip(files, names):
                info = zipfile.ZipInfo(name, STAMP)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                with open(path, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
        os.replace(partial, out)
    except OSError as error:
        if os.path.exists(partial):
            os.remove(partial)
        sys.exit(f"pack_zip: cannot write {out}: {error}")


if __name__ == "__main__":
    main()
