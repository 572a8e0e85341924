"""The game-download page's pictures that the bundle's main list lacks: the
search glass of the search box, the two marks of the port-mapping state, the
help mark and the settings button's icon. Drawn with generate.py's canvas in
its look: white glyphs on blue, flat, 4x supersampled."""

import math

DOC = "doc/images/doc/"
DL = "Downing/images/downing/"


def pngs(g):
    """(resource path, drawing) pairs; g is the generate module."""

    def search_on():
        # A blue magnifying glass on the light-blue search box, 24 x 24.
        cv = g.Canvas(24, 24)
        cv.ring(10, 10, 6, 2.2, g.BTN_B)
        cv.line([(14.4, 14.4), (19.5, 19.5)], 2.8, g.BTN_B)
        return cv.finish()

    def start_on():
        # Mapped: a green disc with a white tick, 16 x 16.
        cv = g.Canvas(16, 16)
        cv.circle(8, 8, 7.5, g.Grad("v", g.GREEN_A, g.GREEN_B))
        g.tick(cv, [(4.4, 8.2), (7, 10.8), (11.8, 5.6)], 1.8, g.WHITE)
        return cv.finish()

    def cancel_on():
        # Not mapped: a red disc with a white cross, 16 x 16.
        cv = g.Canvas(16, 16)
        cv.circle(8, 8, 7.5, g.Grad("v", (242, 96, 90), (212, 48, 44)))
        g.cross(cv, 8, 8, 2.9, 1.8, g.WHITE)
        return cv.finish()

    def question():
        # Help: a blue disc with a white question mark, 16 x 16.
        cv = g.Canvas(16, 16)
        cv.circle(8, 8, 7.5, g.Grad("v", g.BTN_A, g.BTN_B))
        cv.arc((5, 3.2, 11, 9.2), 180, 45, 1.7, g.WHITE)
        cv.line([(10.1, 8.3), (8, 9.4), (8, 10.3)], 1.7, g.WHITE)
        cv.circle(8, 12.6, 1.05, g.WHITE)
        return cv.finish()

    def setting():
        # The settings button, beside the disk button and as large: a white
        # cog on a blue rounded square, 38 x 36.
        cv = g.Canvas(38, 36)
        cv.rrect((3, 5, 35, 32), 4, g.Grad("v", g.BTN_A, g.BTN_B, (0, 5, 1, 32)))
        cx, cy = 19, 18.5
        teeth = []
        for k in range(8):
            a = math.radians(k * 45)
            for da, r in ((-13, 6.4), (-7, 9.3), (7, 9.3), (13, 6.4)):
                teeth.append((cx + r * math.cos(a + math.radians(da)), cy + r * math.sin(a + math.radians(da))))
        cv.polygon(teeth, g.WHITE)
        cv.circle(cx, cy, 6.9, g.WHITE)
        cv.circle(cx, cy, 2.9, g.BTN_B)
        return cv.finish()

    return [
        (DOC + "search-on.png", search_on),
        (DOC + "start-on.png", start_on),
        (DOC + "cancel-on.png", cancel_on),
        (DOC + "question.png", question),
        (DL + "setting.png", setting),
    ]
