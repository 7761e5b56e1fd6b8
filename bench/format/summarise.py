#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Per-format table of run-format-bench.sh.

Rows of results.tsv: format page truth decoded_bytes tool run wall cpu peak_kb angle bands;
of baseline.txt: format bands tool peak_kb, the tool's runs on a 16 × 16 page of that format
and bands. Each page's time is the median of its runs; a format's ratio is the median over its
pages of the page's ratio to `vips copy` of that page. Peak memory is resident, less the same
command's on the small page (the median of its runs), as a multiple of the decoded image (1-bit
at one bit a pixel), worst page; for unslant and for the copy.
"""
import statistics
import sys
from collections import defaultdict

FORMATS = [("png", "PNG"), ("jpeg", "JPEG"), ("lzw", "LZW TIFF"), ("g4", "G4 TIFF 1-bit"),
           ("webp", "WebP")]


def main(results, baseline_file):
    small = defaultdict(list)  # (format, bands, tool) -> [kb]
    with open(baseline_file) as f:
        for line in f:
            fmt, bands, tool, kb = line.split()
            small[(fmt, bands, tool)].append(float(kb))
    runs = defaultdict(list)  # (format, page, tool) -> [(wall, cpu, kb, angle)]
    pages = {}  # (format, page) -> (truth, decoded bytes, bands)
    with open(results) as f:
        for line in f:
            fmt, page, truth, decoded, tool, _, wall, cpu, kb, angle, bands = line.split()
            pages[(fmt, page)] = (float(truth), float(decoded), bands)
            runs[(fmt, page, tool)].append((float(wall), float(cpu), float(kb), float(angle)))

    def median(key, index):
        return statistics.median(r[index] for r in runs[key])

    def peak_times_image(key, bands, decoded):
        """The worst run's peak above the same tool's on the small page, × the decoded image."""
        fmt, _, tool = key
        idle = statistics.median(small[(fmt, bands, tool)])
        return (max(r[2] for r in runs[key]) - idle) * 1024 / decoded

    print("Per page, medians over the pages of each format; ratios to `vips copy` of the same "
          "page to the same format and compression")
    print("| format | pages | unslant wall | × copy wall | unslant CPU | × copy CPU | "
          "Leptonica wall | unslant ÷ Leptonica wall | peak × image | copy peak × image | "
          "mean error | max error |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for fmt, title in FORMATS:
        names = [p for (f, p) in pages if f == fmt and (f, p, "unslant") in runs]
        if not names:
            continue
        wall_ratio, cpu_ratio, lept_ratio, errors, memory, copy_memory = [], [], [], [], [], []
        walls, cpus, lept_walls = [], [], []
        for page in names:
            truth, decoded, bands = pages[(fmt, page)]
            ours, copy, lept = (fmt, page, "unslant"), (fmt, page, "copy"), (fmt, page, "leptonica")
            walls.append(median(ours, 0))
            cpus.append(median(ours, 1))
            wall_ratio.append(median(ours, 0) / max(median(copy, 0), 0.005))
            cpu_ratio.append(median(ours, 1) / max(median(copy, 1), 0.005))
            if lept in runs:
                lept_walls.append(median(lept, 0))
                lept_ratio.append(median(ours, 0) / max(median(lept, 0), 0.005))
            errors.append(abs(runs[ours][0][3] - truth))
            memory.append(peak_times_image(ours, bands, decoded))
            copy_memory.append(peak_times_image(copy, bands, decoded))
        lept_cells = (f"{statistics.median(lept_walls):.3f} s | {statistics.median(lept_ratio):.2f}"
                      if lept_walls else " | ")
        print(f"| {title} | {len(names)} | {statistics.median(walls):.3f} s | "
              f"{statistics.median(wall_ratio):.2f} | {statistics.median(cpus):.3f} s | "
              f"{statistics.median(cpu_ratio):.2f} | {lept_cells} | {max(memory):.2f} | "
              f"{max(copy_memory):.2f} | {statistics.mean(errors):.4f}° | {max(errors):.4f}° |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
