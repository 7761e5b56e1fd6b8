#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command once under GNU time and prints "wall cpu peak_kb": wall and CPU (user +
system) time in seconds to the microsecond, and GNU time's peak resident memory in KB. GNU time
alone gives times to 0.01 s, a fifth of a 1-bit page's run; its own start (about 1 ms) is in
both times, for every program measured alike. The peak comes from GNU time because a child of
this script would count the script's own memory from before it starts the command.

    measure.py STDOUT_FILE STDERR_FILE COMMAND [ARGUMENT ...]
"""
import os
import subprocess
import sys
import tempfile
import time


def main(stdout_path, stderr_path, command):
    with tempfile.NamedTemporaryFile("r") as peak, open(stdout_path, "wb") as out, \
            open(stderr_path, "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name, *command],
                                 stdout=out, stderr=err)
        # The usage of the child and of every process it waited for: GNU time and the command.
        _, _, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = 0  # reaped above
        peak_kb = peak.read().split()[-1]
    print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {peak_kb}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
