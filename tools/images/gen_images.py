#!/usr/bin/env python3
"""Writes the game's 18 images (16 RGBA PNGs and two baseline JPEGs), drawn procedurally.

    gen_images.py --out DIR           the game's pictures
    gen_images.py --flat --out DIR    test variants: every image (every button cell) one flat
                                      opaque colour, listed in DIR/flat_colours.txt

Sizes are the sizes the game draws them at; the button is a vertical strip of three cells
(normal, hover, pressed).
"""
import argparse
import os
import sys

from PIL import Image

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art  # noqa: E402

# name, picture, size, cells (stacked vertically), flat colour of each cell
IMAGES = [
    ("cursor.png", art.cursor, (64, 69), [(255, 0, 0)]),
    ("cloud.png", art.cloud, (300, 200), [(0, 0, 255)]),
    ("button.png", art.button, (170, 105), [(0, 128, 0), (0, 192, 0), (0, 255, 0)]),
    ("grass.png", art.grass, (900, 520), [(32, 160, 32)]),
    ("fufl_sumka.png", art.fufl_sumka, (200, 210), [(160, 80, 0)]),
    ("hvos.png", art.hvos, (64, 79), [(96, 200, 64)]),
    ("penek.png", art.penek, (128, 134), [(128, 64, 32)]),
    ("tree.png", art.tree, (152, 256), [(64, 96, 32)]),
    ("apple.png", art.apple, (64, 79), [(224, 32, 32)]),
    ("ball.png", art.ball, (32, 28), [(64, 64, 224)]),
    ("fufl.png", art.fufl, (74, 100), [(192, 96, 48)]),
    ("flower1.png", art.flower1, (131, 256), [(255, 255, 0)]),
    ("flower2.png", art.flower2, (122, 256), [(255, 0, 255)]),
    ("golud.png", art.golud, (64, 79), [(128, 128, 160)]),
    ("marrow.png", art.marrow, (64, 79), [(128, 192, 64)]),
    ("planka.png", art.planka, (128, 15), [(176, 112, 48)]),
    # Flat white: a tinted tile shows exactly the tint.
    ("bg2.jpg", art.bg2, (200, 200), [(255, 255, 255)]),
    ("bg.jpg", art.bg, (800, 600), [(128, 128, 128)]),
]


def flat(size, colours):
    w, h = size
    img = Image.new("RGBA", size)
    cell = h // len(colours)
    for i, c in enumerate(colours):
        img.paste(tuple(c) + (255,), (0, i * cell, w, (i + 1) * cell))
    return img


def save(img, path):
    if path.endswith(".jpg"):
        # Baseline (sequential) JFIF, no chroma subsampling.
        img.convert("RGB").save(path, "JPEG", quality=92, subsampling=0, progressive=False, optimize=False)
    else:
        img.convert("RGBA").save(path, "PNG", optimize=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--flat", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    lines = []
    for name, picture, size, colours in IMAGES:
        img = flat(size, colours) if args.flat else picture()
        if img.size != size:
            sys.exit(f"gen_images: {name} came out {img.size}, not {size}")
        save(img, os.path.join(args.out, name))
        for i, c in enumerate(colours):
            lines.append(f"{name} {i} {c[0]} {c[1]} {c[2]} 255\n")
    if args.flat:
        with open(os.path.join(args.out, "flat_colours.txt"), "w") as f:
            f.write("# image cell red green blue alpha\n")
            f.writelines(lines)


if __name__ == "__main__":
    main()
