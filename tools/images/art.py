"""The game's pictures, one function per image, each returning an RGBA image of its final size."""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

from plasticine import (SCALE, bezier, box, canvas, dot, ellipse_mask, finish, line_mask, lit, mask,
                        polygon_mask, pts, put)

DARK = (45, 32, 28)


def cursor():
    w, h = 64, 69
    img = canvas(w, h)
    # The tip is the hot spot: the game draws the image at the mouse position minus 8.
    arrow = [(8, 8), (8, 54), (20, 43), (30, 64), (39, 60), (29, 39), (45, 39)]
    put(img, polygon_mask(w, h, arrow), (250, 200, 60), depth=2.5, edge_width=1.5)
    dot(img, 13, 20, 2.2, (255, 245, 200))
    return finish(img, w, h)


def cloud():
    w, h = 300, 200
    img = canvas(w, h)
    m = mask(w, h)
    d = ImageDraw.Draw(m)
    for cx, cy, rx, ry in [(150, 105, 120, 62), (85, 95, 62, 50), (215, 90, 66, 56), (150, 62, 70, 48),
                           (95, 140, 60, 38), (205, 140, 64, 40), (40, 120, 34, 30), (262, 118, 34, 30)]:
        d.ellipse(box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
    m = m.filter(ImageFilter.GaussianBlur(4 * SCALE))
    # A dusk cloud: dark enough that white captions and texts read clearly on it.
    layer = Image.new("RGBA", m.size, (40, 48, 78, 255))
    # Semi-opaque at the heart, thinning towards the rim.
    layer.putalpha(m.point(lambda v: min(225, int(v * 1.1))))
    img.alpha_composite(layer)
    put(img, ellipse_mask(w, h, (70, 40, 200, 110)).filter(ImageFilter.GaussianBlur(10 * SCALE))
        .point(lambda v: v // 4), (92, 104, 150), depth=1, edge=None)
    return finish(img, w, h)


def button():
    cw, ch = 170, 35
    img = canvas(cw, ch * 3)
    # Deep faces: the white captions read clearly on each of them.
    faces = [((52, 110, 36), False), ((62, 122, 44), False), ((150, 72, 24), True)]
    for i, (colour, pressed) in enumerate(faces):
        m = mask(cw, ch * 3)
        top = i * ch
        ImageDraw.Draw(m).rounded_rectangle(box(3, top + 3, cw - 3, top + ch - 3), radius=13 * SCALE, fill=255)
        # A pressed face is lit from below: it looks pushed in.
        put(img, m, colour, depth=3.0, edge_width=1.2, light=0.3 if pressed else 0.6,
            shade=0.6 if pressed else 0.45)
    return finish(img, cw, ch * 3)


def grass():
    w, h = 900, 520
    rnd = random.Random(4)
    img = canvas(w, h)
    # Blades rise from the bottom edge; the top stays clear so the meadow shows what is behind it.
    for layer in range(3):
        blades = canvas(w, h)
        d = ImageDraw.Draw(blades)
        for _ in range(150):
            x = rnd.uniform(-20, w + 20)
            height = rnd.uniform(120, 240) + 80 * (2 - layer)  # at most 400 of 520
            lean = rnd.uniform(-60, 60)
            base = rnd.uniform(7, 14)
            tip = (x + lean, h - height)
            mid = (x + lean * 0.3, h - height * 0.5)
            blade = [(x - base, h + 2), (mid[0] - base * 0.5, mid[1]), tip, (mid[0] + base * 0.5, mid[1]),
                     (x + base, h + 2)]
            g = 110 + 40 * layer + rnd.randint(-20, 20)
            d.polygon(pts(blade), fill=(40 + 15 * layer, g, 35, 255))
        img.alpha_composite(lit(blades, depth=2.0))
    return finish(img, w, h)


def _hedgehog(img, w, h, cx, cy, rx, ry, facing=1):
    """FuFl: a round spiky fellow with a pale snout, seen from the side."""
    spikes = []
    for i in range(29):
        a = math.pi * (0.9 + 1.25 * i / 28)
        r = 1.25 if i % 2 else 0.95
        spikes.append((cx + facing * math.cos(a) * rx * r * -1, cy + math.sin(a) * ry * r))
    spikes.append((cx, cy + ry * 0.9))
    put(img, polygon_mask(w, h, spikes), (110, 72, 48), depth=3)
    put(img, ellipse_mask(w, h, (cx - rx * 0.85, cy - ry * 0.7, cx + rx * 0.85, cy + ry)), (150, 100, 66), depth=3)
    sx = cx + facing * rx * 0.55
    face = [(sx - facing * rx * 0.35, cy - ry * 0.45), (sx + facing * rx * 0.75, cy + ry * 0.2),
            (sx - facing * rx * 0.25, cy + ry * 0.7)]
    put(img, polygon_mask(w, h, face), (236, 196, 150), depth=2)
    dot(img, sx + facing * rx * 0.75, cy + ry * 0.2, rx * 0.1, (30, 20, 20))
    dot(img, sx, cy - ry * 0.05, rx * 0.12, (255, 255, 255))
    dot(img, sx + facing * rx * 0.04, cy - ry * 0.03, rx * 0.06, (20, 20, 30))


def fufl_sumka():
    w, h = 200, 210
    img = canvas(w, h)
    _hedgehog(img, w, h, 92, 118, 70, 62)
    # The bundle on a stick over his shoulder.
    put(img, line_mask(w, h, [(110, 120), (170, 40)], 5), (150, 105, 60), depth=1.5)
    put(img, ellipse_mask(w, h, (140, 18, 196, 66)), (236, 236, 226), depth=3)
    for x, y in [(152, 32), (170, 48), (182, 30), (160, 56)]:
        dot(img, x, y, 3, (200, 40, 40))
    put(img, ellipse_mask(w, h, (48, 168, 82, 190)), (90, 60, 40), depth=2)
    put(img, ellipse_mask(w, h, (110, 168, 144, 190)), (90, 60, 40), depth=2)
    return finish(img, w, h)


def hvos():
    w, h = 64, 79
    img = canvas(w, h)
    # A horsetail: a jointed stem with whorls of needles and a spore cone on top.
    for y in (66, 52, 38, 24):
        for k in range(-3, 4):
            if k == 0:
                continue
            put(img, line_mask(w, h, [(32, y), (32 + k * 8, y - 5 - abs(k) * 2)], 2.2), (70, 160, 60),
                depth=1, edge_width=0.7)
    put(img, line_mask(w, h, [(32, 77), (32, 16)], 7), (96, 186, 74), depth=2)
    for y in (66, 52, 38, 24):
        put(img, ellipse_mask(w, h, (27, y - 1.5, 37, y + 1.5)), (40, 80, 36), depth=0.5, edge=None)
    put(img, ellipse_mask(w, h, (25, 1, 39, 20)), (170, 120, 70), depth=2)
    for y in (6, 11, 16):
        ImageDraw.Draw(img).line(pts([(27, y), (37, y)]), fill=(110, 70, 40, 255), width=SCALE)
    return finish(img, w, h)


def penek():
    w, h = 128, 134
    img = canvas(w, h)
    body = [(16, 40), (112, 40), (114, 112), (126, 130), (92, 122), (64, 132), (36, 122), (2, 130), (14, 112)]
    put(img, polygon_mask(w, h, body), (120, 80, 48), depth=4)
    for x in (34, 54, 76, 96):
        ImageDraw.Draw(img).line(pts([(x, 52), (x + 2, 116)]), fill=(90, 58, 36, 255), width=2 * SCALE)
    put(img, ellipse_mask(w, h, (14, 22, 114, 58)), (220, 180, 120), depth=2.5)
    d = ImageDraw.Draw(img)
    for r in (38, 28, 18, 8):
        d.ellipse(box(64 - r, 40 - r * 0.36, 64 + r, 40 + r * 0.36), outline=(170, 125, 80, 255), width=SCALE)
    return finish(img, w, h)


def tree():
    w, h = 152, 256
    img = canvas(w, h)
    rnd = random.Random(8)
    # The game turns the branch about the middle of its bottom edge.
    main = bezier((76, 258), (96, 130), (20, 12))
    put(img, line_mask(w, h, main, 12), (110, 74, 46), depth=3)
    for t, side in ((0.35, 1), (0.55, -1), (0.75, 1)):
        x, y = main[int(t * (len(main) - 1))]
        twig = bezier((x, y), (x + side * 25, y - 15), (x + side * 50, y - 40), 10)
        put(img, line_mask(w, h, twig, 5), (110, 74, 46), depth=1.5)
        main.extend(twig[4:])
    for x, y in main[4::3]:
        lx, ly = x + rnd.uniform(-14, 14), y + rnd.uniform(-12, 8)
        put(img, ellipse_mask(w, h, (lx - 10, ly - 6, lx + 10, ly + 6)), (70 + rnd.randint(0, 50), 170, 60),
            depth=1.5, edge_width=0.8)
    return finish(img, w, h)


def apple():
    w, h = 64, 79
    img = canvas(w, h)
    put(img, line_mask(w, h, [(32, 26), (35, 8)], 4), (100, 70, 40), depth=1)
    put(img, polygon_mask(w, h, [(35, 14), (50, 4), (58, 12), (44, 20)]), (80, 170, 60), depth=1.5)
    m = mask(w, h)
    d = ImageDraw.Draw(m)
    d.ellipse(box(4, 22, 40, 74), fill=255)
    d.ellipse(box(24, 22, 60, 74), fill=255)
    put(img, m, (210, 40, 36), depth=4)
    dot(img, 18, 36, 4, (255, 190, 180))
    return finish(img, w, h)


def ball():
    w, h = 32, 28
    img = canvas(w, h)
    put(img, ellipse_mask(w, h, (2, 2, 30, 26)), (90, 80, 220), depth=3)
    dot(img, 11, 9, 3, (220, 220, 255))
    return finish(img, w, h)


def fufl():
    w, h = 74, 100
    img = canvas(w, h)
    put(img, ellipse_mask(w, h, (14, 84, 32, 98)), (90, 60, 40), depth=1.5)
    put(img, ellipse_mask(w, h, (42, 84, 60, 98)), (90, 60, 40), depth=1.5)
    _hedgehog(img, w, h, 36, 54, 30, 34)
    return finish(img, w, h)


def _flower(w, h, stem_to, bloom):
    img = canvas(w, h)
    cx = w / 2
    stem = bezier((cx, h + 2), (cx - w * 0.25, h * 0.55), stem_to)
    put(img, line_mask(w, h, stem, 6), (70, 150, 50), depth=1.5)
    for t, side in ((0.3, -1), (0.5, 1)):
        x, y = stem[int(t * (len(stem) - 1))]
        leaf = [(x, y), (x + side * w * 0.2, y - 22), (x + side * w * 0.42, y - 8), (x + side * w * 0.18, y + 6)]
        put(img, polygon_mask(w, h, leaf), (90, 180, 60), depth=2)
    bloom(img, stem_to)
    return img


def flower1():
    w, h = 131, 256

    def daisy(img, at):
        x, y = at
        for i in range(12):
            a = 2 * math.pi * i / 12
            px, py = x + math.cos(a) * 28, y + math.sin(a) * 28
            put(img, ellipse_mask(w, h, (px - 11, py - 11, px + 11, py + 11)), (250, 250, 245), depth=2)
        put(img, ellipse_mask(w, h, (x - 17, y - 17, x + 17, y + 17)), (245, 190, 40), depth=3)

    return finish(_flower(w, h, (66, 62), daisy), w, h)


def flower2():
    w, h = 122, 256

    def tulip(img, at):
        x, y = at
        cup = [(x - 30, y - 34), (x - 16, y - 14), (x, y - 40), (x + 16, y - 14), (x + 30, y - 34),
               (x + 28, y + 4), (x, y + 24), (x - 28, y + 4)]
        put(img, polygon_mask(w, h, cup), (220, 60, 120), depth=3)

    return finish(_flower(w, h, (60, 70), tulip), w, h)


def golud():
    w, h = 64, 79
    img = canvas(w, h)
    for x in (24, 36):
        put(img, line_mask(w, h, [(x, 62), (x - 2, 74), (x + 4, 75)], 2.5), (220, 110, 90), depth=0.5)
    put(img, polygon_mask(w, h, [(8, 46), (0, 64), (16, 56)]), (110, 115, 130), depth=1.5)
    put(img, ellipse_mask(w, h, (6, 30, 56, 66)), (150, 155, 172), depth=4)
    put(img, ellipse_mask(w, h, (30, 8, 58, 36)), (130, 140, 160), depth=3)
    put(img, polygon_mask(w, h, [(54, 20), (63, 24), (54, 27)]), (230, 190, 120), depth=1)
    dot(img, 47, 19, 3.2, (255, 140, 40))
    dot(img, 47.5, 19, 1.6, (10, 10, 10))
    put(img, ellipse_mask(w, h, (12, 40, 40, 58)), (120, 125, 145), depth=2)
    return finish(img, w, h)


def marrow():
    w, h = 64, 79
    img = canvas(w, h)
    body = [(10 + 44 * t + 10 * math.sin(t * math.pi) - 5 + side * 17 * math.sin(t * math.pi) ** 0.6,
             70 - 58 * t) for side in (1, -1) for t in ([i / 20 for i in range(21)] if side > 0 else
                                                         [1 - i / 20 for i in range(21)])]
    put(img, polygon_mask(w, h, body), (120, 180, 60), depth=4)
    d = ImageDraw.Draw(img)
    for off in (-6, 0, 6):
        d.line(pts(bezier((14 + off, 62), (26 + off, 40), (48 + off * 0.5, 18))), fill=(80, 140, 40, 255),
               width=int(1.5 * SCALE))
    put(img, line_mask(w, h, [(49, 12), (54, 4)], 4), (110, 90, 50), depth=1)
    return finish(img, w, h)


def planka():
    w, h = 128, 15
    rnd = random.Random(16)
    img = Image.new("RGBA", (w * SCALE, h * SCALE), (164, 112, 62, 255))
    d = ImageDraw.Draw(img)
    for _ in range(9):
        y = rnd.uniform(2, 13)
        d.line(pts(bezier((0, y), (64, y + rnd.uniform(-3, 3)), (128, y + rnd.uniform(-2, 2)))),
               fill=(130, 84, 44, 255), width=SCALE)
    d.rectangle(box(0, 0, 128, 1.5), fill=(200, 150, 96, 255))
    d.rectangle(box(0, 13.5, 128, 15), fill=(110, 70, 38, 255))
    return finish(img, w, h)


def bg2():
    # A dark, seamless tile: the game tints it with moving colours (which only darken it), and
    # its white texts read clearly on it at every tint.
    w = h = 200
    rnd = random.Random(17)
    img = Image.new("RGB", (w * SCALE, h * SCALE), (34, 46, 40))
    d = ImageDraw.Draw(img)
    for _ in range(40):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(8, 26)
        shade = rnd.randint(52, 78)
        for ox in (-w, 0, w):
            for oy in (-h, 0, h):
                d.ellipse(box(x + ox - r, y + oy - r, x + ox + r, y + oy + r), outline=(shade,) * 3,
                          width=int(2.5 * SCALE))
    return img.resize((w, h), Image.BOX)


def bg():
    w, h = 800, 600
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / h
        d.line([(0, y), (w, y)], fill=(int(70 + 120 * t), int(90 + 110 * t), int(150 + 60 * t)))
    d.ellipse([560, 60, 680, 180], fill=(255, 236, 170))
    for i, (base, amp, colour) in enumerate([(400, 50, (90, 130, 90)), (460, 40, (70, 115, 60)),
                                             (520, 30, (50, 95, 45))]):
        poly = [(0, h)] + [(x, base - amp * math.sin(x / (90 + 30 * i) + i)) for x in range(0, w + 10, 10)] + [(w, h)]
        d.polygon(poly, fill=colour)
    fog = Image.new("L", (w, h))
    ImageDraw.Draw(fog).rectangle([0, 380, w, 470], fill=120)
    fog = fog.filter(ImageFilter.GaussianBlur(30))
    img.paste((235, 235, 240), mask=fog)
    return img
