#!/usr/bin/python3
"""Draws the device pictures of the windowed program.

Run once from this folder; the files it writes are committed and compiled into the
program. The pictures are uncompressed 24-bit BMP files (bottom-up rows, 40-byte info
header, no palette).
"""
import struct

WHITE = (255, 255, 255)
CASE = (52, 58, 66)
CASE_EDGE = (30, 34, 40)
SCREEN = (214, 232, 244)
ACCENT = {"regular": (224, 103, 103), "para3": (86, 150, 212), "igc": (96, 168, 110)}


class Canvas:
    def __init__(self, width, height, background=WHITE):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour, radius=0):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                if radius and not self._inside_round(x, y, x0, y0, x1, y1, radius):
                    continue
                self.pixels[y][x] = colour

    @staticmethod
    def _inside_round(x, y, x0, y0, x1, y1, r):
        cx = min(max(x, x0 + r), x1 - 1 - r)
        cy = min(max(y, y0 + r), y1 - 1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def circle(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if 0 <= x < self.width and 0 <= y < self.height and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.pixels[y][x] = colour

    def bmp(self):
        stride = (self.width * 3 + 3) & ~3
        rows = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += b"\0" * (stride - len(row))
            rows += row
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
        return header + info + bytes(rows)


def device(width, height, kind):
    """A handheld flight computer: a rounded case, a screen with a track, keys below."""
    c = Canvas(width, height)
    cw, ch = min(width - 60, 260), height - 40
    x0 = (width - cw) // 2
    y0 = 20
    c.rect(x0 - 3, y0 - 3, x0 + cw + 3, y0 + ch + 3, CASE_EDGE, 26)
    c.rect(x0, y0, x0 + cw, y0 + ch, CASE, 24)
    sx0, sy0, sx1 = x0 + 22, y0 + 30, x0 + cw - 22
    sy1 = sy0 + int((sx1 - sx0) * 1.15)
    c.rect(sx0, sy0, sx1, sy1, SCREEN, 4)
    accent = ACCENT.get(kind, (150, 150, 150))
    if kind:
        # A climbing track across the screen, and the glider's position at its end.
        for i in range(0, sx1 - sx0 - 40):
            x = sx0 + 20 + i
            y = sy1 - 30 - int(i * 0.55) - int(14 * ((i // 18) % 2))
            c.rect(x, y, x + 3, y + 3, accent)
        c.circle(sx1 - 22, sy1 - 38 - int((sx1 - sx0 - 40) * 0.55), 7, accent)
    else:
        # No device: an empty screen with a question-like dot pattern.
        for k in range(3):
            c.circle((sx0 + sx1) // 2 - 24 + 24 * k, (sy0 + sy1) // 2, 6, (170, 180, 190))
    ky = sy1 + 24
    for k in range(4):
        kx = x0 + 30 + k * ((cw - 60) // 3)
        c.circle(kx, ky + 14, 11, accent if kind else (110, 116, 124))
    if kind == "para3":
        c.rect(x0 + cw // 2 - 40, y0 + 10, x0 + cw // 2 + 40, y0 + 18, accent, 3)
    if kind == "igc":
        c.rect(x0 + cw - 60, y0 + ch - 34, x0 + cw - 20, y0 + ch - 16, accent, 4)
    return c



if __name__ == "__main__":
    for name, size, kind in (("IMAGE_REGULAR", (320, 450), "regular"), ("IMAGE_NONE", (320, 450), ""),
                             ("IMAGE_PARA3", (421, 450), "para3"), ("IMAGE_IGC", (421, 405), "igc")):
        with open(name + ".bmp", "wb") as f:
            f.write(device(size[0], size[1], kind).bmp())
