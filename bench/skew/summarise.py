#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Summarises the skew benchmark's results.tsv: one table row per tool, then the accuracy
by kind of page.

Rows of results.tsv: page truth kind WxHxBANDS tool seconds peak_kb angle decided, where
decided is how unslant found the angle (text-lines:horizontal, text-lines:vertical, edges or
none; - for the others).
Rows of baseline.txt: tool kb, each program's resident memory when it does no work.

    summarise.py results.tsv baseline.txt
    summarise.py --detect DETECT_OUTPUT   # the table by kind of skew-detect-bench's output
"""
import math
import sys
from collections import defaultdict

TOOLS = ["unslant", "leptonica", "magick"]
SKIP_ANGLE = 0.01
# Pages with no skew of their own (blank paper, its texture, a photograph without a straight
# edge): right only when left as they are.
UNSKEWED = ("blank", "paper", "cloud")


def content(kind):
    """The kind of page without its damage: "faint22-jpeg" -> "faint22"."""
    return kind.split("-")[0]


def unskewed(kind):
    return content(kind) in UNSKEWED


def wrong_way(found, truth):
    """Turned the wrong way: the correction (if past unslant's default skip angle) left the
    page more skewed than before."""
    return abs(found) >= SKIP_ANGLE and abs(found - truth) > abs(truth)


def by_kind(pages, runs, tools):
    """Accuracy per kind of page: mean and worst error, pages turned the wrong way; for pages
    without a skew, how many were left alone; for unslant, which method decided."""
    kinds = sorted({content(kind) for _, kind, _ in pages.values()},
                   key=lambda k: (unskewed(k), k))
    header = f"{'kind':<10} {'pages':>5}"
    for tool in tools:
        header += f" | {tool[:9]:>9} {'mean':>7} {'max':>7} {'worse':>5}"
    print(header + " | decided by unslant")
    for kind in kinds:
        members = [p for p, (_, k, _) in pages.items() if content(k) == kind]
        row = f"{kind:<10} {len(members):5d}"
        for tool in tools:
            found = [(runs[p][tool][2], pages[p][0]) for p in members]
            valid = [(f, t) for f, t in found if not math.isnan(f)]
            errors = [abs(f - t) for f, t in valid] or [math.nan]
            if unskewed(kind):
                kept = sum(f == 0.0 for f, _ in valid)
                row += f" | {'kept':>9} {kept:>3d}/{len(members):<3d} {'':>7} {'':>5}"
            else:
                worse = sum(wrong_way(f, t) for f, t in valid)
                row += f" | {'':>9} {sum(errors) / len(errors):7.4f} {max(errors):7.4f} {worse:5d}"
        decided = defaultdict(int)
        for p in members:
            decided[runs[p]["unslant"][3]] += 1
        print(row + " | " + ", ".join(f"{m} {n}" for m, n in sorted(decided.items())))


def detect_output(path):
    """skew-detect-bench's lines as pages and runs of the tool "unslant"."""
    pages, runs = {}, defaultdict(dict)
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) < 16 or fields[2] != "truth":
                continue
            page, kind, truth, found, decided = fields[0], fields[1], fields[3], fields[5], fields[11]
            if decided == "text-lines":
                decided += ":" + fields[13]
            pages[page] = (float(truth), kind, 0)
            runs[page]["unslant"] = (0.0, 0, float(found), decided)
    return pages, runs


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
            page, truth, kind, decoded, tool, seconds, kb, angle, decided = line.split()
            width, height, bands = (int(v) for v in decoded.split("x"))
            pages[page] = (float(truth), kind, width * height * bands)
            try:
                found = float(angle)
            except ValueError:
                found = math.nan
            runs[page][tool] = (float(seconds), int(kb), found, decided)

    print(f"{len(pages)} pages; errors in degrees; time per page in seconds; peak memory is resident")
    print("memory, x image: (peak - the program's own idle memory) / decoded image size, worst page")
    print(f"{'tool':<10} {'mean':>7} {'p95':>7} {'max':>7} {'failed':>6} {'worse':>5} {'kept':>8}"
          f" {'s/page':>7} {'x copy':>7} {'peak MB':>8} {'x image':>7}")
    copy_time = sum(runs[p]["copy"][0] for p in pages)
    for tool in TOOLS:
        errors, worse, failed, blank_ok, blanks = [], 0, 0, 0, 0
        seconds, peak, peak_ratio = 0.0, 0, 0.0
        for page, (truth, kind, decoded_bytes) in pages.items():
            took, kb, found, _ = runs[page][tool]
            seconds += took
            peak = max(peak, kb)
            peak_ratio = max(peak_ratio, (kb - baseline[tool]) * 1024 / decoded_bytes)
            if math.isnan(found):
                failed += 1
                continue
            if unskewed(kind):
                blanks += 1
                blank_ok += found == 0.0
            errors.append(abs(found - truth))
            worse += wrong_way(found, truth)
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

    print("\naccuracy by kind of page (kept: pages without a skew left unrotated):")
    by_kind(pages, runs, TOOLS)

    print("\nworst unslant pages:")
    ranked = sorted(pages, key=lambda p: -abs(runs[p]["unslant"][2] - pages[p][0])
                    if not math.isnan(runs[p]["unslant"][2]) else -math.inf)
    for page in ranked[:5]:
        truth, kind, _ = pages[page]
        print(f"  {page} {kind:<16} truth {truth:8.3f} found {runs[page]['unslant'][2]:8.3f}")


if __name__ == "__main__":
    if sys.argv[1] == "--detect":
        by_kind(*detect_output(sys.argv[2]), ["unslant"])
    else:
        main(sys.argv[1], sys.argv[2])
