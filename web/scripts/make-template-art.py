#!/usr/bin/env python3
"""Draws the built-in templates' artwork: flat, layered scenes as 8-bit RGB PNGs without transparency.

Run from web/: python3 scripts/make-template-art.py  (writes src/templates/art/<id>.png)
Only the standard library is used, so the pictures can be redrawn anywhere.
"""
import math
import random
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "src" / "templates" / "art"


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sky(stops, t):
    """Colour at 0..1 through a list of (position, colour) stops."""
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return lerp(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0)
    return stops[-1][1]


def write_png(path, width, height, rows):
    raw = bytearray()
    for row in rows:
        raw.append(1)  # Sub filter: flat areas compress to almost nothing
        prev = (0, 0, 0)
        for r, g, b in row:
            raw += bytes(((r - prev[0]) & 255, (g - prev[1]) & 255, (b - prev[2]) & 255))
            prev = (r, g, b)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)


def render(width, height, sky_stops, layers, discs=(), dots=None, seed=1):
    """layers: (colour, base 0..1, [(amplitude, waves, phase)...], blocky) ridges from back to front."""
    rng = random.Random(seed)
    stars = set()
    if dots:
        colour, count, top = dots
        for _ in range(count):
            stars.add((rng.randrange(width), rng.randrange(int(height * top))))
    heights = []
    for colour, base, waves, blocky in layers:
        hs = []
        for x in range(width):
            u = x / width
            if blocky:
                step = int(u * blocky)
                r = random.Random(seed * 97 + step * 13 + int(base * 100))
                h = base - r.random() * 0.12
            else:
                h = base + sum(a * math.sin(u * math.pi * 2 * w + p) for a, w, p in waves)
            hs.append(int(h * height))
        heights.append((hex_rgb(colour), hs))
    discs = [(cx * width, cy * height, r * height, hex_rgb(c)) for cx, cy, r, c in discs]
    rows = []
    quant = 2  # coarse steps keep the Sub filter's rows short
    for y in range(height):
        base = sky(sky_stops, y / height)
        base = tuple(int(v) // quant * quant for v in base)
        row = [base] * width
        row = list(row)
        for cx, cy, r, c in discs:
            dy = y - cy
            if abs(dy) < r:
                half = int(math.sqrt(r * r - dy * dy))
                for x in range(max(0, int(cx) - half), min(width, int(cx) + half)):
                    row[x] = c
        for colour, hs in heights:
            for x in range(width):
                if y >= hs[x]:
                    row[x] = colour
        for (sx, sy) in stars:
            if sy == y and dots:
                row[sx] = hex_rgb(dots[0])
        rows.append([tuple(int(v) for v in px) for px in row])
    return rows


def stops(*pairs):
    return [(p, hex_rgb(c)) for p, c in pairs]


SCENES = {
    "sunset-study": dict(size=(1586, 992), sky=stops((0, "#2a2350"), (0.55, "#8a6fc9"), (1, "#f0a98a")),
                         discs=[(0.72, 0.55, 0.12, "#ffd9a8")],
                         layers=[("#3b2f5e", 0.7, [(0.03, 2, 0.4)], 0), ("#1c1830", 0.82, [], 9),
                                 ("#120f1f", 0.93, [(0.005, 1, 0)], 0)]),
    "starlight-journey": dict(size=(1586, 992), sky=stops((0, "#060b1e"), (0.6, "#1d3a6e"), (1, "#4e8fd0")),
                              discs=[(0.8, 0.2, 0.07, "#f3f0d8")], dots=("#e8ecff", 260, 0.55),
                              layers=[("#1a2c52", 0.62, [(0.06, 1.5, 0.2), (0.02, 5, 1)], 0),
                                      ("#2d3f6b", 0.8, [(0.02, 3, 2)], 0), ("#6a4f9a", 0.9, [(0.01, 9, 0)], 0)]),
    "parasyte-rooftop": dict(size=(1586, 992), sky=stops((0, "#04121a"), (0.7, "#0e3b4a"), (1, "#28a8c4")),
                             discs=[(0.2, 0.22, 0.05, "#cfeff6")], dots=("#9fe3f2", 120, 0.4),
                             layers=[("#0b2a36", 0.6, [], 14), ("#071a22", 0.75, [], 8),
                                     ("#03090d", 0.88, [(0.0, 1, 0)], 0)]),
    "naruto-sunset": dict(size=(1568, 1003), sky=stops((0, "#f6c16b"), (0.5, "#f19b32"), (1, "#8c3b1c")),
                          discs=[(0.35, 0.5, 0.14, "#ffe2a4")],
                          layers=[("#a8532a", 0.66, [(0.04, 1.2, 1)], 0), ("#6b2f1a", 0.78, [], 12),
                                  ("#3a1a10", 0.9, [(0.008, 4, 0)], 0)]),
    "titan-wall": dict(size=(1586, 992), sky=stops((0, "#3a2a22"), (0.5, "#c17a42"), (1, "#e8b888")),
                       discs=[(0.5, 0.62, 0.1, "#f6d3a0")],
                       layers=[("#8a5a3a", 0.45, [(0.0, 1, 0)], 0), ("#6a4330", 0.8, [(0.01, 6, 0)], 0),
                               ("#2e1c14", 0.9, [], 16)]),
    "demon-wisteria": dict(size=(1586, 992), sky=stops((0, "#f4eefb"), (0.6, "#e2d6f5"), (1, "#c9b8ee")),
                           discs=[(0.15, 0.12, 0.09, "#b49be6"), (0.4, 0.06, 0.08, "#a58ade"),
                                  (0.85, 0.1, 0.1, "#c0abec")],
                           layers=[("#d8cdef", 0.7, [(0.05, 1.3, 0.3)], 0),
                                   ("#bfb0e3", 0.84, [(0.02, 3, 1)], 0), ("#9c8bcf", 0.95, [(0.01, 5, 0)], 0)]),
    "pirate-ocean": dict(size=(1586, 992), sky=stops((0, "#3d8fe0"), (0.55, "#9fd3f5"), (0.56, "#1f7fb8"),
                                                    (1, "#0b4f7a")),
                         discs=[(0.78, 0.22, 0.08, "#fff3c4"), (0.3, 0.25, 0.05, "#ffffff"),
                                (0.34, 0.24, 0.06, "#ffffff")],
                         layers=[("#e49a33", 0.9, [(0.01, 2, 0)], 0)]),
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for index, (name, scene) in enumerate(SCENES.items()):
        width, height = scene["size"]
        rows = render(width, height, scene["sky"], scene["layers"], scene.get("discs", ()), scene.get("dots"),
                      seed=index + 1)
        write_png(OUT / f"{name}.png", width, height, rows)


if __name__ == "__main__":
    main()
