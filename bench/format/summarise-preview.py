#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Per-format table of run-preview-bench.sh.

Rows of preview-results.tsv: format page kind run wall cpu peak_kb, kind one of after (the
preview detected and turned), before (-r 0) and run (the page straightened whole). Each page's
time is the median of its runs; a format's the median over its pages, and the slowest page's.

    summarise-preview.py RESULTS PIXELS
"""
import statistics
import sys
from collections import defaultdict

FORMATS = [("png", "PNG"), ("jpeg", "JPEG"), ("lzw", "LZW TIFF"), ("g4", "G4 TIFF 1-bit"),
           ("webp", "WebP")]
KINDS = ["after", "before", "run"]


def main(results, pixels):
    runs = defaultdict(list)  # (format, page, kind) -> [(wall, cpu)]
    with open(results) as f:
        for line in f:
            fmt, page, kind, _, wall, cpu, _ = line.split()
            runs[(fmt, page, kind)].append((float(wall), float(cpu)))

    def page_medians(fmt, kind, index):
        return [statistics.median(r[index] for r in times)
                for (f, _, k), times in runs.items() if f == fmt and k == kind]

    print(f"Per page, medians over the pages of each format; previews {pixels} pixels on their "
          "longest side")
    print("| format | pages | after wall | after CPU | after slowest | before (-r 0) wall | "
          "before CPU | before slowest | run wall | run CPU |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for fmt, title in FORMATS:
        walls = {kind: page_medians(fmt, kind, 0) for kind in KINDS}
        cpus = {kind: page_medians(fmt, kind, 1) for kind in KINDS}
        if not walls["after"]:
            continue
        cells = [title, str(len(walls["after"]))]
        for kind in KINDS:
            cells += [f"{statistics.median(walls[kind]):.3f} s",
                      f"{statistics.median(cpus[kind]):.3f} s"]
            if kind != "run":
                cells.append(f"{max(walls[kind]):.3f} s")
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
