"""The pictures of the client monitoring pages (:/PcMoni, :/adradar and the
PC monitor's scroll-bar arrows under :/Res), drawn with generate.py's kit in
the bundle's look. generate.py calls pngs() with itself.
"""

# The drawing kit's names used here, taken from generate.py by pngs().
KIT = ("Canvas", "Grad", "Image", "button_face", "cross", "rgba", "text1x", "tick",
       "BTN_A", "BTN_B", "LIGHT", "ORANGE_A", "ORANGE_B", "RED", "WHITE")


# ---------------------------------------------------------------- shared parts

def monitor(cv, x, y, screen, scale=1.0):
    """A 58 x 50 flat monitor at (x, y); returns the screen box."""
    def s(v):
        return v * scale
    cv.rrect((x + s(2), y + s(1), x + s(56), y + s(38)), s(4), (52, 64, 80))
    sb = (x + s(5), y + s(4), x + s(53), y + s(33))
    cv.rrect(sb, s(2), screen)
    cv.polygon([(sb[0], sb[1]), (x + s(30), sb[1]), (x + s(16), sb[3]), (sb[0], sb[3])],
               rgba(WHITE, 38))
    cv.polygon([(x + s(24), y + s(38)), (x + s(34), y + s(38)),
                (x + s(36), y + s(45)), (x + s(22), y + s(45))], (120, 130, 142))
    cv.rrect((x + s(14), y + s(45), x + s(44), y + s(49.5)), s(2), (90, 100, 112))
    return sb


# ---------------------------------------------------------------- :/PcMoni

def pc_picture(kind):
    cv = Canvas(58, 50)
    screens = {
        "online": Grad("v", BTN_A, BTN_B, (0, 4, 1, 33)),
        "offline": Grad("v", (170, 178, 188), (128, 136, 146), (0, 4, 1, 33)),
        "wrong": Grad("v", ORANGE_A, ORANGE_B, (0, 4, 1, 33)),
        "problem": Grad("v", (242, 104, 96), (206, 48, 48), (0, 4, 1, 33)),
    }
    sb = monitor(cv, 0, 0, screens[kind])
    cx, cy = (sb[0] + sb[2]) / 2, (sb[1] + sb[3]) / 2
    if kind == "online":
        tick(cv, [(cx - 7, cy), (cx - 2, cy + 5), (cx + 8, cy - 5)], 3, WHITE)
    elif kind == "offline":
        cv.line([(cx - 7, cy), (cx + 7, cy)], 3, WHITE)
    elif kind == "wrong":
        cv.line([(cx, cy - 8), (cx, cy + 2)], 3.4, WHITE)
        cv.circle(cx, cy + 7, 2, WHITE)
    else:
        cross(cv, cx, cy, 5.5, 3, WHITE)
    return cv.finish()


def pc_irr():
    cv = Canvas(62, 79)
    sb = monitor(cv, 2, 28, Grad("v", ORANGE_A, ORANGE_B, (0, 32, 1, 61)))
    cx, cy = (sb[0] + sb[2]) / 2, (sb[1] + sb[3]) / 2
    cv.circle(cx - 8, cy - 3, 2.2, WHITE)
    cv.circle(cx + 8, cy - 3, 2.2, WHITE)
    cv.arc((cx - 8, cy + 4, cx + 8, cy + 16), 200, 340, 2.4, WHITE)
    # a red-cross badge: this machine looks ill
    cv.circle(31, 13, 12, RED)
    cv.line([(31, 6.5), (31, 19.5)], 4, WHITE)
    cv.line([(24.5, 13), (37.5, 13)], 4, WHITE)
    cv.polygon([(27, 24), (35, 24), (31, 29)], RED)
    return cv.finish()


# The tip text of a machine offline for 48 hours or more, broken at its comma.
TIP_LINE1, TIP_LINE2 = "我已经很久没有工作了,", "可能生病了。"


def pc_tip(tail_left):
    """164 x 108 speech bubble with the message drawn in."""
    w, h = 164, 108
    cv = Canvas(w, h)
    border, fill = (238, 128, 40), (255, 250, 242)
    body = (14, 3, 162, 105)
    tail = [(14.5, 46), (14.5, 68), (1.5, 70)]
    cv.rrect(body, 10, border)
    cv.polygon(tail, border)
    cv.rrect((body[0] + 1.6, body[1] + 1.6, body[2] - 1.6, body[3] - 1.6), 8.6, fill)
    cv.polygon([(18, 49.5), (18, 65.5), (5.6, 67.8)], fill)
    img = cv.finish()
    if not tail_left:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    x0 = 14 if tail_left else 2
    cx = x0 + 74
    lines = [TIP_LINE1, TIP_LINE2]
    top = 54 - (len(lines) - 1) * 10
    for i, s in enumerate(lines):
        text1x(img, cx, top + i * 20, s, 12, (230, 20, 20))
    return img


# ---------------------------------------------------------------- :/adradar

def ad_desktop():
    cv = Canvas(150, 150)
    cv.rrect((13, 20, 137, 106), 8, Grad("v", BTN_A, BTN_B, (0, 20, 1, 106)))
    cv.rrect((21, 28, 129, 98), 3, WHITE)
    for row, y in enumerate((38, 66)):
        for col, x in enumerate((33, 64, 95)):
            red = row == 1 and col == 2
            cv.rrect((x, y, x + 22, y + 22), 5, RED if red else LIGHT)
            if red:
                cv.line([(x + 11, y + 5), (x + 11, y + 13)], 3, WHITE)
                cv.circle(x + 11, y + 17.5, 1.8, WHITE)
    cv.polygon([(64, 106), (86, 106), (90, 124), (60, 124)], (120, 160, 200))
    cv.rrect((44, 122, 106, 130), 4, Grad("v", BTN_A, BTN_B, (0, 122, 1, 130)))
    return cv.finish()


def ad_hijacking():
    cv = Canvas(150, 150)
    cv.rrect((12, 22, 138, 124), 8, Grad("v", BTN_A, BTN_B, (0, 22, 1, 124)))
    for i in range(3):
        cv.circle(24 + i * 10, 33, 3, rgba(WHITE, 220))
    cv.rrect((18, 44, 132, 118), 3, WHITE)
    cv.rrect((28, 52, 122, 64), 6, LIGHT)
    cv.arc((44, 70, 106, 112), 180, 360, 7, RED)
    cv.polygon([(94, 88), (116, 88), (105, 104)], RED)
    cv.circle(47.5, 91, 5, RED)
    return cv.finish()


def ad_window():
    cv = Canvas(150, 150)
    cv.rrect((12, 18, 112, 98), 6, LIGHT)
    cv.rect((12, 30, 112, 31), rgba(WHITE, 200))
    cv.rrect((38, 46, 138, 130), 6, Grad("v", BTN_A, BTN_B, (0, 46, 1, 130)))
    cv.rrect((44, 62, 132, 124), 3, WHITE)
    cv.circle(126, 54, 6, RED)
    cross(cv, 126, 54, 2.6, 1.8, WHITE)
    for i, x1 in enumerate((122, 106, 116)):
        cv.rrect((54, 74 + i * 15, x1, 81 + i * 15), 3.5, LIGHT)
    return cv.finish()


# ---------------------------------------------------------------- :/Res

def scroll_arrow(up):
    """12 x 15 end button of the PC monitor grid's scroll bar: a blue chevron on white."""
    cv = Canvas(12, 15)
    cv.rect((0, 0, 12, 15), WHITE)
    y0, y1 = (9.5, 5.5) if up else (5.5, 9.5)
    cv.line([(2.5, y0), (6, y1), (9.5, y0)], 1.8, Grad("v", BTN_A, BTN_B))
    return cv.finish()


# ---------------------------------------------------------------- the bundle

PM = "PcMoni/images/PcMoni/"
AD = "adradar/images/adradar/"
RES = "Res/"


def pngs(kit):
    """(resource path, drawing) pairs in bundle order; kit is generate.py."""
    globals().update({name: getattr(kit, name) for name in KIT})
    return [
        (PM + "pc-irr.png", pc_irr),
        (PM + "left-tip.png", lambda: pc_tip(False)),
        (PM + "right-tip.png", lambda: pc_tip(True)),
        (PM + "pc_online.png", lambda: pc_picture("online")),
        (PM + "pc_offline.png", lambda: pc_picture("offline")),
        (PM + "pc_wrong.png", lambda: pc_picture("wrong")),
        (PM + "pc-problem.png", lambda: pc_picture("problem")),
        (AD + "backBtn.png", lambda: button_face(100, 30, 3, BTN_A, BTN_B).finish()),
        (AD + "window_ad.png", ad_window),
        (AD + "haijacking_ad.png", ad_hijacking),
        (AD + "desktop_ad.png", ad_desktop),
        (RES + "scroll_up.png", lambda: scroll_arrow(True)),
        (RES + "scroll_down.png", lambda: scroll_arrow(False)),
    ]
