"""Pictures for the end-to-end checks, and finding them on a screenshot."""
import functools
import math
import struct
import subprocess
import time
import sys


def pattern(w, h):
    return [[((x * 4) % 256, (y * 5) % 256, (x * y) % 256) for x in range(w)] for y in range(h)]


def write_bmp(path, w, h):
    rows = b""
    for row in reversed(pattern(w, h)):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows += line + b"\0" * ((4 - len(line) % 4) % 4)
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + rows)


def banded_row(x, k):
    """Pixel x of row k of the 64 rows that big_bmp repeats: (red, green, blue)."""
    return ((k * 16 + x) % 256, (x * 7) % 256, (x * 5 + k * 3) % 256)


def write_big_bmp(path, w, h):
    """A w x h 24-bit BMP, quick to write at any size: row y is row y % 64 of a
    pattern in which no two neighbouring pixels of a row are equal."""
    rows = []
    for k in range(64):
        line = b"".join(bytes((b, g, r)) for r, g, b in (banded_row(x, k) for x in range(w)))
        rows.append(line + b"\0" * ((4 - len(line) % 4) % 4))
    size = len(rows[0]) * h
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + size, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, size, 0, 0, 0, 0))
        for y in reversed(range(h)):
            f.write(rows[y % 64])


def write_noise_bmp(path, w, h):
    """A w x h 24-bit BMP of random bytes (w a multiple of 4): as slow to
    deflate as a picture gets."""
    import os
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + w * h * 3, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, w * h * 3, 0, 0, 0, 0))
        f.write(os.urandom(w * h * 3))


def painted_cells(screen, x, y, cells, cell):
    """How many of the cells (column, row) of the given size are painted (one colour
    over all their pixels) on a big_bmp picture shown near (x, y). The border is
    the one where the picture's top rows show as written."""
    sw, sh, raw = screen_pixels(screen)

    def at(px, py):
        i = (py * sw + px) * 3
        return tuple(raw[i:i + 3])

    for border in range(0, 5):
        ox, oy = x + border, y + border
        if all(at(ox + i, oy + j) == banded_row(i, j) for j in range(0, 16) for i in range(0, 400, 3)):
            break
    else:
        return -1
    return sum(len({at(ox + c * cell + i, oy + r * cell + j) for j in range(cell) for i in range(cell)}) == 1
               for c, r in cells)


BLOCK_COLOURS = {"A": (255, 0, 0), "B": (0, 255, 0), "C": (0, 0, 255),
                 "D": (255, 255, 0), "E": (0, 255, 255), "F": (255, 0, 255)}


def write_sideways_jpeg(path, orientation):
    """A JPEG as a phone stores a portrait photo: 96 x 64 pixels of flat 32-pixel
    blocks A B C over D E F (BLOCK_COLOURS), with an Exif orientation tag."""
    rows = b""
    for y in reversed(range(64)):
        line = b"".join(bytes(reversed(BLOCK_COLOURS["ABCDEF"[(y // 32) * 3 + x // 32]])) for x in range(96))
        rows += line
    bmp = path + ".bmp"
    with open(bmp, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, 96, 64, 1, 24, 0, len(rows), 0, 0, 0, 0))
        f.write(rows)
    jpeg = subprocess.run(["convert", bmp, "-quality", "100", "jpg:-"], capture_output=True, check=True).stdout
    tiff = b"MM\0\x2a" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0)
    tiff += struct.pack(">I", 0)
    payload = b"Exif\0\0" + tiff
    app1 = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    with open(path, "wb") as f:
        f.write(jpeg[:2] + app1 + jpeg[2:])


def blocks_on_screen(screen, x, y, across, down):
    """The letters of the 32-pixel blocks shown from (x, y) on, row by row."""
    sw, _, raw = screen_pixels(screen)
    rows = []
    for by in range(down):
        row = ""
        for bx in range(across):
            i = ((y + by * 32 + 16) * sw + x + bx * 32 + 16) * 3
            p = tuple(raw[i:i + 3])
            row += next((k for k, c in BLOCK_COLOURS.items() if all(abs(a - b) < 24 for a, b in zip(p, c))), "?")
        rows.append(row)
    return "/".join(rows)


def big_bmp_under(screen, x, y, points):
    """Which of the picture points "X,Y" of a big_bmp picture the screen pixel
    (x, y) shows, or nothing."""
    sw, _, raw = screen_pixels(screen)
    i = (y * sw + x) * 3
    shown = tuple(raw[i:i + 3])
    return " ".join(p for p in points if banded_row(int(p.split(",")[0]), int(p.split(",")[1]) % 64) == shown)


def read_bmp_size(path):
    with open(path, "rb") as f:
        data = f.read(26)
    return struct.unpack("<ii", data[18:26])


def read_ppm(path):
    """Width, height and RGB bytes of a binary PPM as ImageMagick's import writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h * 3]


@functools.lru_cache(maxsize=8)
def screen_pixels(path):
    if path.endswith(".ppm"):
        return read_ppm(path)
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    w, h = map(int, size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return w, h, raw


def find(screen, bmp, x, y):
    """The picture must appear exactly, within a few pixels of (x, y) (the scroll box's border)."""
    pw, ph = read_bmp_size(bmp)
    want = pattern(pw, ph)
    sw, _, raw = screen_pixels(screen)

    def at(px, py):
        i = (py * sw + px) * 3
        return tuple(raw[i:i + 3])

    for border in range(0, 5):
        ox, oy = x + border, y + border
        if all(at(ox + i, oy + j) == want[j][i] for j in range(ph) for i in range(pw)):
            print(f"picture found with a border of {border} px")
            return 0
    return 1


def changed(screen, bmp, x, y):
    """How many pixels of the picture near (x, y) differ from the pattern, at the border
    where the fewest differ; the whole picture's size when it is not on the screen there."""
    pw, ph = read_bmp_size(bmp)
    want = pattern(pw, ph)
    sw, sh, raw = screen_pixels(screen)

    def at(px, py):
        i = (py * sw + px) * 3
        return tuple(raw[i:i + 3])

    fewest = pw * ph
    for border in range(0, 5):
        ox, oy = x + border, y + border
        if ox + pw > sw or oy + ph > sh:
            continue
        differ = sum(at(ox + i, oy + j) != want[j][i] for j in range(ph) for i in range(pw))
        fewest = min(fewest, differ)
    return fewest


def outline(screen, bmp, x, y, left, top, w, h, first_row=0, rows=None):
    """The picture near (x, y) must show, over its own pixels, the rectangle (left, top, w, h)
    of picture pixels outlined: black on its border pixels, white just inside, every other
    pixel the picture's. Prints what differs; exit status 0 when nothing does. A picture
    scrolled down shows its rows from first_row at y; only rows of them are compared."""
    pw, ph = read_bmp_size(bmp)
    want = pattern(pw, ph)
    for j in range(top, top + h):
        for i in range(left, left + w):
            ring = min(i - left, j - top, left + w - 1 - i, top + h - 1 - j)
            if ring == 0:
                want[j][i] = (0, 0, 0)
            elif ring == 1:
                want[j][i] = (255, 255, 255)
    sw, sh, raw = screen_pixels(screen)

    def at(px, py):
        i = (py * sw + px) * 3
        return tuple(raw[i:i + 3])

    rows = ph - first_row if rows is None else rows
    best = None
    for border in range(0, 5):
        ox, oy = x + border, y + border - first_row
        if ox + pw > sw or oy + first_row + rows > sh:
            continue
        differ = [(i, j, at(ox + i, oy + j), want[j][i]) for j in range(first_row, first_row + rows)
                  for i in range(pw) if at(ox + i, oy + j) != want[j][i]]
        if best is None or len(differ) < len(best):
            best = differ
    if best:
        print(f"{len(best)} pixels differ, first {best[:5]}")
        return 1
    return 0


def locate(screen, picture):
    """Where the picture (any file ImageMagick reads) is on the screenshot whole,
    pixel for pixel: the top-left pixel's "X Y"; None when it is nowhere."""
    sw, sh, raw = screen_pixels(screen)
    pw, ph, want = screen_pixels(picture)
    rows = [want[j * pw * 3:(j + 1) * pw * 3] for j in range(ph)]
    start = raw.find(rows[0])
    while start >= 0:
        if start % 3 == 0:
            x, y = (start // 3) % sw, (start // 3) // sw
            if x + pw <= sw and y + ph <= sh and all(
                    raw[((y + j) * sw + x) * 3:((y + j) * sw + x + pw) * 3] == rows[j] for j in range(ph)):
                return x, y
        start = raw.find(rows[0], start + 1)
    return None


def scaled_rows(picture, scale, phase_x, phase_y, width, height):
    """The width x height screen rows of a picture shown with nearest pixels at
    scale: screen pixel u shows picture pixel floor((u + phase) / scale), the phase
    (below the scale) being how far the picture's edge lies before the first screen
    pixel that shows it; None when these screen pixels do not show the whole picture."""
    pw, ph, want = screen_pixels(picture)

    def sources(n, phase, count):
        taken = [int((u + phase) / scale) for u in range(n)]
        return taken if taken[-1] == count - 1 else None

    columns, lines = sources(width, phase_x, pw), sources(height, phase_y, ph)
    if columns is None or lines is None:
        return None
    rows = []
    for r in lines:
        line = want[r * pw * 3:(r + 1) * pw * 3]
        rows.append(b"".join(line[c * 3:c * 3 + 3] for c in columns))
    return rows


def locate_scaled(screen, picture, scale):
    """Where the picture shown at scale with nearest pixels is on the screenshot,
    whole and sharp (every pixel of the picture shown, each screen pixel one of
    them, taken as the nearest from where the edge falls): "X Y W H" of the screen pixels that
    show it; None when it is nowhere."""
    sw, sh, raw = screen_pixels(screen)
    pw, ph = map(int, subprocess.run(["identify", "-format", "%w %h", picture], capture_output=True,
                                     text=True, check=True).stdout.split())
    # The picture's edge may fall anywhere within a screen pixel, so its
    # size on the screen is within a pixel of the exact one either way.
    sizes = lambda n: sorted({int(n * scale) - 1, int(n * scale), int(-(-n * scale // 1))}, reverse=True)
    phases = [k / 4 for k in range(int(4 * scale)) if k / 4 < scale]
    for width in sizes(pw):
        for height in sizes(ph):
            for phase_y in phases:
                for phase_x in phases:
                    rows = scaled_rows(picture, scale, phase_x, phase_y, width, height)
                    if rows is None:
                        continue
                    start = raw.find(rows[0])
                    while start >= 0:
                        if start % 3 == 0:
                            x, y = (start // 3) % sw, (start // 3) // sw
                            if x + width <= sw and y + height <= sh and all(
                                    raw[((y + j) * sw + x) * 3:((y + j) * sw + x + width) * 3] == rows[j]
                                    for j in range(height)):
                                return x, y, width, height
                        start = raw.find(rows[0], start + 1)
    return None


def outline_on_cells(hover, painted, colour, scale):
    """Hover is the screen with the pointer over the picture, the cells outline shown;
    painted the screen after a dab at that point, the pointer gone from the window. The
    outline (its dark line the pixels of colour "R,G,B") must lie on the border pixels of
    the screen rectangle that shows the cells painted, its dark line and the light one
    just inside each as wide as one of the window's pixels at scale (one or two screen
    pixels at 1.5). Prints what differs; exit status 0 when nothing does."""
    sw, sh, before = screen_pixels(hover)
    _, _, after = screen_pixels(painted)
    at = lambda raw, x, y: tuple(raw[(y * sw + x) * 3:(y * sw + x) * 3 + 3])
    dark = tuple(map(int, colour.split(",")))
    key = bytes(dark)
    lines = [(x, y) for y in range(sh) if key in before[y * sw * 3:(y + 1) * sw * 3]
             for x in range(sw) if at(before, x, y) == dark]
    if not lines:
        print("no outline on the screen")
        return 1
    left, top = min(x for x, _ in lines), min(y for _, y in lines)
    right, bottom = max(x for x, _ in lines) + 1, max(y for _, y in lines) + 1
    width = math.ceil(float(scale))
    light = next(at(before, left + k, top + k) for k in range(1, width + 1) if at(before, left + k, top + k) != dark)
    shown = at(before, (left + right) // 2, (top + bottom) // 2)
    if light in (dark, shown):
        print(f"the outline at {left},{top} to {right},{bottom} has no light line inside")
        return 1
    for y in range(top, bottom):
        for x in range(left, right):
            ring = min(x - left, y - top, right - 1 - x, bottom - 1 - y)
            allowed = {dark} if ring == 0 else {dark, light, shown} if ring < 2 * width else {shown}
            if at(before, x, y) not in allowed:
                print(f"the outline at {left},{top} to {right},{bottom} is no clean frame at {x},{y}")
                return 1
    # A pixel counts as painted where the dab changed it: what the outline
    # covered, or anything else that looks different now.
    cells = [(x, y) for y in range(max(top - 12, 0), min(bottom + 12, sh))
             for x in range(max(left - 12, 0), min(right + 12, sw))
             if at(after, x, y) != shown and (at(after, x, y) != at(before, x, y) or at(before, x, y) in (dark, light))]
    if not cells:
        print("the dab painted nothing near the outline")
        return 1
    box = (min(x for x, _ in cells), min(y for _, y in cells), max(x for x, _ in cells) + 1, max(y for _, y in cells) + 1)
    if box != (left, top, right, bottom) or len(cells) != (right - left) * (bottom - top):
        print(f"the outline spans {left},{top} to {right},{bottom}; the cells painted {box[0]},{box[1]} to "
              f"{box[2]},{box[3]} ({len(cells)} pixels)")
        return 1
    return 0


def has_pixel(raw, want):
    i = raw.find(want)
    while i >= 0 and i % 3:
        i = raw.find(want, i + 1)
    return i >= 0


def colour_box(raw, width, colour):
    """The bounding box (left, top, right, bottom) of the pixels of colour; None for none."""
    rows = [y for y in range(len(raw) // (width * 3)) if has_pixel(raw[y * width * 3:(y + 1) * width * 3], colour)]
    if not rows:
        return None
    xs = [x for y in (rows[0], rows[-1]) for x in range(width) if raw[(y * width + x) * 3:(y * width + x) * 3 + 3] == colour]
    return min(xs), rows[0], max(xs), rows[-1]


def settled(out, window, want=(), shun=(), top=0, once=False, box=None, tries=200):
    """Takes screenshots of X window window into out, a PPM file, until the screen shows
    from row top down a pixel of each colour of want and none of shun (and, with box a
    colour and a bounding box, that colour's pixels within exactly that box), in two
    screenshots in a row that are equal (in one when once). The screen is then drawn to the end of
    what the program was told, however slow it was to start. Returns the screen's bytes;
    None when it never settles so."""
    last = None
    for _ in range(tries):
        subprocess.run(["import", "-window", window, "-depth", "8", out], check=True)
        width, _, raw = read_ppm(out)
        below = raw[top * width * 3:]
        shows = all(has_pixel(below, w) for w in want) and not any(has_pixel(below, w) for w in shun) and \
            (box is None or colour_box(raw, width, box[0]) == box[1])
        if shows and (once or raw == last):
            screen_pixels.cache_clear()
            return raw
        last = raw if shows else None
    return None


def outline_steps(window, cx, cy, scale, key, steps, prefix):
    """Drives quilto's window (X id window, its client area at cx, cy on the screen, at
    screen scale scale): at each zoom step of steps ("1/1 2/3 ..."), reached one press
    of key at a time, the cells outline under a point of the view must lie on the cells
    a dab there paints (outline_on_cells). The keys are pressed, and the dab taken back
    with Ctrl+Z, with the pointer off the window, where no tooltip or outline shows. The
    point lies 80 window pixels right of and below the view's top left corner (where the
    picture is at every step), below the note of the zoom step that shows over the
    corner for a while after each key. The window handles the keys before the pointer's
    move, and each screenshot (prefix-hover-N-D.ppm, prefix-dab-N-D.ppm) is taken once
    two in a row are equal and show what they must. Prints what fails; exit status 0
    when nothing does."""
    light, dark, black = bytes((200, 220, 240)), bytes((160, 0, 0)), bytes((0, 0, 0))
    top = math.ceil(27 * float(scale))  # the rows below the tool bar, whose glyphs hold black
    xdotool = lambda *args: subprocess.run(["xdotool", *map(str, args)], check=True)
    shot = f"{prefix}-shot.ppm"
    raw = settled(shot, window, want=[light], shun=[dark], top=top)
    if raw is None:
        print("no picture shows")
        return 1
    width = read_ppm(shot)[0]
    start = raw.find(light)
    while start % 3:
        start = raw.find(light, start + 1)
    ox, oy = start // 3 % width, start // 3 // width
    for n, step in enumerate(steps.split()):
        num, den = step.split("/")
        if n > 0:
            xdotool("key", key)
        qx = cx + ox + round(80 * float(scale))
        qy = cy + oy + round(80 * float(scale))
        hover, dab = f"{prefix}-hover-{num}-{den}.ppm", f"{prefix}-dab-{num}-{den}.ppm"
        # The press is a screen pixel left of the point, within the same cells (the
        # point moves right until it is): under X11 the first move after a press is
        # at times lost, and the stroke then paints the press's cells. The dab and
        # the outline at the point show before the button goes up: Qt drops a move
        # that has a later one queued behind it, across a release.
        outline = None
        for _ in range(3):
            xdotool("mousemove", qx - 1, qy)
            pressed = settled(shot, window, want=[dark], shun=[black], top=top)
            xdotool("mousemove", qx, qy)
            if pressed is None or settled(hover, window, want=[dark], shun=[black], top=top) is None:
                print(f"at {step} no outline shows ({hover})")
                return 1
            outline = colour_box(read_ppm(hover)[2], width, dark)
            if colour_box(pressed, width, dark) == outline:
                break
            qx += 1
        xdotool("mousemove", qx - 1, qy, "mousedown", 1, "sleep", 0.02, "mousemove", qx, qy)
        if settled(shot, window, want=[black], top=top, once=True, box=(dark, outline)) is None:
            print(f"at {step} the stroke painted nothing where the outline was")
            return 1
        xdotool("mouseup", 1, "mousemove", 0, 0)
        if settled(dab, window, want=[black], shun=[dark], top=top) is None:
            print(f"at {step} the outline did not go ({dab})")
            return 1
        if outline_on_cells(hover, dab, "160,0,0", scale):
            print(f"at {step} the outline does not lie on the cells painted ({hover}, {dab})")
            return 1
        xdotool("key", "ctrl+z")
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "outline-steps":
        sys.exit(outline_steps(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), *sys.argv[5:9]))
    if sys.argv[1] == "bmp":
        write_bmp(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "sideways":
        write_sideways_jpeg(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "blocks":
        print(blocks_on_screen(sys.argv[2], *map(int, sys.argv[3:7])))
    elif sys.argv[1] == "under":
        print(big_bmp_under(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:]))
    elif sys.argv[1] == "find":
        sys.exit(find(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
    elif sys.argv[1] == "noisebmp":
        write_noise_bmp(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "bigbmp":
        write_big_bmp(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "outline-on-cells":
        sys.exit(outline_on_cells(*sys.argv[2:6]))
    elif sys.argv[1] == "painted":
        cells = [tuple(map(int, c.split(","))) for c in sys.argv[6:]]
        print(painted_cells(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), cells, int(sys.argv[5])))
    elif sys.argv[1] == "outline":
        sys.exit(outline(sys.argv[2], sys.argv[3], *map(int, sys.argv[4:])))
    elif sys.argv[1] == "locate":
        found = locate(sys.argv[2], sys.argv[3])
        if found is None:
            sys.exit(1)
        print(*found)
    elif sys.argv[1] == "locate-scaled":
        found = locate_scaled(sys.argv[2], sys.argv[3], float(sys.argv[4]))
        if found is None:
            sys.exit(1)
        print(*found)
    elif sys.argv[1] == "changed":
        print(changed(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
