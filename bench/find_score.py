#!/usr/bin/env python3
"""Scores quilto-cli find on screenshots that quilto_find_pictures renders.

Usage: bench/find_score.py [--build DIR] [--count N] [--seed S] [--keep DIR]
                           [--jobs J] [--runs R] [--no-time] [--misses]
                           [--stand-in] [--reference program|command]

Renders COUNT pictures (1920 x 1080, default 40) with their truth, runs
`quilto-cli find PIC --find KIND...` once on each with every kind, and
prints per kind:
  - recall: a planted item counts when every pixel its glyphs changed lies
    inside the union of the boxes printed for its kind (the grown boxes;
    every cell they touch is covered, at any cell size). For `text` the
    items are every word drawn.
    A miss is "found too small" when a box of its kind overlaps it, else
    "not found".
  - false finds, kinds other than text: printed boxes that, shrunk back by
    the 2 pixels they were grown by, overlap no planted item of any kind;
    given in all, per 20 pictures, and by the decoy they lay on.
Then the time per picture of `quilto-cli find PIC` (the default kinds)
against Tesseract's own page reading of the same picture, both run side by
side, each picture RUNS times (default 1) in random order, the fastest run
of each side kept: the ratio of the sums. The reference is
quilto_tesseract_page (Tesseract's API, automatic page segmentation, as the
tesseract command reads a page: `--reference program`) or the tesseract
command itself (`tesseract PIC - -l eng+chi_sim`: `--reference command`).
Both sides read with one thread (OMP_THREAD_LIMIT=1) unless the environment
sets OMP_THREAD_LIMIT: libtesseract's OpenMP threads spin while they wait,
and on a machine shared with other work the spinning, not the reading,
decides the time. The recall's runs always read with one thread.

--stand-in scores Tesseract's own word boxes (its tsv output) sorted into
kinds by simple rules here instead of quilto-cli, and times that tsv run as
"ours": a check of the benchmark itself (the same reading on both sides
should come out near 1.0), not a figure of the program's.
--misses lists every item missed (picture, kind, text, pixels outside,
whether a box of its kind touched it, and the words of kind text read over
it), every false find and what it lay on.
Exit 0 when every command ran, 1 when one failed.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

KINDS = ["email", "phone", "card", "iban", "url", "text"]
DEFAULT_KINDS = KINDS[:-1]
GROWN = 2
TARGET_RECALL = 0.99
TARGET_FALSE_PER_20 = 1.0
TARGET_TIME = 1.2


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-release", help="build folder (default build-release)")
    parser.add_argument("--count", type=int, default=40, help="pictures (default 40)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="render into this folder and keep the pictures")
    parser.add_argument("--jobs", type=int, default=1, help="pictures read at once for the recall (default 1)")
    parser.add_argument("--runs", type=int, default=1, help="timed runs of each side per picture (default 1)")
    parser.add_argument("--no-time", action="store_true", help="recall and false finds only")
    parser.add_argument("--misses", action="store_true", help="list the misses and false finds")
    parser.add_argument("--stand-in", action="store_true", help="score Tesseract's word boxes instead")
    parser.add_argument("--reference", choices=["program", "command"], default="program")
    return parser.parse_args()


def run(command, environment=None):
    """Runs command; returns its standard output, exits on failure."""
    done = subprocess.run(command, capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        sys.exit(f"find_score.py: {' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def parse_find_lines(output):
    """quilto-cli find's lines, KIND<TAB>X,Y,W,H[<TAB>TEXT], as (kind, (x, y, w, h), text)."""
    found = []
    for line in output.splitlines():
        fields = line.split("\t")
        if len(fields) < 2:
            continue
        x, y, w, h = (int(v) for v in fields[1].split(","))
        found.append((fields[0], (x, y, w, h), fields[2] if len(fields) > 2 else ""))
    return found


# ---- the stand-in finder: Tesseract's words sorted into kinds here --------

EMAIL = re.compile(r"[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}")
URL = re.compile(r"(?:https?://|www\.)[^\s<>()（）]+")
PHONE = re.compile(r"\+?\(?\d[\d ()-]*\d")
DATE = re.compile(r"^\d{4}-\d{1,2}-\d{1,2}$|^\d{1,2}/\d{1,2}/\d{2,4}$")


def luhn(digits):
    total = 0
    for i, c in enumerate(reversed(digits)):
        d = int(c) * (2 if i % 2 else 1)
        total += d - 9 if d > 9 else d
    return total % 10 == 0


def mod97(iban):
    moved = iban[4:] + iban[:4]
    return int("".join(str(int(c, 36)) for c in moved)) % 97 == 1


def stand_in_spans(text):
    """(kind, start, end) of what the stand-in's rules find in one line's text."""
    spans = [("email", m.start(), m.end()) for m in EMAIL.finditer(text)]
    for m in URL.finditer(text):
        spans.append(("url", m.start(), m.start() + len(m.group().rstrip(".,;:!?>'\"，。；"))))
    for m in re.finditer(r"[A-Z]{2}\d{2}(?: ?[A-Z0-9]){11,30}", text):
        for end in range(m.end(), m.start() + 14, -1):
            compact = text[m.start():end].replace(" ", "")
            if text[end - 1] != " " and 15 <= len(compact) <= 34 and mod97(compact):
                spans.append(("iban", m.start(), end))
                break
    for m in PHONE.finditer(text):
        digits = re.sub(r"\D", "", m.group())
        if 13 <= len(digits) <= 19 and luhn(digits):
            spans.append(("card", m.start(), m.end()))
        if 7 <= len(digits) <= 15 and not DATE.match(m.group().strip()):
            spans.append(("phone", m.start(), m.end()))
    return spans


def stand_in_find(picture, width, height):
    rows = run(["tesseract", picture, "-", "-l", "eng+chi_sim", "tsv"], ONE_THREAD).splitlines()[1:]
    lines = {}
    for row in rows:
        f = row.split("\t")
        if len(f) == 12 and f[0] == "5" and f[11].strip():
            lines.setdefault((f[2], f[3], f[4]), []).append((f[11], tuple(int(v) for v in f[6:10])))
    found = []
    for words in lines.values():
        text, starts = "", []
        for word, _ in words:
            starts.append(len(text))
            text += word + " "
        for word, box in words:
            found.append(("text", grow(box, width, height), word))
        for kind, start, end in stand_in_spans(text):
            spanned = [box for (word, box), s in zip(words, starts) if s < end and s + len(word) > start]
            found.append((kind, grow(union(spanned), width, height), text[start:end]))
    return found


def union(boxes):
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes)
    return (left, top, right - left, bottom - top)


def grow(box, width, height):
    left, top = max(0, box[0] - GROWN), max(0, box[1] - GROWN)
    right, bottom = min(width, box[0] + box[2] + GROWN), min(height, box[1] + box[3] + GROWN)
    return (left, top, right - left, bottom - top)


# ---- scoring ---------------------------------------------------------------


def row_index(boxes):
    """For each row, the [x0, x1) spans of the boxes that cross it."""
    rows = {}
    for x, y, w, h in boxes:
        for row in range(y, y + h):
            rows.setdefault(row, []).append((x, x + w))
    return rows


def uncovered(runs, rows):
    """How many of the pixels of runs (flat y, x, length) lie outside every span of rows."""
    outside = 0
    for i in range(0, len(runs), 3):
        y, x, length = runs[i:i + 3]
        at, end = x, x + length
        for x0, x1 in sorted(rows.get(y, [])):
            if x0 <= at < x1:
                at = x1
            if at >= end:
                break
        outside += max(0, end - at)
    return outside


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def shrunk(box):
    return (box[0] + GROWN, box[1] + GROWN, box[2] - 2 * GROWN, box[3] - 2 * GROWN)


def score_picture(truth, found):
    """Per kind (planted, recalled, misses) and the false finds of one picture."""
    result = {kind: [0, 0, []] for kind in KINDS}
    by_kind = {kind: row_index([box for k, box, _ in found if k == kind]) for kind in KINDS}
    marks = [(item["kind"], item) for item in truth["items"]] + [("text", word) for word in truth["words"]]
    for kind, mark in marks:
        outside = uncovered(mark["runs"], by_kind[kind])
        result[kind][0] += 1
        if outside == 0:
            result[kind][1] += 1
        else:
            drawn = sum(mark["runs"][2::3])
            touched = any(overlaps(box, mark["box"]) for k, box, _ in found if k == kind)
            read = " ".join(t for k, box, t in sorted(found, key=lambda f: (f[1][1] // 8, f[1][0]))
                            if k == "text" and overlaps(shrunk(box), mark["box"]))
            result[kind][2].append((mark["text"], outside, drawn, touched, read))
    false_finds = []
    for kind, box, text in found:
        if kind != "text" and not any(overlaps(shrunk(box), item["box"]) for item in truth["items"]):
            under = [d["kind"] + " " + d["text"] for d in truth["decoys"] if overlaps(shrunk(box), d["box"])]
            false_finds.append((kind, box, text, under))
    return result, false_finds


# The recall runs --jobs pictures at once: each reader keeps to one thread
# (libtesseract's OpenMP threads spin while they wait, and a machine with
# more threads than processors spends its time spinning). What is read does
# not depend on the threads.
ONE_THREAD = dict(os.environ, OMP_THREAD_LIMIT="1")


def find_all(picture, args, cli):
    if args.stand_in:
        return stand_in_find(picture, 1920, 1080)
    command = [cli, "find", picture] + [a for kind in KINDS for a in ("--find", kind)]
    return parse_find_lines(run(command + (["--text"] if args.misses else []), ONE_THREAD))


def recall(pictures, args, cli):
    """Per kind [planted, recalled, not found, found too small], and the false finds."""
    totals = {kind: [0, 0, 0, 0] for kind in KINDS}
    all_false = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        founds = list(pool.map(lambda p: find_all(p + ".png", args, cli), pictures))
    for picture, found in zip(pictures, founds):
        with open(picture + ".json", encoding="utf-8") as f:
            truth = json.load(f)
        result, false_finds = score_picture(truth, found)
        name = os.path.basename(picture)
        for kind in KINDS:
            totals[kind][0] += result[kind][0]
            totals[kind][1] += result[kind][1]
            totals[kind][2] += sum(1 for miss in result[kind][2] if not miss[3])
            totals[kind][3] += sum(1 for miss in result[kind][2] if miss[3])
            if args.misses and kind != "text":
                for text, outside, drawn, touched, read in result[kind][2]:
                    how = "found too small" if touched else "not found"
                    print(f"miss  {name} {truth['layout']}/{truth['theme']} {kind:<5} {text!r}: "
                          f"{outside} of {drawn} px outside, {how}; read {read!r}")
        all_false += [(name,) + f for f in false_finds]
    if args.misses:
        for name, kind, box, text, under in all_false:
            print(f"false {name} {kind:<5} {box} {text!r} over {', '.join(under) or 'no decoy'}")
    return totals, all_false


TIMED = dict(os.environ, OMP_THREAD_LIMIT=os.environ.get("OMP_THREAD_LIMIT", "1"))


def timed(command):
    start = time.perf_counter()
    run(command, TIMED)
    return time.perf_counter() - start


def timing(pictures, args, cli, reference):
    """The sums over the pictures of the fastest run of each side."""
    ours_total = theirs_total = 0.0
    order = random.Random(args.seed)
    for picture in pictures:
        png = picture + ".png"
        ours, theirs = [], []
        for _ in range(args.runs):
            ours_command = ["tesseract", png, "-", "-l", "eng+chi_sim", "tsv"] if args.stand_in else [cli, "find", png]
            sides = [("ours", ours_command), ("theirs", reference + [png])]
            if args.reference == "command":
                sides[1] = ("theirs", ["tesseract", png, "-", "-l", "eng+chi_sim"])
            order.shuffle(sides)
            for side, command in sides:
                (ours if side == "ours" else theirs).append(timed(command))
        ours_total += min(ours)
        theirs_total += min(theirs)
    return ours_total, theirs_total


def report(args, totals, false_finds, times):
    finder = "Tesseract's word boxes sorted by find_score.py (stand-in)" if args.stand_in else "quilto-cli find"
    print(f"{finder}, {args.count} pictures, seed {args.seed}, {os.cpu_count()} processors")
    print(f"{'kind':<6} {'items':>6} {'found':>6} {'recall':>8} {'not found':>10} {'too small':>10}  target")
    for kind in KINDS:
        planted, found, missing, small = totals[kind]
        share = found / planted if planted else 1.0
        verdict = f">= {TARGET_RECALL:.0%}" + ("" if share >= TARGET_RECALL else "  MISSED")
        print(f"{kind:<6} {planted:>6} {found:>6} {share:>8.2%} {missing:>10} {small:>10}  {verdict}")
    per_20 = len(false_finds) * 20 / args.count if args.count else 0.0
    verdict = f"<= {TARGET_FALSE_PER_20:g}" + ("" if per_20 <= TARGET_FALSE_PER_20 else "  MISSED")
    print(f"false finds: {len(false_finds)}, {per_20:.2f} per 20 pictures  {verdict}")
    causes = {}
    for _, kind, _, _, under in false_finds:
        key = f"{kind} over " + ("+".join(sorted({u.split(' ')[0] for u in under})) or "other text")
        causes[key] = causes.get(key, 0) + 1
    for key, count in sorted(causes.items(), key=lambda item: -item[1]):
        print(f"  {count:>4}  {key}")
    if times:
        ours, theirs = times
        ratio = ours / theirs
        verdict = f"<= {TARGET_TIME:g}" + ("" if ratio <= TARGET_TIME else "  MISSED")
        reference = "tesseract command" if args.reference == "command" else "quilto_tesseract_page"
        print(f"time per picture, {TIMED['OMP_THREAD_LIMIT']} reading thread(s): {ours / args.count:.2f} s "
              f"against {reference} {theirs / args.count:.2f} s, ratio {ratio:.2f}  {verdict}")


def main():
    args = parse_arguments()
    build = os.path.abspath(args.build)
    cli = os.path.join(build, "cli", "quilto-cli")
    reference = [os.path.join(build, "bench", "quilto_tesseract_page")]
    folder = args.keep or tempfile.mkdtemp(prefix="find_score.")
    environment = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    subprocess.run([os.path.join(build, "bench", "quilto_find_pictures"), "--out", folder, "--seed",
                    str(args.seed), "--count", str(args.count)], check=True, env=environment)
    pictures = [os.path.join(folder, f"find_{i:03d}") for i in range(args.count)]
    totals, false_finds = recall(pictures, args, cli)
    times = None if args.no_time else timing(pictures, args, cli, reference)
    report(args, totals, false_finds, times)
    if not args.keep:
        for picture in pictures:
            os.remove(picture + ".png")
            os.remove(picture + ".json")
        os.rmdir(folder)


if __name__ == "__main__":
    main()
