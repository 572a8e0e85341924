"""The smart-data page's pictures (:/AI): the rank tabs, the back button and
the level gauges of the CPU and graphics-card rankings, drawn with
generate.py's kit in the bundle's look. generate.py calls pngs() with itself.
"""

import math

# The drawing kit's names used here, taken from generate.py by pngs().
KIT = ("Canvas", "Grad", "button_face", "text1x",
       "BTN_A", "BTN_B", "GREY", "INK", "PALE_GREY", "TITLE_B", "WHITE")

AI = "AI/images/AI/"


def ai_tab(pressed):
    w, h = 474, 40
    cv = Canvas(w, h)
    if pressed:
        cv.rect((0, 0, w, h), Grad("v", BTN_A, BTN_B))
        cv.rect((0, h - 2, w, h), (12, 72, 160))
    else:
        cv.rect((0, 0, w, h), Grad("v", (238, 248, 255), (216, 237, 253)))
        cv.rect((0, h - 2, w, h), (164, 208, 242))
    return cv.finish()


def ai_level(part, level):
    """Level picture: a three-step gauge. level 1 (best) to 3, 0 for no rank.
    The no-rank picture serves both rankings, so it names no part."""
    w, h = 497, 290
    cv = Canvas(w, h)
    cx, cy, r, thick = 248.5, 196, 150, 28
    box = (cx - r, cy - r, cx + r, cy + r)
    segments = [(180, 238), (241, 299), (302, 360)]
    active = {1: 3, 2: 2, 3: 1}.get(level, 0)
    fills = [Grad("h", (150, 206, 248), (90, 178, 246), (cx - r, 0, cx - r / 2, 1)),
             Grad("h", BTN_A, (28, 130, 232), (cx - r / 2, 0, cx + r / 2, 1)),
             Grad("h", (24, 118, 222), TITLE_B, (cx + r / 2, 0, cx + r, 1))]
    for i, (a, b) in enumerate(segments):
        cv.arc(box, a, b, thick, fills[i] if i < active else PALE_GREY)
    if active:
        ang = math.radians((segments[active - 1][0] + segments[active - 1][1]) / 2)
        tip = (cx + (r - thick - 10) * math.cos(ang), cy + (r - thick - 10) * math.sin(ang))
        nx, ny = -math.sin(ang) * 7, math.cos(ang) * 7
        cv.polygon([tip, (cx + nx, cy + ny), (cx - nx, cy - ny)], INK)
        cv.circle(cx, cy, 13, INK)
        cv.circle(cx, cy, 5, WHITE)
    else:
        cv.circle(cx, cy, 13, PALE_GREY)
    name = {"cpu": "处理器", "gpu": "显卡", None: ""}[part]
    word = {1: "优秀", 2: "良好", 3: "一般"}.get(level, "暂无排名")
    cv.text(cx, 238, word, 30, INK if active else GREY)
    img = cv.finish()
    for (a, b), label in zip(segments, ("一般", "良好", "优秀")):
        m = math.radians((a + b) / 2)
        text1x(img, cx + (r + 22) * math.cos(m), cy + (r + 18) * math.sin(m), label, 14, GREY)
    return text1x(img, cx, 272, name + "性能等级", 15, GREY)


def pngs(kit):
    """(resource path, drawing) pairs in bundle order; kit is generate.py."""
    globals().update({name: getattr(kit, name) for name in KIT})
    return [
        (AI + "button-pressed.png", lambda: ai_tab(True)),
        (AI + "button-normal.png", lambda: ai_tab(False)),
        (AI + "backBtn.png", lambda: button_face(120, 30, 3, BTN_A, BTN_B).finish()),
        (AI + "null.png", lambda: ai_level(None, 0)),
        (AI + "clq-1.png", lambda: ai_level("cpu", 1)),
        (AI + "clq-2.png", lambda: ai_level("cpu", 2)),
        (AI + "clq-3.png", lambda: ai_level("cpu", 3)),
        (AI + "xk-1.png", lambda: ai_level("gpu", 1)),
        (AI + "xk-2.png", lambda: ai_level("gpu", 2)),
        (AI + "xk-3.png", lambda: ai_level("gpu", 3)),
    ]
