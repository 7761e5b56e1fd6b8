#!/usr/bin/env python3
"""Summarises the skew benchmark's results.tsv: one table row per tool.

Rows of results.tsv: page truth kind WxHxBANDS tool seconds peak_kb angle.
Rows of baseline.txt: tool kb, each program's resident memory when it does no work.
"""
import math
import sys
from collections import defaultdict

TOOLS = ["unslant", "leptonica", "magick"]
SKIP_ANGLE = 0.01


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(share * len(ordered)) - 1))]


def main(path, baseline_path):
    with open(baseline_path) as lines:
        baseline = {tool: int(kb) for tool, kb in (line.split() for line in lines)}
    runs = defaultdict(dict)  # page -> tool -> (seconds, kb, angle)
    pages = {}
    with open(path) as results:
        for line in results:
            page, truth, kind, decoded, tool, seconds, kb, angle = line.split()
            width, height, bands = (int(v) for v in decoded.split("x"))
            pages[page] = (float(truth), kind, width * height * bands)
            try:
                found = float(angle)
            except ValueError:
                found = math.nan
            runs[page][tool] = (float(seconds), int(kb), found)

    print(f"{len(pages)} pages; errors in degrees; time per page in seconds; peak memory is resident")
    print("memory, x image: (peak - the program's own idle memory) / decoded image size, worst page")
    print(f"{'tool':<10} {'mean':>7} {'p95':>7} {'max':>7} {'failed':>6} {'worse':>5} {'blank ok':>8}"
          f" {'s/page':>7} {'x copy':>7} {'peak MB':>8} {'x image':>7}")
    copy_time = sum(runs[p]["copy"][0] for p in pages)
    for tool in TOOLS:
        errors, worse, failed, blank_ok, blanks = [], 0, 0, 0, 0
        seconds, peak, peak_ratio = 0.0, 0, 0.0
        for page, (truth, kind, decoded_bytes) in pages.items():
            took, kb, found = runs[page][tool]
            seconds += took
            peak = max(peak, kb)
            peak_ratio = max(peak_ratio, (kb - baseline[tool]) * 1024 / decoded_bytes)
            if math.isnan(found):
                failed += 1
                continue
            if kind.startswith("blank"):
                blanks += 1
                blank_ok += found == 0.0
            errors.append(abs(found - truth))
            # Turned the wrong way: the correction (if past unslant's default skip angle)
            # left the page more skewed than before.
            worse += abs(found) >= SKIP_ANGLE and abs(found - truth) > abs(truth)
        print(f"{tool:<10} {sum(errors) / len(errors):7.4f} {percentile(errors, 0.95):7.4f} {max(errors):7.4f}"
              f" {failed:6d} {worse:5d} {blank_ok:>4d}/{blanks:<3d} {seconds / len(pages):7.3f}"
              f" {seconds / copy_time:7.2f} {peak / 1024:8.0f} {peak_ratio:7.2f}")
    print(f"{'vips copy':<10} {'':>7} {'':>7} {'':>7} {'':>6} {'':>5} {'':>8} {copy_time / len(pages):7.3f}"
          f" {1.0:7.2f} {max(runs[p]['copy'][1] for p in pages) / 1024:8.0f}")

    print("\nunslant time / vips copy time by format:")
    by_format = defaultdict(lambda: [0.0, 0.0, 0])
    for page in pages:
        entry = by_format[page.rsplit(".", 1)[-1]]
        entry[0] += runs[page]["unslant"][0]
        entry[1] += runs[page]["copy"][0]
        entry[2] += 1
    for ext, (ours, copy, count) in sorted(by_format.items()):
        print(f"  {ext:<5} {count:3d} pages  {ours / copy:5.2f}")

    print("\nworst unslant pages:")
    ranked = sorted(pages, key=lambda p: -abs(runs[p]["unslant"][2] - pages[p][0]))
    for page in ranked[:5]:
        truth, kind, _ = pages[page]
        print(f"  {page} {kind:<16} truth {truth:8.3f} found {runs[page]['unslant'][2]:8.3f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
