#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Summarises the real-scan benchmark by equivariance: on each scan turned by t, the angle
found less the one found on the scan as it is (d0) should be t; the error is
|d_t - d0 - t|, a refusal (no skew found, blank) counts as an error of |t|, and a refused d0
counts as 0. One table per kind of corners (white, the paper's own tone), a row per tool;
then the same by kind of page; the refusals by page; the pages at t = 0 where unslant and
Leptonica differ by more than 0.1 degrees; the detection time of each unslant.

Inputs: lines of skew-detect-bench ("NAME PAGE/CORNERS/KIND truth T found A ... decided D
... W ms C cpu ms") and of the Leptonica runs ("NAME ANGLE refused|found").

    realscans.py LEPTONICA_OUTPUT LABEL=DETECT_OUTPUT [LABEL=DETECT_OUTPUT ...]
"""
import math
import sys
from collections import defaultdict

WITHIN = 0.1
# Kinds of page that always hold lines to align to.
LINED = ("text", "table", "form", "music")


def read_detect(path):
    """Per case: (page, corners, kind, t, angle or None when refused, reason, wall, cpu)."""
    cases = {}
    with open(path) as lines:
        for line in lines:
            f = line.split()
            if len(f) < 16 or f[2] != "truth":
                continue
            page, corners, kind = f[1].split("/")
            decided = f[11]
            refused = decided.startswith("none")
            cases[f[0]] = (page, corners, kind, float(f[3]), None if refused else float(f[5]),
                           decided[5:] if refused else decided, float(f[14]), float(f[16]))
    return cases


def read_leptonica(path, layout):
    """Leptonica's answers for the cases of layout (a read_detect result)."""
    cases = {}
    with open(path) as lines:
        for line in lines:
            name, angle, verdict = line.split()
            page, corners, kind, t = layout[name][:4]
            refused = verdict == "refused"
            cases[name] = (page, corners, kind, t, None if refused else float(angle),
                           "refused" if refused else "found", 0.0, 0.0)
    return cases


def scored(cases):
    """Per case turned by t != 0: (page, corners, kind, t, error, refused, wrong way)."""
    d0 = {(c[0], c[1]): (c[4] or 0.0) for c in cases.values() if c[3] == 0.0}
    rows = []
    for page, corners, kind, t, angle, *_ in cases.values():
        if t == 0.0:
            continue
        if angle is None:
            rows.append((page, corners, kind, t, abs(t), True, False))
            continue
        error = abs(angle - d0[(page, corners)] - t)
        rows.append((page, corners, kind, t, error, False, error > abs(t)))
    return rows


def stats(rows):
    errors = sorted(r[4] for r in rows)
    if not errors:
        return "| - | - | - | - | - |"
    p95 = errors[min(len(errors) - 1, math.ceil(0.95 * len(errors)) - 1)]
    within = sum(e <= WITHIN for e in errors) / len(errors)
    wrong = sum(r[6] for r in rows)
    return (f"| {sum(errors) / len(errors):.3f}° | {p95:.3f}° | {max(errors):.2f}° | "
            f"{100 * within:.1f} % | {wrong} |")


def refusals(cases, corners):
    """Refused images (t = 0 included) by reason, and how many of them on lined pages."""
    reasons = defaultdict(int)
    lined = 0
    total = 0
    for page, c, kind, t, angle, reason, *_ in cases.values():
        if c != corners:
            continue
        total += 1
        if angle is None:
            reasons[reason] += 1
            lined += kind.split("+")[0] in LINED
    count = sum(reasons.values())
    by = ", ".join(f"{r} {n}" for r, n in sorted(reasons.items())) or "none"
    return f"{count}/{total} ({100 * count / total:.1f} %): {by}; on lined pages {lined}"


def main():
    detects = {}
    for arg in sys.argv[2:]:
        label, path = arg.split("=", 1)
        detects[label] = read_detect(path)
    layout = next(iter(detects.values()))
    tools = dict(detects)
    tools["Leptonica"] = read_leptonica(sys.argv[1], layout)
    scores = {tool: scored(cases) for tool, cases in tools.items()}
    corner_kinds = sorted({c[1] for c in layout.values()}, reverse=True)

    for corners in corner_kinds:
        print(f"\n### {corners} corners\n")
        print("| tool | cases | mean | p95 | max | within 0.1° | wrong way | refused images |")
        print("|---|---|---|---|---|---|---|---|")
        for tool, rows in scores.items():
            mine = [r for r in rows if r[1] == corners]
            print(f"| {tool} | {len(mine)} {stats(mine)} {refusals(tools[tool], corners)} |")

    kinds = sorted({c[2] for c in layout.values()})
    print("\n### by kind of page: within 0.1° / refused images, white corners | paper corners\n")
    print("| kind | pages | " + " | ".join(tools) + " |")
    print("|---|---|" + "---|" * len(tools))
    for kind in kinds:
        pages = len({c[0] for c in layout.values() if c[2] == kind})
        cells = []
        for tool, rows in scores.items():
            parts = []
            for corners in corner_kinds:
                mine = [r for r in rows if r[1] == corners and r[2] == kind]
                within = sum(r[4] <= WITHIN for r in mine)
                refused = sum(c[4] is None for c in tools[tool].values()
                              if c[1] == corners and c[2] == kind)
                parts.append(f"{within}/{len(mine)}, {refused}")
            cells.append(" \\| ".join(parts))
        print(f"| {kind} | {pages} | " + " | ".join(cells) + " |")

    print("\n### refused images by page (white, paper corners), and the worst equivariance error\n")
    for tool, cases in tools.items():
        per_page = defaultdict(lambda: [0, 0, set()])
        for page, corners, kind, t, angle, reason, *_ in cases.values():
            if angle is None:
                per_page[page][0 if corners == "white" else 1] += 1
                per_page[page][2].add(reason)
        worst = defaultdict(float)
        for r in scores[tool]:
            worst[r[0]] = max(worst[r[0]], r[4])
        listed = sorted(set(per_page) | {p for p, e in worst.items() if e > WITHIN})
        print(f"{tool}: " + "; ".join(
            f"{p} {per_page[p][0]}+{per_page[p][1]}"
            + (f" ({', '.join(sorted(per_page[p][2]))})" if per_page[p][2] else "")
            + f" worst {worst[p]:.2f}" for p in listed))

    lept = tools["Leptonica"]
    for tool, cases in detects.items():
        apart = []
        for name, c in cases.items():
            if c[3] == 0.0 and c[1] == "white":
                mine, theirs = c[4], lept[name][4]
                if mine is None or theirs is None or abs(mine - theirs) > WITHIN:
                    show = lambda a: "refused" if a is None else f"{a:.3f}"
                    apart.append(f"{c[0]} {show(mine)} vs {show(theirs)}")
        print(f"\n{tool} against Leptonica at t = 0, apart by more than 0.1°: "
              + ("; ".join(apart) or "none"))

    print("\n### detection time (ms an image, the detector alone, decoding excluded)\n")
    print("| unslant | images | wall mean | CPU mean | wall total s | CPU total s |")
    print("|---|---|---|---|---|---|")
    for tool, cases in detects.items():
        wall = [c[6] for c in cases.values()]
        cpu = [c[7] for c in cases.values()]
        print(f"| {tool} | {len(wall)} | {sum(wall) / len(wall):.1f} | {sum(cpu) / len(cpu):.1f} | "
              f"{sum(wall) / 1000:.1f} | {sum(cpu) / 1000:.1f} |")


if __name__ == "__main__":
    main()
