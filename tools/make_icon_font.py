#!/usr/bin/python3
"""Draws the editor's icon font, fontaudio.ttf (family "VESKA Icons").

49 glyphs on U+F101 ... U+F131, one pictogram per role; code points that no
control uses get a plain rounded square. Every glyph is built from a few
geometric primitives (filled polygons, strokes, rings, arcs) on a 1000-unit em
with the icon centred on (500, 375). Overlapping filled contours share one
winding direction and holes run the other way, so the non-zero fill rule of
TrueType renderers draws their union.

Output is deterministic: fixed timestamps, no randomness.

Usage: /usr/bin/python3 tools/make_icon_font.py [output file]
(default: resources/fonts/fontaudio.ttf)
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

from atomic_write import save_font

FAMILY = "VESKA Icons"
FIRST_CODE_POINT = 0xF101
UNITS_PER_EM = 1000
ASCENT = 875
DESCENT = -125
CX, CY = 500, 375
# 2025-01-01 00:00:00 UTC in seconds since 1904-01-01, the font epoch.
FIXED_TIMESTAMP = 3818448000

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


# ---------------------------------------------------------------- geometry ----

def signed_area(points):
    area = 0.0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        area += x0 * y1 - x1 * y0
    return area / 2.0


def oriented(points, filled=True):
    """TrueType fills clockwise contours; holes run counter-clockwise (y up)."""
    clockwise = signed_area(points) < 0
    return list(points) if clockwise == filled else list(reversed(points))


class Glyph:
    def __init__(self):
        self.contours = []

    def fill(self, points):
        self.contours.append(oriented(points, True))
        return self

    def hole(self, points):
        self.contours.append(oriented(points, False))
        return self

    # Filled shapes ---------------------------------------------------------

    def polygon(self, *points):
        return self.fill(points)

    def rect(self, x0, y0, x1, y1):
        return self.fill([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

    def round_rect(self, x0, y0, x1, y1, r, filled=True):
        pts = []
        corners = [(x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180), (x1 - r, y0 + r, 270)]
        for cx, cy, start in corners:
            for k in range(7):
                a = math.radians(start + 90 * k / 6)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return self.fill(pts) if filled else self.hole(pts)

    def circle(self, cx, cy, r, filled=True, segments=48):
        pts = [(cx + r * math.cos(2 * math.pi * k / segments), cy + r * math.sin(2 * math.pi * k / segments))
               for k in range(segments)]
        return self.fill(pts) if filled else self.hole(pts)

    def ellipse(self, cx, cy, rx, ry, angle_deg=0.0, segments=48):
        c, s = math.cos(math.radians(angle_deg)), math.sin(math.radians(angle_deg))
        pts = []
        for k in range(segments):
            t = 2 * math.pi * k / segments
            x, y = rx * math.cos(t), ry * math.sin(t)
            pts.append((cx + x * c - y * s, cy + x * s + y * c))
        return self.fill(pts)

    def ring(self, cx, cy, r_out, r_in):
        self.circle(cx, cy, r_out)
        return self.circle(cx, cy, r_in, filled=False)

    # Strokes ----------------------------------------------------------------

    def stroke(self, points, width, round_joins=True):
        """A polyline of the given width: one quad per segment, round joints and caps."""
        h = width / 2.0
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            length = math.hypot(dx, dy)
            if length == 0:
                continue
            nx, ny = -dy / length * h, dx / length * h
            self.fill([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])
        if round_joins:
            for x, y in points:
                self.circle(x, y, h, segments=24)
        return self

    def line(self, x0, y0, x1, y1, width, round_caps=True):
        return self.stroke([(x0, y0), (x1, y1)], width, round_caps)

    def arc(self, cx, cy, r, start_deg, end_deg, width, round_caps=True, segments=None):
        """A thick arc from start to end angle (degrees, counter-clockwise positive)."""
        span = end_deg - start_deg
        n = segments or max(6, int(abs(span) / 6))
        outer, inner = [], []
        for k in range(n + 1):
            a = math.radians(start_deg + span * k / n)
            outer.append((cx + (r + width / 2) * math.cos(a), cy + (r + width / 2) * math.sin(a)))
            inner.append((cx + (r - width / 2) * math.cos(a), cy + (r - width / 2) * math.sin(a)))
        self.fill(outer + list(reversed(inner)))
        if round_caps:
            for a in (start_deg, end_deg):
                self.circle(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)),
                            width / 2, segments=24)
        return self

    def arrow_head(self, tip_x, tip_y, direction_deg, length, half_width):
        a = math.radians(direction_deg)
        ux, uy = math.cos(a), math.sin(a)
        bx, by = tip_x - ux * length, tip_y - uy * length
        return self.polygon((tip_x, tip_y), (bx - uy * half_width, by + ux * half_width),
                            (bx + uy * half_width, by - ux * half_width))

    def wave(self, x0, x1, y, amplitude, cycles, width, decay=0.0, phase_deg=0.0):
        pts = []
        n = max(24, int(cycles * 20))
        for k in range(n + 1):
            t = k / n
            env = math.exp(-decay * t)
            pts.append((x0 + (x1 - x0) * t,
                        y + amplitude * env * math.sin(2 * math.pi * cycles * t + math.radians(phase_deg))))
        return self.stroke(pts, width)

    def double_arrow(self, x0, y0, x1, y1, width, head=110):
        angle = math.degrees(math.atan2(y1 - y0, x1 - x0))
        ux, uy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        self.line(x0 + ux * head * 0.8, y0 + uy * head * 0.8, x1 - ux * head * 0.8, y1 - uy * head * 0.8,
                  width, round_caps=False)
        self.arrow_head(x1, y1, angle, head, head * 0.7)
        return self.arrow_head(x0, y0, angle + 180, head, head * 0.7)


# ---------------------------------------------------------------- pictograms --

def speaker(g, x_offset=0):
    g.rect(140 + x_offset, 265, 270 + x_offset, 485)
    return g.polygon((250 + x_offset, 265), (250 + x_offset, 485), (450 + x_offset, 685), (450 + x_offset, 65))


def floppy(g, s=1.0, ox=0.0, oy=0.0):
    def p(x, y):
        return (ox + (x - 500) * s + 500, oy + (y - 375) * s + 375)
    g.fill([p(150, 25), p(850, 25), p(850, 600), p(725, 725), p(150, 725)])
    g.hole([p(260, 85), p(740, 85), p(740, 350), p(260, 350)])
    g.hole([p(290, 500), p(640, 500), p(640, 665), p(290, 665)])
    return g.fill([p(530, 530), p(605, 530), p(605, 635), p(530, 635)])


def digit_one(g):
    g.line(520, 170, 520, 580, 64)
    return g.line(520, 580, 430, 500, 64)


def digit_two(g):
    g.arc(500, 480, 105, 160, -25, 64, round_caps=True)
    g.line(595, 436, 400, 175, 64)
    return g.line(400, 175, 620, 175, 64)


def filter_curve(g, rising):
    pts = []
    for k in range(61):
        t = k / 60
        x = 130 + 740 * t
        # Second-order slope: flat pass band, knee near the middle, steep stop band.
        f = t if not rising else 1 - t
        drop = 430 / (1 + math.exp(-(f - 0.62) * 14))
        pts.append((x, 560 - drop))
    return g.stroke(pts, 70)


def neutral(g):
    return g.round_rect(340, 215, 660, 535, 60)


def comp(g):
    g.round_rect(150, 340, 850, 410, 30)
    g.line(500, 760, 500, 560, 70, round_caps=False).arrow_head(500, 450, -90, 130, 120)
    return g.line(500, -10, 500, 190, 70, round_caps=False).arrow_head(500, 300, 90, 130, 120)


def sync(g):
    g.arc(CX, CY, 290, 25, 155, 70, round_caps=False).arrow_head(*polar(290, 25), -70, 150, 110)
    return g.arc(CX, CY, 290, 205, 335, 70, round_caps=False).arrow_head(*polar(290, 205), 110, 150, 110)


def polar(r, deg, cx=CX, cy=CY):
    return cx + r * math.cos(math.radians(deg)), cy + r * math.sin(math.radians(deg))


def power(g):
    g.arc(CX, CY - 20, 300, 125, 415, 78)
    return g.line(CX, CY + 60, CX, CY + 380, 78)


def decaying_bars(g, y0, heights, x_start=150, width=95, gap=70, centred=False):
    x = x_start
    for h in heights:
        if centred:
            g.round_rect(x, y0 - h / 2, x + width, y0 + h / 2, 30)
        else:
            g.round_rect(x, y0, x + width, y0 + h, 30)
        x += width + gap
    return g


def delay_stereo(g):
    decaying_bars(g, 420, [330, 240, 160, 100], x_start=120, width=80, gap=110)
    return decaying_bars(g, 20, [330, 240, 160, 100], x_start=215, width=80, gap=110)


def delay_mono(g):
    return decaying_bars(g, 30, [690, 500, 340, 210])


def digital_delay(g):
    x = 110
    for size in (330, 250, 180, 120):
        g.rect(x, 60, x + size, 60 + size)
        x += size + 40
    return g


def analog_delay(g):
    x = 100
    for width, height in ((230, 640), (190, 450), (160, 300), (130, 190)):
        pts = [(x + width / 2 - width / 2 * math.cos(math.pi * k / 24), 60 + height * math.sin(math.pi * k / 24))
               for k in range(25)]
        g.fill(pts)
        x += width + 30
    return g


def rate(g):
    g.wave(140, 860, 500, 150, 2.5, 60)
    return g.double_arrow(160, 110, 840, 110, 55)


def depth(g):
    g.wave(330, 880, 375, 270, 1.0, 60)
    return g.double_arrow(175, 30, 175, 720, 55)


def prev(g):
    return g.polygon((230, 375), (730, 720), (730, 30))


def next_(g):
    return g.polygon((770, 375), (270, 720), (270, 30))


def save(g):
    return floppy(g)


def save_as(g):
    floppy(g, s=0.78, ox=-95, oy=-82)
    g.rect(760, 470, 830, 760)
    return g.rect(650, 580, 940, 650)


def delete(g):
    g.line(200, 75, 800, 675, 95)
    return g.line(200, 675, 800, 75, 95)


def time_fx(g):
    g.ring(CX, CY, 370, 300)
    g.line(CX, CY, CX, CY + 220, 70)
    return g.line(CX, CY, CX + 170, CY - 90, 70)


def mute(g):
    speaker(g, -20)
    g.line(590, 250, 850, 500, 70)
    return g.line(590, 500, 850, 250, 70)


def volume(g):
    speaker(g, -40)
    g.arc(420, CY, 170, -50, 50, 60)
    return g.arc(420, CY, 310, -50, 50, 60)


def feedback(g):
    g.arc(CX, CY, 285, 120, 400, 75, round_caps=False)
    return g.arrow_head(*polar(285, 120), 210, 170, 125)


def dynamic_control(g):
    g.line(150, 375, 850, 690, 70)
    g.line(150, 375, 850, 60, 70)
    return g.circle(150, 375, 60)


def ir_menu(g):
    for y in (640, 375, 110):
        g.round_rect(120, y - 55, 230, y + 55, 20)
        g.round_rect(320, y - 45, 880, y + 45, 40)
    return g


def treble(g):
    pts = [(130 + 740 * k / 16, 180 + (110 if k % 2 else -110)) for k in range(17)]
    g.stroke(pts, 50)
    g.line(500, 420, 500, 600, 70, round_caps=False)
    return g.arrow_head(500, 780, 90, 200, 150)


def mod_pre(g):
    g.wave(100, 520, 375, 170, 1.5, 60)
    return g.round_rect(600, 205, 900, 545, 40)


def mod_post(g):
    g.round_rect(100, 205, 400, 545, 40)
    return g.wave(480, 900, 375, 170, 1.5, 60)


def audio_settings(g):
    teeth = 8
    pts = []
    for k in range(teeth):
        base = 360 * k / teeth
        for offset, r in ((-17, 290), (-10, 375), (10, 375), (17, 290)):
            pts.append(polar(r, base + offset))
        for step in range(1, 4):
            pts.append(polar(290, base + 17 + (360 / teeth - 34) * step / 4))
    g.fill(pts)
    return g.circle(CX, CY, 125, filled=False)


def volume_alt(g):
    x = 130
    for h in (150, 270, 390, 510, 640):
        g.round_rect(x, 50, x + 100, 50 + h, 25)
        x += 150
    return g


def search(g):
    g.ring(430, 450, 290, 215)
    return g.line(640, 240, 840, 40, 120)


def time_division(g):
    g.ellipse(360, 140, 150, 100, 25)
    g.rect(445, 165, 515, 770)
    pts = [(480, 770)]
    for k in range(1, 13):
        t = k / 12
        pts.append((480 + 300 * t, 770 - 180 * t - 230 * t * t))
    return g.stroke(pts, 70)


def bpm(g):
    g.fill([(180, 25), (820, 25), (640, 770), (360, 770)])
    g.hole([(290, 110), (710, 110), (580, 680), (420, 680)])
    g.rect(290, 110, 710, 220)
    g.line(500, 220, 700, 640, 60)
    return g.round_rect(610, 450, 730, 530, 20)


def export(g):
    g.stroke([(150, 470), (150, 25), (850, 25), (850, 470)], 80)
    g.line(500, 170, 500, 560, 80, round_caps=False)
    return g.arrow_head(500, 790, 90, 260, 190)


def cab(g):
    g.round_rect(120, -20, 880, 770, 60)
    g.round_rect(185, 45, 815, 705, 30, filled=False)
    g.ring(CX, CY, 265, 205)
    return g.circle(CX, CY, 85)


def modulations(g):
    return g.wave(120, 880, 375, 260, 2.0, 80)


def gain(g):
    g.fill([(280, 70), (280, 680), (760, 375)])
    g.hole([(345, 185), (345, 565), (645, 375)])
    g.line(90, 375, 280, 375, 60)
    return g.line(760, 375, 910, 375, 60)


def threshold(g):
    for i, h in enumerate((180, 420, 300, 620, 480, 260, 140)):
        x = 130 + i * 110
        g.round_rect(x, CY - h / 2, x + 70, CY + h / 2, 25)
    g.rect(90, 560, 910, 610)
    return g


def home(g):
    g.polygon((500, 790), (90, 400), (910, 400))
    g.fill([(200, -20), (800, -20), (800, 430), (200, 430)])
    return g.hole([(420, -20), (580, -20), (580, 240), (420, 240)])


def tuner(g):
    pts = [(370, 790), (370, 360)]
    for k in range(1, 12):
        a = math.radians(180 + 180 * k / 12)
        pts.append((500 + 130 * math.cos(a), 360 + 130 * math.sin(a)))
    pts += [(630, 360), (630, 790)]
    g.stroke(pts, 80)
    return g.round_rect(460, -40, 540, 240, 30)


def channel(g, draw_digit):
    g.ring(CX, CY, 380, 322)
    return draw_digit(g)


def spillover(g):
    g.wave(130, 880, 375, 300, 3.0, 55, decay=2.6)
    return g.rect(320, -10, 370, 760)


def question_mark(g):
    g.arc(500, 545, 175, 170, -55, 80, round_caps=True)
    pts = [polar(175, -55, 500, 545), (500, 350), (500, 250)]
    g.stroke(pts, 80)
    return g.circle(500, 60, 62)


# Glyph names and their pictograms, in code-point order from U+F101.
GLYPHS = [
    ("qolt-1000_comp", comp),
    ("qolt-1001_sync", sync),
    ("qolt-1002_power", power),
    ("qolt-1003_delay_stereo", delay_stereo),
    ("qolt-1004_rate", rate),
    ("qolt-1005_digital_delay", digital_delay),
    ("qolt-1006_prev", prev),
    ("qolt-1007_save", save),
    ("qolt-1008_delete", delete),
    ("qolt-1009_spare", neutral),
    ("qolt-1010_spare", neutral),
    ("qolt-1011_low_pass", lambda g: filter_curve(g, rising=False)),
    ("qolt-1012_spare", neutral),
    ("qolt-1013_delay_mono", delay_mono),
    ("qolt-1014_time_fx", time_fx),
    ("qolt-1015_mute", mute),
    ("qolt-1016_feedback", feedback),
    ("qolt-1017_dynamic_control", dynamic_control),
    ("qolt-1018_ir_menu", ir_menu),
    ("qolt-1019_treble", treble),
    ("qolt-1020_mod_pre", mod_pre),
    ("qolt-1021_next", next_),
    ("qolt-1022_mod_post", mod_post),
    ("qolt-1023_depth", depth),
    ("qolt-1024_audio_settings", audio_settings),
    ("qolt-1025_volume_alt", volume_alt),
    ("qolt-1026_search", search),
    ("qolt-1027_time_division", time_division),
    ("qolt-1028_spare", neutral),
    ("qolt-1029_bpm", bpm),
    ("qolt-1030_save_as", save_as),
    ("qolt-1031_export", export),
    ("qolt-1032_cab", cab),
    ("qolt-1033_spare", neutral),
    ("qolt-1034_high_pass", lambda g: filter_curve(g, rising=True)),
    ("qolt-1035_modulations", modulations),
    ("qolt-1036_volume", volume),
    ("qolt-1037_gain", gain),
    ("qolt-1038_threshold", threshold),
    ("qolt-1039_analog_delay", analog_delay),
    ("qolt-1040_home", home),
    ("qolt-1041_tuner", tuner),
    ("qolt-1042_spare", neutral),
    ("qolt-1043_ch_2", lambda g: channel(g, digit_two)),
    ("qolt-1044_spare", neutral),
    ("qolt-1045_ch_1", lambda g: channel(g, digit_one)),
    ("qolt-1046_spare", neutral),
    ("qolt-1047_spillover", spillover),
    ("qolt-1048_question_mark", question_mark),
]


def to_tt_glyph(glyph):
    pen = TTGlyphPen(None)
    for contour in glyph.contours:
        pts = []
        for x, y in contour:
            p = (int(round(x)), int(round(y)))
            if not pts or pts[-1] != p:
                pts.append(p)
        while len(pts) > 1 and pts[0] == pts[-1]:
            pts.pop()
        if len(pts) < 3:
            continue
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def notdef_glyph():
    g = Glyph()
    g.rect(100, 0, 600, 700)
    g.hole([(160, 60), (540, 60), (540, 640), (160, 640)])
    return g


def build_font():
    assert len(GLYPHS) == 49
    order = [".notdef", "space"] + [name for name, _ in GLYPHS]
    glyphs = {".notdef": to_tt_glyph(notdef_glyph()), "space": TTGlyphPen(None).glyph()}
    cmap = {0x20: "space"}
    metrics = {".notdef": (700, 100), "space": (UNITS_PER_EM, 0)}
    for index, (name, draw) in enumerate(GLYPHS):
        g = Glyph()
        draw(g)
        glyphs[name] = to_tt_glyph(g)
        cmap[FIRST_CODE_POINT + index] = name

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    for name in order[2:]:
        glyphs[name].recalcBounds(fb.font["glyf"])
        metrics[name] = (UNITS_PER_EM, glyphs[name].xMin if hasattr(glyphs[name], "xMin") else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP, fontRevision=1.0)
    fb.setupNameTable({
        "copyright": "Copyright 2025 the VESKA developers. Licensed under the GNU General Public License, version 3.",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "VESKA Icons Regular 1.0",
        "fullName": FAMILY,
        "version": "Version 1.0",
        "psName": "VESKAIcons-Regular",
        "description": "Icon font of the VESKA editor, drawn by tools/make_icon_font.py.",
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT + 50, usWinDescent=-DESCENT + 50, achVendID="VSKA",
                fsType=0, usWeightClass=400)
    fb.setupPost(keepGlyphNames=True)
    fb.font.recalcTimestamp = False
    return fb.font


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "fonts", "fontaudio.ttf")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    font = build_font()
    save_font(font, out)


if __name__ == "__main__":
    main()
