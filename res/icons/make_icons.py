#!/usr/bin/env python3
"""Draws the program's pictures as XPM (16 colours) and SVG; run from this folder.

Toolbar: five 16x15 images side by side (80x15), in button order: change, cut, copy, paste, about.
Toolbar at twice the size (160x30) for screens with a device pixel ratio of 2: every pixel doubled.
Icon: a speech bubble in 16, 32 and 48 pixels and at twice those (64, 96), plus the same picture as SVG.
The XPM files are C arrays that res/*.cpp include, so nothing is loaded at run time.
"""

PALETTE = {
    '.': 'None',     # transparent
    'k': '#000000',
    'w': '#FFFFFF',
    'g': '#808080',
    'l': '#C0C0C0',
    'r': '#C03030',
    'b': '#2050B0',
    't': '#1A8C8C',  # teal: bubble
    'd': '#0E5454',  # dark teal: outline
    'y': '#E8C040',
    'n': '#8A5A20',  # brown: clipboard
    'p': '#E05090',  # pink
}

CHANGE = [  # a door with an arrow leaving it
    "................",
    "..nnnnnnn.......",
    "..nyyyyyn.......",
    "..nyyyyyn.......",
    "..nyyyyyn...r...",
    "..nyyyyyn...rr..",
    "..nyyyykrrrrrrr.",
    "..nyyyykrrrrrrrr",
    "..nyyyyyn...rr..",
    "..nyyyyyn...r...",
    "..nyyyyyn.......",
    "..nyyyyyn.......",
    "..nnnnnnn.......",
    "................",
    "................",
]
CUT = [
    "................",
    "....k.....k.....",
    "....k.....k.....",
    "....kk...kk.....",
    ".....k...k......",
    ".....kk.kk......",
    "......kkk.......",
    ".......k........",
    "......bkb.......",
    "....bbb.bbb.....",
    "...b..b.b..b....",
    "...b..b.b..b....",
    "...b..b.b..b....",
    "....bb...bb.....",
    "................",
]
COPY = [
    "kkkkkkk.........",
    "kwwwwwkk........",
    "kwkkkwkwk.......",
    "kwwwwwkkkk......",
    "kwkkkkkkkkkkk...",
    "kwwwwkwwwwwwkk..",
    "kwkkkkwkkkkwkwk.",
    "kwwwwkwwwwwwkkkk",
    "kwkkkkwkkkkkkwwk",
    "kwwwwkwwwwwwwwwk",
    "kkkkkkwkkkkkkkwk",
    "......wwwwwwwwwk",
    "......wkkkkkkkwk",
    "......wwwwwwwwwk",
    "......kkkkkkkkkk",
]
PASTE = [
    ".....kkkkk......",
    ".nnnnkllkknnnn..",
    "nnyynkkkkknyynn.",
    "nnyyyyyyyyyyynn.",
    "nnyykkkkkkkyynn.",
    "nnyykwwwwwkkynn.",
    "nnyykwkkkwkwknn.",
    "nnyykwwwwwkkkkn.",
    "nnyykwkkkkkkwkn.",
    "nnyykwwwwwwwwkn.",
    "nnyykwkkkkkkwkn.",
    "nnnnkwwwwwwwwkn.",
    ".....kwkkkkkwk..",
    ".....kwwwwwwwk..",
    ".....kkkkkkkkk..",
]
ABOUT = [
    "................",
    ".....bbbbbb.....",
    "...bbwwwwwwbb...",
    "..bwwwwbbwwwwb..",
    "..bwwwwbbwwwwb..",
    ".bwwwwwwwwwwwwb.",
    ".bwwwwbbbwwwwwb.",
    ".bwwwwwbbwwwwwb.",
    ".bwwwwwbbwwwwwb.",
    ".bwwwwwbbwwwwwb.",
    "..bwwwwbbwwwwb..",
    "..bwwwbbbbwwwb..",
    "...bbwwwwwwbb...",
    ".....bbbbbb.....",
    "................",
]


def check(img, w, h, name):
    assert len(img) == h, name
    for row in img:
        assert len(row) == w, (name, row)


def xpm(name, rows):
    used = sorted({c for row in rows for c in row})
    w, h = len(rows[0]), len(rows)
    out = [f"/* XPM */\nstatic const char* const {name}[] = {{",
           f'    "{w} {h} {len(used)} 1",']
    out += [f'    "{c} c {PALETTE[c]}",' for c in used]
    out += [f'    "{row}",' for row in rows]
    out.append("};\n")
    return "\n".join(out)


def bubble(size):
    """A rounded speech bubble with a tail at the lower left and three dots; pixel-sampled."""
    s = size / 48.0
    x0, y0, x1, y1, r = 3 * s, 4 * s, 45 * s, 34 * s, 9 * s
    (ax, ay), (bx, by), (cx, cy) = (10 * s, 30 * s), (22 * s, 30 * s), (7 * s, 45 * s)

    def in_shape(x, y):
        if x0 <= x <= x1 and y0 <= y <= y1:
            qx = min(max(x, x0 + r), x1 - r)
            qy = min(max(y, y0 + r), y1 - r)
            if (x - qx) ** 2 + (y - qy) ** 2 <= r * r:
                return True
        d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx)
        d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)

    edge = max(1.0, round(s * 2.0))
    dots = [(14 * s, 19 * s), (24 * s, 19 * s), (34 * s, 19 * s)]
    dot_r = max(1.0, 3.2 * s)
    rows = []
    for j in range(size):
        row = ""
        for i in range(size):
            x, y = i + 0.5, j + 0.5
            if not in_shape(x, y):
                row += '.'
            elif any((x - dx) ** 2 + (y - dy) ** 2 <= dot_r * dot_r for dx, dy in dots):
                row += 'w'
            elif all(in_shape(x + ex, y + ey) for ex, ey in ((edge, 0), (-edge, 0), (0, edge), (0, -edge))):
                row += 't'
            else:
                row += 'd'
        rows.append(row)
    return rows


SVG = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48" width="48" height="48">
  <path d="M12 4h24a9 9 0 0 1 9 9v12a9 9 0 0 1-9 9H22L7 45l3-11a9 9 0 0 1-7-9V13a9 9 0 0 1 9-9z"
        fill="#1A8C8C" stroke="#0E5454" stroke-width="2" stroke-linejoin="round"/>
  <circle cx="14" cy="19" r="3.2" fill="#FFFFFF"/>
  <circle cx="24" cy="19" r="3.2" fill="#FFFFFF"/>
  <circle cx="34" cy="19" r="3.2" fill="#FFFFFF"/>
</svg>
"""

if __name__ == "__main__":
    images = [CHANGE, CUT, COPY, PASTE, ABOUT]
    for n, img in zip(["change", "cut", "copy", "paste", "about"], images):
        check(img, 16, 15, n)
    strip = ["".join(img[j] for img in images) for j in range(15)]
    with open("toolbar128.xpm", "w") as f:
        f.write(xpm("toolbar128_xpm", strip))
    doubled = ["".join(c * 2 for c in row) for row in strip for _ in range(2)]
    with open("toolbar128_2x.xpm", "w") as f:
        f.write(xpm("toolbar128_2x_xpm", doubled))
    for size in (16, 32, 48, 64, 96):
        with open(f"icon128_{size}.xpm", "w") as f:
            f.write(xpm(f"icon128_{size}_xpm", bubble(size)))
    with open("mirelo.svg", "w") as f:
        f.write(SVG)
