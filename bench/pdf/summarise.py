#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tables of the PDF benchmark from pdf-straighten-bench's outputs.

  summarise.py speed FILES OUT KIND-PAGES...   a row per file: medians over its runs
  summarise.py dpi FILES OUT KIND-PAGES...     a row per kind and rendering resolution
  summarise.py preview FILES OUT KIND...       a row per kind and view of the preview

OUT holds NAME.RUN.txt (speed), NAME@DPI.RUN.txt (dpi) or preview-KIND-VIEW.RUN.txt (preview:
measure.py's "wall cpu peak_kb"); FILES the truth NAME.txt.
"""
import statistics
import sys
from pathlib import Path


def runs(out, stem):
    figures, angles = [], None
    for path in sorted(out.glob(stem + ".*.txt")):
        lines = path.read_text().split("\n")
        words = lines[0].split()
        figures.append({words[i]: float(words[i + 1]) for i in range(0, len(words), 2)})
        angles = [line.split()[2] for line in lines[1:] if line.startswith("page ")]
    return figures, angles


def errors(files, name, angles):
    truth = [float(line) for line in (files / (name + ".txt")).read_text().split()]
    found = [abs(float(a) - t) for a, t in zip(angles, truth) if a != "none"]
    return found, len(truth) - len(found)


def row(files, out, name, stem):
    figures, angles = runs(out, stem)
    median = lambda key: statistics.median(f[key] for f in figures)
    pages = median("pages")
    found, missed = errors(files, name, angles)
    return (pages, median("wall") / pages, median("cpu") / pages, median("peak-mb"),
            (median("out-bytes") - median("in-bytes")) / pages, median("in-bytes") / pages,
            statistics.mean(found) if found else float("nan"), max(found, default=float("nan")), missed)


def speed(files, out, names):
    print("| kind | pages | wall s/page | CPU s/page | peak MB | input KB/page | output − input, bytes/page | max error ° |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name in names:
        kind = name.rsplit("-", 1)[0]
        pages, wall, cpu, peak, grown, size, _, worst, missed = row(files, out, name, name)
        print(f"| {kind} | {pages:.0f} | {wall:.4f} | {cpu:.4f} | {peak:.0f} | {size / 1024:.0f} | {grown:.0f} | "
              f"{worst:.3f}{f' ({missed:.0f} not found)' if missed else ''} |")


def preview(files, out, kinds):
    views = {"after": "after (detected, turned)", "before": "before (-r 0)"}
    print("| page | view | wall s | CPU s | peak MB |")
    print("|---|---|---|---|---|")
    for kind in kinds:
        for view, title in views.items():
            figures = [[float(word) for word in path.read_text().split()]
                       for path in sorted(out.glob(f"preview-{kind}-{view}.*.txt"))]
            wall, cpu, peak = (statistics.median(f[i] for f in figures) for i in range(3))
            print(f"| {kind} | {title} | {wall:.3f} | {cpu:.3f} | {peak / 1024:.0f} |")


def dpi(files, out, names):
    print("| kind | dpi | wall s/page | CPU s/page | peak MB | mean error ° | max error ° |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name in names:
        kind = name.rsplit("-", 1)[0]
        for resolution in sorted({int(p.name.split("@")[1].split(".")[0]) for p in out.glob(name + "@*.txt")}):
            _, wall, cpu, peak, _, _, mean, worst, missed = row(files, out, name, f"{name}@{resolution}")
            print(f"| {kind} | {resolution} | {wall:.4f} | {cpu:.4f} | {peak:.0f} | {mean:.3f} | "
                  f"{worst:.3f}{f' ({missed:.0f} not found)' if missed else ''} |")


if __name__ == "__main__":
    table, files, out = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    {"speed": speed, "dpi": dpi, "preview": preview}[table](files, out, sys.argv[4:])
