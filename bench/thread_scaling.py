#!/usr/bin/env python3
"""Trees built per wall second with several thread counts.

Runs `ranvik -file X -time T -threads N -no_solution <extra>` once per instance and
thread count, one run at a time, and prints a table: successful runs (trees),
construction calls, wall and processor seconds (of the whole process), peak memory,
and the tree and call rates per wall second with their ratio to one thread.

Example, from the repository root:
    python3 bench/thread_scaling.py -t 20 --threads 1,2,4,8 \\
        heur_117:-greedy heur_151 heur_183
An instance may carry ranvik options after a colon (comma-separated words).
"""

import argparse
import re
import os
import subprocess
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
SUMMARY = re.compile(r"runs=(?P<ok>\d+)/(?P<made>\d+)   calls=(?P<calls>\d+)\+\d+\+\d+   h=(?P<h>-?\d+) ")


def run(ranvik, graph, secs, threads, extra):
    cmd = [ranvik, "-file", str(graph), "-time", str(secs), "-threads", str(threads), "-no_solution"] + extra
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit("%s ended with status %d" % (" ".join(cmd), proc.returncode))
    cpu = usage.ru_utime + usage.ru_stime
    m = SUMMARY.search(out)
    if m is None:
        raise SystemExit("no summary line from %s: %r" % (" ".join(cmd), out))
    return int(m["ok"]), int(m["calls"]), int(m["h"]), wall, cpu, usage.ru_maxrss / 1024.0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("instances", nargs="+", help="instance names, each optionally NAME:opt1,opt2")
    p.add_argument("--folder", default=str(REPO.parent / "shared" / "instances" / "heur"))
    p.add_argument("-t", "--time", type=int, default=20, help="time limit per run (default 20)")
    p.add_argument("--threads", default="1,2,4,8", help="thread counts (default 1,2,4,8)")
    p.add_argument("--ranvik", default=str(REPO / "build" / "ranvik"))
    args = p.parse_args()
    counts = [int(x) for x in args.threads.split(",")]
    print("instance   options    threads  trees  calls      h  wall_s   cpu_s  peak_mb  trees/s  calls/s  x1")
    for item in args.instances:
        name, _, opts = item.partition(":")
        extra = [w for w in opts.split(",") if w]
        base = None
        for n in counts:
            ok, calls, h, wall, cpu, peak = run(args.ranvik, Path(args.folder) / (name + ".gr"), args.time, n, extra)
            rate, crate = ok / wall, calls / wall
            if base is None:
                base = crate
            print("%-10s %-10s %7d %6d %6d %6d %7.1f %7.1f %8.1f %8.2f %8.0f %4.2f"
                  % (name, " ".join(extra) or "-", n, ok, calls, h, wall, cpu, peak, rate, crate,
                     crate / base if base else 0.0), flush=True)


if __name__ == "__main__":
    main()
