"""QR codes as a player's camera sees them: the console's half-block lines drawn as a terminal
shows them, and any PNG, read by Debian's zbarimg."""
import re
import struct
import subprocess
import tempfile
import zlib

BLACK, WHITE = 0, 255
# (text colour, background) of a terminal's own theme
DARK_THEME = (230, 20)
LIGHT_THEME = (20, 240)
CELL = 6  # pixels a module is wide; a character cell is one module wide and two high
SGR = re.compile(r"\x1b\[([0-9;]*)m")
CODE_LINE = re.compile(r"^(?:\x1b\[[0-9;]*m|[ \u2580\u2584\u2588])+$")


def code_lines(lines, after):
    """The lines of the code printed right under the line `after`."""
    start = lines.index(after) + 1
    end = start
    while end < len(lines) and CODE_LINE.match(lines[end]):
        end += 1
    return lines[start:end]


def render(lines, theme):
    """A PNG of `lines` on a terminal of `theme`, with a margin of its background around."""
    fg_theme, bg_theme = theme
    rows = []  # each a list of module greys, two per line
    for line in lines:
        fg, bg = fg_theme, bg_theme
        top, bottom = [], []
        at = 0
        while at < len(line):
            sgr = SGR.match(line, at)
            if sgr:
                for code in (sgr.group(1) or "0").split(";"):
                    if code in ("0", ""):
                        fg, bg = fg_theme, bg_theme
                    elif code == "30":
                        fg = BLACK
                    elif code == "107":
                        bg = WHITE
                    else:
                        raise ValueError(f"colour {code} not drawn here: {line!r}")
                at = sgr.end()
                continue
            char = line[at]
            top.append(fg if char in "\u2588\u2580" else bg)
            bottom.append(fg if char in "\u2588\u2584" else bg)
            at += 1
        rows += [top, bottom]
    width = max(len(row) for row in rows) + 8
    margin = [bg_theme] * width
    grid = [margin] * 4 + [[bg_theme] * 4 + row + [bg_theme] * (width - 4 - len(row))
                           for row in rows] + [margin] * 4
    return png(grid, CELL)


def png(grid, scale):
    """A greyscale PNG of `grid` (rows of 0-255), each entry a square of `scale` pixels."""
    raw = b""
    for row in grid:
        line = b"\x00" + bytes(value for value in row for _ in range(scale))
        raw += line * scale
    width, height = len(grid[0]) * scale, len(grid) * scale

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0,
                                                              0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def decode(png_bytes):
    """What zbarimg reads in the image: one text per code found (none when it finds none)."""
    with tempfile.NamedTemporaryFile(suffix=".png") as image:
        image.write(png_bytes)
        image.flush()
        read = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable",
                               image.name], capture_output=True, text=True)
    return read.stdout.splitlines()
