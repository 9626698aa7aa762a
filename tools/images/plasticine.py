"""Drawing helpers for the game's images: shapes modelled as soft plasticine.

Every picture is drawn at SCALE times its final size on transparent RGBA layers and reduced at
the end with premultiplied alpha, so edges come out antialiased without dark fringes.
"""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

SCALE = 4


def canvas(w, h):
    return Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))


def mask(w, h):
    return Image.new("L", (w * SCALE, h * SCALE), 0)


def pts(points):
    """Scales final-size coordinates to the drawing resolution."""
    return [(x * SCALE, y * SCALE) for x, y in points]


def box(x0, y0, x1, y1):
    return [x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE]


def finish(img, w, h):
    """Reduces a drawing to its final size: each texel the premultiplied mean of its SCALE x SCALE
    samples, so edges neither ring nor pick up dark fringes."""
    small = img.convert("RGBa").resize((w, h), Image.BOX).convert("RGBA")
    return small


def _shift(m, dx, dy):
    return ImageChops.offset(m, int(dx), int(dy))


def modelled(m, colour, depth=3.0, light=0.55, shade=0.5):
    """A layer of one colour in the shape of mask m, lit from the top left."""
    layer = Image.new("RGBA", m.size, tuple(colour) + (255,))
    layer.putalpha(m)
    return lit(layer, depth, light, shade)


def lit(layer, depth=3.0, light=0.55, shade=0.5):
    """Lights a coloured layer from the top left by its own alpha: a soft highlight along the
    upper-left rims, a shadow along the lower-right ones."""
    m = layer.getchannel("A")
    d = max(1, int(depth * SCALE))
    blur = ImageFilter.GaussianBlur(d * 0.8)
    rim_light = ImageChops.subtract(m, _shift(m, d, d)).filter(blur)
    rim_dark = ImageChops.subtract(m, _shift(m, -d, -d)).filter(blur)
    white = Image.new("RGBA", m.size, (255, 255, 255, 255))
    black = Image.new("RGBA", m.size, (0, 0, 0, 255))
    out = Image.composite(white, layer, rim_light.point(lambda v: int(v * light)))
    out = Image.composite(black, out, rim_dark.point(lambda v: int(v * shade)))
    out.putalpha(m)
    return out


def outline(m, colour, width=1.0):
    """A dark contour just outside mask m (drawn beneath the shape)."""
    size = max(3, int(width * SCALE) * 2 + 1)
    grown = m.filter(ImageFilter.MaxFilter(size))
    layer = Image.new("RGBA", m.size, tuple(colour) + (255,))
    layer.putalpha(grown)
    return layer


def put(img, m, colour, depth=3.0, edge=(40, 30, 25), edge_width=1.0, light=0.55, shade=0.5):
    """Composites an outlined, modelled shape onto img. The work is done on the shape's bounding
    box only, with room for the contour and the blur."""
    bbox = m.getbbox()
    if bbox is None:
        return
    pad = int((max(depth, edge_width) + 2) * SCALE * 2)
    x0, y0 = max(0, bbox[0] - pad), max(0, bbox[1] - pad)
    x1, y1 = min(m.width, bbox[2] + pad), min(m.height, bbox[3] + pad)
    part = m.crop((x0, y0, x1, y1))
    if edge is not None:
        img.alpha_composite(outline(part, edge, edge_width), (x0, y0))
    img.alpha_composite(modelled(part, colour, depth, light, shade), (x0, y0))


def ellipse_mask(w, h, bbox):
    m = mask(w, h)
    ImageDraw.Draw(m).ellipse(box(*bbox), fill=255)
    return m


def polygon_mask(w, h, points):
    m = mask(w, h)
    ImageDraw.Draw(m).polygon(pts(points), fill=255)
    return m


def line_mask(w, h, points, width):
    """A thick polyline with round joints and caps."""
    m = mask(w, h)
    d = ImageDraw.Draw(m)
    s = pts(points)
    r = width * SCALE / 2
    d.line(s, fill=255, width=int(width * SCALE), joint="curve")
    for x, y in (s[0], s[-1]):
        d.ellipse([x - r, y - r, x + r, y + r], fill=255)
    return m


def dot(img, x, y, r, colour):
    ImageDraw.Draw(img).ellipse(box(x - r, y - r, x + r, y + r), fill=tuple(colour) + (255,))


def bezier(p0, p1, p2, steps=24):
    """Points of a quadratic curve, for stems and branches."""
    out = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c = (1 - t) ** 2, 2 * t * (1 - t), t * t
        out.append((a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]))
    return out
