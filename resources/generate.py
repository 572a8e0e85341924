#!/usr/bin/python3
"""Draws the program's resource bundle and writes resources.qrc.

Run from anywhere: /usr/bin/python3 resources/generate.py
Needs Pillow (Debian: python3-pil) and the WenQuanYi Micro Hei font
(fonts-wqy-microhei). The output is byte-for-byte the same on every run:
no timestamps are written and text uses FreeType's basic layout.

Look: flat, the blue of the title bars, white glyphs on blue, blue glyphs on
white. Shapes are drawn at SS times the size and box-reduced; small text is
drawn at 1x so FreeType's hinting keeps it sharp.
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

import gen_gamedownload
import gen_monitor
import gen_smartdata

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SS = 4

# Colours taken from the windows' style sheets.
TITLE_A, TITLE_B = (27, 151, 243), (13, 98, 204)     # title bars
BTN_A, BTN_B = (33, 150, 243), (21, 98, 203)         # blue buttons
HOT_A, HOT_B = (72, 176, 250), (42, 128, 228)        # hovered button
PRESS_A, PRESS_B = (20, 112, 204), (12, 70, 158)     # pressed button
LIGHT = (181, 220, 250)                              # table headers
PALE = (226, 243, 254)                               # hover background
INK = (5, 52, 80)                                    # header text
WHITE = (255, 255, 255)
GREY = (150, 160, 172)
PALE_GREY = (228, 233, 239)
GREEN_A, GREEN_B = (76, 205, 120), (34, 160, 82)
RED = (232, 64, 60)
ORANGE_A, ORANGE_B = (252, 176, 70), (236, 120, 30)

_fonts = {}


def font(size):
    key = size
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT_FILE, size,
                                         layout_engine=ImageFont.Layout.BASIC)
    return _fonts[key]


def rgba(c, a=255):
    return tuple(c[:3]) + ((c[3],) if len(c) == 4 else (a,))


class Grad:
    """Two-colour linear gradient: 'v' top to bottom, 'h' left to right,
    'd' top-left to bottom-right. box limits the span (logical pixels)."""

    def __init__(self, kind, c1, c2, box=None):
        self.kind, self.c1, self.c2, self.box = kind, rgba(c1), rgba(c2), box

    def render(self, size, scale):
        w, h = size
        x0, y0, x1, y1 = [v * scale for v in (self.box or (0, 0, w / scale, h / scale))]

        def ramp(n, a, b):
            return [max(0, min(255, round(255 * (i + 0.5 - a) / max(b - a, 1)))) for i in range(n)]

        if self.kind == "v":
            t = Image.new("L", (1, h))
            t.putdata(ramp(h, y0, y1))
            t = t.resize((w, h), Image.NEAREST)
        elif self.kind == "h":
            t = Image.new("L", (w, 1))
            t.putdata(ramp(w, x0, x1))
            t = t.resize((w, h), Image.NEAREST)
        else:
            tx = Image.new("L", (w, 1))
            tx.putdata(ramp(w, x0, x1))
            ty = Image.new("L", (1, h))
            ty.putdata(ramp(h, y0, y1))
            t = ImageChops.add(tx.resize((w, h), Image.NEAREST),
                               ty.resize((w, h), Image.NEAREST), scale=2)
        bands = []
        for i in range(4):
            a, b = self.c1[i], self.c2[i]
            bands.append(t.point([round(a + (b - a) * v / 255) for v in range(256)]))
        return Image.merge("RGBA", bands)


class Canvas:
    """An RGBA picture of w x h logical pixels drawn at SS times the size."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    # --- geometry in logical pixels; a box (x0, y0, x1, y1) covers [x0, x1) ---
    @staticmethod
    def _box(b):
        return [b[0] * SS, b[1] * SS, b[2] * SS - 1, b[3] * SS - 1]

    @staticmethod
    def _pts(pts):
        return [(x * SS, y * SS) for x, y in pts]

    def _mask(self):
        m = Image.new("L", self.big.size, 0)
        return m, ImageDraw.Draw(m)

    def paint(self, mask, paint):
        if isinstance(paint, Grad):
            layer = paint.render(self.big.size, SS)
        else:
            c = rgba(paint)
            layer = Image.new("RGBA", self.big.size, c)
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        self.big.alpha_composite(layer)

    def erase(self, mask):
        """Makes the masked area transparent again."""
        a = ImageChops.subtract(self.big.getchannel("A"), mask)
        self.big.putalpha(a)

    def shape(self, fn, paint=None, erase=False):
        m, d = self._mask()
        fn(d)
        if erase:
            self.erase(m)
        else:
            self.paint(m, paint)

    def rect(self, b, paint, **kw):
        self.shape(lambda d: d.rectangle(self._box(b), fill=255), paint, **kw)

    def rrect(self, b, r, paint, **kw):
        self.shape(lambda d: d.rounded_rectangle(self._box(b), radius=r * SS, fill=255), paint, **kw)

    def rrect_line(self, b, r, width, paint):
        self.shape(lambda d: d.rounded_rectangle(self._box(b), radius=r * SS, outline=255,
                                                 width=round(width * SS)), paint)

    def ellipse(self, b, paint, **kw):
        self.shape(lambda d: d.ellipse(self._box(b), fill=255), paint, **kw)

    def circle(self, cx, cy, r, paint, **kw):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), paint, **kw)

    def ring(self, cx, cy, r, width, paint):
        b = (cx - r, cy - r, cx + r, cy + r)
        self.shape(lambda d: d.ellipse(self._box(b), outline=255, width=round(width * SS)), paint)

    def polygon(self, pts, paint, **kw):
        self.shape(lambda d: d.polygon(self._pts(pts), fill=255), paint, **kw)

    def line(self, pts, width, paint, **kw):
        """A polyline with round caps and joints."""
        r = width * SS / 2

        def fn(d):
            p = self._pts(pts)
            d.line(p, fill=255, width=round(width * SS), joint="curve")
            for x, y in p:
                d.ellipse((x - r, y - r, x + r, y + r), fill=255)
        self.shape(fn, paint, **kw)

    def arc(self, b, start, end, width, paint):
        self.shape(lambda d: d.arc(self._box(b), start, end, fill=255, width=round(width * SS)), paint)

    def pie(self, b, start, end, paint):
        self.shape(lambda d: d.pieslice(self._box(b), start, end, fill=255), paint)

    def text(self, x, y, s, size, paint, anchor="mm"):
        """Large text, drawn at SS times the size with the shapes."""
        self.shape(lambda d: d.text((x * SS, y * SS), s, font=font(size * SS), fill=255,
                                    anchor=anchor), paint)

    def finish(self):
        return self.big.convert("RGBa").reduce(SS).convert("RGBA")


def text1x(img, x, y, s, size, paint, anchor="mm"):
    """Small text drawn at its own size onto a finished picture."""
    m = Image.new("L", img.size, 0)
    ImageDraw.Draw(m).text((x, y), s, font=font(size), fill=255, anchor=anchor)
    c = rgba(paint)
    layer = Image.new("RGBA", img.size, c)
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), m))
    img.alpha_composite(layer)
    return img


def save_png(img, rel):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True)


# ---------------------------------------------------------------- shared parts

def mark_big(cv, x, y, s, square, glyph):
    """The product mark: a rounded square with the character 柏."""
    cv.rrect((x, y, x + s, y + s), s * 0.22, square)
    cv.text(x + s / 2, y + s / 2 + s * 0.02, "柏", round(s * 0.66), glyph)


def mark_small(img, x, y, s, square, glyph):
    cv = Canvas(img.width, img.height)
    cv.rrect((x, y, x + s, y + s), s * 0.22, square)
    part = cv.finish()
    img.alpha_composite(part)
    return text1x(img, x + s / 2, y + s / 2, "柏", round(s * 0.72), glyph)


def cross(cv, cx, cy, half, width, paint):
    cv.line([(cx - half, cy - half), (cx + half, cy + half)], width, paint)
    cv.line([(cx - half, cy + half), (cx + half, cy - half)], width, paint)


def tick(cv, pts, width, paint):
    cv.line(pts, width, paint)


def button_face(w, h, r, a, b):
    cv = Canvas(w, h)
    cv.rrect((0, 0, w, h), r, Grad("v", a, b))
    cv.rect((r * 0.6, 0, w - r * 0.6, 1), rgba(WHITE, 40))   # top light edge
    return cv


# ---------------------------------------------------------------- :/window

def round_icon(size, grad, glyph):
    cv = Canvas(size, size)
    c = size / 2
    cv.circle(c, c, size / 2 - 1, grad)
    glyph(cv, c)
    return cv.finish()


def exclamation(cv, c, scale, paint=WHITE):
    cv.line([(c, c - 7 * scale), (c, c + 2 * scale)], 3.2 * scale, paint)
    cv.circle(c, c + 7 * scale, 1.9 * scale, paint)


def info_i(cv, c, scale, paint=WHITE):
    cv.circle(c, c - 7 * scale, 1.9 * scale, paint)
    cv.line([(c, c - 2 * scale), (c, c + 7.5 * scale)], 3.2 * scale, paint)


def win_messagebox():
    cv = Canvas(30, 30)
    cv.rrect((1, 1, 29, 29), 6, Grad("v", BTN_A, BTN_B))
    cv.rrect((6, 8, 24, 20), 3, WHITE)
    cv.polygon([(9, 19), (15, 19), (9, 24)], WHITE)
    for x in (10.5, 15, 19.5):
        cv.circle(x, 14, 1.4, BTN_B)
    return cv.finish()


def win_hint():
    cv = Canvas(285, 292)
    cv.ellipse((48, 206, 237, 236), PALE)
    # two sheets of paper above an empty tray
    cv.polygon([(96, 60), (170, 48), (186, 150), (112, 162)], PALE)
    cv.rrect((104, 70, 184, 170), 6, WHITE)
    cv.rrect_line((104, 70, 184, 170), 6, 2, LIGHT)
    for i, w in enumerate((56, 48, 60, 36)):
        cv.rrect((116, 88 + i * 16, 116 + w, 94 + i * 16), 3, PALE)
    # the tray
    cv.polygon([(70, 150), (104, 150), (112, 170), (176, 170), (184, 150), (216, 150),
                (236, 176), (49, 176)], Grad("v", (150, 202, 244), (120, 184, 240)))
    cv.rrect((49, 174, 236, 222), 8, Grad("v", LIGHT, (140, 196, 242)))
    cv.rrect((112, 188, 174, 196), 4, rgba(WHITE, 150))
    img = cv.finish()
    return text1x(img, 142.5, 262, "暂无数据", 18, (140, 160, 180))


def win_bg_login():
    w, h = 682, 302
    cv = Canvas(w, h)
    cv.rrect((0, 0, w, h), 6, WHITE)
    # brand panel on the left
    left = Canvas(w, h)
    left.rrect((0, 0, 320, h), 6, Grad("d", TITLE_A, TITLE_B, (0, 0, 320, h)))
    left.rect((300, 0, 320, h), Grad("d", TITLE_A, TITLE_B, (0, 0, 320, h)))
    left.circle(40, 270, 90, rgba(WHITE, 18))
    left.circle(300, 20, 70, rgba(WHITE, 14))
    left.circle(250, 250, 34, rgba(WHITE, 12))
    cv.big.alpha_composite(left.big)
    mark_big(cv, 120, 70, 76, WHITE, TITLE_B)
    cv.text(158, 196, "柏岭助手", 30, WHITE)
    # input frames around the two line edits (430..580 x 120..142 and 160..182)
    for top in (115, 155):
        cv.rrect((352, top, 592, top + 32), 4, WHITE)
        cv.rrect_line((352, top, 592, top + 32), 4, 1, (200, 212, 226))
        cv.rect((423, top + 7, 424, top + 25), (210, 220, 232))
    img = cv.finish()
    text1x(img, 472, 72, "用户登录", 20, INK)
    text1x(img, 360, 131, "控制台地址", 12, (90, 100, 112), anchor="lm")
    text1x(img, 360, 171, "登录密码", 12, (90, 100, 112), anchor="lm")
    return img


def win_checkbox(checked):
    cv = Canvas(14, 14)
    if checked:
        cv.rrect((0.5, 0.5, 13.5, 13.5), 2.5, Grad("v", BTN_A, BTN_B))
        tick(cv, [(3.5, 7.2), (6, 9.8), (10.6, 4.4)], 1.8, WHITE)
    else:
        cv.rrect((0.5, 0.5, 13.5, 13.5), 2.5, (150, 162, 176))
        cv.rrect((1.5, 1.5, 12.5, 12.5), 1.8, WHITE)
    return cv.finish()


def win_close_login():
    cv = Canvas(12, 12)
    cross(cv, 6, 6, 3.8, 1.5, (110, 120, 132))
    return cv.finish()


def win_about_back():
    w, h = 628, 84
    cv = Canvas(w, h)
    cv.rect((0, 0, w, h), Grad("d", TITLE_A, TITLE_B, (0, 0, w, h)))
    cv.circle(560, 10, 70, rgba(WHITE, 16))
    cv.circle(470, 96, 46, rgba(WHITE, 12))
    cv.circle(610, 80, 26, rgba(WHITE, 14))
    mark_big(cv, 24, 16, 52, WHITE, TITLE_B)
    cv.text(92, 42, "柏岭助手", 26, WHITE, anchor="lm")
    return cv.finish()


def win_icon0():
    img = Image.new("RGBA", (35, 27), (0, 0, 0, 0))
    return mark_small(img, 7.5, 3.5, 20, WHITE, TITLE_B)


def win_about():
    return round_icon(16, Grad("v", BTN_A, BTN_B), lambda cv, c: info_i(cv, c, 0.62))


def win_rh_close(hot):
    cv = Canvas(30, 30)
    if hot:
        cv.rrect((3, 3, 27, 27), 4, RED)
    cross(cv, 15, 15, 5, 2.0 if hot else 1.6, WHITE)
    return cv.finish()


def pill_button(w, h, a, b):
    return button_face(w, h, h / 2, a, b).finish()


# ---------------------------------------------------------------- :/title

def title_glyph(kind):
    cv = Canvas(16, 16)
    if kind == "min":
        cv.line([(3.5, 8.5), (12.5, 8.5)], 1.5, WHITE)
    elif kind == "max":
        cv.rrect_line((3, 3, 13, 13), 1, 1.5, WHITE)
    elif kind == "close":
        cross(cv, 8, 8, 4.3, 1.5, WHITE)
    elif kind == "list":
        for y in (4.5, 8.5, 12.5):
            cv.line([(3, y), (13, y)], 1.5, WHITE)
    elif kind == "license":
        blue = Grad("v", BTN_A, BTN_B)
        cv.ring(5.5, 8, 3.6, 2, blue)
        cv.line([(9, 8), (14.5, 8)], 2, blue)
        cv.line([(12.5, 8), (12.5, 11)], 1.8, blue)
        cv.line([(14.5, 8), (14.5, 10.5)], 1.8, blue)
    return cv.finish()


def title_logo():
    img = Image.new("RGBA", (120, 24), (0, 0, 0, 0))
    mark_small(img, 4, 1, 22, WHITE, TITLE_B)
    return text1x(img, 32, 12, "柏岭助手", 15, WHITE, anchor="lm")


# ---------------------------------------------------------------- :/toolBar

def tool_background_hot():
    cv = Canvas(120, 90)
    cv.rrect((6, 8, 114, 104), 6, rgba(WHITE, 44))
    cv.polygon([(51, 90), (60, 81), (69, 90)], WHITE)
    return cv.finish()


def tool_gamedown():
    cv = Canvas(50, 50)
    cv.line([(25, 6), (25, 27)], 5, WHITE)
    cv.polygon([(13.5, 21), (36.5, 21), (25, 34)], WHITE)
    cv.line([(7, 30), (7, 42), (43, 42), (43, 30)], 4, WHITE)
    return cv.finish()


def tool_aidata():
    cv = Canvas(50, 50)
    for x, top in ((6, 33), (16.5, 27), (27, 30), (37.5, 23)):
        cv.rrect((x, top, x + 7, 45), 1.5, WHITE)
    pts = [(9.5, 22), (20, 14), (30.5, 19), (41, 8)]
    cv.line(pts, 2.6, WHITE)
    for x, y in pts:
        cv.circle(x, y, 2.6, WHITE)
    return cv.finish()


def tool_adradar():
    cv = Canvas(50, 50)
    cv.ring(25, 25, 20, 3, WHITE)
    cv.ring(25, 25, 11, 2.4, rgba(WHITE, 220))
    cv.pie((5, 5, 45, 45), 270, 330, rgba(WHITE, 110))
    cv.line([(25, 25), (25 + 19 * math.cos(math.radians(330)), 25 + 19 * math.sin(math.radians(330)))],
            2.4, WHITE)
    cv.circle(25, 25, 2.6, WHITE)
    cv.circle(33, 13.5, 2.8, WHITE)
    return cv.finish()


def tool_pcwatch():
    cv = Canvas(50, 50)
    cv.rrect_line((5, 6, 45, 35), 3.5, 3.5, WHITE)
    cv.line([(25, 35), (25, 41)], 4, WHITE)
    cv.rrect((14, 41, 36, 45.5), 2, WHITE)
    cv.line([(10.5, 21.5), (17, 21.5), (20.5, 14), (25.5, 29), (29.5, 18), (32.5, 21.5), (39.5, 21.5)],
            2.4, WHITE)
    return cv.finish()


# ---------------------------------------------------------------- :/Downing

def dl_disk():
    cv = Canvas(38, 36)
    cv.rrect((3, 7, 35, 30), 4, Grad("v", BTN_A, BTN_B, (0, 7, 1, 30)))
    cv.rect((3, 18, 35, 19), rgba(WHITE, 90))
    cv.line([(8, 24.5), (21, 24.5)], 2, WHITE)
    cv.circle(29, 24.5, 2, (110, 240, 150))
    cv.circle(29, 12.5, 1.6, rgba(WHITE, 160))
    return cv.finish()


def dl_panlabel():
    cv = Canvas(30, 40)
    cv.rrect((4, 6, 26, 34), 3.5, Grad("v", BTN_A, BTN_B, (0, 6, 1, 34)))
    cv.rect((4, 22, 26, 23), rgba(WHITE, 90))
    cv.line([(8.5, 28), (17, 28)], 1.8, WHITE)
    cv.circle(21.5, 28, 1.7, (110, 240, 150))
    cv.circle(15, 14, 4.5, rgba(WHITE, 200))
    cv.circle(15, 14, 1.5, BTN_B)
    return cv.finish()


def dl_done():
    cv = Canvas(12, 12)
    cv.circle(6, 6, 5.8, Grad("v", GREEN_A, GREEN_B))
    tick(cv, [(3.3, 6.1), (5.2, 8), (8.8, 4.2)], 1.4, WHITE)
    return cv.finish()


def dl_back():
    cv = Canvas(100, 20)
    cv.rrect((0, 0, 100, 20), 10, (226, 232, 240))
    return cv.finish()


def dl_progress(part):
    cv = Canvas(10, 20)
    g = Grad("v", GREEN_A, GREEN_B)
    if part == "left":
        cv.rrect((0, 0, 20, 20), 10, g)
    elif part == "right":
        cv.rrect((-10, 0, 10, 20), 10, g)
    else:
        cv.rect((0, 0, 10, 20), g)
    cv.rect((0 if part != "left" else 6, 2, 10 if part != "right" else 4, 3), rgba(WHITE, 60))
    return cv.finish()


def dl_search():
    img = pill_button(80, 32, BTN_A, BTN_B)
    return text1x(img, 40, 16, "搜索", 14, WHITE)


# ---------------------------------------------------------------- :/doc

def busy_frames():
    """12 frames of a 55 x 55 spinner of twelve dots; the head moves one dot
    per frame. Pixels are blended towards white, then written with one
    transparent index, so the edges stay smooth on light pages."""
    size, n = 55, 12
    c = size / 2
    steps = 250                     # palette entries along white -> blue
    blue = TITLE_B
    palette = [0, 0, 0]
    for i in range(steps):
        t = i / (steps - 1)
        palette += [round(255 + (v - 255) * t) for v in blue]
    palette += [0, 0, 0] * (256 - 1 - steps)
    frames = []
    for f in range(n):
        cv = Canvas(size, size)
        for k in range(n):
            age = (f - k) % n
            t = 1.0 - age / n * 0.85
            col = tuple(round(255 + (v - 255) * t) for v in blue)
            ang = math.radians(k * 360 / n - 90)
            r = 3.6 if age == 0 else 3.2
            cv.circle(c + 19 * math.cos(ang), c + 19 * math.sin(ang), r, col)
        img = cv.finish()
        px = img.load()
        out = Image.new("P", (size, size), 0)
        out.putpalette(palette)
        op = out.load()
        for y in range(size):
            for x in range(size):
                r, g, b, a = px[x, y]
                if a < 96:
                    continue
                rr = 255 + (r - 255) * a / 255       # blend over white
                t = (255 - rr) / (255 - blue[0])
                op[x, y] = 1 + max(0, min(steps - 1, round(t * (steps - 1))))
        frames.append(out)
    return frames


def save_gif(frames, rel):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames[0].save(path, "GIF", save_all=True, append_images=frames[1:], duration=80,
                   loop=0, transparency=0, disposal=2, optimize=False)


# ---------------------------------------------------------------- ICO

def icon_frame(s):
    if s >= 48:
        cv = Canvas(s, s)
        mark_big(cv, 0, 0, s, Grad("d", TITLE_A, TITLE_B, (0, 0, s, s)), WHITE)
        return cv.finish()
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    return mark_small(img, 0, 0, s, Grad("d", TITLE_A, TITLE_B, (0, 0, s, s)), WHITE)


def save_ico(rel):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    big = icon_frame(256)
    small = [icon_frame(s) for s in (16, 32, 48)]
    big.save(path, "ICO", sizes=[(16, 16), (32, 32), (48, 48), (256, 256)], append_images=small)


# ---------------------------------------------------------------- the bundle

W = "window/images/window/"
T = "title/images/title/"
TB = "toolBar/images/toolBar/"
DL = "Downing/images/downing/"

# Bundle order: resource path (also the file below resources/) -> drawing.
PNGS = [
    (W + "messagebox.png", win_messagebox),
    (W + "hint.png", win_hint),
    (W + "bg-login.png", win_bg_login),
    (W + "uncheckedBox.png", lambda: win_checkbox(False)),
    (W + "checkedBox.png", lambda: win_checkbox(True)),
    (W + "closeBtn-login.png", win_close_login),
    (W + "about_back.png", win_about_back),
    (W + "exception-tip.png", lambda: round_icon(30, Grad("v", (242, 96, 90), (212, 48, 44)),
                                                 lambda cv, c: exclamation(cv, c, 1.0))),
    (W + "icon0.png", win_icon0),
    (W + "normal-tip.png", lambda: round_icon(30, Grad("v", BTN_A, BTN_B),
                                              lambda cv, c: info_i(cv, c, 1.0))),
    (W + "about.png", win_about),
    (W + "rh_close.png", lambda: win_rh_close(False)),
    (W + "rh_close_hot.png", lambda: win_rh_close(True)),
    (W + "button.png", lambda: pill_button(100, 20, BTN_A, BTN_B)),
    (W + "okBtn-login.png", lambda: pill_button(150, 24, BTN_A, BTN_B)),
    (T + "max.png", lambda: title_glyph("max")),
    (T + "min.png", lambda: title_glyph("min")),
    (T + "license.png", lambda: title_glyph("license")),
    (T + "logo.png", title_logo),
    (T + "close.png", lambda: title_glyph("close")),
    (T + "listBtn.png", lambda: title_glyph("list")),
    (TB + "background-hot.png", tool_background_hot),
    (TB + "AIData.png", tool_aidata),
    (TB + "adradar.png", tool_adradar),
    (TB + "pcwatch.png", tool_pcwatch),
    (TB + "gamedown.png", tool_gamedown),
] + gen_smartdata.pngs(sys.modules[__name__]) + gen_monitor.pngs(sys.modules[__name__]) + [
    (DL + "disk.png", dl_disk),
    (DL + "downedOk.png", dl_done),
    (DL + "mid-progress.png", lambda: dl_progress("mid")),
    (DL + "left-progress.png", lambda: dl_progress("left")),
    (DL + "right-progress.png", lambda: dl_progress("right")),
    (DL + "panlabel.png", dl_panlabel),
    (DL + "back.png", dl_back),
    (DL + "searchBtn.png", dl_search),
    (DL + "button.png", lambda: pill_button(100, 20, HOT_A, HOT_B)),
]

# The game-download page's own pictures (gen_gamedownload.py).
PNGS += gen_gamedownload.pngs(sys.modules[__name__])

ICONS = ["blassistant.ico", "window/blassistant.ico"]
GIFS = ["doc/images/doc/wait.gif"]


def write_qrc():
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    # The two icons are stored zlib-compressed, everything else as it is.
    for rel in ICONS:
        lines.append('    <file compression-algorithm="zlib" threshold="0">%s</file>' % rel)
    for rel in [p for p, _ in PNGS] + GIFS:
        lines.append('    <file compression-algorithm="none">%s</file>' % rel)
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join(HERE, "resources.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    for rel in ICONS:
        save_ico(rel)
    for rel, draw in PNGS:
        save_png(draw(), rel)
    for rel in GIFS:
        save_gif(busy_frames(), rel)
    write_qrc()
    print("%d files written" % (len(ICONS) + len(PNGS) + len(GIFS)))


if __name__ == "__main__":
    main()
